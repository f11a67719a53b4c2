#pragma once

#include "host/nodes/Hierarchy.h"

namespace pryden {

class C4dSceneParser;

// The host's walk of a document for a parse: each object's data block is a copy of its parent's
// C4dSceneParser (the start data for top-level objects), updated for the object and then parsed.
class ObjectParserHierarchy final : public kvhost::Hierarchy {
public:
  // A fresh parser block (all flags, no IO or options); none when it cannot be made.
  void* Alloc() override;
  void Free(void* data) override;
  // Every field of the parent's parser and its state.
  void CopyTo(const void* source, void* destination) override;
  kvhost::Bool Do(void* data, kvhost::BaseObject* object, const kvhost::Matrix& globalMatrix,
                  kvhost::Bool controlObject) override;

  // One object of either walk: the parser's state updated for it, then its id and the dispatch.
  // False (silently) without object, IO or bound description; with a WARNING without scene hook.
  static bool parseObject(kvhost::BaseObject* object, C4dSceneParser* parser, const kvhost::Matrix& globalMatrix);
};

}  // namespace pryden
