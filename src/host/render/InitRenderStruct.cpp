/*
 * Copies the document's path, time and rate at construction; without a document the member
 * defaults stay.
 */
#include "host/render/InitRenderStruct.h"

#include "host/nodes/BaseDocument.h"

namespace kvhost {

InitRenderStruct::InitRenderStruct(BaseDocument* document) : doc(document) {
  if (document != nullptr) {
    docpath = document->GetDocumentPath();
    time = document->GetTime();
    fps = document->GetFps();
  }
}

}  // namespace kvhost
