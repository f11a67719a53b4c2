#pragma once

// Plain-text forms of scene records for the developer windows: lights with their shadow settings,
// materials with their parts and texture slots, and polygon objects. Numbers are written in the
// stream's default form (at most six significant digits), booleans as 1 or 0, vectors as their
// components separated by ", ". Texts that came from a scene are written as they are: the
// windows draw them as plain text, never as format strings.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "base/data/Identifier.h"
#include "scenemodel/Light.h"
#include "scenemodel/MaterialSettings.h"

namespace pryden {

class PolygonObject;

// 1 "Hard" ... 10 "Exponential Shadowmaps"; any other value "None".
std::string shadowTypeToString(std::int32_t type);
// 1 "Percentage-Closer-Soft-Shadows"; any other value "Multi-View-Rendering".
std::string shadowTechniqueToString(std::int32_t technique);
// 1 "Light Grid", 2 "Dark Grid"; any other value "Disabled".
std::string debugTexelModeToString(std::int32_t mode);

// What the polygon-object dump shows, taken from a render-scene object (which needs GL to exist).
struct PolygonObjectSummary {
  quillo::data::Identifier id;
  bool isEnabled = true;
  std::size_t instanceCount = 0;
  std::size_t vertexCount = 0;
  std::size_t indexCount = 0;
  std::size_t triangleCount = 0;
  quillo::data::Identifier materialId;

  static PolygonObjectSummary of(const PolygonObject& object);
};

// "[TextureSetting]", then "\tEmpty" (no line break) for a slot without image, else its fields.
std::ostream& dumpTextureSlot(std::ostream& out, const shared::TextureSetting& slot);
// The light's "Shadow" object; its last line has no line break of its own.
std::ostream& dumpShadowSettings(std::ostream& out, const shared::Light::Shadow& shadow);

std::ostream& dumpDiffuse(std::ostream& out, const shared::DiffuseSetting& part);
std::ostream& dumpReflectance(std::ostream& out, const shared::ReflectanceSetting& part);
std::ostream& dumpClearCoat(std::ostream& out, const shared::ClearCoatSetting& part);
std::ostream& dumpNormalMap(std::ostream& out, const shared::NormalMapSetting& part);
std::ostream& dumpBumpMap(std::ostream& out, const shared::BumpMapSetting& part);
std::ostream& dumpEnvironment(std::ostream& out, const shared::EnvironmentSetting& part);
std::ostream& dumpDisplacement(std::ostream& out, const shared::DisplacementSetting& part);
std::ostream& dumpTransparency(std::ostream& out, const shared::TransparencySetting& part);
std::ostream& dumpEmissive(std::ostream& out, const shared::EmissiveSetting& part);
std::ostream& dumpMask(std::ostream& out, const shared::MaskSetting& part);

std::ostream& operator<<(std::ostream& out, const PolygonObjectSummary& object);
std::ostream& operator<<(std::ostream& out, const PolygonObject& object);

}  // namespace pryden

// Beside the records, so that argument-dependent lookup finds them from anywhere.
namespace pryden::shared {

std::ostream& operator<<(std::ostream& out, const Light& light);
// Every part but the subsurface one.
std::ostream& operator<<(std::ostream& out, const MaterialSettings& material);

}  // namespace pryden::shared
