/*
 * Keeps sample generators in a table by name and implements one that turns a regular grid. A
 * request by name goes to the generator found, which answers from its own cache and generates the
 * pattern on a miss. Releasing the generators drops their caches too; requests then return empty
 * patterns until a generator is registered again.
 */
#include "base/cg/SampleGenerator2d.h"

#include <cmath>

#include "logging/Log.h"

namespace quillo::cg {

std::map<std::string, std::unique_ptr<SampleGenerator2d>>& SampleGenerator2d::registry() {
  // Built on first use, so registration works even during the static initialisation of another
  // source file.
  static std::map<std::string, std::unique_ptr<SampleGenerator2d>> generators;
  return generators;
}

void SampleGenerator2d::registerGenerator(const std::string& name, std::unique_ptr<SampleGenerator2d> generator) {
  if (!generator) {
    return;
  }
  registry()[name] = std::move(generator);
}

std::vector<glm::vec2> SampleGenerator2d::getSamples(const std::string& name, std::int32_t count) {
  const auto found = registry().find(name);
  if (found == registry().end()) {
    return {};
  }
  return found->second->getSamples(count);
}

void SampleGenerator2d::releaseGenerators() {
  registry().clear();
}

std::vector<glm::vec2> RotatedGrid2dSampleGenerator::getSamples(std::int32_t count) {
  auto found = m_cache.find(count);
  if (found == m_cache.end()) {
    // The empty pattern of a refused count is cached as well, so its warning is logged once per
    // generator, not per request.
    found = m_cache.emplace(count, generate(count)).first;
  }
  return found->second;
}

std::vector<glm::vec2> RotatedGrid2dSampleGenerator::generate(std::int32_t count) {
  if (count <= 0) {
    return {};
  }
  if (count > kMaxCount) {
    LOG(WARNING) << "[RotatedGrid2dSampleGenerator] sample count too large: " << count;
    return {};
  }
  if (count == 1) {
    return {glm::vec2(0.0f)};
  }
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  // Integer division drops the remainder: a count of 5 gives 3 columns and 1 row. From 2 upwards
  // columns never exceeds count, so rows is at least 1.
  const int rows = count / columns;

  // The centre tile, then its neighbours below, right, above and left.
  const double shifts[5][2] = {{0, 0}, {0, -2}, {2, 0}, {0, 2}, {-2, 0}};
  std::vector<glm::vec2> samples;
  // The shifts equal the square's side of 2, so neighbouring tiles continue the grid and fill the
  // corners that the turned centre tile leaves bare.
  for (const auto& shift : shifts) {
    for (int i = 0; i < rows; ++i) {
      for (int j = 0; j < columns; ++j) {
        const float x = static_cast<float>(2.0 * (j + 0.5) / columns - 1.0 + shift[0]);
        const float y = static_cast<float>(2.0 * (i + 0.5) / rows - 1.0 + shift[1]);
        const float rx = -0.51630396f * x + 0.8564054f * y;
        const float ry = -0.8564054f * x - 0.51630396f * y;
        if (rx >= -1.0f && rx <= 1.0f && ry >= -1.0f && ry <= 1.0f) {
          samples.emplace_back(rx, ry);
        }
      }
    }
  }
  return samples;
}

}  // namespace quillo::cg
