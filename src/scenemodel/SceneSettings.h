#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "base/data/Identifier.h"
#include "base/data/Uuid.h"
#include "scenemodel/MaterialAssignmentSettings.h"

namespace pryden::shared {

// What a scene is rendered for. The field keeps values this build does not know.
enum class SceneRenderTarget : std::int32_t {
  Undefined = 0,
  MaterialPreview = 1,  // its updates go to the material-preview update queue
  EditorViewport = 2,
  LiveMode = 3,
  RenderOutput = 4,
};

// "Undefined", "MaterialPreview", "EditorViewport", "LiveMode", "RenderOutput"; "UNHANDLED-VALUE"
// for any other value.
const char* sceneRenderTargetName(std::int32_t renderTarget);

// Identity and scene-wide settings of one scene. Plain value without id or stored hash: its content
// hash only feeds the scene hash.
struct SceneSettings {
  explicit SceneSettings(const quillo::data::Uuid& sceneId) : id(sceneId) {}

  quillo::data::Uuid id;
  std::u16string name;
  // A SceneRenderTarget value.
  std::int32_t renderTarget = static_cast<std::int32_t>(SceneRenderTarget::Undefined);
  quillo::data::Identifier previewMaterialId = quillo::data::nullIdentifier;
  // The scene's UUID in the host document that sent it.
  quillo::data::Uuid documentSceneId = quillo::data::nilUuid();
  // Not carried in JSON; only takes its place in the content hash.
  std::int32_t sourceToolTag = 0;
  std::string sourceToolId = "?";  // UTF-8
  std::int32_t sourceToolMajorVersion = -1;
  std::int32_t sourceToolMinorVersion = -1;
  std::int32_t sourceToolPatchVersion = -1;
  glm::vec3 backgroundColor{0.0f, 0.0f, 0.0f};
  float backgroundOpacity = 1.0f;
  bool hasBackgroundObject = false;
  std::string backgroundName;     // UTF-8
  std::string backgroundTexture;  // UTF-8 image reference
  MaterialAssignmentSettings backgroundMaterial;
  // The length of one scene unit in millimetres ("UnitMillimetres"; centimetres unless a sender
  // says otherwise): what lens values (millimetres) are measured against. Written and hashed only
  // when it differs from centimetres, so scenes in centimetres keep their form and hash.
  float unitMillimetres = kCentimetre;
  static constexpr float kCentimetre = 10.0f;
  // How the sender's document stores colours (its colour mode, 2 unless the document says
  // otherwise), for the parsers that convert them; neither written in JSON nor hashed.
  std::int32_t colorMode = 2;

  // Updates of a material-preview scene go to the preview queue, all others to the main queue.
  bool isMaterialPreview() const {
    return renderTarget == static_cast<std::int32_t>(SceneRenderTarget::MaterialPreview);
  }

  // Identity, source tool and background; not the render target nor the preview material. The
  // name enters as UTF-16 code units, as a Windows peer hashes it.
  std::uint64_t computeHash() const;
};

}  // namespace pryden::shared
