#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/cg/Geometry.h"
#include "base/data/Identifier.h"
#include "scenemodel/MaterialAssignmentSettings.h"
#include "scenemodel/Object.h"

namespace pryden::shared {

// One mesh of a scene: the part of a model that wears one material. Settings travel as JSON or as
// chunk entries, geometry arrays separately. Shared and immutable once stored; the repository
// recomputes the hashes (updateHash) whenever it stores a submesh or one of its arrays.
struct Submesh : Object {
  Submesh() = default;

  // The model the mesh belongs to, which instances refer to.
  quillo::data::Identifier MeshId;
  std::string MeshName;  // UTF-8
  std::string HostPath;  // UTF-8, the object's path in the host document
  bool IsVisible = true;
  std::int32_t CullBackface = 2;
  bool CompositeBackground = false;
  std::vector<std::uint32_t> ObjectCompositeId;
  std::string Name;  // UTF-8 display name
  // Shares its arrays with every copy of the submesh.
  quillo::cg::Geometry geometry;
  MaterialAssignmentSettings Material;

  // Settings hash: names, visibility, culling and compositing ids; not Name, the ids nor Material.
  std::uint64_t Hash = 0;
  // Hash of the five array hashes below.
  std::uint64_t GeometryHash = 0;
  std::uint64_t VertexHash = 0;
  std::uint64_t NormalHash = 0;
  std::uint64_t TexcoordHash = 0;
  std::uint64_t IndexHash = 0;
  // No operation sets it yet; it still takes its place in the geometry hash.
  std::uint64_t ReservedArrayHash = 0;

  // Recomputes Hash, GeometryHash and Material.Hash from the current fields.
  void updateHash();
};

}  // namespace pryden::shared
