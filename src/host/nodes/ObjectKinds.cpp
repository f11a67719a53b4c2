/*
 * Implements the camera's starting values and the instance object's list of copies. The readers of
 * single copies go through one bounds-checked lookup, which in turn depends on the reported count,
 * so host state that hides the count hides the copies too.
 */
#include "host/HostState.h"
#include "host/nodes/CameraObject.h"
#include "host/nodes/InstanceObject.h"
#include "host/nodes/NodeFactory.h"

namespace kvhost {

CameraObject::CameraObject(std::shared_ptr<const NodeTypeInfo> type) : BaseObject(std::move(type)) {
  // Change counting is off while the defaults are set, so that they do not count as edits of a new
  // camera.
  setCountingChanges(false);
  SetProjection(0);
  SetZoom(1.0);
  SetAperture(36.0);
  SetFocus(36.0);
  setCountingChanges(true);
}

CameraObject* CameraObject::Alloc() { return static_cast<CameraObject*>(BaseObject::Alloc(kObjectCamera)); }

InstanceObject* InstanceObject::Alloc() { return static_cast<InstanceObject*>(BaseObject::Alloc(kObjectInstance)); }

// Without the multi-instance library the count is 0 although m_copies keeps its content; copyAt
// then rejects every index, and matrices and colours fall back to default values.
Int32 InstanceObject::GetInstanceCount() const {
  if (!HostState::instance().isMultiInstanceLibraryAvailable()) {
    return 0;
  }
  return static_cast<Int32>(m_copies.size());
}

const InstanceCopy* InstanceObject::copyAt(Int32 index) const {
  if (index < 0 || index >= GetInstanceCount()) {
    return nullptr;
  }
  return &m_copies[static_cast<std::size_t>(index)];
}

Matrix InstanceObject::GetInstanceMatrix(Int32 index) const {
  const InstanceCopy* copy = copyAt(index);
  return copy ? copy->matrix : Matrix();
}

Vector InstanceObject::GetInstanceColor(Int32 index) const {
  const InstanceCopy* copy = copyAt(index);
  return copy ? copy->color : Vector();
}

void InstanceObject::setInstanceCopies(std::vector<InstanceCopy> copies) {
  m_copies = std::move(copies);
  markChanged(kDirtyData);
}

void InstanceObject::copyOwnStateTo(BaseList2D& copy, Int32 flags) const {
  BaseObject::copyOwnStateTo(copy, flags);
  // The base class does not know m_copies, so a clone would lose its instances without this line.
  static_cast<InstanceObject&>(copy).m_copies = m_copies;
}

}  // namespace kvhost
