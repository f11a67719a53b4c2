/*
 * Creates a temporary scene folder on disk, fills it with small JSON files and deletes it again on
 * destruction. The constructor and writeMeshData both go through write, which makes parent folders
 * as needed. The static functions just build record text; callers pass it to write themselves.
 */
#include "detail/SceneFolder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace pryden::shared::test {

namespace fs = std::filesystem;

namespace {

// Escapes quotes and backslashes, so a\b becomes "a\\b". Control characters are copied as they are
// and would make the JSON invalid.
std::string jsonString(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      quoted.push_back('\\');
    }
    quoted.push_back(c);
  }
  return quoted + "\"";
}

}  // namespace

SceneFolder::SceneFolder() {
  std::string pattern = (fs::temp_directory_path() / "kalvo-scene-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, hence the mutable string; the path is taken
  // from it once the call has succeeded.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("could not create a scene folder from " + pattern);
  }
  m_path = pattern;
  write("SceneSetting.json", std::string(R"({"Scene": {"Id": ")") + std::string(sceneId) +
                                 R"(", "Name": "fixture"}})");
  write("RenderSetting.json", R"({"RenderSetting": {"SceneName": "fixture", "Environment": {"Texture": ""}}})");
  write("Version.json", R"({"Version": {"Application": "fixture", "Major": 1}})");
  write("Camera.json", R"({"Camera": {"Id": 1, "Name": "camera"}})");
  write("Instances.json", "[]");
  fs::create_directory(m_path / "meshdata");
}

SceneFolder::~SceneFolder() {
  // With an error code remove_all reports a failed deletion there and does not throw out of the
  // destructor.
  std::error_code ignored;
  fs::remove_all(m_path, ignored);
}

void SceneFolder::write(const fs::path& relative, std::string_view content) const {
  const auto target = m_path / relative;
  fs::create_directories(target.parent_path());
  std::ofstream file(target, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Also catches a file that could not be opened, since the stream is then already in a failed
  // state.
  if (!file) {
    throw std::runtime_error("could not write " + target.string());
  }
}

void SceneFolder::remove(const fs::path& relative) const {
  fs::remove_all(m_path / relative);
}

void SceneFolder::writeMeshData(const fs::path& relative, std::uint32_t announced,
                                const std::vector<std::uint8_t>& bytes) const {
  std::string content;
  // Writes the length lowest byte first on any machine: 258 becomes 02 01 00 00. It is not
  // compared with bytes.size(), so a test can announce more or less than follows.
  for (int shift = 0; shift < 32; shift += 8) {
    content.push_back(static_cast<char>((announced >> shift) & 0xff));
  }
  content.append(bytes.begin(), bytes.end());
  write(relative, content);
}

std::string SceneFolder::lightJson(std::uint64_t id) {
  return R"({"Light": {"Id": )" + std::to_string(id) + R"(, "Name": "light )" + std::to_string(id) +
         R"(", "Type": 0}})";
}

std::string SceneFolder::materialJson(std::uint64_t id, std::string_view diffuseHref) {
  return R"({"Material": {"Id": )" + std::to_string(id) + R"(, "Name": "material", "DiffuseAvailable": true,)" +
         R"( "Diffuse": {"Texture": {"Href": )" + jsonString(diffuseHref) + "}}}}";
}

std::string SceneFolder::meshJson(std::uint64_t meshId, std::uint64_t id) {
  return R"({"Mesh": {"Id": )" + std::to_string(id) + R"(, "MeshId": )" + std::to_string(meshId) +
         R"(, "Name": "mesh"}})";
}

std::string SceneFolder::instanceJson(std::uint64_t id, std::uint64_t modelId) {
  return R"({"Instance": {"Id": )" + std::to_string(id) + R"(, "ModelId": )" + std::to_string(modelId) + "}}";
}

}  // namespace pryden::shared::test
