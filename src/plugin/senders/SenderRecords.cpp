/*
 * Turns the numeric code of an object kind, or the kind of a geometry array, into the word that
 * stands for it in a REST path. Both lookups are plain switches without state, and a kind that has
 * no word gives an empty view for the caller to test.
 */
#include "plugin/senders/SenderRecords.h"

#include "constants/RestPathWords.h"

namespace pryden::shared {

namespace words = restPathWords;

std::u16string_view removalPathWord(std::uint32_t typeCode) {
  switch (static_cast<RecordKind>(typeCode)) {
    case RecordKind::Camera:
      return words::cameras;
    case RecordKind::Mesh:
      return words::meshes;
    case RecordKind::Material:
      return words::materials;
    case RecordKind::Light:
      return words::lights;
    case RecordKind::Volume:
      return words::volumes;
    case RecordKind::Instance:
      return words::instances;
    case RecordKind::RenderSettings:
      return words::renderSettings;
    // Listed without a word of its own, so the scene ends at the same empty result as an unknown
    // code.
    case RecordKind::Scene:
      break;
  }
  return {};
}

std::u16string_view meshDataPathWord(SerializationDataType kind) {
  switch (kind) {
    case SerializationDataType::Vertices:
      return words::vertices;
    case SerializationDataType::Texcoords:
      return words::texcoords;
    case SerializationDataType::Indices:
      return words::indices;
    case SerializationDataType::Normals:
      return words::normals;
    default:
      return {};
  }
}

}  // namespace pryden::shared
