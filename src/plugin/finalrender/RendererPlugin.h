#pragma once

#include "base/data/Uuid.h"

namespace kvhost {
class BaseDocument;
}

namespace pryden {

// The renderer's video post (plug-in kRendererVideoPostId). Every document the renderer has seen
// keeps the id of its scene, the UUID under which the renderer, the senders and the image names
// know it, as text in the canonical 8-4-4-4-12 form under kRendererVideoPostId in the document's
// own settings container, where it survives saving and loading. Called on the thread that owns the
// document (the main thread, or a render or preparation thread on its own copy).
class RendererPlugin {
public:
  // The scene UUID the document keeps; nil when it keeps none (no entry or an empty text). A text
  // that is no UUID, or an entry of another type, also answers nil, with the warning
  // "[SceneId] the scene id of <document> is no UUID: '<text>'" (or "... holds a value of type
  // <type>"); the entry is left as it is. A null document answers nil with the warning
  // "Object is nullptr.".
  static quillo::data::Uuid getSceneUuid(const kvhost::BaseDocument* document);
  // Stores the UUID's text as the document's scene id, logging "Setting new SceneId: <uuid> to
  // <document>" (debug) before and "New SceneId: <DocumentInfo>" after; true when the document
  // then answers that UUID. A null document: false with the warning "Object is nullptr.".
  static bool setSceneUuid(kvhost::BaseDocument* document, const quillo::data::Uuid& uuid);
};

}  // namespace pryden
