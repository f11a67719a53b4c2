/*
 * Builds a small synthetic G-buffer with known geometry. castFloorAndWall() shoots one ray per
 * pixel from the camera and records normal, position and depth of the nearest hit, using
 * encodeNormal() for the stored form. uploadFloorAndWall() then copies normals and depths into a
 * render target, while world normals, positions and the wall mask stay on the CPU.
 */
#include "detail/FloorAndWall.h"

#include <cmath>

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <glm/vec2.hpp>

#include <gtest/gtest.h>

#include "base/cg/Camera.h"
#include "gl/Texture.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/RenderBufferHandle.h"

namespace pryden::test {

glm::vec4 encodeNormal(const glm::vec3& n, bool isCompressed) {
  if (!isCompressed) {
    return glm::vec4(n, 0.5f);
  }
  // Projects onto the octahedron |x| + |y| + |z| = 1; a zero vector would divide by zero.
  glm::vec3 p = n / (std::abs(n.x) + std::abs(n.y) + std::abs(n.z));
  glm::vec2 e(p.x, p.y);
  // Normals facing -z fold outwards over the diagonals: (0, 0, -1) becomes (1, 1), while (0, 0, 1)
  // stays (0, 0). Zero counts as positive here, since a sign of 0 would collapse both onto the
  // centre.
  if (p.z < 0.0f) {
    e = (glm::vec2(1.0f) - glm::abs(glm::vec2(p.y, p.x))) *
        glm::vec2(p.x >= 0.0f ? 1.0f : -1.0f, p.y >= 0.0f ? 1.0f : -1.0f);
  }
  return glm::vec4(e, 0.0f, 0.5f);
}

FloorAndWallGBuffer castFloorAndWall(const quillo::cg::Camera& camera, int size, bool isReverseZ,
                                     bool isCompressedNormals, bool withWall) {
  const glm::mat4 view = camera.getViewMatrix();
  const glm::mat4 projection = camera.getProjectionMatrix();
  const glm::mat4 inverseViewProjection = glm::inverse(projection * view);
  const glm::vec3 eye = glm::vec3(glm::inverse(view)[3]);
  const std::size_t count = static_cast<std::size_t>(size * size);
  // Pixels start out as sky, with zero normal and position and the far depth, which is 0 in
  // reverse depth and 1 otherwise.
  FloorAndWallGBuffer g{std::vector<glm::vec4>(count, glm::vec4(0.0f)), std::vector<glm::vec3>(count, glm::vec3(0.0f)),
                        std::vector<glm::vec4>(count, glm::vec4(0.0f)), std::vector<float>(count, isReverseZ ? 0.0f : 1.0f),
                        std::vector<bool>(count, false)};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const glm::vec2 ndc((x + 0.5f) / size * 2.0f - 1.0f, (y + 0.5f) / size * 2.0f - 1.0f);
      // Any depth on the pixel's ray gives the same direction, so z = 1 serves both depth
      // conventions. Rays start at the eye, which requires a perspective camera.
      glm::vec4 far = inverseViewProjection * glm::vec4(ndc, 1.0f, 1.0f);
      const glm::vec3 direction = glm::normalize(glm::vec3(far) / far.w - eye);
      float t = 1e9f;
      glm::vec3 normal(0.0f);
      bool isWall = false;
      // Level and rising rays never meet the floor, and the test also avoids dividing by zero. The
      // eye must be above the floor and in front of the wall, as t is expected to be positive.
      if (direction.y < 0.0f) {
        t = -eye.y / direction.y;
        normal = glm::vec3(0, 1, 0);
      }
      if (withWall && direction.z < 0.0f) {
        const float tw = (-4.0f - eye.z) / direction.z;
        // The wall wins only if it is nearer than the floor and the hit lies below its top edge.
        if (tw < t && eye.y + direction.y * tw < 2.2f) {
          t = tw;
          normal = glm::vec3(0, 0, 1);
          isWall = true;
        }
      }
      if (t > 40.0f) {
        continue;  // sky
      }
      const glm::vec3 hit = eye + direction * t;
      const glm::vec4 clip = projection * view * glm::vec4(hit, 1.0f);
      const std::size_t i = static_cast<std::size_t>(y * size + x);
      g.normals[i] = encodeNormal(normal, isCompressedNormals);
      g.worldNormals[i] = normal;
      g.positions[i] = glm::vec4(hit, 1.0f);
      g.isWall[i] = isWall;
      // Without reverse depth NDC z runs from -1 to 1 and is moved to 0..1; in reverse it already
      // is window depth.
      g.depths[i] = isReverseZ ? clip.z / clip.w : clip.z / clip.w * 0.5f + 0.5f;
    }
  }
  return g;
}

void uploadFloorAndWall(BufferedRenderTarget& gbuffer, const FloorAndWallGBuffer& g, int size) {
  const std::vector<glm::vec4> albedo(static_cast<std::size_t>(size * size), glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
  const auto upload = [size](const std::shared_ptr<RenderBufferHandle>& buffer, GLenum format, const void* data) {
    // A failed assertion leaves only this lambda, so the remaining buffers are still uploaded.
    ASSERT_TRUE(buffer && buffer->getTexture());
    glTextureSubImage2D(buffer->getTexture()->getTextureId(), 0, 0, 0, size, size, format, GL_FLOAT, data);
  };
  upload(gbuffer.getColorBuffer(0), GL_RGBA, albedo.data());
  upload(gbuffer.getColorBuffer(1), GL_RGBA, g.normals.data());
  upload(gbuffer.getDepthBuffer(), GL_DEPTH_COMPONENT, g.depths.data());
}

}  // namespace pryden::test
