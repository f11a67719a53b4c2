#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "gl/MacroDefinitionSet.h"
#include "gl/TextureHealthChecker.h"
#include "renderer/output/ColorCorrection.h"
#include "renderer/targets/FramebufferObject.h"

namespace quillo::gl {
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

class SamplerCache;
struct RenderDebugSettings;
struct RenderOperationContext;

// The part of the overscan-free image the window shows: texture coordinates are offset + uv * scale.
struct PresentClip {
  std::array<float, 2> offset{0.0f, 0.0f};
  std::array<float, 2> scale{0.0f, 0.0f};
  bool isEnabled = false;

  bool operator==(const PresentClip&) const = default;
};

// What of the engine frame the presenter and the merger read.
struct PresentFrameInfo {
  std::int32_t renderMode = 3;  // 3: RenderResult
  bool live = false;
  bool blendFrames = false;
  std::int32_t blendIndex = -1;  // -1 to 8, written by the output composer
};

// One render operation as the presenter sees it (the output composer fills it).
struct PresentOperation {
  // The scene's render settings; null without a scene.
  const shared::RenderSettings* renderSettings = nullptr;
  const quillo::gl::Texture* gradingLut = nullptr;
  PresentFrameInfo frameInfo;
  PresentClip clip;
};

// The output rectangle in window pixels: (x0, y0) to (x1, y1).
struct OutputRectangle {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
};

// Fades between frames while live-mode frame blending runs: keeps a copy of the frame shown when
// the blend index was last -1 and mixes each new frame into it with the weight (index + 1) / 8.
// Owns its two framebuffers and shaders. Render thread only.
class OutputMerger {
public:
  OutputMerger();
  ~OutputMerger();

  void initialize(SamplerCache& samplerCache);
  // Both framebuffers have GL objects.
  bool isReady() const;
  void reset();
  void copy(const quillo::gl::Texture& texture);
  void blend(const quillo::gl::Texture& texture, const PresentFrameInfo& frameInfo);
  // Null before the first copy.
  std::shared_ptr<quillo::gl::Texture> getResult() const { return m_blendBuffer.getColorTexture(0); }
  std::shared_ptr<quillo::gl::Texture> getCopy() const { return m_copyBuffer.getColorTexture(0); }

private:
  FramebufferObject m_blendBuffer;
  FramebufferObject m_copyBuffer;
  std::unique_ptr<quillo::gl::Shader> m_copyShader;
  std::unique_ptr<quillo::gl::Shader> m_blendShader;
  const quillo::gl::SamplerState* m_sampler = nullptr;
};

// Draws the composed result into the window: crops the overscan (APPLY_CLIP), remaps channels for
// the developer buffer view (SWIZZLE_SRC), marks NaN and infinite texels (NAN_INF_OVERLAY), applies
// the output profile, gamma and colour correction, and clears the rest of the window. A define
// change recompiles the shader. Render thread only; the sampler cache outlives the presenter.
class OutputPresenter {
public:
  OutputPresenter();
  ~OutputPresenter();

  void initialize(SamplerCache& samplerCache);
  // Profile 2 and gamma 1 for an intermediate result; else 1 when "ApplyPreviewGamma" is set, or
  // "OutputColorProfile", with "OutputGamma".
  static OutputProfile selectOutputProfile(const shared::RenderSettings& settings, bool isFinalImage);
  // `nanInfStats` receives the scan of the texture when the debug settings ask for it (may be null).
  void present(const OutputRectangle& rectangle, const quillo::gl::Texture& texture, const PresentOperation& operation,
               const OutputProfile& profile, RenderDebugSettings& debug,
               quillo::gl::TextureNanInfStats* nanInfStats = nullptr);
  // The same for an operation of the output composer (its scene's settings, grading LUT, frame
  // record and clip).
  void present(const OutputRectangle& rectangle, const quillo::gl::Texture& texture,
               const RenderOperationContext& operation, const OutputProfile& profile, RenderDebugSettings& debug,
               quillo::gl::TextureNanInfStats* nanInfStats = nullptr);
  // True when the shader was recompiled.
  bool updateDefines(const PresentClip& clip, RenderDebugSettings& debug);
  void reloadShaders();
  void release();

  const quillo::gl::Shader* getShader() const { return m_shader.get(); }
  const quillo::gl::MacroDefinitionSet& getDefines() const { return m_defines; }
  OutputMerger& getMerger() { return m_merger; }
  // How often the shader was rebuilt since initialize.
  int getRecompileCount() const { return m_recompileCount; }

private:
  std::string m_appliedSwizzle = "rgba";
  bool m_appliedNanInfOverlay = false;
  PresentClip m_appliedClip;
  const quillo::gl::SamplerState* m_sampler = nullptr;
  const quillo::gl::SamplerState* m_lutSampler = nullptr;
  std::unique_ptr<quillo::gl::Shader> m_shader;
  quillo::gl::MacroDefinitionSet m_defines;
  quillo::gl::TextureHealthChecker m_healthChecker;
  OutputMerger m_merger;
  int m_recompileCount = 0;
};

}  // namespace pryden
