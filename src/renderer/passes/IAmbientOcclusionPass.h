#pragma once

#include <memory>
#include <string>

namespace pryden {

class BufferedRenderTarget;
class ColorConsumerHandle;
class IDebugBufferRegistry;
class IRenderBufferConsumer;
class IRenderResultProducer;
class RenderBufferHandle;
class SamplerCache;
struct AmbientOcclusionFrame;

// One of the interchangeable ambient-occlusion passes (hemisphere SSAO, the ground-truth and the
// neural-network passes). Every implementation also derives from IRenderBufferConsumer, as which
// it registers on the G-buffer. The renderer owns exactly one; it calls render in the frame step
// "ssao", releaseInputs right after, and reads the result through its own registration on the
// output target. Render thread only.
class IAmbientOcclusionPass {
public:
  virtual ~IAmbientOcclusionPass() = default;

  // Unregisters the pass (colour and depth) from the G-buffer target. Shared by every pass.
  virtual void detachInputs(IRenderResultProducer& gbuffer);
  virtual void registerDebugBuffers(IDebugBufferRegistry& registry) = 0;
  // Switches the shader mutators and recompiles the pass's shaders.
  virtual void setShaderFeatures(bool reverseZ, bool compressedNormals) = 0;
  // Targets, shaders, samplers and lookup data for a render size. The cache outlives the pass.
  virtual void initialize(unsigned width, unsigned height, SamplerCache& samplerCache) = 0;
  virtual void resize(unsigned width, unsigned height) = 0;
  // The AO of the current super-sample into the output target.
  virtual void render(const AmbientOcclusionFrame& frame) = 0;
  // Drops the G-buffer textures the registrations hold; the registrations stay.
  virtual void releaseInputs() = 0;
  // The buffer the multi-pass export stores for "Ambient Occlusion": the given one unless a pass
  // converts it.
  virtual std::shared_ptr<RenderBufferHandle> exportResult(std::shared_ptr<RenderBufferHandle> result);
  // Null for a pass without output.
  virtual BufferedRenderTarget* getOutputTarget() = 0;
  // The debug-buffer name of the final AO.
  virtual std::string getOutputName() const = 0;
  // Whether the output holds an occlusion per colour channel (red, green, blue of the surface's
  // albedo) instead of one value in red.
  virtual bool isOcclusionPerColourChannel() const { return false; }

  // Registers a consumer (the renderer) for colour attachment 0 of the output target, warning on
  // a duplicate. False when there is no output target or the consumer was registered already.
  [[nodiscard]] bool registerOutputConsumer(const IRenderBufferConsumer& consumer, ColorConsumerHandle& handle);
};

}  // namespace pryden
