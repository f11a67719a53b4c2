#pragma once

#include <cstdint>

namespace pryden::shared {

// What a serialization object carries; the codes travel between plug-in and renderer.
enum class SerializationDataType : std::uint8_t {
  Undefined = 0,  // nothing recognised (a failed read)
  Vertices = 2,
  Texcoords = 3,
  Indices = 4,
  Normals = 5,
  RenderComposition = 6,
  Manifest = 11,
  Chunk = 12,
  Image = 13,
};

}  // namespace pryden::shared
