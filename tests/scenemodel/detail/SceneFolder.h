#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pryden::shared::test {

// A scene folder of the JSON scene format under the temporary folder, removed with the object.
// It starts as the smallest scene that loads: the scene, render settings, version and camera
// files, an empty "meshdata" folder and an instances file holding an empty array.
class SceneFolder {
public:
  static constexpr std::string_view sceneId = "6f1c2a3b-0000-4000-8000-00000000abcd";

  SceneFolder();
  ~SceneFolder();
  SceneFolder(const SceneFolder&) = delete;
  SceneFolder& operator=(const SceneFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  // As the loader is handed it: UTF-8 text.
  std::string text() const { return m_path.string(); }

  // Writes `content` to the file at `relative` below the folder, replacing it.
  void write(const std::filesystem::path& relative, std::string_view content) const;
  void remove(const std::filesystem::path& relative) const;

  // A mesh data file whose header announces `announced` bytes, followed by the given bytes.
  void writeMeshData(const std::filesystem::path& relative, std::uint32_t announced,
                     const std::vector<std::uint8_t>& bytes) const;
  // A well-formed mesh data file holding the elements of `values`.
  template <typename Array>
  void writeMeshArray(const std::filesystem::path& relative, const Array& values) const {
    const auto* first = reinterpret_cast<const std::uint8_t*>(values.data());
    const std::vector<std::uint8_t> bytes(first, first + values.size() * sizeof(typename Array::value_type));
    writeMeshData(relative, static_cast<std::uint32_t>(bytes.size()), bytes);
  }

  // Record files, smallest content each reader accepts.
  static std::string lightJson(std::uint64_t id);
  static std::string materialJson(std::uint64_t id, std::string_view diffuseHref = "");
  static std::string meshJson(std::uint64_t meshId, std::uint64_t id);
  static std::string instanceJson(std::uint64_t id, std::uint64_t modelId);

private:
  std::filesystem::path m_path;
};

}  // namespace pryden::shared::test
