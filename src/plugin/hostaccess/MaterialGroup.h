#pragma once

#include <string>
#include <utility>

namespace kvhost {
class BaseSelect;
class BaseTag;
}  // namespace kvhost

namespace pryden {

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

}  // namespace pryden
