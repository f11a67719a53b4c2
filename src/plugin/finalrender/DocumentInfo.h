#pragma once

#include <iosfwd>
#include <string>

#include "base/data/Uuid.h"

namespace kvhost {
class BaseDocument;
}

namespace pryden {

// What names a document in the log: its scene id (RendererPlugin::getSceneUuid) and that id as
// text, the document's name, and the text the document's active render data keeps under
// kRendererVideoPostId (empty without active render data). A null document gives the nil id and
// three empty texts. Made on the stack where a document is logged, on the document's thread.
struct DocumentInfo {
  explicit DocumentInfo(const kvhost::BaseDocument* document);

  quillo::data::Uuid sceneId;
  std::u16string sceneIdText;
  std::u16string documentName;
  std::u16string renderDataText;

  // "<document name> : <id text> bc: <render-data text>", in UTF-8.
  std::string toString() const;
};

std::ostream& operator<<(std::ostream& out, const DocumentInfo& info);

}  // namespace pryden
