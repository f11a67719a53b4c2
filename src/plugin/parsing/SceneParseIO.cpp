/*
 * Holds what the steps of one parse share. setDocuments binds the documents and looks up camera
 * and scene hook from the render document. Hidden models are kept in two maps, by object and by
 * id, which hold separate copies of each model and so have to change together. For a final render,
 * initVolumeMetaData fills the table of motion matrices from the render data when the settings
 * call for them.
 */
#include "plugin/parsing/SceneParseIO.h"

#include "base/data/Profiler.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseObject.h"
#include "host/render/VolumeData.h"
#include "logging/Log.h"
#include "plugin/core/StringHelper.h"
#include "plugin/parsing/IFinalRenderQueries.h"
#include "plugin/parsing/IParseServices.h"
#include "plugin/parsing/ISceneHookAccess.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

SceneParseIO::SceneParseIO() : SceneParseIO(nullptr) {}

// The pointer is tested before it is moved from, so null, which the default constructor passes,
// ends with the registered services.
SceneParseIO::SceneParseIO(std::shared_ptr<IParseServices> services)
    : m_services(services ? std::move(services) : ParseServices::registered()) {}

SceneParseIO::~SceneParseIO() = default;

void SceneParseIO::setDocuments(kvhost::BaseDocument* source, kvhost::BaseDocument* render) {
  m_sourceDocument = source;
  m_renderDocument = render != nullptr ? render : source;
  // Camera and hook come from m_renderDocument, so it must be set before these two lookups.
  m_renderCamera = FinalRenderQueries::get()->getRenderCamera(m_renderDocument);
  m_sceneHook = findSceneHookAccess(m_renderDocument, false);
}

std::u16string SceneParseIO::getSceneName() const {
  if (sceneNameOverride) {
    return *sceneNameOverride;
  }
  return m_renderDocument != nullptr ? StringHelper::toWString(m_renderDocument->GetName()) : std::u16string();
}

quillo::data::TimelineLogger& SceneParseIO::timelineLogger() const {
  return m_timelineLogger != nullptr ? *m_timelineLogger
                                     : quillo::data::Profiler::instance().getDefaultTimelineLogger();
}

void SceneParseIO::addHiddenModel(std::shared_ptr<const C4dSceneParser> parserAtObject, quillo::data::Identifier id,
                                  kvhost::BaseObject* object, const kvhost::Matrix& matrix,
                                  kvhost::BaseMaterial* material) {
  HiddenModel model{id, object, material, matrix, false, std::move(parserAtObject)};
  // An entry of the same object under another id, or of the same id for another object, goes.
  if (auto old = m_hiddenByObject.find(object); old != m_hiddenByObject.end()) {
    // An object that moves from id 5 to id 7 must leave no entry under 5, or a lookup by the old
    // id would still find it.
    m_hiddenById.erase(old->second.id);
  }
  if (auto old = m_hiddenById.find(id); old != m_hiddenById.end()) {
    m_hiddenByObject.erase(old->second.object);
  }
  // The copy is inserted first, because the next line moves the model away.
  m_hiddenByObject.insert_or_assign(object, model);
  m_hiddenById.insert_or_assign(id, std::move(model));
}

void SceneParseIO::markHiddenModelParsed(const kvhost::BaseObject* object) {
  const auto found = m_hiddenByObject.find(object);
  if (found == m_hiddenByObject.end()) {
    return;
  }
  found->second.parsed = true;
  if (auto byId = m_hiddenById.find(found->second.id); byId != m_hiddenById.end()) {
    byId->second.parsed = true;
  }
}

void SceneParseIO::initVolumeMetaData(const kvhost::VolumeData* renderData, const shared::RenderSettings& settings) {
  if (renderData == nullptr) {
    return;
  }
  // Emptied before the settings are asked, so a frame that needs no matrices keeps none of an
  // earlier frame. Null render data has already returned and leaves the table as it was.
  m_motionMatrices.clear();
  if (!needsMotionMatrices(settings)) {
    return;
  }
  LOG(INFO) << "Initializing motion-vector data";
  for (kvhost::Int32 index = 0; index < renderData->GetObjCount(); ++index) {
    const kvhost::FrameObject* renderObject = renderData->GetObj(index);
    if (renderObject == nullptr) {
      continue;
    }
    if (const kvhost::BaseObject* instance = renderObject->GetInstanceObject()) {
      recordMotionMatrix(instance, renderObject->GetMotionMatrix(), "Instance");
    } else {
      recordMotionMatrix(renderObject->GetSourceObject(), renderObject->GetMotionMatrix(), "BaseObject");
    }
  }
}

void SceneParseIO::recordMotionMatrix(const kvhost::BaseObject* object, const kvhost::Matrix& matrix,
                                      const char* kind) {
  if (object == nullptr || object->GetType() == 0) {
    return;
  }
  // The first matrix wins: an instance object met again for a further copy keeps the one recorded
  // at its first.
  if (m_motionMatrices.contains(object)) {
    LOG(WARNING) << kind << " has multiple defined motion-matrices: " << StringHelper::nodeName(object);
    return;
  }
  m_motionMatrices.emplace(object, matrix);
}

bool needsMotionMatrices(const shared::RenderSettings& settings) {
  // With blur on, relative frame 0 of a sequence needs the matrices and frame 3 does not; outside
  // a sequence the relative frame is not looked at.
  return settings.motionBlurEnabled && !(settings.frameSequenceEnabled && settings.relativeFrame != 0);
}

}  // namespace pryden
