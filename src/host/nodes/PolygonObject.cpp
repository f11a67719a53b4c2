/*
 * Implements polygon objects whose geometry lives in two data tags, looked up on each access and
 * not cached, so the accessors follow a tag that is added, resized or removed. Selections and
 * phong normals are members of the object, and the selections report their changes to it through
 * an observer. Cloning copies these members, while the undo copy transfers only the contents of
 * the two data tags into an existing object.
 */
#include "host/nodes/PolygonObject.h"

#include <algorithm>
#include <cstring>

#include "host/nodes/NodeFactory.h"
#include "logging/Log.h"

namespace kvhost {

PolygonObject::PolygonObject(std::shared_ptr<const NodeTypeInfo> type) : BaseObject(std::move(type)) {
  // Connects the selection to its owner, so an edit made through the pointer from GetPolygonS
  // counts as a selection change of this object.
  m_polygonSelection.setObserver(&m_observer, kDirtySelect);
}

PolygonObject::~PolygonObject() {
  // Counting stops and the observers are detached before the members are destroyed, so that the
  // selections cannot report to an object that is being torn down.
  setCountingChanges(false);
  m_polygonSelection.setObserver(nullptr, 0);
  if (m_phongBreak) {
    m_phongBreak->setObserver(nullptr, 0);
  }
}

PolygonObject* PolygonObject::Alloc(Int32 pointCount, Int32 polygonCount) {
  if (pointCount < 0 || polygonCount < 0) {
    LOG(WARNING) << "[Host] PolygonObject::Alloc: negative size " << pointCount << ", " << polygonCount;
    return nullptr;
  }
  auto* object = static_cast<PolygonObject*>(NodeFactory::allocate(kObjectPolygon, NodeKind::Object, "PolygonObject::Alloc"));
  if (object == nullptr) {
    return nullptr;
  }
  // The first sizing is part of construction and must not count as a change. If it fails, the
  // object is still owned here and is deleted.
  object->setCountingChanges(false);
  const bool sized = object->ResizeObject(pointCount, polygonCount);
  object->setCountingChanges(true);
  if (!sized) {
    delete object;
    return nullptr;
  }
  return object;
}

VariableTag* PolygonObject::pointTag() const { return static_cast<VariableTag*>(GetTag(kTagPoint)); }

VariableTag* PolygonObject::polygonTag() const { return static_cast<VariableTag*>(GetTag(kTagPolygon)); }

// Returns the existing tag or appends an empty one after the last tag. If insertion fails, the new
// tag has no owner yet and is deleted, so the result is either a tag in the object's list or null.
VariableTag* PolygonObject::ensureDataTag(Int32 type) {
  if (auto* tag = static_cast<VariableTag*>(GetTag(type))) {
    return tag;
  }
  VariableTag* tag = VariableTag::Alloc(type, 0);
  if (tag != nullptr && !InsertTag(tag, GetLastTag())) {
    delete tag;
    tag = nullptr;
  }
  return tag;
}

const Vector* PolygonObject::GetPointR() const {
  const VariableTag* tag = pointTag();
  return tag ? static_cast<const Vector*>(tag->GetDataAddressR()) : nullptr;
}

Vector* PolygonObject::GetPointW() {
  VariableTag* tag = pointTag();
  return tag ? static_cast<Vector*>(tag->GetDataAddressW()) : nullptr;
}

Int32 PolygonObject::GetPointCount() const {
  const VariableTag* tag = pointTag();
  return tag ? tag->GetDataCount() : 0;
}

const CPolygon* PolygonObject::GetPolygonR() const {
  const VariableTag* tag = polygonTag();
  return tag ? static_cast<const CPolygon*>(tag->GetDataAddressR()) : nullptr;
}

CPolygon* PolygonObject::GetPolygonW() {
  VariableTag* tag = polygonTag();
  return tag ? static_cast<CPolygon*>(tag->GetDataAddressW()) : nullptr;
}

Int32 PolygonObject::GetPolygonCount() const {
  const VariableTag* tag = polygonTag();
  return tag ? tag->GetDataCount() : 0;
}

Bool PolygonObject::ResizeObject(Int32 pointCount, Int32 polygonCount) {
  if (pointCount < 0 || polygonCount < 0) {
    return false;
  }
  VariableTag* points = ensureDataTag(kTagPoint);
  VariableTag* polygons = ensureDataTag(kTagPolygon);
  // Evaluation stops at the first failure. If the points cannot be resized the polygons keep their
  // count, but if the polygons fail the points already have the new one; nothing is rolled back.
  return points && polygons && points->Resize(pointCount) && polygons->Resize(polygonCount);
}

std::unique_ptr<Vector32[]> PolygonObject::CreatePhongNormals() const {
  // With 3 polygons 12 normals are expected. After a resize to 5 polygons 20 are expected, so the
  // 12 stored ones no longer fit and null is returned.
  const std::size_t expected = 4 * static_cast<std::size_t>(GetPolygonCount());
  if (m_phongNormals.empty() || m_phongNormals.size() != expected) {
    return nullptr;
  }
  auto normals = std::make_unique<Vector32[]>(expected);
  std::copy(m_phongNormals.begin(), m_phongNormals.end(), normals.get());
  return normals;
}

void PolygonObject::setPhongNormals(std::vector<Vector32> normals) {
  m_phongNormals = std::move(normals);
  markChanged(kDirtyData);
}

void PolygonObject::setPhongBreak(std::optional<BaseSelect> edges) {
  m_phongBreak = std::move(edges);
  if (m_phongBreak) {
    // The observer is set after the assignment because it must be attached to the selection the
    // object now holds, whatever the incoming one was connected to.
    m_phongBreak->setObserver(&m_observer, kDirtySelect);
  }
  markChanged(kDirtySelect);
}

// Removing the tag differs from resizing to 0: the count reads 0 either way, but HasPointData
// turns false.
void PolygonObject::removePointData() { KillTag(kTagPoint); }

void PolygonObject::removePolygonData() { KillTag(kTagPolygon); }

void PolygonObject::copyOwnStateTo(BaseList2D& copy, Int32 flags) const {
  BaseObject::copyOwnStateTo(copy, flags);
  auto& object = static_cast<PolygonObject&>(copy);
  m_polygonSelection.CopyTo(&object.m_polygonSelection);
  // Going through the setter connects the copied selection to the copy's own observer, not to the
  // source's.
  object.setPhongBreak(m_phongBreak);
  object.m_phongNormals = m_phongNormals;
}

// Writes into the target's own tags, making or removing them as needed, so that both objects end
// up with the same set of data tags.
void PolygonObject::copyUndoDataTo(BaseList2D& target) const {
  auto& object = static_cast<PolygonObject&>(target);
  for (Int32 type : {kTagPoint, kTagPolygon}) {
    const auto* mine = static_cast<const VariableTag*>(GetTag(type));
    if (mine == nullptr) {
      // The absence of a tag is a state of its own and is carried over by removing the target's
      // tag, not by emptying it.
      object.KillTag(type);
      continue;
    }
    VariableTag* theirs = object.ensureDataTag(type);
    theirs->Resize(mine->GetDataCount());
    // An empty tag may have no data address, and memcpy must not be given a null pointer even for
    // 0 bytes. Otherwise the byte count is elements times element size, so 10 elements of 16 bytes
    // copy 160.
    if (mine->GetDataCount() > 0) {
      std::memcpy(theirs->GetDataAddressW(), mine->GetDataAddressR(),
                  static_cast<std::size_t>(mine->GetDataCount()) * static_cast<std::size_t>(mine->GetDataSize()));
    }
  }
}

}  // namespace kvhost
