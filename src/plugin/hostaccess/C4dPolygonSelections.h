#pragma once

#include <vector>

#include "plugin/hostaccess/MaterialGroup.h"
#include "plugin/hostaccess/TextureTagEntry.h"

namespace kvhost {
class BaseObject;
class BaseTag;
}  // namespace kvhost

// Polygon selections of a host object and the texture tags restricted to them. Stateless; any
// thread that may read the document (setUniquePolygonSelectionName changes it: the main thread).
namespace pryden::C4dHelper {

// The groups of the object's applicable texture tags, in their order. An unrestricted tag covers
// the whole object and drops the groups before it; a restricted one sets `hasRestricted` and gives a
// group when the object has a polygon selection of that name (the first of that name).
std::vector<MaterialGroup> getMaterialGroups(const kvhost::BaseObject* object,
                                             const std::vector<TextureTagEntry>& textureTags, bool& hasRestricted);
// Names a polygon-selection tag "Polygon Selection", or with ".1", ".2" and so on the first name no
// other selection tag of its object has; false when the tag lies on no object.
bool setUniquePolygonSelectionName(kvhost::BaseTag* selectionTag);

}  // namespace pryden::C4dHelper
