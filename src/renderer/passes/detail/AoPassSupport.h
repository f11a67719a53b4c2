#pragma once

#include <string_view>

namespace quillo::cg {
class Camera;
}

namespace quillo::gl {
class SamplerState;
class Shader;
}  // namespace quillo::gl

namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

class BufferedRenderTarget;
class ColorConsumerHandle;
class CompressedNormalsShaderMutator;
class DepthConsumerHandle;
class RenderStateScope;
class ReverseZShaderMutator;

namespace ao_detail {

// Binds the target, puts a full-screen block with the viewport over it on (the AO passes draw at
// their own size, also at half resolution) and clears colour and depth to 0.
void beginTarget(RenderStateScope& states, BufferedRenderTarget& target);

// Rebuilds the shader; a shader that does not build is logged under the pass's tag ("SSAO",
// "GTAO") and left as it was, so the pass keeps drawing with its last good program.
void rebuildOrWarn(quillo::gl::Shader* shader, std::string_view passTag);

// Switches reverse depth and compressed normals on the mutators that exist (none before the
// pass's first initialize). The caller rebuilds its shaders afterwards.
void applyShaderFeatures(ReverseZShaderMutator* reverseZMutator,
                         CompressedNormalsShaderMutator* compressedNormalsMutator, bool reverseZ,
                         bool compressedNormals);

// What the single-pass AO shaders (GTAO V1, NNAO) share, on the shader in use: "uModelMatrix"
// (identity), "normalMatrix" (upper 3 x 3 of the view), "projMatrix" and "projMatrixInverse",
// "width" and "height" (the output target's size), "power" and "radius" of the settings, and with
// the sampler "uGBuffer1" (unit 0) and "uGBuffer2" (unit 1) from registration positions 0 and 1,
// "uGBufferDepth" (unit 2).
void setSinglePassInputs(quillo::gl::Shader& shader, const quillo::cg::Camera& camera,
                         const BufferedRenderTarget& output, const shared::RenderSettings& settings,
                         const ColorConsumerHandle& gbufferColors, const DepthConsumerHandle& gbufferDepth,
                         const quillo::gl::SamplerState* sampler);

// The record's defaults, for a frame without render settings.
const shared::RenderSettings& defaultRenderSettings();

}  // namespace ao_detail
}  // namespace pryden
