/*
 * Pairs an object's restricted texture tags with its polygon selections, and gives a selection tag
 * a name unique on its object. The selection's name is the only link between the two kinds of tag,
 * so renaming a selection detaches the texture tags restricted to it.
 */
#include "plugin/hostaccess/C4dPolygonSelections.h"

#include <map>
#include <set>

#include "host/nodes/BaseObject.h"
#include "host/nodes/SelectionTag.h"
#include "host/values/DescID.h"
#include "host/values/GeData.h"
#include "plugin/core/StringHelper.h"

namespace pryden::C4dHelper {

namespace {

constexpr kvhost::Int32 kPolygonSelectionTag = 5673;
constexpr kvhost::Int32 kRestriction = 1006;

kvhost::String restrictionOf(const kvhost::BaseTag* tag) {
  kvhost::GeData value;
  // A null tag or an unreadable parameter gives the empty text, which getMaterialGroups takes as
  // unrestricted.
  if (tag == nullptr || !tag->GetParameter(kvhost::DescID(kRestriction), value)) {
    return {};
  }
  return value.GetString();
}

}  // namespace

std::vector<MaterialGroup> getMaterialGroups(const kvhost::BaseObject* object,
                                             const std::vector<TextureTagEntry>& textureTags, bool& hasRestricted) {
  hasRestricted = false;
  std::vector<MaterialGroup> groups;
  if (object == nullptr) {
    return groups;
  }
  std::map<kvhost::String, const kvhost::BaseSelect*> selections;
  for (kvhost::BaseTag* tag = object->GetFirstTag(); tag != nullptr; tag = tag->GetNext()) {
    if (tag->GetType() == kPolygonSelectionTag) {
      // emplace leaves an existing entry alone, so the first selection of a name wins.
      selections.emplace(tag->GetName(), static_cast<kvhost::SelectionTag*>(tag)->GetBaseSelect());
    }
  }
  for (const TextureTagEntry& entry : textureTags) {
    const kvhost::String restriction = restrictionOf(entry.tag);
    if (!restriction.IsPopulated()) {
      // Tags restricted to A, unrestricted, then restricted to B leave only B's group.
      // hasRestricted is not reset here, so it can be true with no groups left.
      groups.clear();
      continue;
    }
    hasRestricted = true;
    // For an unknown name, operator[] adds a null entry, so the test below covers both a missing
    // selection and a null one.
    const kvhost::BaseSelect*& selection = selections[restriction];
    if (selection != nullptr) {
      groups.emplace_back(selection, entry.tag, StringHelper::toStdString(restriction));
    }
  }
  return groups;
}

bool setUniquePolygonSelectionName(kvhost::BaseTag* selectionTag) {
  kvhost::BaseObject* object = selectionTag != nullptr ? selectionTag->GetObject() : nullptr;
  if (object == nullptr) {
    return false;
  }
  std::set<kvhost::String> taken;
  for (kvhost::BaseTag* tag = object->GetFirstTag(); tag != nullptr; tag = tag->GetNext()) {
    // The tag's own name is left out, so a tag already called "Polygon Selection" can keep it.
    if (tag != selectionTag && tag->GetType() == kPolygonSelectionTag) {
      taken.insert(tag->GetName());
    }
  }
  kvhost::String name("Polygon Selection");
  // With "Polygon Selection" and "Polygon Selection.1" taken, the loop ends at n = 2 with "Polygon
  // Selection.2".
  for (int n = 1; taken.contains(name); ++n) {
    name = kvhost::String("Polygon Selection." + std::to_string(n));
  }
  selectionTag->SetName(name);
  return true;
}

}  // namespace pryden::C4dHelper
