#pragma once

// The values a sender hands back and the codes its operations take, shared by every sender.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/data/Uuid.h"
#include "scenemodel/Manifest.h"
#include "scenemodel/serialization/SerializationDataType.h"

namespace pryden::shared {

// Which renderer the plug-in talks to.
enum class CinemaApiConnectionType : std::int32_t {
  None = 0,       // no sender is made
  Rest = 1,       // the standalone program over its REST interface
  InProcess = 2,  // the engine inside the plug-in
};

// A renderer's answer to a ping. Counters the renderer does not report stay 1.
struct RendererPingStatus {
  // As the renderer reports it; the plug-in waits for a renderer while it is 0 or 1.
  std::uint8_t status = 0;
  std::int32_t currentProcessingIndex = 1;
  std::int32_t totalProcessingAmount = 1;
};

// The answer to activating, rendering or updating a scene.
struct SceneRequestResult {
  quillo::data::Uuid sceneId = quillo::data::nilUuid();  // the scene the call named
  bool success = false;
  std::uint64_t ticketId = 0;  // set only by a render request
};

// What the renderer holds of an image; all defaults when it holds none.
struct ImageSearchResult {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint64_t modified = 0;  // the stamp the image was sent with
  std::string name;            // UTF-8
};

// The REST path word of an object kind a sender can remove (RecordKind codes 2 to 6, 9 and 10);
// empty for every other code, the scene's 1 included.
std::u16string_view removalPathWord(std::uint32_t typeCode);
// The REST path word of a geometry array kind (Vertices, Texcoords, Indices, Normals); empty for
// any other data type.
std::u16string_view meshDataPathWord(SerializationDataType kind);

}  // namespace pryden::shared
