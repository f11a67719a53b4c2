/*
 * Creates and frees materials and makes their preview bitmaps. Update records each call, then
 * either builds a flat-colour bitmap itself for the standard type or hands the material to the one
 * process-wide renderer, which can store its result through setPreview. The material owns its
 * preview, so a pointer from GetPreview is good only until the preview is replaced or removed.
 */
#include "host/nodes/BaseMaterial.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "host/draw/BaseBitmap.h"
#include "host/nodes/Material.h"
#include "host/nodes/NodeFactory.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

// Held as a bare pointer and not deleted here, so a renderer has to outlive the time it is
// installed.
std::atomic<IMaterialPreviewRenderer*> g_previewRenderer{nullptr};

Int32 byteOf(Float value) { return static_cast<Int32>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)); }

}  // namespace

void BaseMaterial::BitmapDeleter::operator()(BaseBitmap* bitmap) const { BaseBitmap::Free(bitmap); }

BaseMaterial::~BaseMaterial() = default;

BaseMaterial* BaseMaterial::Alloc(Int32 type) {
  return static_cast<BaseMaterial*>(NodeFactory::allocate(type, NodeKind::Material, "BaseMaterial::Alloc"));
}

void BaseMaterial::Free(BaseMaterial*& material) {
  delete material;
  material = nullptr;
}

BaseBitmap* BaseMaterial::GetPreview(Int32 /*flags*/) const { return m_preview.get(); }

bool BaseMaterial::setPreview(const BaseBitmap* bitmap) {
  if (bitmap == nullptr) {
    m_preview.reset();
    return true;
  }
  m_preview.reset(bitmap->GetClone());
  return m_preview != nullptr;
}

void BaseMaterial::installPreviewRenderer(IMaterialPreviewRenderer* renderer) { g_previewRenderer = renderer; }

void BaseMaterial::Update(Bool preview, Bool renderTime) {
  m_updates.push_back({preview, renderTime});
  if (!preview) {
    return;
  }
  if (GetType() != kMaterialStandard) {
    if (IMaterialPreviewRenderer* renderer = g_previewRenderer.load()) {
      renderer->renderPreview(*this);
    }
    return;
  }
  // Built apart and moved in only at the end, so a failed allocation leaves the earlier preview in
  // place.
  std::unique_ptr<BaseBitmap, BitmapDeleter> bitmap(BaseBitmap::Alloc());
  if (!bitmap || bitmap->Init(kPreviewSize, kPreviewSize, 24) != kImageResultOk) {
    LOG(WARNING) << "[Host] BaseMaterial::Update: no preview bitmap for \"" << GetName().utf8() << "\"";
    return;
  }
  const BaseContainer& data = *GetDataInstance();
  const Vector colour = data.GetVector(kMaterialColorColor, Vector(0.8, 0.8, 0.8)) * data.GetFloat(kMaterialColorBrightness, 1.0);
  bitmap->Clear(byteOf(colour.x), byteOf(colour.y), byteOf(colour.z));
  m_preview = std::move(bitmap);
}

}  // namespace kvhost
