#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "renderer/targets/IRenderBufferConsumer.h"

namespace quillo::cg {
class Camera;
}

namespace pryden {
class BufferedRenderTarget;
}

namespace pryden::test {

// The G-buffer of a floor (y = 0) meeting a wall (z = -4, up to y = 2.2), sky beyond 40 units,
// ray-cast on the CPU for each pixel centre of a size x size image (bottom row first).
struct FloorAndWallGBuffer {
  std::vector<glm::vec4> normals;  // attachment 1: world normal (octahedral in .xy when compressed), roughness 0.5
  std::vector<glm::vec3> worldNormals;
  std::vector<glm::vec4> positions;  // attachment 4: world position, w 1 (0 for the sky)
  std::vector<float> depths;         // window depth of the camera's convention
  std::vector<bool> isWall;
};

// A world normal as G-buffer attachment 1 holds it (octahedral in .xy when compressed), roughness 0.5.
glm::vec4 encodeNormal(const glm::vec3& n, bool isCompressed);

// Without the wall the floor alone. Reverse depth uses the zero-to-one clip control: window depth
// is NDC depth.
FloorAndWallGBuffer castFloorAndWall(const quillo::cg::Camera& camera, int size, bool isReverseZ,
                                     bool isCompressedNormals, bool withWall = true);

// Into a bound G-buffer of size x size with at least two colour attachments and a depth
// attachment (its buffers exist only while it is bound): albedo 0.5 grey (attachment 0), the
// normals (attachment 1) and the depths.
void uploadFloorAndWall(BufferedRenderTarget& gbuffer, const FloorAndWallGBuffer& g, int size);

// The renderer as the consumer of an AO pass's output.
class OutputConsumer : public IRenderBufferConsumer {
public:
  std::string getName() const override { return "Renderer"; }
};

}  // namespace pryden::test
