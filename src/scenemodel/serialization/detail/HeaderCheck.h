#pragma once

// The checks every binary stream header starts with. Each stream's header leads with its magic
// word (u32 at 0), its own size (u32 at 4) and its version (u16 at 8); what follows differs.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "logging/Log.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"

namespace pryden::shared::detail {

inline constexpr std::size_t headerMagicOffset = 0;
inline constexpr std::size_t headerSizeOffset = 4;
inline constexpr std::size_t headerVersionOffset = 8;

// Writes the lead of a header to be sent.
inline void storeHeaderLead(std::uint8_t* header, std::uint32_t magic, std::uint32_t headerSize,
                            std::uint16_t version) {
  storeU32(&header[headerMagicOffset], magic);
  storeU32(&header[headerSizeOffset], headerSize);
  storeU16(&header[headerVersionOffset], version);
}

class HeaderCheck {
public:
  // `prefix` opens every logged reason, e.g. "[ManifestStream] Could not verify manifest header: ".
  // `reason` (may be null) receives the text of a failure, prefix included, for the answer that
  // refuses the body.
  explicit HeaderCheck(std::string_view prefix, std::string* reason = nullptr) : m_prefix(prefix), m_reason(reason) {}

  // Logs the prefix and the reason's parts as one warning; always false, so a check can end with
  // `return check.fail(...)`.
  template <typename... Reason>
  bool fail(const Reason&... reason) const {
    std::ostringstream text;
    (text << ... << reason);
    LOG(WARNING) << m_prefix << text.str();
    if (m_reason != nullptr) {
      *m_reason = std::string(m_prefix) + text.str();
    }
    return false;
  }

  // Checks the lead of `header` against the expected magic, header size and version; false (the
  // reason logged) at the first that differs.
  [[nodiscard]] bool checkLead(const std::uint8_t* header, std::uint32_t magic, std::uint32_t headerSize,
                               std::uint16_t version) const {
    const auto receivedMagic = loadU32(&header[headerMagicOffset]);
    if (receivedMagic != magic) {
      return fail("magic \"", magicText(receivedMagic), "\" is not \"", magicText(magic), "\"");
    }
    const auto receivedHeaderSize = loadU32(&header[headerSizeOffset]);
    if (receivedHeaderSize != headerSize) {
      return fail("header size ", receivedHeaderSize, " is not ", headerSize);
    }
    const auto receivedVersion = loadU16(&header[headerVersionOffset]);
    if (receivedVersion != version) {
      return fail("version ", receivedVersion, " is not ", version);
    }
    return true;
  }

private:
  std::string_view m_prefix;
  std::string* m_reason;
};

}  // namespace pryden::shared::detail
