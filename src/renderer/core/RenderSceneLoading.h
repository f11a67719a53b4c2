#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pryden::shared {
struct Light;
struct RenderSettings;
}  // namespace pryden::shared
namespace quillo::gl {
class Texture;
}

namespace pryden {

class PrydenScene;

// The render scene of a JSON scene folder (an absolute path), built as the scene API builds a new
// scene; null when the folder does not load (logged). For the benchmark, the golden-image test and
// tools that render a scene without the engine. Render thread, context current.
// The edits, when given, change the folder's render settings and each of its lights before the
// scene is built.
std::shared_ptr<PrydenScene> loadRenderScene(const std::string& folder,
                                             const std::function<void(shared::RenderSettings&)>& edit = {},
                                             const std::function<void(shared::Light&)>& lightEdit = {});

// Level 0 of a 2D texture as RGBA floats, bottom row first. Empty for a null texture.
std::vector<float> readTextureRgbaFloat(const quillo::gl::Texture* texture, int* width = nullptr,
                                        int* height = nullptr);

// RGBA floats as 8-bit RGBA: clamped to [0, 1] (not finite: 0), the colour encoded with the sRGB
// curve when asked (a picture to look at), alpha as it is.
std::vector<std::uint8_t> encodeRgba8(const std::vector<float>& pixels, bool encodeSrgb);

// Level 0 of a 2D texture as 8-bit RGBA, bottom row first, encoded by encodeRgba8. Empty for a null
// texture.
std::vector<std::uint8_t> readTextureRgba8(const quillo::gl::Texture* texture, bool encodeSrgb, int* width = nullptr,
                                           int* height = nullptr);

}  // namespace pryden
