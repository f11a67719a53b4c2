#pragma once

// What the render-request event reports besides the render settings. Filled by the application
// from the finished scene (see RenderReport.h).

#include <cstdint>
#include <string>

namespace kalvo::analytics {

// The host application that sent a scene or reports an event.
struct SourceToolInfo {
  std::string id;  // UTF-8
  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::int32_t patch = 0;
};

struct RenderRequestInfo {
  std::string target;  // "RenderOutput", "EditorViewport", ...
  bool hasBackgroundObject = false;
  SourceToolInfo sourceTool;
};

struct CameraInfo {
  bool hasFilmOffset = false;
  std::string projectionKind;  // "?", "ortho", "persp", "custom", "!"
  std::int32_t projectionPreset = 0;
  bool isSpherical = false;
  std::string sphericalMode;  // "?", "equi", "hemi", "!"
};

struct SceneStatistics {
  std::uint32_t meshes = 0;
  std::uint32_t lights = 0;
  std::uint32_t materials = 0;
  std::uint32_t volumes = 0;
  std::uint64_t meshVertices = 0;
  std::uint64_t meshIndices = 0;
  std::uint64_t meshTriangles = 0;
  std::uint64_t sumVertices = 0;
  std::uint64_t sumIndices = 0;
  std::uint64_t sumTriangles = 0;
  std::uint64_t extraInstances = 0;  // instances beyond one per polygon object
};

// How many materials have one channel switched on.
struct MaterialChannelCount {
  std::string name;
  std::uint32_t count = 0;
};

}  // namespace kalvo::analytics
