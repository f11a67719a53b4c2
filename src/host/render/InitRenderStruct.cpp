#include "host/render/InitRenderStruct.h"

#include "host/nodes/BaseDocument.h"

namespace kvhost {

InitRenderStruct::InitRenderStruct(BaseDocument* document) : doc(document) {
  if (document != nullptr) {
    docpath = document->GetDocumentPath();
  }
}

}  // namespace kvhost
