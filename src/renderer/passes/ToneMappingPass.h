#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "renderer/targets/BufferedRenderTarget.h"

namespace quillo::gl {
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl
namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

class IDebugBufferRegistry;
class RenderBufferHandle;
class RenderBufferPool;
class SamplerCache;

// The tone-mapping operators, in the order of their shaders and of the "Tonemapping"."Mode" values.
enum class ToneMappingOperator : std::int32_t {
  Linear = 0,
  Exponential = 1,
  Reinhard = 2,
  Filmic = 3,
};

// Maps the high-dynamic-range frame result to display range with one of four operators and
// applies exposure, black and white point and gamma in the same full-screen pass, into "Tonemap"
// (one RGBA16F colour attachment at the render size). Reads only the texture handed to render.
// The sampler belongs to the renderer's sampler cache, which outlives the pass; the pool must too.
// Render thread only.
class ToneMappingPass {
public:
  struct ShaderEntry {
    const char* name;
    const char* fragmentFile;
  };

  ToneMappingPass(int width, int height, SamplerCache& samplerCache);
  ToneMappingPass(int width, int height, SamplerCache& samplerCache, RenderBufferPool& pool);
  ~ToneMappingPass();
  ToneMappingPass(const ToneMappingPass&) = delete;
  ToneMappingPass& operator=(const ToneMappingPass&) = delete;

  void resize(int width, int height);
  void reloadShaders();
  // Frees the shaders, forgets the sampler and destroys the target; render then returns empty.
  void cleanup();
  // The mapped image as a handle on the target's buffer. Empty, with a warning, when the input is
  // null or the mode's shader cannot draw; the caller keeps its frame result then.
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> render(const shared::RenderSettings& settings,
                                                           const quillo::gl::Texture* input);
  // "PP::Tonemap": the target's colour attachment 0. Nothing after cleanup.
  void registerDebugBuffers(IDebugBufferRegistry& registry);

  // Modes 1, 2 and 3 name their operator; 0 and every other value mean linear.
  static ToneMappingOperator operatorForMode(std::int32_t mode);
  // Shader name and fragment stage per operator, in operator order.
  static const std::array<ShaderEntry, 4>& shaderTable();

  // Null after cleanup.
  BufferedRenderTarget* getTarget() { return m_target.get(); }
  const quillo::gl::Shader* getShader(ToneMappingOperator op) const {
    return m_shaders[static_cast<std::size_t>(op)].get();
  }
  int getWidth() const { return m_width; }
  int getHeight() const { return m_height; }

private:
  std::unique_ptr<BufferedRenderTarget> m_target;
  int m_width = 0;
  int m_height = 0;
  std::array<std::unique_ptr<quillo::gl::Shader>, 4> m_shaders;
  const quillo::gl::SamplerState* m_sampler = nullptr;
};

}  // namespace pryden
