#include "scenemodel/Submesh.h"

#include "base/data/Hash.h"

namespace pryden::shared {

using quillo::data::hashCombine;

void Submesh::updateHash() {
  std::uint64_t h = 0;
  hashCombine(h, std::string_view(MeshName));
  hashCombine(h, std::string_view(HostPath));
  hashCombine(h, IsVisible);
  hashCombine(h, CullBackface);
  hashCombine(h, CompositeBackground);
  // One block for the whole list; an empty list still takes a step.
  quillo::data::hashCombineBytes(h, ObjectCompositeId.data(), ObjectCompositeId.size() * sizeof(std::uint32_t));
  Hash = h;

  std::uint64_t g = 0;
  for (std::uint64_t arrayHash : {VertexHash, NormalHash, TexcoordHash, IndexHash, ReservedArrayHash}) {
    hashCombine(g, arrayHash);
  }
  GeometryHash = g;

  Material.Hash = Material.computeHash();
}

}  // namespace pryden::shared
