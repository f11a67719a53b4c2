#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "renderer/targets/BufferedRenderTarget.h"

namespace quillo::gl {
class Texture;
}

namespace pryden {
class RenderBufferPool;
}

namespace pryden::test {

// A stand-in for one of the renderer's targets: RGBA32F colour attachments (exact test values)
// and, when asked, a depth attachment, all retained so that uploaded texels stay between binds.
std::unique_ptr<BufferedRenderTarget> makeInputTarget(const std::string& name, RenderBufferPool& pool, int width,
                                                      int height, int colorAttachments, bool withDepth);

// Writes texels (row 0 at the bottom) into the attachments named by index and the depth when
// given, in one bind; the unbind publishes them to the registered consumers.
void uploadInputs(BufferedRenderTarget& target, const std::map<int, std::vector<glm::vec4>>& colors,
                  const std::vector<float>* depths = nullptr);

// Level 0 of a colour attachment, row 0 at the bottom (empty without a buffer).
std::vector<glm::vec4> readAttachment(const BufferedRenderTarget& target, int index);

// A material lookup-table row as the scene writes it (twenty words, floats as bit patterns).
using MaterialRow = std::array<std::int32_t, 20>;
std::int32_t floatWord(float value);
// A material without reflections or scattering.
MaterialRow plainMaterial();
// Screen-space reflections on, with that exposure.
MaterialRow reflectingMaterial(float exposure = 1.0f);
// Subsurface colour and surface scattering on, with that strength (world radius), depth falloff,
// sample distribution and tap count.
MaterialRow scatteringMaterial(const glm::vec3& color, float strength, float depthFalloff = 1.0f,
                               float distribution = 1.5f, std::int32_t taps = 25);
// The RGBA32I table texture, one row per material (five texels each).
std::unique_ptr<quillo::gl::Texture> makeMaterialTable(const std::vector<MaterialRow>& rows);

}  // namespace pryden::test
