#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace quillo::cg {

// A source of two-dimensional sample patterns in [-1, 1] x [-1, 1]. Generators are kept by name in
// a process-wide registry (render thread only, not locked): the renderer registers its
// "antialiasing" generator at start, asks for the pattern of the configured count per frame and
// releases all generators at shut-down.
class SampleGenerator2d {
public:
  virtual ~SampleGenerator2d() = default;

  // The pattern for about count samples; how many points come back is the generator's choice.
  virtual std::vector<glm::vec2> getSamples(std::int32_t count) = 0;

  // The registry owns the generator; a null one is ignored, one under an existing name replaces
  // (and deletes) the former.
  static void registerGenerator(const std::string& name, std::unique_ptr<SampleGenerator2d> generator);
  // The named generator's pattern; empty for an unknown name.
  static std::vector<glm::vec2> getSamples(const std::string& name, std::int32_t count);
  static void releaseGenerators();

private:
  static std::map<std::string, std::unique_ptr<SampleGenerator2d>>& registry();
};

// A regular grid turned by about -121 degrees, so that the samples of a small count share no row or
// column, clipped to the square. Patterns are cached per count.
class RotatedGrid2dSampleGenerator : public SampleGenerator2d {
public:
  using SampleGenerator2d::getSamples;
  std::vector<glm::vec2> getSamples(std::int32_t count) override;
  bool isCached(std::int32_t count) const { return m_cache.contains(count); }

  // Larger counts are refused (logged, empty pattern): they would take gigabytes.
  static constexpr std::int32_t kMaxCount = 1 << 16;

  // The pattern itself, without the cache: the rotated points of a grid of ceil(sqrt(count))
  // columns and count / columns rows and of its four neighbouring tiles that fall in the square.
  static std::vector<glm::vec2> generate(std::int32_t count);

private:
  std::map<std::int32_t, std::vector<glm::vec2>> m_cache;
};

}  // namespace quillo::cg
