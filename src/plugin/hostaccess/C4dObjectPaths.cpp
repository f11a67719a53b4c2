/*
 * Turns host objects into readable text (paths, labels, chains of labels), finds tags on or above
 * them and walks object trees. The label chain and the upward tag search share climb, so both pass
 * through cache parents; getHostPath has a loop of its own because it also checks node types on
 * the way. getObjectLabelPath builds on getObjectLabelChain, which builds on getObjectLabel.
 * Nothing is kept between calls.
 */
#include "plugin/hostaccess/C4dObjectPaths.h"

#include <algorithm>

#include "host/nodes/BaseMaterial.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/InstanceObject.h"
#include "host/nodes/TextureTag.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/core/StringHelper.h"
#include "plugin/hostaccess/InstanceModes.h"

namespace pryden::C4dHelper {
namespace {

// The parent, else the cache parent.
const kvhost::BaseObject* climb(const kvhost::BaseObject* object) {
  // The object must not be null; the loops that call this test it before each step.
  const kvhost::BaseObject* up = object->GetUp();
  return up != nullptr ? up : object->GetCacheParent();
}

// Each part gets its slash in front, so "A" and "B" give "/A/B" and an empty list gives empty
// text, which is getHostPath's answer for null.
std::string joinedPath(const std::vector<std::string>& topFirst) {
  std::string path;
  for (const std::string& part : topFirst) {
    path += "/";
    path += part;
  }
  return path;
}

}  // namespace

std::string getHostPath(const kvhost::BaseObject* object) {
  std::vector<std::string> names;
  for (const kvhost::BaseObject* at = object; at != nullptr;) {
    names.push_back(StringHelper::toStdString(at->GetName()));
    const kvhost::BaseObject* next = at->GetUp();
    // A parent goes first; the cache parent is asked for only at the top of a hierarchy, and only
    // of a node that reports itself an object.
    if (next == nullptr && at->IsInstanceOf(kvhost::kObjectBase)) {
      next = at->GetCacheParent();
    }
    // Tested before the next node's name is read, so a node that is no list node adds no part to
    // the path.
    if (next == nullptr || !next->IsInstanceOf(kvhost::kTypeBaseList)) {
      break;
    }
    at = next;
  }
  std::reverse(names.begin(), names.end());
  return joinedPath(names);
}

std::string getObjectLabel(const kvhost::BaseObject* object, bool details) {
  if (object == nullptr) {
    return {};
  }
  std::string label = StringHelper::toStdString(object->GetName());
  if (!details) {
    return label;
  }
  // Four characters, not four bytes: a type name may hold letters of several bytes.
  const kvhost::String typeName = object->GetTypeName();
  std::string type;
  const std::string utf8 = StringHelper::toStdString(typeName);
  int characters = 0;
  // i stands on the first byte of a character. UTF-8 continuation bytes look like 10xxxxxx, so
  // masked with 0xC0 they give 0x80 and are counted into length. "Würfel" yields "Würf": four
  // characters in five bytes. A shorter name is taken whole.
  for (std::size_t i = 0; i < utf8.size() && characters < 4; ++characters) {
    std::size_t length = 1;
    while (i + length < utf8.size() && (static_cast<unsigned char>(utf8[i + length]) & 0xC0) == 0x80) {
      ++length;
    }
    type += utf8.substr(i, length);
    i += length;
  }
  // Added after the cut, so the prefix does not use up the four characters: "Cube" becomes
  // "[Cache-Cube]".
  if (object->GetUp() == nullptr && object->GetCacheParent() != nullptr) {
    type = "Cache-" + type;
  }
  label += "[" + type + "]";
  // A render instance is an instance object too, so it must be tested first; "{I}" is left for
  // instances whose mode reads as false.
  if (isRenderInstance(object)) {
    label += isInstanceMode2(object) ? "{MI}" : "{RI}";
  } else if (object->IsInstanceOf(kvhost::kObjectInstance)) {
    label += "{I}";
  }
  return label;
}

std::vector<std::string> getObjectLabelChain(const kvhost::BaseObject* object, bool details) {
  std::vector<std::string> labels;
  for (const kvhost::BaseObject* at = object; at != nullptr; at = climb(at)) {
    // Inserting at the front turns the upward climb into topmost-first order.
    labels.insert(labels.begin(), getObjectLabel(at, details));
  }
  return labels;
}

std::vector<std::string> getObjectLabels(std::vector<const kvhost::BaseObject*> objects, bool details) {
  std::vector<std::string> labels;
  labels.reserve(objects.size());
  for (const kvhost::BaseObject* object : objects) {
    // A null entry gives an empty label and is not skipped, so labels[i] belongs to objects[i].
    labels.push_back(getObjectLabel(object, details));
  }
  return labels;
}

std::string getObjectLabelPath(const kvhost::BaseObject* object, bool details) {
  const std::vector<std::string> chain = getObjectLabelChain(object, details);
  std::string path = "/";
  for (std::size_t i = 0; i < chain.size(); ++i) {
    // The leading slash is already in the path, so the first label gets no separator: "A" and "B"
    // give "/A/B", and an empty chain leaves "/".
    path += (i == 0 ? "" : "/") + chain[i];
  }
  return path;
}

kvhost::BaseTag* findTagUpwards(const kvhost::BaseObject* object, kvhost::Int32 tagType) {
  for (const kvhost::BaseObject* at = object; at != nullptr; at = climb(at)) {
    // The object itself is asked first, so its own tag hides one of the same type further up.
    if (kvhost::BaseTag* tag = at->GetTag(tagType)) {
      return tag;
    }
  }
  return nullptr;
}

kvhost::BaseTag* findFirstTag(const kvhost::BaseObject* object, kvhost::Int32 tagType) {
  return object != nullptr ? object->GetTag(tagType) : nullptr;
}

kvhost::TextureTag* findLastTextureTag(const kvhost::BaseObject* object, const std::optional<std::string>& restriction) {
  if (object == nullptr) {
    return nullptr;
  }
  kvhost::TextureTag* found = nullptr;
  // Starts at the first texture tag, but GetNext goes on through tags of other types, which the
  // cast below filters out.
  for (kvhost::BaseTag* tag = object->GetTag(kvhost::kTagTexture); tag != nullptr; tag = tag->GetNext()) {
    auto* texture = dynamic_cast<kvhost::TextureTag*>(tag);
    if (texture == nullptr) {
      continue;
    }
    // Without a restriction each texture tag matches. A later match replaces the earlier one: for
    // tags restricted to A, B, A, a search for A gives the third.
    if (!restriction ||
        texture->GetDataInstance()->GetString(kvhost::kTextureRestriction).Compare(kvhost::String(*restriction)) == 0) {
      found = texture;
    }
  }
  return found;
}

kvhost::TextureTag* findOwnMaterialTag(const kvhost::BaseObject* object) {
  if (object == nullptr) {
    return nullptr;
  }
  for (kvhost::BaseTag* tag = object->GetFirstTag(); tag != nullptr; tag = tag->GetNext()) {
    auto* texture = dynamic_cast<kvhost::TextureTag*>(tag);
    // A texture tag without a material is passed over like a tag of another type.
    const kvhost::BaseMaterial* material = texture != nullptr ? texture->GetMaterial() : nullptr;
    if (material != nullptr && material->GetType() == kPrydenMaterialId) {
      return texture;
    }
  }
  return nullptr;
}

// A null first counts as a walk that ran to its end, which also ends the recursion below childless
// objects. The children and the next sibling are read after the predicate has seen the object, so
// the predicate must not free it.
bool walkObjects(const kvhost::BaseDocument* document, kvhost::BaseObject* first, const ObjectPredicate& predicate) {
  for (kvhost::BaseObject* object = first; object != nullptr; object = object->GetNext()) {
    if (!predicate(object)) {
      return false;
    }
    // Passes the stop up through each level; otherwise the walk would go on with the parent's
    // siblings.
    if (!walkObjects(document, object->GetDown(), predicate)) {
      return false;
    }
  }
  return true;
}

// 0.45454544 is 1 / 2.2 in float precision, so modes 1 and 2 give exponents that undo each other,
// and an unknown mode leaves values unchanged.
float gammaForColorMode(int mode) {
  switch (mode) {
    case 1: return 0.45454544f;
    case 2: return 2.2f;
    default: return 1.0f;
  }
}

}  // namespace pryden::C4dHelper
