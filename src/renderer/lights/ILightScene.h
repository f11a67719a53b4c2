#pragma once

#include <cstdint>
#include <functional>

#include "base/cg/BoundingBox.h"
#include "gl/GL.h"

namespace quillo::gl {
class Shader;
}

namespace pryden {

// Counts of one shadow-caster draw.
struct ShadowCasterStatistics {
  std::uint32_t rendered = 0;
  std::uint32_t culled = 0;
};

// The program for plain objects and the one for objects with tessellation (null: every object uses
// the plain one).
struct ShadowCasterShaders {
  quillo::gl::Shader* plain = nullptr;
  quillo::gl::Shader* tessellated = nullptr;
};

// Called with the shader in use before each object is drawn.
using ShadowUniformCallback = std::function<void(quillo::gl::Shader&)>;
// Whether a caster with this world bounding box is drawn; empty: all are drawn.
using ShadowCullingPredicate = std::function<bool(const quillo::cg::BoundingBox&)>;

// What the lights layer needs of the render scene (the scene layer implements it). Render thread only.
class ILightScene {
public:
  virtual ~ILightScene() = default;

  // The polygon objects' bounds merged with the lights' shape bounds.
  virtual quillo::cg::BoundingBox getSceneBounds() const = 0;
  virtual quillo::cg::BoundingBox getObjectBounds() const = 0;

  // Draws the shadow-caster list: each object the predicate refuses is counted as culled and not
  // drawn, every other one counted as rendered and drawn with its object uniforms ("uModelMatrix"
  // and the rest) after the callback has run.
  virtual void renderShadowCasters(const ShadowCasterShaders& shaders, const ShadowUniformCallback& setUniforms,
                                   const ShadowCullingPredicate& isVisible, ShadowCasterStatistics* statistics) = 0;

  // The GPU light records and cascade records (shader-storage buffers); 0 before they exist.
  virtual GLuint getLightRecordBuffer() const = 0;
  virtual GLuint getCascadeRecordBuffer() const = 0;
};

}  // namespace pryden
