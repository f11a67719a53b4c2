/*
 * Connects the host's hierarchy walk to the scene parser. The host handles the data block as an
 * untyped pointer, and each callback casts it back to C4dSceneParser, so blocks must come from
 * Alloc or be a parser themselves. Do passes straight on to parseObject, which updates the state
 * and then dispatches the object.
 */
#include "plugin/parsing/ObjectParserHierarchy.h"

#include <new>

#include "logging/Log.h"
#include "plugin/parsing/C4dSceneParser.h"
#include "plugin/parsing/ParseOptions.h"
#include "plugin/parsing/SceneParseIO.h"

namespace pryden {

void* ObjectParserHierarchy::Alloc() { return new (std::nothrow) C4dSceneParser(); }

void ObjectParserHierarchy::Free(void* data) { delete static_cast<C4dSceneParser*>(data); }

void ObjectParserHierarchy::CopyTo(const void* source, void* destination) {
  if (source != nullptr && destination != nullptr) {
    *static_cast<C4dSceneParser*>(destination) = *static_cast<const C4dSceneParser*>(source);
  }
}

kvhost::Bool ObjectParserHierarchy::Do(void* data, kvhost::BaseObject* object, const kvhost::Matrix& globalMatrix,
                                       kvhost::Bool /*controlObject*/) {
  return parseObject(object, static_cast<C4dSceneParser*>(data), globalMatrix);
}

bool ObjectParserHierarchy::parseObject(kvhost::BaseObject* object, C4dSceneParser* parser,
                                        const kvhost::Matrix& globalMatrix) {
  // The checks come before the depth and state are touched, so a rejected object leaves its parser
  // unchanged.
  if (object == nullptr || parser == nullptr || parser->io == nullptr || parser->io->trackingDescription() == nullptr) {
    return false;
  }
  if (parser->io->sceneHook() == nullptr) {
    LOG(WARNING) << "Could not get SceneHook to generate Pryden ID.";
    return false;
  }
  // Depth counts from the copied parent value: with a start of 0, top-level objects get 1 and
  // their children 2.
  ++parser->state.depth;
  parser->state.update(object, parser->options != nullptr && parser->options->checkGeneratorVisibility);
  parser->parseObject(object, C4dSceneParser::objectId(object, parser->io->sceneHook()), globalMatrix);
  return true;
}

}  // namespace pryden
