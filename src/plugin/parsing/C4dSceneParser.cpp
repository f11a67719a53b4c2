/*
 * Runs one parse of the host document into the bound scene description. Settings, image marks and
 * ids are prepared first, then parseDocument handles the camera, the objects and finally the
 * hidden models that instances asked for, in that order. For each object the first matching type
 * rule picks the parser. State travels by copying the whole parser: the walk gives each object its
 * own copy, and a hidden object keeps one for a later parse.
 */
#include "plugin/parsing/C4dSceneParser.h"

#include "base/data/Profiler.h"
#include "base/data/ProfilerScope.h"
#include "base/data/TimelineLogger.h"
#include "base/data/qRuntimeLogger.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/NodeTypes.h"
#include "logging/Log.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/core/StringHelper.h"
#include "plugin/hostaccess/C4dPolygonSelections.h"
#include "plugin/hostaccess/InstanceModes.h"
#include "plugin/parsing/C4dCacheParser.h"
#include "plugin/parsing/C4dCameraParser.h"
#include "plugin/parsing/C4dRenderInstanceParser.h"
#include "plugin/parsing/C4dSceneParseUtils.h"
#include "plugin/parsing/IFinalRenderQueries.h"
#include "plugin/parsing/IParseServices.h"
#include "plugin/parsing/ISceneHookAccess.h"
#include "plugin/parsing/MaterialUtils.h"
#include "plugin/parsing/ObjectParserHierarchy.h"
#include "plugin/parsing/ParseOptions.h"
#include "plugin/parsing/PrydenIdUtils.h"
#include "plugin/parsing/SceneIds.h"
#include "plugin/parsing/SceneParseCache.h"
#include "plugin/parsing/SceneParseIO.h"
#include "plugin/senders/SceneImageCache.h"
#include "plugin/senders/TrackingSceneDescription.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneSettings.h"
#include "scenemodel/VersionInformation.h"

namespace pryden {

using quillo::data::Identifier;

namespace {

constexpr kvhost::Int32 kSkippedType = 2739858;
constexpr std::int32_t kTargetMaterialPreview = 1;

}  // namespace

bool C4dSceneParser::parse() {
  shared::TrackingSceneDescription* tracking = io != nullptr ? io->trackingDescription() : nullptr;
  if (tracking == nullptr || options == nullptr) {
    LOG(WARNING) << "[Parse] no scene description is bound to the parse";
    return false;
  }
  const auto described = tracking->getRenderSettings();
  // A private copy, because the camera step writes into it; the description's own record stays as
  // it is until parseDocument publishes the result. Null when the description has no settings.
  renderSettings = described ? std::make_shared<shared::RenderSettings>(*described) : nullptr;

  ISceneHookAccess* hook = io->sceneHook();
  SceneImageCache* imageCache = hook != nullptr ? hook->getSceneImageCache() : nullptr;
  if (imageCache != nullptr) {
    // Has to come before the markUsed calls below, or it would undo them.
    imageCache->markUnusedForParseFlags(flags);
    if (renderSettings && !renderSettings->environmentTexture.empty()) {
      imageCache->markUsed(renderSettings->environmentTexture);
    }
    if (renderSettings && renderSettings->colorCorrectionEnabled) {
      imageCache->markUsed(renderSettings->curveLut.Href);
    }
  }
  const shared::SceneSettings* sceneSettings = tracking->getSceneSettings();
  const bool materialPreview = sceneSettings != nullptr && sceneSettings->renderTarget == kTargetMaterialPreview;
  if (io->renderDocument() != nullptr) {
    // Must precede the walk: parseImpl adds no model for a polygon object without an id.
    assignPrydenData(io->renderDocument(), materialPreview, *options);
  }
  if (hook != nullptr && renderSettings && !renderSettings->environmentTexture.empty()) {
    io->services().prepareRenderSettingsImage(hook, *renderSettings);
  }
  return parseDocument();
}

void C4dSceneParser::assignPrydenData(kvhost::BaseDocument* document, bool materialPreview,
                                      const ParseOptions& parseOptions) {
  if (document == nullptr) {
    return;
  }
  ISceneHookAccess* hook = findSceneHookAccess(document, false);
  if (hook == nullptr) {
    LOG(WARNING) << "Could not get SceneHook!";
    return;
  }
  if (C4dCacheParser* cacheParser = hook->getCacheParser()) {
    cacheParser->parse(document, parseOptions);
  }
  SceneIds* ids = hook->getSceneIds();
  if (ids == nullptr) {
    return;
  }
  if (materialPreview) {
    const Identifier highest = MaterialUtils::getHighestMaterialId(document);
    if (highest.isValid()) {
      // Moves the counter to the highest id found in the document before new ids are drawn, so
      // that they do not repeat ids the materials already carry.
      ids->setCurrent(SceneIds::Counter::Materials, highest);
    }
  }
  MaterialUtils::assignMissingPrydenIds(document, [ids] { return ids->nextId(SceneIds::Counter::Materials); });
}

bool C4dSceneParser::parseDocument() {
  shared::TrackingSceneDescription* tracking = io != nullptr ? io->trackingDescription() : nullptr;
  if (tracking == nullptr) {
    return false;
  }
  tracking->setPluginVersion(getPluginVersion());
  {
    auto trace = shared::qRuntimeLogger::getInstance().beginTrace("parse camera", "data-sync");
    const auto entry = timeline().beginEntry("", "parsing camera");
    const auto [camera, record] = C4dCameraParser::parseViewCamera(*this, renderSettings.get());
    // A view camera of another type is skipped here and leaves the motion blur settings as they
    // were.
    if (camera != nullptr && camera->IsInstanceOf(kvhost::kObjectCamera) && renderSettings) {
      C4dCameraParser::parseMotionBlurSettings(io->sourceDocument(), camera, *renderSettings);
    }
    // Without render settings parseViewCamera returns the default record, so this return also
    // guarantees that renderSettings is not null where it is dereferenced below. No object is
    // parsed without a camera.
    if (record.id == quillo::data::nullIdentifier) {
      LOG(WARNING) << "Could not parse camera!";
      return false;
    }
    tracking->setCamera(std::make_shared<const shared::CameraSettings>(record));
    // What the camera step fitted and filled reaches the description as one new record.
    tracking->setRenderSettings(std::make_shared<const shared::RenderSettings>(*renderSettings));
  }
  auto trace = shared::qRuntimeLogger::getInstance().beginTrace("parse scene", "data-sync");
  const auto entry = timeline().beginEntry("", "parsing document");
  LOG(DEBUG) << "Document: " << FinalRenderQueries::get()->documentInfoText(io->renderDocument());
  bool walked = true;
  if (options != nullptr && options->useHostHierarchy) {
    ObjectParserHierarchy hierarchy;
    // The host's run can fail, and its result becomes that of the parse; the plug-in's own walk
    // reports no failure. The deferred models below are parsed in either case.
    walked = hierarchy.Run(io->renderDocument(), false, 1.0, true, kvhost::kHierarchyBuildCaches, this, nullptr);
  } else {
    walkDocumentObjects(*this);
  }
  // Only after the walk are all hidden objects known. The ids wait in the IO, so a fresh instance
  // parser can pick them up.
  C4dRenderInstanceParser(*this).parseDeferredHiddenModels();
  return walked;
}

bool C4dSceneParser::parseObject(kvhost::BaseObject* object, Identifier id, const kvhost::Matrix& globalMatrix) {
  if (io == nullptr) {
    LOG(WARNING) << "io == nullptr!";
    return false;
  }
  if (object == nullptr) {
    LOG(WARNING) << "BaseObject == nullptr!";
    return false;
  }
  if (io->sceneHook() == nullptr) {
    LOG(WARNING) << "sceneHook == nullptr!";
    return false;
  }
  if (io->sceneImageCache() == nullptr) {
    LOG(WARNING) << "sceneImageCache == nullptr!";
    return false;
  }
  // The result tells only that the object could be handed on: a rule that adds no record still
  // counts as success.
  parseImpl(object, id, globalMatrix, state.isRenderable(), object->GetDeformMode());
  return true;
}

DispatchRule C4dSceneParser::parseImpl(kvhost::BaseObject* object, Identifier id, const kvhost::Matrix& globalMatrix,
                                       bool renderable, bool enabled) {
  // Marks a generator's input. Such an object passes by the rules that test the bit, and
  // isFinalPolygonObject turns it down as well, so what the generator made is parsed and not its
  // source.
  const bool control = (object->GetAllBits() & kvhost::kBitControlObject) != 0;
  if (object->IsInstanceOf(kSkippedType) && !control) {
    return DispatchRule::SkippedType;
  }
  // TODO(volumes, lights): their parsers join rules 2 and 3 when they are built; until then the
  // rule decides the object and adds no record.
  if (object->GetType() == kVolumeObjectId && !control) {
    return DispatchRule::Volume;
  }
  if (object->IsInstanceOf(kvhost::kObjectLight) && !control) {
    return DispatchRule::Light;
  }
  if (isRenderInstance(object) && !control) {
    // A disabled or unrenderable instance is still decided by this rule and does not fall through
    // to the later ones.
    if (enabled && renderable) {
      C4dRenderInstanceParser(*this).parseRenderInstances(object, id);
    }
    return DispatchRule::RenderInstance;
  }
  if (isFinalPolygonObject(object)) {
    // Disabled is stronger than hidden: the object is not even kept as a hidden model, whereas one
    // that is merely not renderable is.
    if (!enabled) {
      return DispatchRule::PolygonObject;
    }
    if (!id.isAssigned()) {
      LOG(WARNING) << "No id available for renderable object: " << StringHelper::nodeName(object);
      return DispatchRule::PolygonObject;
    }
    if (renderable) {
      parseModel(id, object, state.material, globalMatrix, true);
    } else {
      // Nothing is parsed yet, since a render instance may or may not ask for this object. The
      // parser copy freezes the state at this point of the walk, which is gone once the walk moves
      // on.
      io->addHiddenModel(std::make_shared<const C4dSceneParser>(*this), id, object, globalMatrix, state.material);
    }
    return DispatchRule::PolygonObject;
  }
  if (object->IsInstanceOf(kvhost::kObjectBackground) && enabled && renderable) {
    LOG(INFO) << "Found background object: " << StringHelper::nodeName(object);
    parseBackground();
    return DispatchRule::Background;
  }
  return DispatchRule::Other;
}

Identifier C4dSceneParser::objectId(kvhost::BaseObject* object, ISceneHookAccess* hook) {
  const Identifier stored = PrydenIdUtils::getId(object);
  if (stored.isValid()) {
    return stored;
  }
  C4dCacheParser* cacheParser = hook != nullptr ? hook->getCacheParser() : nullptr;
  // Without a cache parser the invalid stored id is returned, so callers have to test the result.
  return cacheParser != nullptr ? cacheParser->restoreId(object, true) : stored;
}

bool C4dSceneParser::parseOnCameraMove(bool onlyUnderRenderCamera) const {
  // Needs both the camera-move update and the camera flag; the render-camera state counts only
  // when the caller asks for it.
  return (!onlyUnderRenderCamera || state.isRenderCamera) && options != nullptr &&
         options->updateKind == UpdateKind::kCameraMove && (flags & ParseFlags::kCamera) != 0;
}

void C4dSceneParser::resetInstanceCache() {
  if (options == nullptr || io == nullptr || io->sceneHook() == nullptr || !options->resetInstanceCache) {
    return;
  }
  // The cache belongs to the hook and outlives this parser, so its entries last from parse to
  // parse until they are cleared here.
  if (SceneParseCache* cache = io->sceneHook()->getSceneParseCache()) {
    cache->clear();
  }
}

std::shared_ptr<shared::SceneDescription> C4dSceneParser::createSceneDescription(const kvhost::BaseDocument* document) {
  return std::make_shared<shared::SceneDescription>(getDocumentSceneUuid(document));
}

shared::VersionInformation C4dSceneParser::getPluginVersion(std::string_view channelWord) {
  shared::VersionInformation version;
  version.application = "Kalvo Cinema 4D Bridge";
  version.major = kPluginVersionMajor;
  version.minor = kPluginVersionMinor;
  version.patch = kPluginVersionPatch;
  version.releaseChannel = updateChannelCode(channelWord);
  return version;
}

quillo::data::TimelineLogger& C4dSceneParser::timeline() const {
  // The fallback lets methods open timing entries even when no IO is bound.
  return io != nullptr ? io->timelineLogger() : quillo::data::Profiler::instance().getDefaultTimelineLogger();
}

std::vector<MaterialGroup> C4dSceneParser::extractMaterialGroups(const kvhost::BaseObject* object,
                                                                 bool& hasRestricted) const {
  const auto entry = timeline().beginEntry("extract mat-groups", "parsing poly-object");
  return C4dHelper::getMaterialGroups(object, state.textureTags, hasRestricted);
}

quillo::data::Uuid getDocumentSceneUuid(const kvhost::BaseDocument* document) {
  if (document == nullptr) {
    return quillo::data::nilUuid();
  }
  const quillo::data::Uuid kept = FinalRenderQueries::get()->getSceneUuid(document);
  // The random id is not stored here: while none is kept for the document, each call gives a
  // different one.
  return kept.is_nil() ? quillo::data::randomUuid() : kept;
}

std::uint8_t updateChannelCode(std::string_view channelName) {
  if (channelName == "Insider") {
    return 2;
  }
  // Any other word, the empty one and other spellings included, gives 4.
  return channelName == "Preview" ? 3 : 4;
}

namespace {

void walkChain(kvhost::BaseObject* first, const C4dSceneParser& parent) {
  for (kvhost::BaseObject* object = first; object != nullptr; object = object->GetNext()) {
    // A fresh copy for each object: what parsing it changes reaches its caches and children but
    // not its next sibling, which starts from the parent's state again.
    C4dSceneParser copy = parent;
    // Has to run before the descent, as the caches and children below inherit the copy it works
    // on. The world matrix comes from the host, so none is accumulated here.
    ObjectParserHierarchy::parseObject(object, &copy, object->GetMg());
    // Only one of the two caches is walked, the deform cache first, so a deformed object is not
    // added twice.
    if (kvhost::BaseObject* deformCache = object->GetDeformCache()) {
      walkChain(deformCache, copy);
    } else if (kvhost::BaseObject* cache = object->GetCache()) {
      walkChain(cache, copy);
    }
    // Children are walked in addition to a cache; those used up by a generator are told apart by
    // their control bit in parseImpl.
    walkChain(object->GetDown(), copy);
  }
}

}  // namespace

void walkDocumentObjects(C4dSceneParser& parser) {
  kvhost::BaseDocument* document = parser.io != nullptr ? parser.io->renderDocument() : nullptr;
  if (document != nullptr) {
    walkChain(document->GetFirstObject(), parser);
  }
}

}  // namespace pryden
