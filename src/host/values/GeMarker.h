#pragma once

#include <optional>
#include <vector>

#include "host/values/HostTypes.h"

namespace kvhost {

// The host's marker of a node: a run of bytes that identifies it, or unset. A marker may be set and
// still hold no bytes.
class GeMarker {
public:
  GeMarker() = default;
  explicit GeMarker(std::vector<UChar> bytes) : m_bytes(std::move(bytes)) {}

  Bool IsPopulated() const { return m_bytes.has_value(); }
  // The bytes (none when unset).
  const UChar* GetData() const { return m_bytes && !m_bytes->empty() ? m_bytes->data() : nullptr; }
  Int GetSize() const { return m_bytes ? static_cast<Int>(m_bytes->size()) : 0; }

  bool operator==(const GeMarker&) const = default;

private:
  std::optional<std::vector<UChar>> m_bytes;
};

}  // namespace kvhost
