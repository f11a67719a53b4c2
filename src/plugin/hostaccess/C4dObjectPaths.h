#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/values/HostTypes.h"

namespace kvhost {
class BaseDocument;
class BaseObject;
class BaseTag;
class TextureTag;
}  // namespace kvhost

// Object paths, labels and tag look-ups over host objects. "Climbing" means going to the object's
// parent when it has one, else to its cache parent (the generator whose cache holds it). Stateless;
// any thread that may read the document. A null object gives the empty answer (empty text, no tag).
namespace pryden::C4dHelper {

// "/" followed by the name, for the object and each object above it (parent, else for an object
// its cache parent), topmost first; the climb stops at a node that is no list node. Empty for null.
std::string getHostPath(const kvhost::BaseObject* object);

// The object's name; with details, "[" and the first four characters of its type name (prefixed
// "Cache-" for a cached object without parent) and "]", then "{MI}" for a multi-instance, "{RI}"
// for another render instance or "{I}" for any other host instance object.
std::string getObjectLabel(const kvhost::BaseObject* object, bool details);
// The labels of the object and everything above it, topmost first.
std::vector<std::string> getObjectLabelChain(const kvhost::BaseObject* object, bool details);
std::vector<std::string> getObjectLabels(std::vector<const kvhost::BaseObject*> objects, bool details);
// "/" followed by the chain's labels joined by "/".
std::string getObjectLabelPath(const kvhost::BaseObject* object, bool details);

// The first tag of the type on the object or on the nearest object above it that has one.
kvhost::BaseTag* findTagUpwards(const kvhost::BaseObject* object, kvhost::Int32 tagType);
kvhost::BaseTag* findFirstTag(const kvhost::BaseObject* object, kvhost::Int32 tagType);
// The last texture tag (5616) of the object; with a restriction, the last one whose restriction
// (parameter 1006) equals it.
kvhost::TextureTag* findLastTextureTag(const kvhost::BaseObject* object,
                                       const std::optional<std::string>& restriction = std::nullopt);
// The first texture tag whose material is of the plug-in's material type (2734593).
kvhost::TextureTag* findOwnMaterialTag(const kvhost::BaseObject* object);

// Depth-first, pre-order walk of `first`, its siblings and everything below them. The predicate
// answers false to stop the walk; the answer is then false, true when the walk ran to its end.
using ObjectPredicate = std::function<bool(kvhost::BaseObject*)>;
bool walkObjects(const kvhost::BaseDocument* document, kvhost::BaseObject* first, const ObjectPredicate& predicate);

// 0.45454544 for mode 1, 2.2 for mode 2, 1 otherwise.
float gammaForColorMode(int mode);

}  // namespace pryden::C4dHelper
