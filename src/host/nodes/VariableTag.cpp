/*
 * Stores a tag's elements as raw bytes in a vector of doubles, with the element size fixed by the
 * tag type at construction. Typed entry access goes through the address getters. Write access and
 * resizing report a data change unless counting is switched off.
 */
#include "host/nodes/VariableTag.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host/nodes/BaseObject.h"
#include "host/nodes/NodeFactory.h"
#include "logging/Log.h"

namespace kvhost {

VariableTag::VariableTag(std::shared_ptr<const NodeTypeInfo> type)
    : BaseTag(std::move(type)), m_elementSize(elementSizeOf(GetType())) {}

Int32 VariableTag::elementSizeOf(Int32 type) {
  switch (type) {
    case kTagPoint: return static_cast<Int32>(sizeof(Vector));
    case kTagPolygon: return static_cast<Int32>(sizeof(CPolygon));
    case kTagUVW: return static_cast<Int32>(sizeof(UVWStruct));
    case kTagNormal: return static_cast<Int32>(sizeof(NormalStruct));
    default: return 0;
  }
}

VariableTag* VariableTag::Alloc(Int32 type, Int32 count) {
  if (elementSizeOf(type) == 0 || count < 0) {
    LOG(WARNING) << "[Host] VariableTag::Alloc: type " << type << " with " << count << " elements";
    return nullptr;
  }
  auto* tag = static_cast<VariableTag*>(NodeFactory::allocate(type, NodeKind::Tag, "VariableTag::Alloc"));
  if (tag == nullptr) {
    return nullptr;
  }
  // Counting is off so that sizing a new tag is not reported as a change. It must be back on
  // before the tag is returned, or later writes would go unreported.
  tag->setCountingChanges(false);
  const bool sized = tag->Resize(count);
  tag->setCountingChanges(true);
  if (!sized) {
    delete tag;
    return nullptr;
  }
  return tag;
}

void VariableTag::dataChanged() {
  BaseObject* object = GetObject();
  // A point or polygon tag that is on no object marks itself instead.
  if (object != nullptr && (GetType() == kTagPoint || GetType() == kTagPolygon)) {
    object->markChanged(kDirtyData);
  } else {
    markChanged(kDirtyData);
  }
}

void* VariableTag::GetDataAddressW() {
  // The change is reported when the address is handed out, before the caller writes. Writes
  // through a pointer kept from an earlier call are not reported, and a Resize may invalidate that
  // pointer.
  if (isCountingChanges()) {
    dataChanged();
  }
  return m_count ? m_storage.data() : nullptr;
}

Bool VariableTag::Resize(Int32 count) {
  if (count < 0) {
    return false;
  }
  // Both factors are widened before multiplying: 50,000,000 UVW entries of 96 bytes are
  // 4,800,000,000 bytes, too many for an Int32 and above the limit.
  const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(m_elementSize);
  if (bytes > kMaxDataBytes) {
    LOG(WARNING) << "[Host] " << GetTypeName().utf8() << " data: " << count << " elements are more than this host holds";
    return false;
  }
  try {
    // Rounds up to whole doubles: three polygons take 48 bytes, (48 + 7) / 8 = 6 doubles. If the
    // allocation throws, the vector is unchanged and m_count still matches it.
    m_storage.resize((bytes + sizeof(double) - 1) / sizeof(double), 0.0);
  } catch (const std::bad_alloc&) {
    LOG(WARNING) << "[Host] " << GetTypeName().utf8() << " data: no memory for " << count << " elements";
    return false;
  }
  // Growing from 2 to 5 polygons clears bytes 32 to 79 and leaves the first two alone.
  if (count > m_count) {
    const std::size_t kept = static_cast<std::size_t>(m_count) * static_cast<std::size_t>(m_elementSize);
    std::memset(reinterpret_cast<char*>(m_storage.data()) + kept, 0, bytes - kept);
  }
  m_count = count;
  if (isCountingChanges()) {
    dataChanged();
  }
  return true;
}

// The element size is not copied, so the copy must be a tag of the same type; the cast does not
// check this. The change is marked on the copy itself, not on an object that holds it.
void VariableTag::copyOwnStateTo(BaseList2D& copy, Int32 flags) const {
  BaseTag::copyOwnStateTo(copy, flags);
  auto& tag = static_cast<VariableTag&>(copy);
  tag.m_storage = m_storage;
  tag.m_count = m_count;
  tag.markChanged(kDirtyData);
}

UVWTag* UVWTag::Alloc(Int32 count) { return static_cast<UVWTag*>(VariableTag::Alloc(kTagUVW, count)); }

UVWStruct UVWTag::GetEntry(Int32 k) const {
  if (k < 0 || k >= GetDataCount()) {
    return UVWStruct();
  }
  return elements<UVWStruct>()[k];
}

Bool UVWTag::SetEntry(Int32 k, const UVWStruct& entry) {
  if (k < 0 || k >= GetDataCount()) {
    return false;
  }
  // Write access is taken only after the range check, so a refused entry reports no change.
  elementsForWriting<UVWStruct>()[k] = entry;
  return true;
}

}  // namespace kvhost
