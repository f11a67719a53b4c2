#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/MessageIds.h"
#include "host/nodes/BaseMaterial.h"

namespace kvhost {

class BaseBitmap;

// One message of a material preview as the host sent it.
struct MaterialPreviewMessage {
  Int32 id = 0;
  bool toCopy = false;  // to the copy inside the preview document (else to the material itself)
  std::string thread;   // the host thread it was delivered on
};

// What one material preview gave back.
struct MaterialPreviewRun {
  struct BitmapDeleter {
    void operator()(BaseBitmap* bitmap) const;
  };
  bool ran = false;  // false when there was no material or it could not be copied
  std::vector<MaterialPreviewMessage> messages;
  MatPreviewObjectInfo objectInfo;
  DescID previewId;
  Int32 result = kMatPreviewResultNotDrawn;
  std::unique_ptr<BaseBitmap, BitmapDeleter> bitmap;  // the destination bitmap as the material left it
};

// The host's material previews and the material manager's icons (ours, the test host's; written
// from what a material expects of them).
//
// A preview of `material` at `size` × `size` runs on a host thread named "Material Preview" (the
// caller waits for it), in this order:
//   1. MATPREVIEW_GET_OBJECT_INFO and MATPREVIEW_GET_PREVIEW_ID to the material;
//   2. the preview document: a new document named "Material Preview" with active render data, a
//      sphere (5160) carrying a texture tag of the copy and a light (5102), and a copy of the
//      material made with GetClone (its plug-in data's CopyTo runs) in its material list;
//   3. to the copy: MATPREVIEW_PREPARE_SCENE (the document and `secondNode`, may be none),
//      MATPREVIEW_MODIFY_CACHE_SCENE (the document), MATPREVIEW_GENERATE_IMAGE (the document, a
//      new black 24-bit destination bitmap of the size, the preview thread, the result field);
//   4. the preview document (with the copy) is freed; when the result field says drawn, the
//      material's preview bitmap (BaseMaterial::GetPreview) becomes a copy of the destination.
// Every node message is also recorded on its node as usual.
//
// The icon: MSG_GETCUSTOMICON with the icon bitmap, as the material manager sends it when it draws
// the material's icon; answers whether the material filled it.
class MaterialPreview {
public:
  static MaterialPreviewRun render(BaseMaterial* material, Int32 size, BaseList2D* secondNode = nullptr);
  static bool drawIcon(BaseMaterial* material, BaseBitmap* icon);
  // What Update(true) on a plug-in material uses (the scenario installs it): a preview at
  // BaseMaterial::kPreviewSize.
  static IMaterialPreviewRenderer& updateRenderer();
};

}  // namespace kvhost
