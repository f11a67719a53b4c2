#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/data/Identifier.h"
#include "base/data/Uuid.h"
#include "host/values/Matrix.h"
#include "host/values/Vector.h"

#include "plugin/core/PluginLogging.h"
#include "plugin/hostaccess/MaterialGroup.h"
#include "plugin/parsing/ObjectParseState.h"
#include "plugin/parsing/ParseFlags.h"

namespace kvhost {
class BaseDocument;
class BaseMaterial;
class BaseObject;
class BaseTag;
}  // namespace kvhost
namespace quillo::data {
class TimelineLogger;
}
namespace pryden::shared {
struct MaterialAssignmentSettings;
struct RenderSettings;
class SceneDescription;
struct Submesh;
struct VersionInformation;
}  // namespace pryden::shared

namespace pryden {

class ISceneHookAccess;
class SceneParseIO;
struct ParseOptions;
struct PolygonObjectSettings;

// Which rule of the dispatch decided an object (the rules are tried in this order).
enum class DispatchRule {
  SkippedType = 1,
  Volume = 2,
  Light = 3,
  RenderInstance = 4,
  PolygonObject = 5,
  Background = 6,
  Other = 7,
};

// One parse of a document into scene records, and the per-object block of its walks: every visited
// object gets a copy of its parent's parser, updated for the object. The IO and the options belong
// to the parse's creator and outlive every copy. One thread.
class C4dSceneParser {
public:
  C4dSceneParser() = default;
  C4dSceneParser(SceneParseIO* parseIo, const ParseOptions* parseOptions, std::uint32_t parseFlags)
      : io(parseIo), options(parseOptions), flags(parseFlags) {}

  // The whole parse: ids, then the camera, then every object. Needs a tracking description bound to
  // the IO; false when none is bound, no camera could be parsed or the host walk failed.
  bool parse();
  // Object-path ids, and ids for materials without one (in a material preview the material counter
  // first moves up to the highest material id); "Could not get SceneHook!" without a hook.
  static void assignPrydenData(kvhost::BaseDocument* document, bool materialPreview, const ParseOptions& options);
  // The camera, then the walk the options choose.
  bool parseDocument();
  // One object of a walk (checks, then the dispatch); false when a piece is missing (logged).
  bool parseObject(kvhost::BaseObject* object, quillo::data::Identifier id, const kvhost::Matrix& globalMatrix);
  // The dispatch: the first rule whose test holds decides.
  DispatchRule parseImpl(kvhost::BaseObject* object, quillo::data::Identifier id, const kvhost::Matrix& globalMatrix,
                         bool renderable, bool enabled);
  // The stored id, else the one the hook's cache parser restores.
  static quillo::data::Identifier objectId(kvhost::BaseObject* object, ISceneHookAccess* hook);
  // Whether a camera-move update still covers what lies below (or, with the flag, only below) the
  // render camera.
  bool parseOnCameraMove(bool onlyUnderRenderCamera) const;
  // Clears the hook's parse cache when the options ask for it.
  void resetInstanceCache();
  static std::shared_ptr<shared::SceneDescription> createSceneDescription(const kvhost::BaseDocument* document);
  // The plug-in's version record, its channel the code of a release-channel word (the build's own
  // by default).
  static shared::VersionInformation getPluginVersion(std::string_view channelWord = kPluginReleaseChannel);

  // A texture tag's projection into `assignment`, which starts from its defaults: tiling, offsets,
  // repeats, projection, switches, film aspect (1018 times 1020; 1018 counts as 1 and 1020 is left
  // out where they cannot be read), position, size and rotation, and for a camera link (1017) into
  // the tag's document that camera's record, sized to the document's render resolution, with the
  // resolution's aspect. A value that cannot be read keeps its default; no tag keeps them all.
  void readTextureTag(shared::MaterialAssignmentSettings& assignment, const kvhost::BaseTag* tag);
  // The background object the state stands at: with a material in the state, and unless an earlier
  // background set one, the scene settings' background name, material assignment and texture (the
  // material's diffuse texture, else its emissive one), marked as a background object only when
  // there is a texture, so a later background can still replace one without.
  void parseBackground();

  // The material groups of a polygon object from the texture tags its state collected.
  std::vector<MaterialGroup> extractMaterialGroups(const kvhost::BaseObject* object, bool& hasRestricted) const;

  // A renderable polygon object (or a hidden one a render instance draws): its mesh, then its own
  // instance record, whose id the hook keeps for the model (pair (0, id)); with motion blur and a
  // recorded motion matrix the record also carries the previous transform. With `add` false the
  // record is made but not handed to the tracker. The material is not read.
  void parseModel(quillo::data::Identifier id, kvhost::BaseObject* object, kvhost::BaseMaterial* material,
                  const kvhost::Matrix& globalMatrix, bool add);
  // The object's settings and its submeshes handed to the tracker: submesh 0 for the polygons no
  // material group holds, submesh i for group i - 1, each with the id the hook keeps for (object, i).
  // With the hook's parse cache (the options' meshCacheOption) the geometry is extracted only when a
  // submesh is stale or the object's host data changed; otherwise, with a manifest, the submeshes are
  // handed over without geometry but with the part hashes the cache holds. None for no object or
  // flags without any mesh bit.
  std::shared_ptr<PolygonObjectSettings> parsePolygonObject(quillo::data::Identifier id, kvhost::BaseObject* object,
                                                            const kvhost::Matrix& globalMatrix);
  void parsePolyGroups(kvhost::BaseObject* object, const PolygonObjectSettings& settings, bool notMirrored);
  // A submesh of the object's settings with its id and settings hash; no geometry, no material.
  std::shared_ptr<shared::Submesh> createSubmesh(std::size_t index, const PolygonObjectSettings& settings) const;
  // The hook's id for submesh `index` of the object; 0 without a hook.
  quillo::data::Identifier makeSubmeshId(quillo::data::Identifier objectId, std::size_t index) const;
  // Submesh i > 0 takes its group's texture tag; the others the state's unrestricted one, unless the
  // object has restricted tags and that one is inherited. Otherwise the default assignment.
  void assignSubmeshMaterial(std::size_t index, shared::Submesh& submesh, const kvhost::BaseObject* object,
                             const std::vector<MaterialGroup>& groups, bool hasRestricted);
  // The tag's projection with the id of the material's record (invalid when the reader has none).
  shared::MaterialAssignmentSettings makeMaterialAssignment(const kvhost::BaseMaterial* material,
                                                            const kvhost::BaseTag* tag);
  // The host's per-corner normals of a polygon object: four per polygon, or none.
  struct PhongNormals {
    std::unique_ptr<kvhost::Vector32[]> corners;
    std::size_t count = 0;
    std::span<const kvhost::Vector32> normals() const { return {corners.get(), count}; }
  };
  PhongNormals initPhongNormals(const kvhost::BaseObject* object) const;

  // The parse IO's timeline logger, or the default one without an IO.
  quillo::data::TimelineLogger& timeline() const;

  // The parse's own copy of the description's render settings (the camera step fits their viewport
  // and fills their motion blur); none before parse() or when the description has none.
  std::shared_ptr<shared::RenderSettings> renderSettings;

  SceneParseIO* io = nullptr;
  const ParseOptions* options = nullptr;
  std::uint32_t flags = ParseFlags::kFull;
  ObjectParseState state;
};

// The scene UUID the document's video post keeps, else a new random one (the document is not
// written); nil for no document.
quillo::data::Uuid getDocumentSceneUuid(const kvhost::BaseDocument* document);
// The update-channel code of a build's channel name: 2 "Insider", 3 "Preview", 4 any other.
std::uint8_t updateChannelCode(std::string_view channelName);
// Our own walk of the document (the live update's): each object with a copy of its parent's parser,
// then its deform cache or else its cache, then its children.
void walkDocumentObjects(C4dSceneParser& parser);

}  // namespace pryden
