/*
 * Translates a submesh's settings to and from one 3960-byte chunk entry whose fields sit at fixed
 * offsets. write() starts from makeDefault(), converts the texts from UTF-8 to UTF-16 and stores
 * the fields, or returns nothing if a text cannot be converted. On the way back the caller runs
 * isValid() first, since readInto() tests only the size. readInto() then fills a submesh but
 * leaves its id and MeshId to the caller, who gets them from readId() and readMeshId(). The store
 * and load functions for material and camera mirror each other over the same offsets, so a field
 * added to one must be added to the other.
 */
#include "scenemodel/serialization/MeshSettingsEntry.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "base/data/Text.h"
#include "logging/Log.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"

namespace pryden::shared {
namespace {

using detail::loadF32;
using detail::loadF64;
using detail::loadI32;
using detail::loadU64;
using detail::storeF32;
using detail::storeF64;
using detail::storeI32;
using detail::storeU64;

// Offsets count bytes from the start of the entry. The first 10 bytes are the header that
// isValid() tests.
constexpr std::size_t magicOffset = 0;
constexpr std::size_t entrySizeOffset = 4;
constexpr std::size_t versionOffset = 8;
constexpr std::size_t meshIdOffset = 10;
constexpr std::size_t idOffset = 18;
// Three UTF-16 fields follow, two bytes per unit and terminator included: 256 units from 26 to
// 537, 256 from 538 to 1049 and 1024 from 1050 to 3097.
constexpr std::size_t meshNameOffset = 26;
constexpr std::size_t nameOffset = 538;
constexpr std::size_t hostPathOffset = 1050;
// Twelve u32 slots, 3098 to 3145.
constexpr std::size_t compositeIdOffset = 3098;
constexpr std::size_t hashOffset = 3146;
constexpr std::size_t isVisibleOffset = 3954;
// Follows a one-byte flag without padding, so this four-byte value starts at an odd offset and
// must not be accessed through an int pointer.
constexpr std::size_t cullBackfaceOffset = 3955;
constexpr std::size_t compositeBackgroundOffset = 3959;
// These tie the hand-written offsets to the field sizes of the class: 26 + 2 * 256 = 538, for
// example. Changing a unit count without moving the offsets after it stops the build here.
static_assert(compositeBackgroundOffset + 1 == MeshSettingsEntry::size);
static_assert(nameOffset == meshNameOffset + 2 * MeshSettingsEntry::meshNameUnits);
static_assert(hostPathOffset == nameOffset + 2 * MeshSettingsEntry::nameUnits);
static_assert(compositeIdOffset == hostPathOffset + 2 * MeshSettingsEntry::hostPathUnits);
static_assert(hashOffset == compositeIdOffset + 4 * MeshSettingsEntry::compositeIdSlots);

// The material assignment block (3154 to 3953) with its projection camera. The reserved bytes
// stay zero when written and are ignored when read.
namespace material {
// These offsets also count from the start of the entry, not of the block, which is why the
// functions below take the entry's first byte.
constexpr std::size_t id = 3162;
constexpr std::size_t hash = 3170;
constexpr std::size_t materialId = 3178;
constexpr std::size_t projection = 3186;
constexpr std::size_t tilingU = 3190;
constexpr std::size_t tilingV = 3194;
constexpr std::size_t offsetU = 3198;
constexpr std::size_t offsetV = 3202;
constexpr std::size_t repeatU = 3206;
constexpr std::size_t repeatV = 3210;
constexpr std::size_t seamlessRepeat = 3214;
constexpr std::size_t tileEnabled = 3215;
// tileEnabled is the single byte 3215, so 3216 and 3217 are a gap before this field.
constexpr std::size_t position = 3218;
constexpr std::size_t size = 3230;
constexpr std::size_t rotation = 3242;
constexpr std::size_t outputAspectRatio = 3946;
constexpr std::size_t filmAspectRatio = 3950;
// The last ratio takes 3950 to 3953, so the block has to end exactly where the visibility flag
// begins.
static_assert(filmAspectRatio + 4 == isVisibleOffset);
}  // namespace material

namespace camera {
// The camera lies inside the material block, after rotation (which ends at 3253) and before
// outputAspectRatio at 3946.
constexpr std::size_t id = 3266;
constexpr std::size_t hash = 3274;
constexpr std::size_t name = 3282;
constexpr std::size_t hostPath = 3538;
constexpr std::size_t projectionType = 3794;
constexpr std::size_t projectionPreset = 3798;
constexpr std::size_t sphericalEnabled = 3802;
constexpr std::size_t sphericalRenderMode = 3806;
constexpr std::size_t sphericalOutputLayout = 3810;
constexpr std::size_t fitClipToOutput = 3814;
constexpr std::size_t clipLongitude = 3815;
constexpr std::size_t clipLatitude = 3816;
constexpr std::size_t longitudeRange = 3818;
constexpr std::size_t latitudeRange = 3826;
constexpr std::size_t zoom = 3834;
constexpr std::size_t verticalFov = 3838;
// Two f64 values, unlike the f32 pairs of the ranges above: 3842 + 16 = 3858, where nearPlane
// starts.
constexpr std::size_t filmOffset = 3842;
constexpr std::size_t nearPlane = 3858;
constexpr std::size_t farPlane = 3862;
constexpr std::size_t focusDistance = 3866;
constexpr std::size_t fStops = 3870;
constexpr std::size_t sensorSize = 3874;
constexpr std::size_t volumetricsFarClip = 3878;
constexpr std::size_t viewMatrix = 3882;
// The matrix is 16 floats of four bytes: 3882 + 64 = 3946.
static_assert(viewMatrix + 64 == material::outputAspectRatio);
static_assert(hostPath == name + CameraSettings::textCapacity);
}  // namespace camera

void storeBool(std::uint8_t* at, bool v) { *at = v ? 1 : 0; }
// Any non-zero byte reads as true, as a C++ peer's bool would.
bool loadBool(const std::uint8_t* at) { return *at != 0; }

void storeVec3(std::uint8_t* at, const glm::vec3& v) {
  for (int i = 0; i < 3; ++i) storeF32(at + 4 * i, v[i]);
}
glm::vec3 loadVec3(const std::uint8_t* at) { return {loadF32(at), loadF32(at + 4), loadF32(at + 8)}; }

// A fixed UTF-8 field: at most capacity - 1 bytes, always terminated, the rest zero.
void storeFixedText(std::uint8_t* at, std::string_view text, std::size_t capacity) {
  quillo::data::copyToFixedField(text, reinterpret_cast<char*>(at), capacity);
}
// The field's text up to its terminator; a field without one ends at its last byte but one, so
// the record's own terminated field can take it.
std::string_view loadFixedText(const std::uint8_t* at, std::size_t capacity) {
  const auto* text = reinterpret_cast<const char*>(at);
  // The view points into the entry's own bytes, so it can be used only while the entry lives. With
  // a capacity of 256, at most 255 bytes are searched and returned.
  return {text, ::strnlen(text, capacity - 1)};
}

// `units` code units including the terminator; a longer text is cut before a surrogate pair
// it would split.
void storeUtf16(std::uint8_t* at, std::u16string_view text, std::size_t units) {
  // One unit is kept back for the terminator: of a 300-unit text, 255 units fit a 256-unit field.
  std::size_t length = std::min(text.size(), units - 1);
  // A high surrogate as the last kept unit has lost its partner to the cut, so it goes too and 254
  // units remain in that example. Left in place, it would make the stored text invalid UTF-16. A
  // text that fits whole is not touched.
  if (length < text.size() && length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) {
    --length;
  }
  for (std::size_t i = 0; i < length; ++i) {
    detail::storeU16(at + 2 * i, text[i]);
  }
  // length is at most units - 1, so at least one zero unit is written as the terminator. With 254
  // units kept out of 256, the last four bytes are cleared.
  std::memset(at + 2 * length, 0, 2 * (units - length));
}
// Stops at the first zero unit or at the end of the field, so a field without a terminator yields
// all its units. Surrogates are not checked here; readInto() handles the conversion that rejects
// them.
std::u16string loadUtf16(const std::uint8_t* at, std::size_t units) {
  std::u16string text;
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t unit = detail::loadU16(at + 2 * i);
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

// Writes only the camera's own fields. Gaps such as 3803 to 3805, after the one-byte
// sphericalEnabled, keep the zeros that makeDefault() put there.
void storeCamera(std::uint8_t* e, const CameraSettings& c) {
  storeU64(e + camera::id, c.id.value);
  storeU64(e + camera::hash, c.hash);
  storeFixedText(e + camera::name, c.getName(), CameraSettings::textCapacity);
  storeFixedText(e + camera::hostPath, c.getHostPath(), CameraSettings::textCapacity);
  storeI32(e + camera::projectionType, c.projectionType);
  storeI32(e + camera::projectionPreset, c.projectionPreset);
  storeBool(e + camera::sphericalEnabled, c.sphericalEnabled);
  storeI32(e + camera::sphericalRenderMode, c.sphericalRenderMode);
  storeI32(e + camera::sphericalOutputLayout, c.sphericalOutputLayout);
  storeBool(e + camera::fitClipToOutput, c.fitClipToOutput);
  storeBool(e + camera::clipLongitude, c.clipLongitude);
  storeBool(e + camera::clipLatitude, c.clipLatitude);
  storeF32(e + camera::longitudeRange, c.longitudeRange.x);
  storeF32(e + camera::longitudeRange + 4, c.longitudeRange.y);
  storeF32(e + camera::latitudeRange, c.latitudeRange.x);
  storeF32(e + camera::latitudeRange + 4, c.latitudeRange.y);
  storeF32(e + camera::zoom, c.zoom);
  storeF32(e + camera::verticalFov, c.verticalFov);
  storeF64(e + camera::filmOffset, c.filmOffset.x);
  storeF64(e + camera::filmOffset + 8, c.filmOffset.y);
  storeF32(e + camera::nearPlane, c.nearPlane);
  storeF32(e + camera::farPlane, c.farPlane);
  storeF32(e + camera::focusDistance, c.focusDistance);
  storeF32(e + camera::fStops, c.fStops);
  storeF32(e + camera::sensorSize, c.sensorSize);
  storeF32(e + camera::volumetricsFarClip, c.volumetricsFarClip);
  // glm indexes a matrix by column first, and the floats are laid out in that order: column 1, row
  // 2 is float 6, at 3882 + 24 = 3906. loadCamera() must use the same formula, or the matrix
  // arrives transposed.
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      storeF32(e + camera::viewMatrix + 4 * (4 * column + row), c.viewMatrix[column][row]);
    }
  }
}

// Each field has to be read with the width and type storeCamera() wrote: filmOffset as two f64,
// the ranges as two f32 each.
void loadCamera(const std::uint8_t* e, CameraSettings& c) {
  c.id = quillo::data::Identifier{loadU64(e + camera::id)};
  c.hash = loadU64(e + camera::hash);
  c.setName(loadFixedText(e + camera::name, CameraSettings::textCapacity));
  c.setHostPath(loadFixedText(e + camera::hostPath, CameraSettings::textCapacity));
  c.projectionType = loadI32(e + camera::projectionType);
  c.projectionPreset = loadI32(e + camera::projectionPreset);
  c.sphericalEnabled = loadBool(e + camera::sphericalEnabled);
  c.sphericalRenderMode = loadI32(e + camera::sphericalRenderMode);
  c.sphericalOutputLayout = loadI32(e + camera::sphericalOutputLayout);
  c.fitClipToOutput = loadBool(e + camera::fitClipToOutput);
  c.clipLongitude = loadBool(e + camera::clipLongitude);
  c.clipLatitude = loadBool(e + camera::clipLatitude);
  c.longitudeRange = {loadF32(e + camera::longitudeRange), loadF32(e + camera::longitudeRange + 4)};
  c.latitudeRange = {loadF32(e + camera::latitudeRange), loadF32(e + camera::latitudeRange + 4)};
  c.zoom = loadF32(e + camera::zoom);
  c.verticalFov = loadF32(e + camera::verticalFov);
  c.filmOffset = {loadF64(e + camera::filmOffset), loadF64(e + camera::filmOffset + 8)};
  c.nearPlane = loadF32(e + camera::nearPlane);
  c.farPlane = loadF32(e + camera::farPlane);
  c.focusDistance = loadF32(e + camera::focusDistance);
  c.fStops = loadF32(e + camera::fStops);
  c.sensorSize = loadF32(e + camera::sensorSize);
  c.volumetricsFarClip = loadF32(e + camera::volumetricsFarClip);
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      c.viewMatrix[column][row] = loadF32(e + camera::viewMatrix + 4 * (4 * column + row));
    }
  }
}

// Stores the assignment and, through storeCamera(), the camera nested in it. It runs twice for a
// written entry: makeDefault() stores default settings, then write() stores the mesh's own over
// them.
void storeMaterial(std::uint8_t* e, const MaterialAssignmentSettings& m) {
  storeU64(e + material::id, m.id.value);
  storeU64(e + material::hash, m.Hash);
  storeU64(e + material::materialId, m.MaterialId.value);
  storeI32(e + material::projection, m.Projection);
  storeF32(e + material::tilingU, m.TilingU);
  storeF32(e + material::tilingV, m.TilingV);
  storeF32(e + material::offsetU, m.OffsetU);
  storeF32(e + material::offsetV, m.OffsetV);
  storeF32(e + material::repeatU, m.RepeatU);
  storeF32(e + material::repeatV, m.RepeatV);
  storeBool(e + material::seamlessRepeat, m.SeamlessRepeat);
  storeBool(e + material::tileEnabled, m.TileEnabled);
  storeVec3(e + material::position, m.Position);
  storeVec3(e + material::size, m.Size);
  storeVec3(e + material::rotation, m.Rotation);
  storeCamera(e, m.ProjCamera);
  storeF32(e + material::outputAspectRatio, m.OutputAspectRatio);
  storeF32(e + material::filmAspectRatio, m.FilmAspectRatio);
}

// Replaces each field that storeMaterial() writes, ids and hash included, so when an existing
// submesh is updated nothing of its former assignment survives in them.
void loadMaterial(const std::uint8_t* e, MaterialAssignmentSettings& m) {
  m.id = quillo::data::Identifier{loadU64(e + material::id)};
  m.Hash = loadU64(e + material::hash);
  m.MaterialId = quillo::data::Identifier{loadU64(e + material::materialId)};
  m.Projection = loadI32(e + material::projection);
  m.TilingU = loadF32(e + material::tilingU);
  m.TilingV = loadF32(e + material::tilingV);
  m.OffsetU = loadF32(e + material::offsetU);
  m.OffsetV = loadF32(e + material::offsetV);
  m.RepeatU = loadF32(e + material::repeatU);
  m.RepeatV = loadF32(e + material::repeatV);
  m.SeamlessRepeat = loadBool(e + material::seamlessRepeat);
  m.TileEnabled = loadBool(e + material::tileEnabled);
  m.Position = loadVec3(e + material::position);
  m.Size = loadVec3(e + material::size);
  m.Rotation = loadVec3(e + material::rotation);
  loadCamera(e, m.ProjCamera);
  m.OutputAspectRatio = loadF32(e + material::outputAspectRatio);
  m.FilmAspectRatio = loadF32(e + material::filmAspectRatio);
}

}  // namespace

std::uint32_t MeshSettingsEntry::magic() { return detail::fourCc("HSEM"); }

// Gives a zeroed entry with invalid ids, a default material and default flags, but without magic,
// entry size or version. isValid() therefore rejects it until write() has filled in the header.
ChunkEntry MeshSettingsEntry::makeDefault() {
  ChunkEntry entry(size, 0);
  auto* e = entry.data();
  storeU64(e + meshIdOffset, quillo::data::invalidIdentifier.value);
  storeU64(e + idOffset, quillo::data::invalidIdentifier.value);
  storeMaterial(e, MaterialAssignmentSettings{});
  storeBool(e + isVisibleOffset, true);
  storeI32(e + cullBackfaceOffset, 2);
  return entry;
}

std::optional<ChunkEntry> MeshSettingsEntry::write(const Submesh& mesh) {
  ChunkEntry entry = makeDefault();
  auto* e = entry.data();
  // A failed conversion discards the half-filled local entry, so the caller gets a whole entry or
  // none.
  try {
    storeUtf16(e + meshNameOffset, quillo::data::stringToWString(mesh.MeshName), meshNameUnits);
    storeUtf16(e + nameOffset, quillo::data::stringToWString(mesh.Name), nameUnits);
    storeUtf16(e + hostPathOffset, quillo::data::stringToWString(mesh.HostPath), hostPathUnits);
  } catch (const std::range_error&) {
    LOG(WARNING) << "[MeshSettingsEntry] text of mesh setting " << mesh.id.value << " is not valid UTF-8";
    return std::nullopt;
  }
  detail::storeU32(e + magicOffset, magic());
  detail::storeU32(e + entrySizeOffset, size);
  detail::storeU16(e + versionOffset, version);
  storeU64(e + meshIdOffset, mesh.MeshId.value);
  storeU64(e + idOffset, mesh.id.value);
  // Of 14 ids the first 12 are stored; with only 3, the other nine slots keep the zeros from
  // makeDefault().
  const std::size_t ids = std::min(mesh.ObjectCompositeId.size(), compositeIdSlots);
  for (std::size_t i = 0; i < ids; ++i) {
    detail::storeU32(e + compositeIdOffset + 4 * i, mesh.ObjectCompositeId[i]);
  }
  storeU64(e + hashOffset, mesh.Hash);
  storeMaterial(e, mesh.Material);
  storeBool(e + isVisibleOffset, mesh.IsVisible);
  storeI32(e + cullBackfaceOffset, mesh.CullBackface);
  storeBool(e + compositeBackgroundOffset, mesh.CompositeBackground);
  return entry;
}

bool MeshSettingsEntry::isValid(const ChunkEntry& entry) {
  // The size comes first because && stops at a mismatch, which keeps the header reads from running
  // past the end of a short entry.
  return entry.size() == size && detail::loadU32(&entry[magicOffset]) == magic() &&
         detail::loadU32(&entry[entrySizeOffset]) == size && detail::loadU16(&entry[versionOffset]) == version;
}

// Looks only at the size, so an entry with a wrong magic or version still yields the number in
// bytes 18 to 25. giveEntry() uses this to name the id of an entry it drops.
quillo::data::Identifier MeshSettingsEntry::readId(const ChunkEntry& entry) {
  return entry.size() == size ? quillo::data::Identifier{loadU64(&entry[idOffset])} : quillo::data::invalidIdentifier;
}

quillo::data::Identifier MeshSettingsEntry::readMeshId(const ChunkEntry& entry) {
  return entry.size() == size ? quillo::data::Identifier{loadU64(&entry[meshIdOffset])}
                              : quillo::data::invalidIdentifier;
}

// Overwrites the settings in mesh and leaves the members not assigned here, such as id and MeshId,
// as they were. A wrong size is treated as the caller's mistake and throws, while a bad text in
// the entry is reported by returning false.
bool MeshSettingsEntry::readInto(const ChunkEntry& entry, Submesh& mesh) {
  if (entry.size() != size) {
    throw std::invalid_argument("MeshSettingsEntry::readInto needs an entry of 3960 bytes");
  }
  const auto* e = entry.data();
  // The texts are converted into locals before mesh is touched, so a false result leaves it
  // unchanged.
  std::string meshName, name, hostPath;
  try {
    meshName = quillo::data::wstringToString(loadUtf16(e + meshNameOffset, meshNameUnits));
    name = quillo::data::wstringToString(loadUtf16(e + nameOffset, nameUnits));
    hostPath = quillo::data::wstringToString(loadUtf16(e + hostPathOffset, hostPathUnits));
  } catch (const std::range_error&) {
    // Reported by the chunk's receiver with the entry.
    LOG(DEBUG) << "[MeshSettingsEntry] text of mesh setting " << readId(entry).value << " is not valid UTF-16";
    return false;
  }
  mesh.Hash = loadU64(e + hashOffset);
  loadMaterial(e, mesh.Material);
  mesh.CullBackface = loadI32(e + cullBackfaceOffset);
  mesh.IsVisible = loadBool(e + isVisibleOffset);
  mesh.CompositeBackground = loadBool(e + compositeBackgroundOffset);
  // The entry holds no count of ids, so the list always ends up with twelve elements. A mesh sent
  // with 3 ids arrives with those 3 followed by nine zeros, and a longer list already in mesh is
  // cut to twelve.
  mesh.ObjectCompositeId.resize(compositeIdSlots);
  for (std::size_t i = 0; i < compositeIdSlots; ++i) {
    mesh.ObjectCompositeId[i] = detail::loadU32(e + compositeIdOffset + 4 * i);
  }
  mesh.Name = std::move(name);
  mesh.MeshName = std::move(meshName);
  mesh.HostPath = std::move(hostPath);
  return true;
}

}  // namespace pryden::shared
