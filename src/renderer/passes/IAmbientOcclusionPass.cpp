/*
 * Shared behaviour of the ambient-occlusion passes: leaving the G-buffer, handing the exported
 * buffer through unchanged, and attaching a reader to colour attachment 0 of whatever target the
 * concrete pass returns.
 */
#include "renderer/passes/IAmbientOcclusionPass.h"

#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/IRenderBufferConsumer.h"
#include "renderer/targets/IRenderResultProducer.h"

namespace pryden {

// The interface does not derive from the consumer type, hence the runtime cast; when it fails,
// nothing is unregistered.
void IAmbientOcclusionPass::detachInputs(IRenderResultProducer& gbuffer) {
  // Every pass is also the consumer it registered as.
  if (const auto* consumer = dynamic_cast<const IRenderBufferConsumer*>(this)) {
    gbuffer.unregisterConsumer(*consumer);
  }
}

std::shared_ptr<RenderBufferHandle> IAmbientOcclusionPass::exportResult(std::shared_ptr<RenderBufferHandle> result) {
  return result;
}

bool IAmbientOcclusionPass::registerOutputConsumer(const IRenderBufferConsumer& consumer, ColorConsumerHandle& handle) {
  BufferedRenderTarget* output = getOutputTarget();
  if (output == nullptr) {
    return false;
  }
  return output->registerColorConsumer(consumer, handle, {0}, true);
}

}  // namespace pryden
