#pragma once

// The OpenGL debug-message codes handed to listeners, and their texts for the log.

#include <cstdint>
#include <string_view>

namespace pryden {

enum class GlDebugSource : std::uint8_t {
  None = 0,
  Api = 1,
  WindowSystem = 2,
  ShaderCompiler = 3,
  ThirdParty = 4,
  Application = 5,
  Other = 6,
};

enum class GlDebugType : std::uint8_t {
  None = 0,
  Error = 1,
  DeprecatedBehaviour = 2,
  UndefinedBehaviour = 3,
  Portability = 4,
  Performance = 5,
  Other = 9,
};

enum class GlDebugSeverity : std::uint8_t {
  None = 0,
  Notification = 1,
  Low = 2,
  Medium = 3,
  High = 4,
};

// From the GL enumerations (GL_DEBUG_SOURCE_API, ...); anything else gives None.
GlDebugSource toGlDebugSource(std::uint32_t glSource);
GlDebugType toGlDebugType(std::uint32_t glType);
GlDebugSeverity toGlDebugSeverity(std::uint32_t glSeverity);

// "Source: API", "Type: Error", "Severity: high", ...; empty for None.
std::string_view toText(GlDebugSource source);
std::string_view toText(GlDebugType type);
std::string_view toText(GlDebugSeverity severity);

}  // namespace pryden
