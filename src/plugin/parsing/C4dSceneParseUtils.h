#pragma once

#include <cstdint>
#include <functional>

namespace kvhost {
class BaseDocument;
class BaseObject;
}  // namespace kvhost

namespace pryden {

// A polygon object (type 5100) that is not a generator's input (control bit 0x200 clear).
bool isFinalPolygonObject(const kvhost::BaseObject* object);
// The object an instance object (5126) links under 1001, resolved in its document; none otherwise.
kvhost::BaseObject* getInstanceTarget(const kvhost::BaseObject* object);
// Shadow-map size codes 1 to 7 as 256 to 16384 pixels; -1 for any other code.
std::int32_t shadowMapSizeForCode(std::int32_t code);
// The visitor for the object and then every object after it in depth-first document order:
// children first, then the next sibling, climbing to the first ancestor that has one.
void forEachObject(kvhost::BaseObject* object, const std::function<void(kvhost::BaseObject*)>& visitor);

namespace C4dSceneParseUtils {
// Lets the host build every generator cache of the document (a hierarchy run that visits nothing).
void forceCachePrepare(kvhost::BaseDocument* document);
}  // namespace C4dSceneParseUtils

}  // namespace pryden
