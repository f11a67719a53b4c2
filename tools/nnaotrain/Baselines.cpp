/*
 * Estimates the ambient visibility of one pixel from the positions and normals of a G-buffer,
 * either by searching horizons along screen-space slices and integrating the open arc analytically
 * (GTAO), or by testing points in a hemisphere against the stored surface (SSAO). Both return 0
 * for occluded to 1 for open, and 1 where the pixel holds no surface. The camera sits at the
 * origin and looks along -z. Sampling patterns vary over a 4 x 4 pixel tile, so neighbouring
 * results differ by noise that is not smoothed here.
 */
#include "Baselines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include <glm/geometric.hpp>

namespace nnaotrain {

namespace {

constexpr float kPi = 3.14159265358979323846f;

float saturate(float x) { return std::clamp(x, 0.0f, 1.0f); }

// The surface at pixel (x, y) when there is one.
const glm::vec3* surfaceAt(const GBuffer& g, int x, int y) {
  // Tested before the index is formed, so callers may pass pixels outside the image.
  if (x < 0 || y < 0 || x >= g.width || y >= g.height) {
    return nullptr;
  }
  const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(x);
  return g.isSurface[i] != 0 ? &g.positions[i] : nullptr;
}

// The cosine between the view vector and the direction to the surface at (px, py); larger means a
// higher horizon. -1 stands for no occluder and leaves the caller's running maximum unchanged.
float horizonCos(const GBuffer& g, float px, float py, const glm::vec3& position, const glm::vec3& viewVector,
                 float falloffStart, float falloffEnd) {
  const glm::vec3* sample = surfaceAt(g, static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py)));
  if (sample == nullptr) {
    return -1.0f;
  }
  const glm::vec3 delta = *sample - position;
  const float distance = glm::length(delta);
  if (distance < 1e-6f) {
    return -1.0f;
  }
  const float cosHorizon = glm::dot(delta / distance, viewVector);
  // Fades towards -1 with distance, so far geometry does not occlude. With start 0.5 and end 1, a
  // distance of 0.75 gives 0.5, and a cosine of 0.6 becomes -1 + 1.6 * 0.5 = -0.2.
  const float falloff = saturate((falloffEnd - distance) / std::max(falloffEnd - falloffStart, 1e-6f));
  return -1.0f + (cosHorizon + 1.0f) * falloff;
}

}  // namespace

float gtaoVisibility(const GBuffer& g, int x, int y) {
  const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(x);
  if (g.isSurface[index] == 0) {
    return 1.0f;
  }
  const glm::vec3 position = g.positions[index];
  const glm::vec3 normal = g.normals[index];
  const glm::vec3 viewVector = glm::normalize(-position);
  // The radius projected to pixels at this depth, capped at the image height for surfaces close to
  // the camera.
  const float radiusPixels = std::min(g.radius * g.pixelScale() / std::max(-position.z, 1e-4f), static_cast<float>(g.height));
  const float falloffStart = 0.5f * g.radius;
  const float falloffEnd = g.radius;
  constexpr int kSteps = 16;
  constexpr int kSlices = 12;
  const float jitter = static_cast<float>((y - x) & 3) / 4.0f;
  const float cx = static_cast<float>(x) + 0.5f;
  const float cy = static_cast<float>(y) + 0.5f;
  float visibility = 0.0f;
  for (int slice = 0; slice < kSlices; ++slice) {
    // Slices span half a turn, as each is searched both ways. The tile offset turns them by
    // sixteenths of the 15 degree spacing: pixel (1, 0) gets 5/16, about 4.7 degrees.
    const float angle = (static_cast<float>(slice) + static_cast<float>(((x + y) & 3) * 4 + (x & 3)) / 16.0f) /
                        static_cast<float>(kSlices) * kPi;
    const glm::vec2 direction(std::cos(angle), std::sin(angle));
    float cosPositive = -1.0f;
    float cosNegative = -1.0f;
    for (int i = 0; i < kSteps; ++i) {
      const float t = (static_cast<float>(i) + jitter) / static_cast<float>(kSteps);
      // Squaring t packs steps near the pixel, and the minimum keeps them apart: for 64 pixels
      // without jitter, step 8 lands at 16, while step 2 would land at 1 and is pushed to 3.
      const float pixels = std::max(t * t * radiusPixels, 1.0f + static_cast<float>(i));
      cosPositive = std::max(cosPositive, horizonCos(g, cx + direction.x * pixels, cy + direction.y * pixels, position,
                                                     viewVector, falloffStart, falloffEnd));
      cosNegative = std::max(cosNegative, horizonCos(g, cx - direction.x * pixels, cy - direction.y * pixels, position,
                                                     viewVector, falloffStart, falloffEnd));
    }
    const glm::vec3 directionVector(direction, 0.0f);
    // Removing the part along the view leaves the in-slice axis perpendicular to it; the normal is
    // then projected into the slice plane, where all angles below are measured from the view
    // vector.
    const glm::vec3 orthoDirection = directionVector - glm::dot(directionVector, viewVector) * viewVector;
    const glm::vec3 axis = glm::normalize(glm::cross(orthoDirection, viewVector));
    const glm::vec3 projectedNormal = normal - axis * glm::dot(normal, axis);
    const float projectedLength = glm::length(projectedNormal);
    if (projectedLength < 1e-6f) {
      visibility += 1.0f;
      continue;
    }
    const float signNormal = glm::dot(orthoDirection, projectedNormal) >= 0.0f ? 1.0f : -1.0f;
    const float cosNormal = saturate(glm::dot(projectedNormal, viewVector) / projectedLength);
    const float n = signNormal * std::acos(cosNormal);
    float h0 = -std::acos(std::clamp(cosNegative, -1.0f, 1.0f));
    float h1 = std::acos(std::clamp(cosPositive, -1.0f, 1.0f));
    // Nothing beyond 90 degrees from the projected normal can light the surface, so horizons are
    // held to that.
    h0 = n + std::clamp(h0 - n, -0.5f * kPi, 0.5f * kPi);
    h1 = n + std::clamp(h1 - n, -0.5f * kPi, 0.5f * kPi);
    const float sinN = std::sin(n);
    // Closed form of the cosine-weighted arc from the view vector to one horizon. For n = 0, an
    // open side at 90 degrees gives (1 + 0 + 1) / 4 = 0.5 and a horizon at 45 degrees gives 0.25.
    const float arc0 = (cosNormal + 2.0f * h0 * sinN - std::cos(2.0f * h0 - n)) * 0.25f;
    const float arc1 = (cosNormal + 2.0f * h1 * sinN - std::cos(2.0f * h1 - n)) * 0.25f;
    visibility += projectedLength * (arc0 + arc1);
  }
  return saturate(visibility / static_cast<float>(kSlices));
}

float ssaoVisibility(const GBuffer& g, int x, int y) {
  const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(x);
  if (g.isSurface[index] == 0) {
    return 1.0f;
  }
  constexpr int kSamples = 32;
  // Built once, on the first call, and shared by all pixels. z is not negative, so points stay on
  // the normal's side, and the s * s scale gathers them near the origin: 0.1 at i = 0, 0.325 at i
  // = 16.
  static const std::array<glm::vec3, kSamples> kernel = [] {
    std::array<glm::vec3, kSamples> points{};
    std::mt19937 random(1234u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < kSamples; ++i) {
      glm::vec3 p(unit(random) * 2.0f - 1.0f, unit(random) * 2.0f - 1.0f, unit(random));
      p = glm::normalize(p) * unit(random);
      const float s = static_cast<float>(i) / static_cast<float>(kSamples);
      points[static_cast<std::size_t>(i)] = p * (0.1f + 0.9f * s * s);
    }
    return points;
  }();
  const glm::vec3 position = g.positions[index];
  glm::vec3 normal = g.normals[index];
  if (glm::dot(normal, glm::normalize(-position)) < 0.0f) {
    normal = -normal;
  }
  // The 4 x 4 rotation noise: a tangent direction per pixel of the tile.
  const float turn = static_cast<float>((x & 3) * 4 + (y & 3)) / 16.0f * 2.0f * kPi + 0.37f;
  const glm::vec3 rotation(std::cos(turn), std::sin(turn), 0.0f);
  glm::vec3 tangent = rotation - normal * glm::dot(rotation, normal);
  // The fallback serves a normal nearly parallel to rotation. The 0.37 offset keeps rotation at
  // least 0.02 rad off the x axis, so the cross product with that axis does not vanish here.
  tangent = glm::length(tangent) < 1e-4f ? glm::normalize(glm::cross(normal, glm::vec3(1, 0, 0))) : glm::normalize(tangent);
  const glm::vec3 bitangent = glm::cross(normal, tangent);
  // Keeps a surface from occluding itself through rounding; it grows with depth, e.g. 0.002 for
  // radius 0.5 at depth 10.
  const float bias = 0.002f * g.radius + 1e-4f * std::fabs(position.z);
  const float scale = g.pixelScale();
  float occlusion = 0.0f;
  for (const glm::vec3& k : kernel) {
    const glm::vec3 sample = position + (tangent * k.x + bitangent * k.y + normal * k.z) * g.radius;
    // At or behind the camera plane the projection below is undefined; the sample still counts as
    // open.
    if (sample.z >= -1e-4f) {
      continue;
    }
    const float px = 0.5f * static_cast<float>(g.width) + sample.x / -sample.z * scale;
    const float py = 0.5f * static_cast<float>(g.height) + sample.y / -sample.z * scale;
    const glm::vec3* scene = surfaceAt(g, static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py)));
    if (scene == nullptr) {
      continue;
    }
    // Larger z is nearer the camera. The plane test stops a flat surface seen at a slant from
    // occluding itself.
    const bool isInFront = scene->z >= sample.z + bias;
    const bool isAbovePlane = glm::dot(*scene - position, normal) > bias;
    if (isInFront && isAbovePlane) {
      // Full weight while the depth gap is within the radius, then a smooth fade: a gap of twice
      // the radius gives 0.5.
      const float ratio = saturate(g.radius / std::max(std::fabs(position.z - scene->z), 1e-6f));
      occlusion += ratio * ratio * (3.0f - 2.0f * ratio);
    }
  }
  return saturate(1.0f - occlusion / static_cast<float>(kSamples));
}

}  // namespace nnaotrain
