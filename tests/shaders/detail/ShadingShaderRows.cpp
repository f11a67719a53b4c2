#include "detail/ShaderTable.h"

namespace kalvo::test {

namespace {

using quillo::gl::ShaderFiles;

constexpr const char* kFullscreen = "data/fullscreen.vs";

ShaderFiles fullscreen(const char* fragment) { return ShaderFiles{kFullscreen, fragment, "", "", "", ""}; }

}  // namespace

void appendShadingRows(std::vector<ShaderRow>& rows) {
  {
    ProgramExpectation blend;
    blend.samplers = {{"uInputRGB", 0}};
    blend.uniforms = {"uWeight"};
    rows.push_back({"MultiFrameBlend", "Multi-Frame Blend Shader", fullscreen("data/MultiFrameBlend.fs"), {}, false,
                    blend, {}});
    ProgramExpectation unpremultiply;
    unpremultiply.samplers = {{"uColorBuffer", 0}};
    rows.push_back({"UnpremultiplyBlend", "Unpremultiply Shader", fullscreen("data/UnpremultiplyBlend.fs"), {}, false,
                    unpremultiply, {}});
    ProgramExpectation transparency;
    transparency.samplers = {{"uOpaqueBuffer", 0}, {"uTransparentBuffer", 1}};
    rows.push_back({"TransparencyBufferBlend", "Transparency Blend Shader",
                    fullscreen("data/TransparencyBufferBlend.fs"), {}, false, transparency, {}});
  }
}

}  // namespace kalvo::test
