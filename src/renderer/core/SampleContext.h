#pragma once

#include <cstdint>
#include <memory>

namespace quillo::cg {
class Camera;
}
namespace quillo::gl {
class Texture;
}
namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

class PrydenRenderer;
class PrydenScene;
class RenderBufferHandle;
struct FrameInfo;
struct RenderOperationContext;

using BufferPtr = std::shared_ptr<RenderBufferHandle>;

// The images the steps of a frame hand on to each other.
struct FrameResults {
  // The image as the steps so far made it.
  BufferPtr current;
  // The background, rendered in the first sample and kept for the others.
  BufferPtr skybox;
};

// What a step of one sample sees. References live for the sample only.
struct SampleContext {
  PrydenRenderer& renderer;
  PrydenScene& scene;
  quillo::cg::Camera& renderCamera;
  const quillo::cg::Camera& viewCamera;
  FrameInfo& frameInfo;
  const RenderOperationContext& operation;
  const shared::RenderSettings& renderSettings;
  std::int32_t sampleIndex = 0;
  std::int32_t sampleCount = 1;
  float sampleWeight = 1.0f;
  FrameResults* results = nullptr;
  bool isFirstSample() const { return sampleIndex == 0; }
};

}  // namespace pryden
