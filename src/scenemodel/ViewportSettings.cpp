/*
 * Computes overscan per axis in two steps: a float product is brought into the 32-bit range and
 * rounded up to an even amount, then a 64-bit sum with the size is clamped back to 32 bits.
 */
#include "scenemodel/ViewportSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/cg/MathUtils.h"

namespace pryden::shared {


namespace {

constexpr auto int32Min = std::numeric_limits<std::int32_t>::min();
constexpr auto int32Max = std::numeric_limits<std::int32_t>::max();

std::int32_t saturate(std::int64_t x) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(x, int32Min, int32Max));
}

// Sizes come from the network: keep the float-to-int step defined for any product.
std::int32_t overscanAmount(std::int32_t size, std::int32_t percent) {
  // Size 1030 at 5 percent gives 51.5, truncated to 51 and rounded up to 52, so the final size is
  // 1082.
  const float product = static_cast<float>(size) * static_cast<float>(percent) * 0.01f;
  const float truncated = std::trunc(product);
  std::int32_t amount = 0;
  // The comparison includes equality because int32Max becomes 2147483648 as a float, one more than
  // the cast below could hold.
  if (truncated >= static_cast<float>(int32Max)) {
    amount = int32Max - 1;  // the largest even value, so rounding up cannot overflow
  } else if (truncated <= static_cast<float>(int32Min)) {
    amount = int32Min;
  } else {
    amount = static_cast<std::int32_t>(truncated);
  }
  return quillo::cg::roundUpToMultiple(amount, 2);
}

}  // namespace

OverscannedViewport computeOverscannedViewport(const ViewportSettings& viewport) {
  OverscannedViewport out;
  out.amount = {overscanAmount(viewport.width, viewport.overscanPercent.x),
                overscanAmount(viewport.height, viewport.overscanPercent.y)};
  out.size = {saturate(std::int64_t{viewport.width} + out.amount.x),
              saturate(std::int64_t{viewport.height} + out.amount.y)};
  return out;
}

}  // namespace pryden::shared
