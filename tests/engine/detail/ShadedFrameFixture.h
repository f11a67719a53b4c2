#pragma once

// The renderer's own frame with its shading passes (the production path: its depth
// convention, shadow memory, light buffers and every step), on scenes built record by record as the
// REST side and the plug-in send them; with the geometry the frame tests need.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "../renderer/scene/detail/SceneBuilder.h"
#include "base/cg/Camera.h"
#include "gl/Texture.h"
#include "settings/FrameInfo.h"
#include "settings/SettingsManager.h"
#include "settings/SettingsRegistry.h"
#include "renderer/core/PrydenRenderer.h"
#include "renderer/output/RenderOperationContext.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "scenemodel/VersionInformation.h"
#include "support/GlTextures.h"
#include "support/SourceDataGLTest.h"

namespace pryden::test {

// Where the ray through a point of normalised device coordinates meets the plane z = 0, given the
// inverse of the camera's view-projection matrix (of the conventional depth range).
inline glm::vec3 onPlaneZ0(const glm::mat4& inverseViewProjection, const glm::vec2& ndc) {
  const glm::vec4 nearPoint = inverseViewProjection * glm::vec4(ndc, -1.0f, 1.0f);
  const glm::vec4 farPoint = inverseViewProjection * glm::vec4(ndc, 1.0f, 1.0f);
  const glm::vec3 a = glm::vec3(nearPoint) / nearPoint.w;
  const glm::vec3 b = glm::vec3(farPoint) / farPoint.w;
  return a + (b - a) * (a.z / (a.z - b.z));
}

// The split-sum table as the frame built it, read bilinearly at (n.v, roughness) as the shaders
// read it.
inline glm::vec2 brdfTable(const quillo::gl::Texture& table, float NoV, float roughness) {
  const int width = table.getWidth();
  const int height = table.getHeight();
  std::vector<glm::vec2> texels(static_cast<std::size_t>(width * height));
  glGetTextureImage(table.getTextureId(), 0, GL_RG, GL_FLOAT, static_cast<GLsizei>(texels.size() * sizeof(glm::vec2)),
                    texels.data());
  const auto at = [&](int x, int y) {
    return texels[static_cast<std::size_t>(std::clamp(y, 0, height - 1) * width + std::clamp(x, 0, width - 1))];
  };
  const float u = NoV * static_cast<float>(width) - 0.5f;
  const float v = roughness * static_cast<float>(height) - 0.5f;
  const int x = static_cast<int>(std::floor(u));
  const int y = static_cast<int>(std::floor(v));
  const float fx = u - static_cast<float>(x);
  const float fy = v - static_cast<float>(y);
  return glm::mix(glm::mix(at(x, y), at(x + 1, y), fx), glm::mix(at(x, y + 1), at(x + 1, y + 1), fx), fy);
}

// The unit normal where the ray from `eye` along the unit `ray` first meets the sphere of that
// radius around the origin (the nearer root of |eye + t ray|^2 = r^2); none where it misses.
inline std::optional<glm::vec3> sphereNormalAlong(const glm::vec3& eye, const glm::vec3& ray, float radius) {
  const float b = glm::dot(eye, ray);
  const float discriminant = b * b - glm::dot(eye, eye) + radius * radius;
  if (discriminant <= 0.0f) {
    return std::nullopt;
  }
  return (eye + ray * (-b - std::sqrt(discriminant))) / radius;
}

// A light's transform (light to world): at the position, its -z axis along the direction.
inline glm::mat4 lightTransform(const glm::vec3& position, const glm::vec3& direction) {
  const glm::vec3 up = std::abs(direction.y) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  return glm::inverse(glm::lookAt(position, position + direction, up));
}

// A triangle mesh with per-vertex normals.
struct MeshShape {
  std::vector<glm::vec3> vertices;
  std::vector<glm::vec3> normals;
  std::vector<std::uint32_t> indices;
};

// An axis-aligned box with flat faces, wound counter-clockwise seen from outside.
inline MeshShape boxShape(const glm::vec3& low, const glm::vec3& high) {
  MeshShape shape;
  for (int axis = 0; axis < 3; ++axis) {
    for (const float side : {-1.0f, 1.0f}) {
      glm::vec3 normal(0.0f);
      normal[axis] = side;
      const int u = (axis + 1) % 3;
      const int v = (axis + 2) % 3;
      const auto corner = [&](float a, float b) {
        glm::vec3 p;
        p[axis] = side > 0.0f ? high[axis] : low[axis];
        p[u] = a > 0.0f ? high[u] : low[u];
        p[v] = b > 0.0f ? high[v] : low[v];
        return p;
      };
      const auto first = static_cast<std::uint32_t>(shape.vertices.size());
      for (const glm::vec2 ab : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
        shape.vertices.push_back(corner(ab.x, ab.y));
        shape.normals.push_back(normal);
      }
      // (u, v, axis) is right-handed: counter-clockwise around +axis, reversed for the -axis face.
      const std::uint32_t order[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}};
      for (const std::uint32_t i : order[side > 0.0f ? 0 : 1]) {
        shape.indices.push_back(first + i);
      }
    }
  }
  return shape;
}

// A square of the plane z = height, facing +z.
inline MeshShape planeShape(float halfSize, float height = 0.0f) {
  return MeshShape{{{-halfSize, -halfSize, height},
                    {halfSize, -halfSize, height},
                    {halfSize, halfSize, height},
                    {-halfSize, halfSize, height}},
                   std::vector<glm::vec3>(4, glm::vec3(0, 0, 1)),
                   {0, 1, 2, 0, 2, 3}};
}

// A latitude-longitude sphere.
inline MeshShape sphereShape(const glm::vec3& centre, float radius, int rings = 48, int segments = 96) {
  MeshShape shape;
  for (int i = 0; i <= rings; ++i) {
    const float theta = 3.14159265f * static_cast<float>(i) / static_cast<float>(rings);
    for (int j = 0; j <= segments; ++j) {
      const float phi = 2.0f * 3.14159265f * static_cast<float>(j) / static_cast<float>(segments);
      const glm::vec3 n(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
      shape.vertices.push_back(centre + radius * n);
      shape.normals.push_back(n);
    }
  }
  const auto at = [&](int i, int j) { return static_cast<std::uint32_t>(i * (segments + 1) + j); };
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < segments; ++j) {
      for (const std::uint32_t index :
           {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)}) {
        shape.indices.push_back(index);
      }
    }
  }
  return shape;
}

inline void addShape(SceneBuilder& builder, quillo::data::Identifier id, quillo::data::Identifier material,
                     const MeshShape& shape, const std::string& name = "Mesh") {
  builder.mesh(id, id, material, shape.vertices, shape.normals, shape.indices, name);
  builder.instance(quillo::data::Identifier(id.value + 1000), id);
}

class ShadedFrameFixture : public kalvo::test::SourceDataGLTest {
protected:
  explicit ShadedFrameFixture(int size = 32) : m_size(size) {}

  void SetUp() override {
    SourceDataGLTest::SetUp();
    SettingsRegistry::instance().reset();
    SettingsRegistry::instance().registerEngineDefaults(SettingsManager(), shared::VersionInformation());
    m_renderer = std::make_unique<PrydenRenderer>(&m_pool);
    ASSERT_TRUE(m_renderer->initialize(m_size, m_size));
    m_camera.applyPerspective(0.8f, 1.0f, 0.1f, 100.0f);
    m_camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, 3), glm::vec3(0), glm::vec3(0, 1, 0)));
    m_operation.kind = 1;
    m_operation.camera = &m_camera;
    m_operation.viewCamera = &m_camera;
    m_operation.frameInfo = &m_frameInfo;
    m_operation.renderWidth = m_size;
    m_operation.renderHeight = m_size;
  }
  void TearDown() override {
    m_scene.reset();
    m_renderer->cleanup();
    m_renderer.reset();
    SettingsRegistry::instance().reset();
    SourceDataGLTest::TearDown();
  }

  // The renderer's depth convention from now on: reverse (its default) or conventional.
  void useDepthConvention(bool isReverse) {
    m_renderer->setReverseZ(isReverse);
    m_renderer->reloadShaders();
  }

  std::vector<std::string> renderFrame(PrydenScene& scene) {
    std::vector<std::string> steps;
    m_renderer->getTimedPasses().setStepObserver(
        [&steps](const std::string& name, int depth) { steps.push_back(std::string(depth, '>') + name); });
    m_renderer->prepareScene(scene, m_camera);
    m_renderer->renderFrame(m_operation, &scene, m_camera);
    m_renderer->updateDepthPeel();
    m_renderer->getTimedPasses().setStepObserver({});
    return steps;
  }

  // The scene's frame as linear RGBA, bottom row first; the output is cleared afterwards.
  std::vector<glm::vec4> renderTexels(PrydenScene& scene) {
    m_renderer->updateAmbientOcclusionPass(&scene);
    m_frameInfo.historyReset = true;
    (void)renderFrame(scene);
    std::vector<glm::vec4> texels;
    if (m_renderer->getOutput() && m_renderer->getOutput()->getTexture()) {
      texels = kalvo::test::readRgbaTexels(*m_renderer->getOutput()->getTexture());
    }
    EXPECT_EQ(texels.size(), static_cast<std::size_t>(m_size * m_size));
    m_renderer->clearFinalOutput();
    return texels;
  }

  // The centre of a pixel in normalised device coordinates.
  glm::vec2 pixelNdc(int x, int y) const {
    return glm::vec2((static_cast<float>(x) + 0.5f) / static_cast<float>(m_size) * 2.0f - 1.0f,
                     (static_cast<float>(y) + 0.5f) / static_cast<float>(m_size) * 2.0f - 1.0f);
  }
  glm::mat4 inverseViewProjection() const {
    return glm::inverse(m_camera.getProjectionMatrix() * m_camera.getViewMatrix());
  }
  // The unit view ray from `eye` (the camera's position) through the centre of a pixel, given the
  // inverse of the camera's view-projection matrix.
  glm::vec3 viewRay(const glm::mat4& inverse, const glm::vec3& eye, int x, int y) const {
    const glm::vec4 farPoint = inverse * glm::vec4(pixelNdc(x, y), 1.0f, 1.0f);
    return glm::normalize(glm::vec3(farPoint) / farPoint.w - eye);
  }

  int m_size;
  RenderBufferPool m_pool;
  std::unique_ptr<PrydenRenderer> m_renderer;
  std::shared_ptr<PrydenScene> m_scene;
  quillo::cg::Camera m_camera{"CameraEntity"};
  FrameInfo m_frameInfo;
  RenderOperationContext m_operation;
};

}  // namespace pryden::test
