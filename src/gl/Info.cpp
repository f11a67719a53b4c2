/*
 * Asks the GL driver what it is and what it can do, and turns the answers into plain values and
 * report lines. Most answers go through one process-wide cache that is filled on first use, so the
 * first call for each needs a current context. The vendor is worked out from the vendor text and
 * then decides which video-memory extension is asked. The report calls the other getters in turn,
 * so building it also fills the cache.
 */
#include "gl/Info.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "gl/Helper.h"
#include "gl/detail/GlVideoMemorySource.h"
#include "logging/Log.h"

namespace quillo::gl {

namespace {

// Process-wide, owned by the context that filled them first; render thread only.
struct InfoCache {
  // For the strings and lists, empty means not asked yet, so a query that returned nothing is
  // repeated on the next call.
  std::string vendorName;
  std::string renderer;
  std::vector<std::string> extensions;
  std::vector<std::string> shadingLanguageVersions;
  // Unknown also stands for not detected yet, so an unrecognised vendor is looked up again on each
  // call.
  GpuVendor vendor = GpuVendor::Unknown;
  // From here on an empty optional means not asked yet. A failed query is stored as -1 and is not
  // repeated.
  std::optional<int> maxTessellationLevel;
  std::optional<int> maxTextureSize;
  std::optional<std::array<int, 7>> textureImageUnits;
};

InfoCache& cache() {
  static InfoCache instance;
  return instance;
}

std::string glString(GLenum name) {
  const GLubyte* text = glGetString(name);
  return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

std::vector<std::string> indexedStrings(GLenum countName, GLenum name) {
  // Stays 0 if the query fails, which gives an empty list.
  GLint count = 0;
  glGetIntegerv(countName, &count);
  std::vector<std::string> texts;
  // The clamp matters because a negative count cast to size_t would become a huge reservation and
  // throw.
  texts.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (GLint i = 0; i < count; ++i) {
    const GLubyte* text = glGetStringi(name, static_cast<GLuint>(i));
    // A null entry is kept as an empty text, so positions still match the driver's indices.
    texts.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
  }
  return texts;
}

// Parses a whole decimal number; empty for anything else.
std::optional<std::int32_t> parseNumber(std::string_view text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string Info::getVendorName() {
  if (cache().vendorName.empty()) {
    cache().vendorName = glString(GL_VENDOR);
  }
  return cache().vendorName;
}

std::string Info::getRenderer() {
  if (cache().renderer.empty()) {
    cache().renderer = glString(GL_RENDERER);
  }
  return cache().renderer;
}

std::string Info::getVersion() { return glString(GL_VERSION); }

std::string Info::getShadingLanguageVersion() { return glString(GL_SHADING_LANGUAGE_VERSION); }

std::vector<std::string> Info::getSupportedShadingLanguageVersions() {
  if (cache().shadingLanguageVersions.empty()) {
    cache().shadingLanguageVersions = indexedStrings(GL_NUM_SHADING_LANGUAGE_VERSIONS, GL_SHADING_LANGUAGE_VERSION);
  }
  return cache().shadingLanguageVersions;
}

std::vector<std::string> Info::getExtensions() {
  if (cache().extensions.empty()) {
    cache().extensions = indexedStrings(GL_NUM_EXTENSIONS, GL_EXTENSIONS);
  }
  return cache().extensions;
}

bool Info::isExtensionSupported(std::string_view name) {
  if (cache().extensions.empty()) {
    getExtensions();
  }
  // Searches the cache by reference; the getter above is called only to fill it, because its
  // return value is a copy of the whole list.
  const auto& extensions = cache().extensions;
  return std::find(extensions.begin(), extensions.end(), name) != extensions.end();
}

int Info::getMaxTessellationLevel() {
  if (!cache().maxTessellationLevel) {
    cache().maxTessellationLevel = Helper::getInteger(GL_MAX_TESS_GEN_LEVEL, -1);
  }
  return *cache().maxTessellationLevel;
}

int Info::getMaxTextureSize() {
  if (!cache().maxTextureSize) {
    cache().maxTextureSize = Helper::getInteger(GL_MAX_TEXTURE_SIZE, -1);
  }
  return *cache().maxTextureSize;
}

void Info::getTextureImageUnits(int& vertex, int& geometry, int& tessControl, int& tessEvaluation, int& fragment,
                                int& compute, int& total) {
  if (!cache().textureImageUnits) {
    // Filled locally and stored at the end, so the cache holds all seven values or none. A single
    // failed query leaves -1 in its own slot only.
    std::array<int, 7> units{};
    // The order here fixes the slots that are read back by index below; both must change together.
    const GLenum names[7] = {GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS,       GL_MAX_GEOMETRY_TEXTURE_IMAGE_UNITS,
                             GL_MAX_TESS_CONTROL_TEXTURE_IMAGE_UNITS, GL_MAX_TESS_EVALUATION_TEXTURE_IMAGE_UNITS,
                             GL_MAX_TEXTURE_IMAGE_UNITS,              GL_MAX_COMPUTE_TEXTURE_IMAGE_UNITS,
                             GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS};
    for (std::size_t i = 0; i < units.size(); ++i) {
      units[i] = Helper::getInteger(names[i], -1);
    }
    cache().textureImageUnits = units;
  }
  const auto& units = *cache().textureImageUnits;
  vertex = units[0];
  geometry = units[1];
  tessControl = units[2];
  tessEvaluation = units[3];
  fragment = units[4];
  compute = units[5];
  total = units[6];
}

GlVersion Info::getGlVersion() { return parseGlVersion(getVersion()); }

GlVersion Info::parseGlVersion(std::string_view versionText) {
  const std::size_t wordStart = versionText.find_first_not_of(' ');
  if (wordStart == std::string_view::npos) {
    return {};
  }
  std::string_view word = versionText.substr(wordStart);
  // When there is no space, find returns npos and substr keeps the whole word.
  word = word.substr(0, word.find(' '));
  const std::size_t dot = word.find('.');
  if (dot == std::string_view::npos) {
    return {};
  }
  std::string_view minorPart = word.substr(dot + 1);
  minorPart = minorPart.substr(0, minorPart.find('.'));
  const auto major = parseNumber(word.substr(0, dot));
  const auto minor = parseNumber(minorPart);
  if (!major || !minor) {
    LOG(WARNING) << "[Info] Could not read the GL version: " << versionText;
    return {};
  }
  return {*major, *minor, 0};
}

// Splits the text into lower-case alphanumeric words and looks for known names among them. "ATI
// Technologies Inc." becomes "ati", "technologies", "inc" and yields Amd.
GpuVendor Info::detectVendor(std::string_view vendorText) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : vendorText) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // collected.
      word.clear();
    }
  }
  // Text that ends in a letter or digit has no separator after it, so the last word is added here.
  if (!word.empty()) {
    words.push_back(std::move(word));
  }
  const auto hasWord = [&words](std::string_view w) { return std::find(words.begin(), words.end(), w) != words.end(); };
  if (hasWord("nvidia")) {
    return GpuVendor::Nvidia;
  }
  if (hasWord("intel")) {
    return GpuVendor::Intel;
  }
  if (hasWord("amd") || hasWord("ati")) {
    return GpuVendor::Amd;
  }
  return GpuVendor::Unknown;
}

GpuVendor Info::getVendor() {
  if (cache().vendor == GpuVendor::Unknown) {
    cache().vendor = detectVendor(getVendorName());
  }
  return cache().vendor;
}

std::int64_t Info::getVideoMemoryKb() { return getVideoMemoryKb(getVendor(), detail::GlVideoMemorySource()); }

// Each vendor has its own query and unit. The AMD figure is in MiB and is scaled, so 8192 becomes
// 8388608 KiB; the NVX figure is already in KiB. Intel, unknown vendors and a missing extension
// give -1.
std::int64_t Info::getVideoMemoryKb(GpuVendor vendor, const IVideoMemorySource& source) {
  if (vendor == GpuVendor::Amd) {
    if (!source.hasAmdGpuAssociation()) {
      return -1;
    }
    const auto megabytes = source.getAmdFirstGpuRamMb();
    return megabytes ? static_cast<std::int64_t>(*megabytes) * 1024 : -1;
  }
  if (vendor == GpuVendor::Nvidia && source.hasNvxMemoryInfo()) {
    return source.getNvxTotalAvailableKb().value_or(-1);
  }
  return -1;
}

std::int64_t Info::getVideoMemoryBytes() { return getVideoMemoryKb() * 1024; }

std::vector<std::string> Info::getInfos() { return getInfos(getVideoMemoryKb()); }

std::vector<std::string> Info::getInfos(std::int64_t videoMemoryKb) {
  std::vector<std::string> lines;
  lines.push_back("Vendor: " + getVendorName());
  lines.push_back("Renderer: " + getRenderer());
  // Leaves the line out when the size is unknown (-1) or 0. The division drops any remainder below
  // one MB.
  if (videoMemoryKb > 0) {
    lines.push_back("VRAM: " + std::to_string(videoMemoryKb / 1024) + " MB");
  }
  lines.push_back("Version: " + getVersion());
  lines.push_back("Shader Version: " + getShadingLanguageVersion());
  lines.emplace_back("Supported Shader Versions:");
  for (const std::string& version : getSupportedShadingLanguageVersions()) {
    lines.push_back(version);
  }
  lines.emplace_back("Extensions:");
  for (const std::string& extension : getExtensions()) {
    lines.push_back(extension);
  }
  lines.push_back("Max-Tessellation: " + std::to_string(getMaxTessellationLevel()));
  lines.push_back("Max-Texture-Size: " + std::to_string(getMaxTextureSize()));
  int units[7] = {};
  getTextureImageUnits(units[0], units[1], units[2], units[3], units[4], units[5], units[6]);
  lines.emplace_back("Texture-Units:");
  // The labels follow the parameter order of getTextureImageUnits, because the same index picks
  // label and value.
  const char* labels[7] = {"  Vertex: ",   "  Geometry: ", "  Tess-Ctrl: ", "  Tess-Eval: ",
                           "  Fragment: ", "  Compute: ",  "  Total: "};
  for (int i = 0; i < 7; ++i) {
    lines.push_back(labels[i] + std::to_string(units[i]));
  }
  return lines;
}

void Info::logInfos() {
  for (const std::string& line : getInfos()) {
    LOG(INFO) << line;
  }
}

}  // namespace quillo::gl
