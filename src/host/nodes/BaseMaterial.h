#pragma once

#include <memory>
#include <vector>

#include "host/nodes/BaseList2D.h"

namespace kvhost {

class BaseBitmap;
class BaseMaterial;
class TextureTag;

// Ours: how a plug-in material's preview is made when the host updates it (the test host installs
// the one that runs the material-preview messages). It fills the material's preview bitmap.
class IMaterialPreviewRenderer {
public:
  virtual ~IMaterialPreviewRenderer() = default;
  virtual void renderPreview(BaseMaterial& material) = 0;
};

// The host's material: the standard material (5703, class Material) or one of a registered plug-in
// type, a node with its container in the document's material list.
//
// Every material has a preview bitmap of the host's (GetPreview), none until a preview was made.
// Update(preview, renderTime) is recorded; with `preview` it makes the preview anew: a standard
// material's is kPreviewSize square in its colour (2100 times its brightness 2101, as bytes), a plug-in
// material's comes from the installed preview renderer (none installed: it stays as it is). A copy
// of a material has no preview.
class BaseMaterial : public BaseList2D {
public:
  static constexpr Int32 kPreviewSize = 64;  // ours

  ~BaseMaterial() override;

  // A material of the standard type or a registered material type; none (logged) for any other.
  static BaseMaterial* Alloc(Int32 type);
  static void Free(BaseMaterial*& material);

  BaseMaterial* GetNext() const { return static_cast<BaseMaterial*>(BaseList2D::GetNext()); }
  BaseMaterial* GetPred() const { return static_cast<BaseMaterial*>(BaseList2D::GetPred()); }

  // The texture tags that use this material (name ours): the tags of the document's objects, in
  // document order, whose material is this one. Empty for a material in no document.
  std::vector<TextureTag*> GetTextureTags() const;

  // The preview bitmap (owned by the material); none until one was made. `flags` are taken and not
  // used.
  BaseBitmap* GetPreview(Int32 flags = 0) const;
  void Update(Bool preview, Bool renderTime);

  // Ours.
  struct UpdateCall {
    bool preview = false;
    bool renderTime = false;
  };
  const std::vector<UpdateCall>& updateCalls() const { return m_updates; }
  // Replaces the preview with a copy of `bitmap` (none removes it); false when the copy fails.
  bool setPreview(const BaseBitmap* bitmap);
  static void installPreviewRenderer(IMaterialPreviewRenderer* renderer);

protected:
  friend class NodeFactory;
  using BaseList2D::BaseList2D;

private:
  struct BitmapDeleter {
    void operator()(BaseBitmap* bitmap) const;
  };
  std::unique_ptr<BaseBitmap, BitmapDeleter> m_preview;
  std::vector<UpdateCall> m_updates;
};

}  // namespace kvhost
