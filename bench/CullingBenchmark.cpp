// Per-frame costs of culling and of the environment projection.

#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Camera.h"
#include "base/cg/Intersection.h"
#include "base/cg/SphericalHarmonics.h"

namespace {

using namespace quillo::cg;

// The fixed seed gives each benchmark that asks for the same count the same boxes, so their
// figures can be compared. Half extents run from 0.1 to 5, so a box is 0.2 to 10 units wide per
// axis.
std::vector<BoundingBox> randomBoxes(int count) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> position(-100.0f, 100.0f);
  std::uniform_real_distribution<float> size(0.1f, 5.0f);
  std::vector<BoundingBox> boxes;
  for (int i = 0; i < count; ++i) {
    const glm::vec3 c(position(rng), position(rng), position(rng));
    const glm::vec3 h(size(rng), size(rng), size(rng));
    // Half extents are at least 0.1, so the first corner stays below the second on each axis.
    boxes.emplace_back(c - h, c + h);
  }
  return boxes;
}

void perspectiveCulling(benchmark::State& state) {
  const auto boxes = randomBoxes(10000);
  Camera camera("CameraEntity");
  camera.setPerspective(glm::radians(50.0f), 1.7f, 0.1f, 150.0f, glm::dvec2(0.0), glm::radians(50.0f), 1.7f,
                        glm::dvec2(0.0));
  // The eye stands at z = 80, inside the cloud of centres that spans -100 to 100, so some boxes
  // lie behind the camera and the test meets both outcomes.
  camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 10, 80), glm::vec3(0), glm::vec3(0, 1, 0)));
  for (auto _ : state) {
    int visible = 0;
    for (const BoundingBox& box : boxes)
      visible += camera.isVisible(box);
    // Using the sum keeps the compiler from dropping the loop that builds it.
    benchmark::DoNotOptimize(visible);
  }
  // Counts boxes, not passes: 10 iterations are 100,000 items, and the report shows boxes per
  // second.
  state.SetItemsProcessed(state.iterations() * boxes.size());
}
BENCHMARK(perspectiveCulling);

void orthographicCulling(benchmark::State& state) {
  const auto boxes = randomBoxes(10000);
  Camera camera("Shadow");
  camera.updateViewMatrix(glm::lookAt(glm::vec3(30, 60, 20), glm::vec3(0), glm::vec3(0, 1, 0)));
  camera.setOrthographic(-40, 40, 40, -40, 1.0f, 200.0f);
  for (auto _ : state) {
    int visible = 0;
    for (const BoundingBox& box : boxes)
      visible += camera.isVisible(box);
    benchmark::DoNotOptimize(visible);
  }
  state.SetItemsProcessed(state.iterations() * boxes.size());
}
BENCHMARK(orthographicCulling);

void spotConeCulling(benchmark::State& state) {
  const auto boxes = randomBoxes(10000);
  Cone cone;
  cone.vertex = {0, 50, 0};
  // The cone looks straight down from y = 50, so boxes well above that height lie behind its
  // vertex.
  cone.direction = {0, -1, 0};
  cone.angle = 1.0f;
  for (auto _ : state) {
    int hits = 0;
    for (const BoundingBox& box : boxes)
      hits += intersectsCone(cone, box);
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * boxes.size());
}
BENCHMARK(spotConeCulling);

// The image-based light's update with the default sample count on a 1024 x 512 float image.
void sphericalHarmonicsUpdate(benchmark::State& state) {
  // Declared before the harmonics and so destroyed after them, which keeps the pointer handed to
  // the view valid for as long as they exist.
  std::vector<float> pixels(1024 * 512 * 3, 0.5f);
  SphericalHarmonics sh;
  sh.setImage(PixelBufferView::fromFloats(pixels.data(), 1024, 512, 3));
  for (auto _ : state) {
    sh.update();
    benchmark::DoNotOptimize(sh.getIrradianceMatrices());
  }
}
BENCHMARK(sphericalHarmonicsUpdate)->Unit(benchmark::kMillisecond);

}  // namespace
