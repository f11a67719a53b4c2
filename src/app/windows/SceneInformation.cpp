/*
 * Sums an active scene's polygon objects into totals and turns these into display lines.
 * SceneInformationRefresh decides by scene revision whether SceneInformation::update runs at all;
 * update keeps each figure twice, once per object and once multiplied by its instance count.
 * sceneInformationLines then formats the stored figures without touching the scene.
 */
#include "app/windows/SceneInformation.h"

#include "app/windows/GroupedNumber.h"

namespace pryden {

std::uint64_t triangleCount(const PolygonObjectFigures& figures) {
  // Integer division drops a remainder: 8 indices give 2 triangles.
  return (figures.indexCount > 0 ? figures.indexCount : figures.vertexCount) / 3;
}

bool SceneInformationRefresh::refresh(SceneInformation& information, std::uint64_t sceneRevision,
                                      const std::function<std::optional<ActiveSceneFigures>()>& figures) {
  if (m_countedRevision == sceneRevision) {
    return false;
  }
  // Stored before the count, so a refresh that finds no active scene also settles this revision
  // and is not repeated until the revision changes.
  m_countedRevision = sceneRevision;
  information.update(figures ? figures() : std::nullopt);
  return true;
}

void SceneInformation::update(const std::optional<ActiveSceneFigures>& activeScene) {
  if (!activeScene) {
    return;
  }
  sceneName = activeScene->sceneName;
  sceneId = activeScene->sceneId;
  meshes = static_cast<std::uint32_t>(activeScene->meshNameCount);
  lights = static_cast<std::uint32_t>(activeScene->lightNameCount);
  materials = static_cast<std::uint32_t>(activeScene->materialNameCount);
  // The loop below adds up, so totals left from the last recount must go first.
  vertices = indices = triangles = 0;
  instancedVertices = instancedIndices = instancedTriangles = 0;
  instances = 0;
  for (const PolygonObjectFigures& object : activeScene->polygonObjects) {
    const std::uint64_t n = object.instanceCount;
    const std::uint64_t t = triangleCount(object);
    instances += n;
    vertices += object.vertexCount;
    indices += object.indexCount;
    triangles += t;
    instancedVertices += n * object.vertexCount;
    instancedIndices += n * object.indexCount;
    instancedTriangles += n * t;
  }
  // Unsigned on purpose: a scene whose names outnumber its objects wraps, as the figure always did.
  instances -= meshes;
}

std::vector<std::string> sceneInformationLines(const SceneInformation& info) {
  auto count = [](const char* label, std::uint64_t value) {
    // Keeps the low 32 bits and reads them as signed: 3 instances less 5 meshes wrap in 64 bits
    // and show as -2.
    return std::string(label) + ": " + std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
  };
  auto figure = [](const char* label, std::uint64_t once, std::uint64_t instanced) {
    return std::string(label) + ": " + formatGroupedNumber(once) + " ( " + formatGroupedNumber(instanced) + " )";
  };
  return {"Scene Name: " + info.sceneName,
          "",
          count("Lights", info.lights),
          count("Meshes", info.meshes),
          count("Instances", info.instances),
          count("Materials", info.materials),
          "",
          figure("Vertices", info.vertices, info.instancedVertices),
          figure("Indices", info.indices, info.instancedIndices),
          figure("Triangles", info.triangles, info.instancedTriangles)};
}

}  // namespace pryden
