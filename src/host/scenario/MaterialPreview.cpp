/*
 * Renders a material preview by playing the host's side of the message exchange: the original
 * material answers two queries, then a clone of it inside a throwaway document receives the scene
 * and image messages. That work runs in a lambda on a host thread and fills one
 * MaterialPreviewRun, which also owns the destination bitmap. The original's stored preview is
 * replaced after the thread has ended, and only if the clone reported a drawn image. An icon
 * request is a single message sent straight from the caller.
 */
#include "host/scenario/MaterialPreview.h"

#include "host/draw/BaseBitmap.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/RenderData.h"
#include "host/nodes/TextureTag.h"
#include "host/render/RenderDriver.h"
#include "host/threads/BaseThread.h"
#include "host/threads/HostThread.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

struct DocumentDeleter {
  void operator()(BaseDocument* document) const { BaseDocument::Free(document); }
};

// The preview document around `copy`, which it takes over; none when the host cannot make it.
std::unique_ptr<BaseDocument, DocumentDeleter> previewDocument(BaseMaterial* copy) {
  // The copy has no owner yet, so the failing branch must free it; once inserted it goes with the
  // document. Render data, sphere, tag and light are optional: when one cannot be allocated, the
  // document is returned without it.
  std::unique_ptr<BaseDocument, DocumentDeleter> document(BaseDocument::Alloc());
  if (!document) {
    BaseMaterial::Free(copy);
    return nullptr;
  }
  document->SetDocumentName(Filename("Material Preview"));
  document->InsertMaterial(copy);
  if (RenderData* renderData = RenderData::Alloc()) {
    document->InsertRenderData(renderData);
    document->SetActiveRenderData(renderData);
  }
  BaseObject* sphere = BaseObject::Alloc(kObjectSphere);
  BaseObject* light = BaseObject::Alloc(kObjectLight);
  if (sphere != nullptr) {
    sphere->SetName("Sphere");
    document->InsertObject(sphere, nullptr, nullptr);
    if (TextureTag* tag = TextureTag::Alloc()) {
      tag->SetMaterial(copy);
      sphere->InsertTag(tag);
    }
  }
  if (light != nullptr) {
    light->SetName("Light");
    // The sphere is passed as the predecessor, so the light follows it; without a sphere that
    // argument is null.
    document->InsertObject(light, nullptr, sphere);
  }
  return document;
}

class UpdateRenderer : public IMaterialPreviewRenderer {
public:
  void renderPreview(BaseMaterial& material) override {
    MaterialPreview::render(&material, BaseMaterial::kPreviewSize);
  }
};

}  // namespace

void MaterialPreviewRun::BitmapDeleter::operator()(BaseBitmap* bitmap) const { BaseBitmap::Free(bitmap); }

MaterialPreviewRun MaterialPreview::render(BaseMaterial* material, Int32 size, BaseList2D* secondNode) {
  MaterialPreviewRun run;
  if (material == nullptr || size <= 0) {
    LOG(WARNING) << "[Host] material preview: " << (material == nullptr ? "no material" : "no size");
    return run;
  }
  HostThread::run("Material Preview", [&](BaseThread& thread) {
    const RunningRenderScope listed(kStopMaterialPreview, thread);
    const std::string threadName = thread.name().utf8();
    // The entry is stored before delivery, so the list keeps the sending order.
    const auto send = [&](BaseList2D* node, Int32 id, void* data, bool toCopy) {
      run.messages.push_back({id, toCopy, threadName});
      node->Message(id, data);
    };
    send(material, MATPREVIEW_GET_OBJECT_INFO, &run.objectInfo, false);
    MatPreviewGetPreviewId previewId;
    send(material, MATPREVIEW_GET_PREVIEW_ID, &previewId, false);
    run.previewId = previewId.id;

    auto* copy = static_cast<BaseMaterial*>(material->GetClone(0));
    if (copy == nullptr) {
      LOG(WARNING) << "[Host] material preview: \"" << material->GetName().utf8() << "\" cannot be copied";
      return;
    }
    // The document lives inside this lambda and takes the copy with it when the lambda ends,
    // whereas the bitmap belongs to run and outlives both.
    auto document = previewDocument(copy);
    run.bitmap.reset(BaseBitmap::Alloc());
    if (!document || !run.bitmap || run.bitmap->Init(size, size, 24) != kImageResultOk) {
      LOG(WARNING) << "[Host] material preview: no preview document or bitmap of " << size << " x " << size;
      run.bitmap.reset();
      return;
    }
    MatPreviewPrepareScene prepare{document.get(), secondNode};
    send(copy, MATPREVIEW_PREPARE_SCENE, &prepare, true);
    MatPreviewModifyCacheScene modify{document.get()};
    send(copy, MATPREVIEW_MODIFY_CACHE_SCENE, &modify, true);
    MatPreviewGenerateImage generate{document.get(), run.bitmap.get(), &thread, kMatPreviewResultNotDrawn};
    send(copy, MATPREVIEW_GENERATE_IMAGE, &generate, true);
    run.result = generate.result;
    // Set last, so ran also stays false for a size of 0 or less and when the document or bitmap
    // fails. In the latter case the two queries to the original are still in messages.
    run.ran = true;
  });
  if (run.ran && run.result == kMatPreviewResultDrawn) {
    material->setPreview(run.bitmap.get());
  }
  return run;
}

bool MaterialPreview::drawIcon(BaseMaterial* material, BaseBitmap* icon) {
  if (material == nullptr) {
    return false;
  }
  GetCustomIconData data{icon, false};
  material->Message(MSG_GETCUSTOMICON, &data);
  return data.filled;
}

IMaterialPreviewRenderer& MaterialPreview::updateRenderer() {
  static UpdateRenderer renderer;
  return renderer;
}

}  // namespace kvhost
