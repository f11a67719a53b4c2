/*
 * Translates the numbers OpenGL passes to a debug callback into small enums, and those enums into
 * log text. The two steps are separate, so listeners can receive the enum while the log gets the
 * words. Nothing here keeps state or needs a GL context, and an unknown number ends as None and
 * then as empty text.
 */
#include "engine/GlDebugCodes.h"

#include "gl/GL.h"

namespace pryden {

// The enum values are not the GL numbers, so a cast cannot replace this switch.
GlDebugSource toGlDebugSource(std::uint32_t glSource) {
  switch (glSource) {
    case GL_DEBUG_SOURCE_API:
      return GlDebugSource::Api;
    case GL_DEBUG_SOURCE_WINDOW_SYSTEM:
      return GlDebugSource::WindowSystem;
    case GL_DEBUG_SOURCE_SHADER_COMPILER:
      return GlDebugSource::ShaderCompiler;
    case GL_DEBUG_SOURCE_THIRD_PARTY:
      return GlDebugSource::ThirdParty;
    case GL_DEBUG_SOURCE_APPLICATION:
      return GlDebugSource::Application;
    case GL_DEBUG_SOURCE_OTHER:
      return GlDebugSource::Other;
    default:
      return GlDebugSource::None;
  }
}

// Markers and push or pop groups have no case here and come out as None, like unknown numbers.
GlDebugType toGlDebugType(std::uint32_t glType) {
  switch (glType) {
    case GL_DEBUG_TYPE_ERROR:
      return GlDebugType::Error;
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR:
      return GlDebugType::DeprecatedBehaviour;
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR:
      return GlDebugType::UndefinedBehaviour;
    case GL_DEBUG_TYPE_PORTABILITY:
      return GlDebugType::Portability;
    case GL_DEBUG_TYPE_PERFORMANCE:
      return GlDebugType::Performance;
    case GL_DEBUG_TYPE_OTHER:
      return GlDebugType::Other;
    default:
      return GlDebugType::None;
  }
}

// The results rise from None at 0 to High at 4 and can be compared by order, which GL's own
// numbers do not allow: high is 0x9146, low 0x9148.
GlDebugSeverity toGlDebugSeverity(std::uint32_t glSeverity) {
  switch (glSeverity) {
    case GL_DEBUG_SEVERITY_NOTIFICATION:
      return GlDebugSeverity::Notification;
    case GL_DEBUG_SEVERITY_LOW:
      return GlDebugSeverity::Low;
    case GL_DEBUG_SEVERITY_MEDIUM:
      return GlDebugSeverity::Medium;
    case GL_DEBUG_SEVERITY_HIGH:
      return GlDebugSeverity::High;
    default:
      return GlDebugSeverity::None;
  }
}

// The view points at a string literal, so it stays valid for the whole run and nobody frees it.
std::string_view toText(GlDebugSource source) {
  switch (source) {
    case GlDebugSource::Api:
      return "Source: API";
    case GlDebugSource::WindowSystem:
      return "Source: Window System";
    case GlDebugSource::ShaderCompiler:
      return "Source: Shader Compiler";
    case GlDebugSource::ThirdParty:
      return "Source: Third Party";
    case GlDebugSource::Application:
      return "Source: Application";
    case GlDebugSource::Other:
      return "Source: Other";
    // None is listed instead of a default, so compilers that check enum switches can report an
    // enumerator added without a text.
    case GlDebugSource::None:
      break;
  }
  return {};
}

std::string_view toText(GlDebugType type) {
  switch (type) {
    case GlDebugType::Error:
      return "Type: Error";
    case GlDebugType::DeprecatedBehaviour:
      return "Type: Deprecated Behaviour";
    case GlDebugType::UndefinedBehaviour:
      return "Type: Undefined Behaviour";
    case GlDebugType::Portability:
      return "Type: Portability";
    case GlDebugType::Performance:
      return "Type: Performance";
    case GlDebugType::Other:
      return "Type: Other";
    case GlDebugType::None:
      break;
  }
  return {};
}

std::string_view toText(GlDebugSeverity severity) {
  switch (severity) {
    case GlDebugSeverity::Notification:
      return "Severity: notification";
    case GlDebugSeverity::Low:
      return "Severity: low";
    case GlDebugSeverity::Medium:
      return "Severity: medium";
    case GlDebugSeverity::High:
      return "Severity: high";
    case GlDebugSeverity::None:
      break;
  }
  return {};
}

}  // namespace pryden
