#pragma once

#include <cstdint>
#include <vector>

#include "plugin/parsing/MaterialGroup.h"
#include "plugin/parsing/ObjectParseState.h"
#include "plugin/parsing/ParseFlags.h"

namespace kvhost {
class BaseObject;
}

namespace pryden {

class SceneParseIO;
struct ParseOptions;

// One parse of a document into scene records, and the per-object block of its walks: every visited
// object gets a copy of its parent's parser, updated for the object. The IO and the options belong
// to the parse's creator and outlive every copy. One thread.
class C4dSceneParser {
public:
  C4dSceneParser() = default;
  C4dSceneParser(SceneParseIO* parseIo, const ParseOptions* parseOptions, std::uint32_t parseFlags)
      : io(parseIo), options(parseOptions), flags(parseFlags) {}

  // The material groups of a polygon object from the texture tags its state collected.
  std::vector<MaterialGroup> extractMaterialGroups(const kvhost::BaseObject* object, bool& hasRestricted) const;

  SceneParseIO* io = nullptr;
  const ParseOptions* options = nullptr;
  std::uint32_t flags = ParseFlags::kFull;
  ObjectParseState state;
};

}  // namespace pryden
