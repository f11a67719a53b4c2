/*
 * Carries one flat render operation from sizing to output. beginRenderOperation writes the
 * overscanned size and the crop into the composer's shared operation record and resizes the
 * renderer; once rendering is done, renderOperationComplete picks the result buffer and passes it
 * to the callback, the window and optionally a file. The start step must come first, because the
 * pass export and the crop read the sizes and clip it stored.
 */
#include "renderer/output/PlanarRenderComposition.h"

#include "settings/FrameInfo.h"
#include "settings/RenderDebugSettings.h"
#include "renderer/output/MultiPassRenderExporter.h"
#include "renderer/output/OutputPresenter.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

PlanarRenderSize PlanarRenderComposition::computeRenderSize(const shared::ViewportSettings& viewport) {
  const shared::OverscannedViewport overscanned = shared::computeOverscannedViewport(viewport);
  PlanarRenderSize size;
  size.overscanWidth = overscanned.amount.x;
  size.overscanHeight = overscanned.amount.y;
  size.renderWidth = overscanned.size.x;
  size.renderHeight = overscanned.size.y;
  // The size checks guard the divisions below; without overscan the clip stays disabled and the
  // whole image is shown.
  if ((viewport.overscanPercent.x != 0 || viewport.overscanPercent.y != 0) && size.renderWidth > 0 &&
      size.renderHeight > 0) {
    const float w = static_cast<float>(size.renderWidth);
    const float h = static_cast<float>(size.renderHeight);
    // Half the overscan lies on each side. With a 1000 by 500 viewport, an amount of 200 by 100
    // and a size of 1200 by 600, the offset is 100 / 1200 = 0.083 and the scale 1000 / 1200 =
    // 0.833 on both axes, leaving an equal margin at the far edge.
    size.clip.offset = {static_cast<float>(size.overscanWidth) * 0.5f / w,
                        static_cast<float>(size.overscanHeight) * 0.5f / h};
    size.clip.scale = {static_cast<float>(viewport.width) / w, static_cast<float>(viewport.height) / h};
    size.clip.isEnabled = true;
  }
  return size;
}

void PlanarRenderComposition::beginRenderOperation(RenderOutputComposer& composer) {
  RenderOperationContext& operation = composer.getOperation();
  // Without a scene or settings the record keeps its previous sizes and clip, and the renderer is
  // not resized.
  if (operation.scene == nullptr || operation.scene->getRenderSettings() == nullptr) {
    return;
  }
  const PlanarRenderSize size = computeRenderSize(operation.scene->getRenderSettings()->viewport);
  operation.renderWidth = size.renderWidth;
  operation.renderHeight = size.renderHeight;
  operation.overscanWidth = size.overscanWidth;
  operation.overscanHeight = size.overscanHeight;
  operation.clip = size.clip;
  if (composer.getRenderer() != nullptr) {
    composer.getRenderer()->resize(size.renderWidth, size.renderHeight);
  }
}

void PlanarRenderComposition::receiveMultiPassResult(RenderOutputComposer& composer,
                                                     std::shared_ptr<RenderBufferHandle> result,
                                                     const shared::RenderTargetId& target) {
  composer.downloadAndStoreRenderComposition(std::move(result), target);
}

CompositionResult PlanarRenderComposition::getResultBuffer(RenderOutputComposer& composer) {
  const RenderOperationContext& operation = composer.getOperation();
  const RenderDebugSettings& debug = composer.getDebugSettings();
  // A missing frame record is treated as mode 3, which selects output buffer 0.
  const std::int32_t mode = operation.frameInfo != nullptr ? operation.frameInfo->renderMode : 3;
  CompositionResult result;
  ICompositionRenderer* renderer = composer.getRenderer();
  if (mode == 4) {
    MultiPassRenderExporter* exporter = composer.getExporter();
    IMultiPassRenderer* passes = renderer != nullptr ? renderer->getMultiPassRenderer() : nullptr;
    const IMultiPassScene* scene = operation.scene != nullptr ? operation.scene->getMultiPassScene() : nullptr;
    if (exporter != nullptr && passes != nullptr && scene != nullptr && operation.camera != nullptr) {
      // The exporter returns an image just for a mask that is exactly one table bit; a combined
      // mask leaves the buffer empty.
      const shared::RenderTargetId target{static_cast<std::int32_t>(composer.selectedExportMask()), 0};
      result.buffer = exporter->exportTarget(*passes, *scene, *operation.camera,
                                             RenderResolution{operation.renderWidth, operation.renderHeight}, target);
    }
    // Marks the pass as intermediate, so it is later shown with profile 2 and gamma 1 instead of
    // the scene's output settings.
    result.isFinalImage = false;
  } else {
    // Outside mode 3 the developer's buffer choice applies, and choosing buffer 0 still counts as
    // the final image.
    const int index = mode == 3 ? 0 : debug.selectedFramebuffer;
    if (renderer != nullptr) {
      result.buffer = renderer->getOutputBuffer(index);
    }
    result.isFinalImage = index == 0;
  }
  // The test texture steps in for a null handle as well as for a handle without texture.
  // isFinalImage keeps the value chosen above, so the profile follows the mode and not the
  // substitute.
  if ((!result.buffer || result.buffer->getTexture() == nullptr) && composer.getTestTexture() != nullptr) {
    result.buffer = RenderBufferHandle::makeBorrowed(*composer.getTestTexture(), RenderBufferType::Color);
  }
  return result;
}

void PlanarRenderComposition::renderOperationComplete(RenderOutputComposer& composer,
                                                      const OutputRectangle& rectangle) {
  // Taken by value, so a callback that alters the composer's record does not affect the drawing
  // and export below.
  const RenderOperationContext operation = composer.getOperation();
  const CompositionResult result = getResultBuffer(composer);
  const shared::RenderSettings* settings =
      operation.scene != nullptr ? operation.scene->getRenderSettings() : nullptr;
  OutputProfile profile;
  if (settings != nullptr) {
    profile = OutputPresenter::selectOutputProfile(*settings, result.isFinalImage);
  }
  // The callback runs before the texture check, so it is called even when no image was produced
  // and must accept an empty buffer.
  if (composer.getResultCallback()) {
    ICompositionRenderer* renderer = composer.getRenderer();
    composer.getResultCallback()(result.buffer, renderer != nullptr ? renderer->getSecondOutput() : nullptr,
                                 operation);
  }
  const quillo::gl::Texture* texture = result.buffer ? result.buffer->getTexture() : nullptr;
  if (texture == nullptr) {
    return;
  }
  if (composer.getPresenter() != nullptr) {
    composer.getPresenter()->present(rectangle, *texture, operation, profile,
                                     composer.getDebugSettings());
  }
  // The export reads the source texture with the same crop, not the window contents, so the
  // presenter's frame blending and gamma are not in it. Without a texture or an export request,
  // the last path keeps its old value.
  if (operation.exportToFile) {
    m_lastExportPath = composer.exportTextureToFile(texture, operation.clip);
  }
}

}  // namespace pryden
