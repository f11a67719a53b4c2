/*
 * Keeps a render's output buffers in one list and hands them out by type and id. Both allocation
 * methods pass the same depth and size check, then append an entry, and lookup walks the list from
 * the front. Indexed and named buffers can share the list without their ids clashing, because
 * AllocateBuffer turns the named type away. Entries are not removed, and each buffer sits behind
 * its own pointer, so a pointer from GetBuffer stays valid as the list grows.
 */
#include "host/render/RenderObject.h"

#include "logging/Log.h"

namespace kvhost {

RenderObject::RenderObject(Int32 width, Int32 height)
    : m_width(width < 0 ? 0 : width), m_height(height < 0 ? 0 : height) {}

bool RenderObject::refuses(const char* call, Int32 type, Int32 bitDepth) const {
  const char* refusal = nullptr;
  if (bitDepth != 8 && bitDepth != 16 && bitDepth != 32) {
    refusal = "a bit depth other than 8, 16 or 32";
  } else if (m_width == 0 || m_height == 0) {
    refusal = "an image without pixels";
  }
  if (refusal != nullptr) {
    LOG(WARNING) << "[Host] RenderObject::" << call << "(type " << type << ", depth " << bitDepth << ") on a "
                 << m_width << " x " << m_height << " image: " << refusal;
    return true;
  }
  return false;
}

// The entry pointer itself lasts only until the next push_back, which may move the entries.
RenderObject::Entry* RenderObject::find(Int32 type, Int32 id) const {
  for (const Entry& entry : m_buffers) {
    if (entry.type == type && entry.id == id) {
      return const_cast<Entry*>(&entry);
    }
  }
  return nullptr;
}

Int32 RenderObject::AllocateBuffer(Int32 type, Int32 index, Int32 bitDepth, Bool visible) {
  if (type == kVPBufferNamed || index < 0) {
    LOG(WARNING) << "[Host] RenderObject::AllocateBuffer(type " << type << ", index " << index
                 << "): " << (index < 0 ? "a negative index" : "a named buffer needs AllocateNamedBuffer");
    return -1;
  }
  if (refuses("AllocateBuffer", type, bitDepth)) {
    return -1;
  }
  // This comes after the checks, so a repeated request with a bad depth still answers -1. A
  // different valid depth is ignored: asked for 32 and then 8 bits, the buffer stays at 32.
  if (find(type, index) != nullptr) {
    return index;
  }
  m_buffers.push_back({type, index, String(), visible != 0,
                       std::make_unique<VPBuffer>(m_width, m_height, type, bitDepth)});
  return index;
}

Int32 RenderObject::AllocateNamedBuffer(Int32 type, const String& name, Int32 bitDepth, Bool visible) {
  if (type != kVPBufferNamed) {
    LOG(WARNING) << "[Host] RenderObject::AllocateNamedBuffer(type " << type << "): only type "
                 << kVPBufferNamed << " is named";
    return -1;
  }
  if (refuses("AllocateNamedBuffer", type, bitDepth)) {
    return -1;
  }
  // Taken only once the checks have passed, so a refused call uses up no id. Names are not
  // compared: the same name twice makes two buffers.
  const Int32 id = m_nextNamedId++;
  m_buffers.push_back({type, id, name, visible != 0, std::make_unique<VPBuffer>(m_width, m_height, type, bitDepth)});
  return id;
}

VPBuffer* RenderObject::GetBuffer(Int32 type, Int32 id) const {
  Entry* entry = find(type, id);
  return entry ? entry->buffer.get() : nullptr;
}

}  // namespace kvhost
