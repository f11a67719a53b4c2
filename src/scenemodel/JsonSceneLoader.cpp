/*
 * Builds a scene from a folder of JSON records and binary mesh arrays. Four single records are
 * required and read first; then come numbered lights and materials, meshes found by listing the
 * folder, and one file with the instances. A helper object made for one load carries the folder,
 * the scene id and the name of the file being read, which the failure messages use. Problems with
 * required files end the load with an empty pointer, while unusable texture paths or mesh arrays
 * are logged and left out.
 */
#include "scenemodel/JsonSceneLoader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string_view>
#include <string>
#include <system_error>
#include <utility>

#include "base/data/Folders.h"
#include "base/data/Hash.h"
#include "base/data/Text.h"
#include "logging/Log.h"
#include "scenemodel/CameraSettingsJson.h"
#include "scenemodel/InstanceSettingsJson.h"
#include "scenemodel/JsonSettingParser.h"
#include "scenemodel/LightJson.h"
#include "scenemodel/MaterialSettingsJson.h"
#include "scenemodel/RenderSettingsJson.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneSettingsJson.h"
#include "scenemodel/SubmeshJson.h"
#include "scenemodel/VersionInformationJson.h"
#include "scenemodel/detail/MeshDataFile.h"

namespace pryden::shared {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view jsonExtension = ".json";
constexpr std::string_view meshPrefix = "Mesh_";

// One load of one scene folder; every failure is logged once, naming the folder and the reason.
class FolderLoad {
public:
  FolderLoad(fs::path folder, const quillo::data::Uuid& sceneId) : m_folder(std::move(folder)), m_sceneId(sceneId) {}

  // Turns the exceptions of parsing and file access into one log line and an empty pointer, so the
  // helpers below can let them pass. Exceptions of other types, such as std::bad_alloc, still
  // reach the caller.
  std::shared_ptr<SceneDescription> run() {
    try {
      return readScene();
    } catch (const web::json::json_exception& error) {
      fail(m_file, " is not a valid record file: ", error.what());
    } catch (const fs::filesystem_error& error) {
      fail("file system error at ", m_file, ": ", error.what());
    } catch (const std::runtime_error& error) {  // the text form of a UUID
      fail(m_file, " is not a valid record file: ", error.what());
    }
    return nullptr;
  }

private:
  // Joins its arguments into one text by streaming them in order, so a call can mix strings, views
  // and literals. It only logs; the caller still has to return the failure.
  template <typename... Parts>
  void fail(const Parts&... reason) const {
    std::ostringstream text;
    (text << ... << reason);
    LOG(WARNING) << "[JsonSceneLoader] Could not load scene " << m_folder.string() << ": " << text.str();
  }

  std::shared_ptr<SceneDescription> readScene() {
    std::error_code error;
    if (!fs::is_directory(m_folder, error)) {
      fail("not a directory");
      return nullptr;
    }
    if (!fs::is_directory(m_folder / "meshdata", error)) {
      fail("no \"meshdata\" directory");
      return nullptr;
    }

    const auto sceneSettings = readRequired<SceneSettings>("SceneSetting", "scene settings",
                                                           [](std::string_view text) { return parseSceneSettings(text); });
    if (!sceneSettings) {
      return nullptr;
    }
    const auto renderSettings = readRequired<RenderSettings>("RenderSetting", "render settings",
                                                             [](std::string_view text) { return parseRenderSettings(text); });
    if (!renderSettings) {
      return nullptr;
    }
    // Done right after the render settings are read, while m_file still names that file, so a
    // warning about the path points to the right place. A rejected path becomes empty and the load
    // goes on.
    renderSettings->environmentTexture = resolveTexturePath(renderSettings->environmentTexture, "Environment/Texture");
    const auto version = readRequired<VersionInformation>("Version", "version",
                                                          [](std::string_view text) { return parseVersion(text); });
    if (!version) {
      return nullptr;
    }
    const auto camera = readRequired<CameraSettings>("Camera", "camera",
                                                     [](std::string_view text) { return parseCameraSettings(text); });
    if (!camera) {
      return nullptr;
    }

    // Created once the four required records are there, so a failure before this point leaves no
    // half-built scene.
    auto scene = std::make_shared<SceneDescription>(m_sceneId);
    // Stored as an absolute path without "." and ".." steps: "scenes/./demo" under the working
    // directory /data becomes "/data/scenes/demo".
    scene->setSourceFolder(fs::absolute(m_folder, error).lexically_normal().string());
    scene->setSceneSettings(*sceneSettings);
    scene->setRenderSettings(renderSettings);
    scene->setVersion(*version);
    scene->setCamera(camera);

    // The first reader that returns false stops the rest, and the partly filled scene is released
    // with its pointer. The readers have logged the reason by then.
    if (!readLights(*scene) || !readMaterials(*scene) || !readMeshes(*scene) || !readInstances(*scene)) {
      return nullptr;
    }
    return scene;
  }

  // Whether the entry exists; a query error other than "not found" fails the load.
  std::optional<bool> exists(const fs::path& path) const {
    std::error_code error;
    const bool found = fs::exists(path, error);
    // A path that doesn't exist is a plain "false" with no error set, so this branch is for real
    // query failures such as a denied directory.
    if (error) {
      fail("could not query ", path.string(), ": ", error.message());
      return std::nullopt;
    }
    return found;
  }

  std::string readText(const fs::path& path) {
    // Set before the read, so an exception from the reading or the later parsing is reported with
    // this file's name.
    m_file = path.filename().string();
    return quillo::data::readTextFile(path.string());
  }

  // Looks for name plus ".json" in the scene folder, so "Camera" reads Camera.json. A failed
  // query, a missing file and a file without the record each log their own reason and give an
  // empty pointer; malformed JSON throws and is handled in run().
  template <typename Record, typename Parse>
  std::shared_ptr<Record> readRequired(std::string_view name, std::string_view what, Parse&& parse) {
    const auto path = m_folder / (std::string(name) + std::string(jsonExtension));
    const auto found = exists(path);
    if (!found) {
      return nullptr;
    }
    if (!*found) {
      fail("missing ", path.filename().string());
      return nullptr;
    }
    auto record = parse(readText(path));
    if (!record) {
      fail(path.filename().string(), " holds no ", what, " record");
    }
    return record;
  }

  // Numbered files from 0 up to the first missing number; a file that holds no record is skipped.
  template <typename Visit>
  bool readNumbered(std::string_view name, Visit&& visit) {
    for (std::uint64_t i = 0;; ++i) {
      const auto path = m_folder / (std::string(name) + std::to_string(i) + std::string(jsonExtension));
      const auto found = exists(path);
      if (!found) {
        return false;
      }
      // The first gap is the normal end, not a failure. With Light0, Light1 and Light3 present,
      // Light2 stops the loop and Light3 is not read; with no Light0 the scene has no lights and
      // the load continues.
      if (!*found) {
        return true;
      }
      visit(readText(path));
    }
  }

  bool readLights(SceneDescription& scene) {
    return readNumbered("Light", [&](const std::string& text) {
      if (auto light = parseLight(text)) {
        scene.upsertLight(light);
      }
    });
  }

  bool readMaterials(SceneDescription& scene) {
    return readNumbered("Material", [&](const std::string& text) {
      auto material = parseMaterialSettings(text);
      if (!material) {
        return;
      }
      // The pointers lead into the material itself, so the loop below rewrites its paths in place
      // before the scene receives it. The labels serve only the warning. A new texture slot needs
      // an entry here, or its path stays as the file gave it.
      const std::pair<TextureSetting*, std::string_view> slots[] = {
          {&material->Diffuse.Texture, "Diffuse/Texture"},
          {&material->Reflectance.Texture, "Reflectance/Texture"},
          {&material->Reflectance.GlossinessTexture, "Reflectance/GlossinessTexture"},
          {&material->NormalMap.Texture, "NormalMap/Texture"},
          {&material->BumpMap.Texture, "BumpMap/Texture"},
          {&material->Displacement.Texture, "Displacement/Texture"},
          {&material->Transparency.TransmissionTexture, "Transparency/TransmissionTexture"},
          {&material->Transparency.BlurrinessTexture, "Transparency/BlurrinessTexture"},
          {&material->Emissive.Texture, "Emissive/Texture"},
      };
      for (const auto& [slot, label] : slots) {
        slot->Href = resolveTexturePath(slot->Href, label);
      }
      scene.upsertMaterial(material);
    });
  }

  // Mesh files carry no running number, so they are found by prefix in a listing whose order is
  // unspecified. The prefix test is case-sensitive and passes over the "meshdata" directory.
  bool readMeshes(SceneDescription& scene) {
    std::error_code error;
    fs::directory_iterator entry(m_folder, error);
    // Advancing with an error code instead of an exception ends the loop on a listing failure; the
    // check after the loop tells that from a complete listing.
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
      const auto name = entry->path().filename().string();
      if (!name.starts_with(meshPrefix)) {
        continue;
      }
      const auto text = readText(entry->path());
      const auto document = parseJsonText(text);
      // An empty mesh file fails the whole load, whereas a document that parses but holds no mesh
      // record is skipped.
      if (!document) {
        fail(name, " is empty or cannot be read");
        return false;
      }
      if (auto submesh = parseMeshSettings(*document)) {
        // The arrays and their hashes are filled in before the scene gets the submesh.
        readMeshData(*submesh);
        scene.upsertMesh(submesh);
      }
    }
    if (error) {
      fail("could not list the scene folder: ", error.message());
      return false;
    }
    return true;
  }

  // The arrays whose files exist; a file that cannot be used is left out with a logged reason.
  void readMeshData(Submesh& submesh) {
    // The array files share this stem and differ by extension: mesh id A and submesh id B give
    // Mesh_A_B.vertices, Mesh_A_B.uvs and so on.
    const auto base = m_folder / "meshdata" /
                      (std::string(meshPrefix) + submesh.MeshId.toString() + "_" + submesh.id.toString());
    auto& geometry = submesh.geometry;
    auto load = [&](std::string_view extension, auto read, auto store) {
      auto path = base;
      // `+=` appends to the file name without adding a separator, and it works on a copy, so
      // `base` serves the next array unchanged.
      path += std::string(extension);
      std::error_code error;
      if (!fs::exists(path, error)) {
        // A missing array file is silent, since a submesh may come without it; a warning appears
        // only when the query itself failed.
        LOG_IF(WARNING, error) << "[JsonSceneLoader] Could not query mesh data file " << path.string() << ": "
                               << error.message();
        return;
      }
      if (auto array = read(path)) {
        store(array);
      }
    };
    load(".vertices", detail::readVec3MeshData, [&](auto array) {
      // Hash and array are set together from the same data; when the file can't be used, neither
      // is touched.
      submesh.VertexHash = arrayHash(quillo::data::hashVec3Array(*array));
      geometry.setVertices(array);
    });
    load(".uvs", detail::readVec2MeshData, [&](auto array) {
      submesh.TexcoordHash = arrayHash(quillo::data::hashVec2Array(*array));
      geometry.setTexcoords(array);
    });
    load(".normals", detail::readVec3MeshData, [&](auto array) {
      submesh.NormalHash = arrayHash(quillo::data::hashVec3Array(*array));
      geometry.setNormals(array);
    });
    load(".idx", detail::readIndexMeshData, [&](auto array) {
      submesh.IndexHash = arrayHash(quillo::data::hashIndexArray(*array));
      geometry.setIndices(array);
    });
  }

  // Folds the array's hash into a zero start value, so the submesh fields hold this combined value
  // and should be compared only with hashes made the same way.
  static std::uint64_t arrayHash(std::uint64_t hashOfArray) {
    std::uint64_t hash = 0;
    quillo::data::hashCombine(hash, hashOfArray);
    return hash;
  }

  bool readInstances(SceneDescription& scene) {
    const auto path = m_folder / "Instances.json";
    const auto found = exists(path);
    if (!found) {
      return false;
    }
    if (!*found) {
      fail("missing ", path.filename().string());
      return false;
    }
    const auto document = parseJsonText(readText(path));
    // The file must exist, but content that is no array counts as an empty list with a warning.
    // Malformed JSON has already thrown by this point.
    if (!document || !document->is_array()) {
      LOG(WARNING) << "[JsonSceneLoader] " << path.string() << " holds no array of instances; the scene has none";
      return true;
    }
    for (const auto& element : document->as_array()) {
      if (auto instance = parseInstanceSettings(element)) {
        scene.upsertInstance(instance);
      }
    }
    return true;
  }

  // Texture paths come from scene files: only files below the scene folder may be opened through
  // them. Separators are read both ways, as the files are often written on Windows.
  std::string resolveTexturePath(const std::string& text, std::string_view slot) const {
    // No path means no texture, so it passes through without a warning.
    if (text.empty()) {
      return text;
    }
    std::string portable = text;
    // Outside Windows a backslash is an ordinary file name character, so "tex\wood.png" would
    // otherwise be one name instead of a file in "tex".
    std::replace(portable.begin(), portable.end(), '\\', '/');
    // A path such as "C:/tex/a.png" is refused on every platform, even if it points into the scene
    // folder. The cast is needed because std::isalpha is undefined for negative char values, which
    // non-ASCII bytes can have.
    const bool hasDrive =
        portable.size() >= 2 && std::isalpha(static_cast<unsigned char>(portable[0])) && portable[1] == ':';
    std::optional<fs::path> resolved;
    if (!hasDrive) {
      fs::path path(portable);
      // A rooted path is first made relative to the folder: with the scene in /scene,
      // "/scene/tex/a.png" becomes "tex/a.png". Both forms then take the same resolving step.
      if (path.has_root_path()) {
        path = belowFolder(path);
      }
      if (!path.empty()) {
        resolved = quillo::data::resolveBelowRoot(m_folder, path);
      }
    }
    if (!resolved) {
      // The log shows the text as the file had it, before the separators were changed.
      LOG(WARNING) << "[JsonSceneLoader] " << m_file << ": " << slot << " path leaves the scene folder "
                   << m_folder.string() << " and is not used: " << text;
      return {};
    }
    return resolved->string();
  }

  // An absolute path as a path relative to the scene folder, or empty when it lies outside.
  fs::path belowFolder(const fs::path& absolute) const {
    std::error_code error;
    // Both paths are brought to canonical form before the comparison, which is purely textual;
    // otherwise a folder reached through a symbolic link would seem to be elsewhere. The weak form
    // also accepts a target that doesn't exist.
    const auto folder = fs::weakly_canonical(fs::absolute(m_folder, error), error);
    if (error) {
      return {};
    }
    const auto target = fs::weakly_canonical(absolute, error);
    if (error) {
      return {};
    }
    auto relative = target.lexically_relative(folder);
    // With the folder /s/a, the target /s/b/t.png gives "../b/t.png", whose first step leaves the
    // folder. An empty result means there is no relative path, as between different roots.
    if (relative.empty() || *relative.begin() == "..") {
      return {};
    }
    return relative;
  }

  fs::path m_folder;
  quillo::data::Uuid m_sceneId;
  std::string m_file;  // the file being read, for failure lines
};

}  // namespace

// Each call makes its own helper, so no file name or folder carries over from an earlier load.
std::shared_ptr<SceneDescription> JsonSceneLoader::load(const std::string& path, const quillo::data::Uuid& sceneId) {
  return FolderLoad(fs::path(path), sceneId).run();
}

}  // namespace pryden::shared
