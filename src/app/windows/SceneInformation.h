#pragma once

// How big the active scene is on screen: the figures the scene information window and the end of
// the main menu bar show. Refreshed by the user-interface controller; main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/data/Uuid.h"

namespace pryden {

// One polygon object of the active scene, enabled or not.
struct PolygonObjectFigures {
  std::uint64_t instanceCount = 0;
  std::uint64_t vertexCount = 0;
  std::uint64_t indexCount = 0;  // 0 for a mesh without indices
};

// What a refresh reads of the active scene: its render settings' "SceneName", its id, the name
// lists of the scene content and its polygon objects.
struct ActiveSceneFigures {
  std::string sceneName;
  quillo::data::Uuid sceneId{};
  std::size_t meshNameCount = 0;
  std::size_t lightNameCount = 0;
  std::size_t materialNameCount = 0;
  std::vector<PolygonObjectFigures> polygonObjects;
};

struct SceneInformation {
  std::string sceneName;
  quillo::data::Uuid sceneId{};
  std::uint32_t meshes = 0;
  std::uint32_t lights = 0;
  std::uint32_t materials = 0;
  std::uint64_t vertices = 0;
  std::uint64_t indices = 0;
  std::uint64_t triangles = 0;
  std::uint64_t instancedVertices = 0;
  std::uint64_t instancedIndices = 0;
  std::uint64_t instancedTriangles = 0;
  // Instances beyond the first of each mesh.
  std::uint64_t instances = 0;

  // Without an active scene the figures stay as they were.
  void update(const std::optional<ActiveSceneFigures>& activeScene);
};

// Recounts the scene information only when the engine has applied a scene change since the last
// recount, told by its scene revision; the first call always recounts. Counting walks every
// polygon object, work the frame path need not repeat for a scene that stayed as it was.
class SceneInformationRefresh {
public:
  // True when it recounted; `figures` is called only then.
  bool refresh(SceneInformation& information, std::uint64_t sceneRevision,
               const std::function<std::optional<ActiveSceneFigures>()>& figures);

private:
  std::optional<std::uint64_t> m_countedRevision;
};

// The index count divided by 3, or the vertex count divided by 3 for a mesh without indices.
std::uint64_t triangleCount(const PolygonObjectFigures& figures);

// The window's lines below its title, in order, separators as empty strings: "Scene Name: ...",
// the four counts (written as signed 32-bit numbers, so huge counts wrap as the window always
// showed them) and the three grouped figures "Vertices: 1,000 ( 5,000 )".
std::vector<std::string> sceneInformationLines(const SceneInformation& information);

}  // namespace pryden
