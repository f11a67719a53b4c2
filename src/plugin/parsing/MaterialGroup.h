#pragma once

#include <string>
#include <vector>

namespace kvhost {
class BaseObject;
class BaseSelect;
class BaseTag;
}  // namespace kvhost

namespace pryden {

struct TextureTagEntry;

// A texture tag restricted to a polygon selection of its object: its material goes to the
// selection's polygons, as submesh i + 1 for group i. Selection and tag belong to the object.
class MaterialGroup {
public:
  MaterialGroup(const kvhost::BaseSelect* selection, kvhost::BaseTag* textureTag, std::string name)
      : m_selection(selection), m_textureTag(textureTag), m_name(std::move(name)) {}

  std::string getName() const { return m_name; }
  const kvhost::BaseSelect* getSelection() const { return m_selection; }
  kvhost::BaseTag* getTextureTag() const { return m_textureTag; }

private:
  const kvhost::BaseSelect* m_selection;
  kvhost::BaseTag* m_textureTag;
  std::string m_name;
};

namespace C4dHelper {
// The groups of the object's applicable texture tags, in their order. An unrestricted tag covers
// the whole object and drops the groups before it; a restricted one sets `hasRestricted` and gives a
// group when the object has a polygon selection of that name (the first of that name).
std::vector<MaterialGroup> getMaterialGroups(const kvhost::BaseObject* object,
                                             const std::vector<TextureTagEntry>& textureTags, bool& hasRestricted);
// Names a polygon-selection tag "Polygon Selection", or with ".1", ".2" and so on the first name no
// other selection tag of its object has; false when the tag lies on no object.
bool setUniquePolygonSelectionName(kvhost::BaseTag* selectionTag);
}  // namespace C4dHelper

}  // namespace pryden
