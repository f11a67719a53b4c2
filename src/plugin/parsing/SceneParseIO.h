#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "base/data/Identifier.h"
#include "host/values/Matrix.h"

namespace kvhost {
class BaseDocument;
class BaseMaterial;
class BaseObject;
class VolumeData;
}  // namespace kvhost
namespace quillo::data {
class TimelineLogger;
}
namespace pryden::shared {
struct MaterialSettings;
struct RenderSettings;
class TrackingSceneDescription;
}  // namespace pryden::shared

namespace pryden {

class C4dSceneParser;
class IParseServices;
class ISceneHookAccess;
class SceneImageCache;

// An enabled polygon object that is not renderable, kept in case an instance renders it.
struct HiddenModel {
  quillo::data::Identifier id;
  kvhost::BaseObject* object = nullptr;
  kvhost::BaseMaterial* material = nullptr;  // inherited
  kvhost::Matrix matrix;                     // global
  bool parsed = false;
  // The parser as it stood at the object (its state inherited so far).
  std::shared_ptr<const C4dSceneParser> parser;
};

// Motion of a final render's objects: host matrices by object (not owned).
using MotionMatrices = std::map<const kvhost::BaseObject*, kvhost::Matrix>;

// Materials already read in one parse.
using ParsedMaterials = std::map<const kvhost::BaseMaterial*, std::shared_ptr<const shared::MaterialSettings>>;

// The context of one parse, owned by the parse's creator on its stack: the documents, the scene
// hook and image cache, where timeline entries and records go, the services of the rooms above,
// and what the parse learns on the way. Documents, hook, caches, render data, the material table
// and the tracking description belong to others and outlive the parse. One thread.
class SceneParseIO {
public:
  // Takes the registered parse services (ParseServices::registered()).
  SceneParseIO();
  // Uses the given services instead (none: the registered ones).
  explicit SceneParseIO(std::shared_ptr<IParseServices> services);
  ~SceneParseIO();

  // The source document is the one the user edits; the render document (the source when none) is
  // parsed. Looks up the render document's render camera and its scene hook (not followed to the
  // hook it was copied from).
  void setDocuments(kvhost::BaseDocument* source, kvhost::BaseDocument* render = nullptr);
  kvhost::BaseDocument* sourceDocument() const { return m_sourceDocument; }
  kvhost::BaseDocument* renderDocument() const { return m_renderDocument; }
  kvhost::BaseObject* renderCamera() const { return m_renderCamera; }
  ISceneHookAccess* sceneHook() const { return m_sceneHook; }

  // The override when there is one, else the render document's name.
  std::u16string getSceneName() const;
  std::optional<std::u16string> sceneNameOverride;

  // The default timeline logger when none was set.
  quillo::data::TimelineLogger& timelineLogger() const;
  void setTimelineLogger(quillo::data::TimelineLogger* logger) { m_timelineLogger = logger; }

  // Bound by the transfer around the parse; none otherwise.
  shared::TrackingSceneDescription* trackingDescription() const { return m_tracking; }
  void setTrackingDescription(shared::TrackingSceneDescription* tracking) { m_tracking = tracking; }

  SceneImageCache* sceneImageCache() const { return m_imageCache; }
  void setSceneImageCache(SceneImageCache* cache) { m_imageCache = cache; }
  ParsedMaterials* parsedMaterials() const { return m_parsedMaterials; }
  void setParsedMaterials(ParsedMaterials* materials) { m_parsedMaterials = materials; }
  const kvhost::VolumeData* renderVolumeData() const { return m_renderVolumeData; }
  void setRenderVolumeData(const kvhost::VolumeData* data) { m_renderVolumeData = data; }

  // The material reader and the render-settings image step of this parse; never none.
  IParseServices& services() const { return *m_services; }

  // Records the model under its object and its id, replacing an entry of either.
  void addHiddenModel(std::shared_ptr<const C4dSceneParser> parserAtObject, quillo::data::Identifier id,
                      kvhost::BaseObject* object, const kvhost::Matrix& matrix, kvhost::BaseMaterial* material);
  const std::map<const kvhost::BaseObject*, HiddenModel>& hiddenModelsByObject() const { return m_hiddenByObject; }
  const std::map<quillo::data::Identifier, HiddenModel>& hiddenModelsById() const { return m_hiddenById; }
  // Sets the parsed flag of the model's entries (in both maps); nothing for an unknown object.
  void markHiddenModelParsed(const kvhost::BaseObject* object);
  // A model a render instance draws before the walk reached it: parsed after the walk when it
  // turned out hidden (a renderable one parses itself).
  void deferHiddenModel(quillo::data::Identifier modelId) { m_deferredHidden.insert(modelId); }
  const std::set<quillo::data::Identifier>& deferredHiddenModels() const { return m_deferredHidden; }

  // Records the motion matrices of a final render's frame (emptied first; only when the settings
  // need them): an instance's copies under the instance object, other render objects under their
  // source; a second matrix for one object is dropped with a WARNING. Nothing without render data.
  void initVolumeMetaData(const kvhost::VolumeData* renderData, const shared::RenderSettings& settings);
  const MotionMatrices& motionMatrices() const { return m_motionMatrices; }

private:
  void recordMotionMatrix(const kvhost::BaseObject* object, const kvhost::Matrix& matrix, const char* kind);

  MotionMatrices m_motionMatrices;
  kvhost::BaseDocument* m_sourceDocument = nullptr;
  kvhost::BaseDocument* m_renderDocument = nullptr;
  kvhost::BaseObject* m_renderCamera = nullptr;
  ISceneHookAccess* m_sceneHook = nullptr;
  quillo::data::TimelineLogger* m_timelineLogger = nullptr;
  shared::TrackingSceneDescription* m_tracking = nullptr;
  const kvhost::VolumeData* m_renderVolumeData = nullptr;
  std::map<const kvhost::BaseObject*, HiddenModel> m_hiddenByObject;
  std::map<quillo::data::Identifier, HiddenModel> m_hiddenById;
  std::set<quillo::data::Identifier> m_deferredHidden;
  SceneImageCache* m_imageCache = nullptr;
  ParsedMaterials* m_parsedMaterials = nullptr;
  std::shared_ptr<IParseServices> m_services;
};

// Motion blur is on, and this is not a later frame of a frame sequence.
bool needsMotionMatrices(const shared::RenderSettings& settings);

}  // namespace pryden
