#pragma once

#include <string_view>

namespace quillo::gl {
class Shader;
}

namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

class BufferedRenderTarget;
class CompressedNormalsShaderMutator;
class ReverseZShaderMutator;

namespace ao_detail {

// Binds the target, sets the viewport to its size (the AO passes draw at their own size, also at
// half resolution) and clears colour and depth to 0.
void beginTarget(BufferedRenderTarget& target);

// Rebuilds the shader; a shader that does not build is logged under the pass's tag ("SSAO",
// "GTAO") and left as it was, so the pass keeps drawing with its last good program.
void rebuildOrWarn(quillo::gl::Shader* shader, std::string_view passTag);

// Switches reverse depth and compressed normals on the mutators that exist (none before the
// pass's first initialize). The caller rebuilds its shaders afterwards.
void applyShaderFeatures(ReverseZShaderMutator* reverseZMutator,
                         CompressedNormalsShaderMutator* compressedNormalsMutator, bool reverseZ,
                         bool compressedNormals);

// The record's defaults, for a frame without render settings.
const shared::RenderSettings& defaultRenderSettings();

}  // namespace ao_detail
}  // namespace pryden
