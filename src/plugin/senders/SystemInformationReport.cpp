/*
 * Turns the renderer's system information, a JSON object, into one tabbed text for display. The
 * formatter goes through a fixed sequence of keys and lets small helpers append to a single UTF-8
 * string, so the order of the calls is the order of the blocks. Members are fetched through one
 * lookup that checks the JSON type, so a mistyped member costs its own entry and not the report.
 * The conversion to UTF-16 comes last, over the whole text at once.
 */
#include "plugin/senders/SystemInformationReport.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <cpprest/json.h>

#include "base/data/Text.h"
#include "logging/Log.h"
#include "scenemodel/JsonSettingParser.h"

namespace pryden::shared {
namespace {

using web::json::value;

// The member when present and of the expected type; nothing when absent or null, and nothing with a
// warning when of another type.
const value* typedMember(const value& object, const char* key, bool (value::*isType)() const,
                         std::string_view expected) {
  const value* member = memberOf(object, key);
  // Null is tested before the type, since it would fail the type check and log a warning for a
  // member that is merely unset.
  if (member == nullptr || member->is_null()) {
    return nullptr;
  }
  if (!(member->*isType)()) {
    LOG(WARNING) << "[SystemInformation] \"" << key << "\" is not " << expected << "; left out";
    return nullptr;
  }
  return member;
}

std::optional<std::string> textMember(const value& object, const char* key) {
  const value* member = typedMember(object, key, &value::is_string, "a text");
  return member ? std::optional<std::string>(member->as_string()) : std::nullopt;
}

std::optional<std::int32_t> integerMember(const value& object, const char* key) {
  const value* member = typedMember(object, key, &value::is_number, "a number");
  return member ? std::optional<std::int32_t>(parseInt(*member)) : std::nullopt;
}

void appendBlock(std::string& report, const char* title, const std::string& line) {
  // With the title "GL Vendor" and the line "X" this adds "GL Vendor: " and, on the next line, a
  // tab and "X".
  report.append(title).append(": \n\t").append(line).append("\n");
}

void appendTextBlock(std::string& report, const value& object, const char* key, const char* title) {
  // An absent, null or mistyped member adds nothing, not even the title.
  if (const auto text = textMember(object, key)) {
    appendBlock(report, title, *text);
  }
}

void appendIntegerBlock(std::string& report, const value& object, const char* key, const char* title) {
  if (const auto number = integerMember(object, key)) {
    appendBlock(report, title, std::to_string(*number));
  }
}

void appendVideoMemory(std::string& report, const value& object) {
  const value* member = typedMember(object, "vram", &value::is_number, "a number");
  if (member == nullptr) {
    return;
  }
  // A negative count reads as all ones, the render API's "unknown".
  const auto& number = member->as_number();
  // A negative integer takes the signed read and the cast: -1 becomes 2^64 - 1, the value tested
  // below. Other numbers go through the shared parser.
  const std::uint64_t kib = number.is_int64() && !number.is_uint64()
                                ? static_cast<std::uint64_t>(number.to_int64())
                                : parseUInt64(*member);
  // The all-ones test has to use the undivided value, because dividing would turn the marker into
  // an ordinary-looking number. 8388608 KiB gives "8192"; the division drops the remainder, so
  // 1023 KiB gives "0".
  appendBlock(report, "VRAM (MB)",
              kib == std::numeric_limits<std::uint64_t>::max() ? "unknown" : std::to_string(kib / 1024));
}

void appendList(std::string& report, const value& object, const char* key, const char* title) {
  const value* member = typedMember(object, key, &value::is_array, "a list");
  if (member == nullptr) {
    return;
  }
  // The title goes in before the elements are looked at, so an empty list still shows its heading.
  report.append(title).append(": \n");
  for (const value& element : member->as_array()) {
    // Elements are judged one at a time: ["a", 5, "b"] lists a and b and logs one warning for the
    // 5.
    if (element.is_string()) {
      report.append("\t").append(element.as_string()).append("\n");
    } else {
      LOG(WARNING) << "[SystemInformation] \"" << key << "\" is not a list of texts; other elements left out";
    }
  }
  report.append("\n");
}

}  // namespace

std::u16string formatSystemInformation(const web::json::value& information) {
  if (!information.is_object()) {
    LOG_IF(WARNING, !information.is_null()) << "[SystemInformation] the system information is not an object";
    return {};
  }
  std::string report;
  appendTextBlock(report, information, "RenderVersion", "KALVO Standalone Version");
  appendVideoMemory(report, information);
  appendTextBlock(report, information, "glRenderer", "GL Renderer");
  appendTextBlock(report, information, "glVersion", "GL Version");
  appendTextBlock(report, information, "glVendor", "GL Vendor");
  appendTextBlock(report, information, "glShaderVersion", "GL Shader Version");
  appendIntegerBlock(report, information, "maxTesselationLevel", "Maximum Tesselation Level");
  appendIntegerBlock(report, information, "maxTextureSize", "Maximum Texture Size");
  report.append("Maximum Texture Units: \n");
  const std::pair<const char*, const char*> units[] = {
      {"maxVertexTextureUnits", "Vertex"},     {"maxGeometryTextureUnits", "Geometry"},
      {"maxTessCtrlTextureUnits", "TessCtrl"}, {"maxTessEvalTextureUnits", "TessEval"},
      {"maxFragmentTextureUnits", "Fragment"}, {"maxComputeTextureUnits", "Compute"},
      {"maxTotalTextureUnits", "Total"},
  };
  for (const auto& [key, label] : units) {
    report.append("\t").append(label).append(": ");
    // An absent, null or mistyped limit becomes -1, so its row is still written.
    report.append(std::to_string(integerMember(information, key).value_or(-1))).append("\n");
  }
  appendList(report, information, "glExtensions", "GL Extensions");
  appendList(report, information, "glSupportedShaderVersions", "GL Supported Shader Versions");
  try {
    // The renderer's texts were appended byte for byte, so invalid UTF-8 in one of them surfaces
    // only here and empties the whole result.
    return quillo::data::stringToWString(report);
  } catch (const std::range_error&) {
    LOG(WARNING) << "[SystemInformation] the system information holds text that is not UTF-8";
    return {};
  }
}

}  // namespace pryden::shared
