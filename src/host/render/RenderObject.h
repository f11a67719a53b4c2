#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/render/VPBuffer.h"
#include "host/values/String.h"

namespace kvhost {

// The render object of a final render (name ours): it owns the render's output buffers, all of the
// image's size.
// - AllocateBuffer(type, index, bitDepth, visible) makes the buffer of that type and index and
//   answers the index, the id it is found under; asked again for a type and index it has, it answers
//   the same id and keeps the buffer.
// - AllocateNamedBuffer(111, name, bitDepth, visible) makes a named buffer and answers an id that no
//   other named buffer of this render object has (1, 2, ...).
// - GetBuffer(type, id) answers the buffer, none when there is none.
// A bit depth other than 8, 16 and 32, a type other than 111 for a named buffer, a negative index
// and an image without pixels are refused: -1, logged, nothing made.
// Allocation happens between frames on the render thread; not safe for changes from several threads.
class RenderObject {
public:
  struct Entry {
    Int32 type = 0;
    Int32 id = 0;
    String name;
    bool visible = false;
    std::unique_ptr<VPBuffer> buffer;
  };

  RenderObject(Int32 width, Int32 height);

  Int32 AllocateBuffer(Int32 type, Int32 index, Int32 bitDepth, Bool visible);
  Int32 AllocateNamedBuffer(Int32 type, const String& name, Int32 bitDepth, Bool visible);
  VPBuffer* GetBuffer(Int32 type, Int32 id) const;

  // Ours.
  Int32 width() const { return m_width; }
  Int32 height() const { return m_height; }
  const std::vector<Entry>& buffers() const { return m_buffers; }

private:
  Entry* find(Int32 type, Int32 id) const;
  bool refuses(const char* call, Int32 type, Int32 bitDepth) const;

  Int32 m_width;
  Int32 m_height;
  Int32 m_nextNamedId = 1;
  std::vector<Entry> m_buffers;
};

}  // namespace kvhost
