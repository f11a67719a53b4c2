/*
 * Keeps one host object outside every document as the store behind the dashboard, and moves its
 * values between that object's container, the tracked parameters and a sub-container of the
 * document. An edit arrives in Message, which loads the tracked parameters from the edited node
 * and then stores the instance into the active document; syncFromDocument runs the other way. The
 * setters and the two text updates use the instance only if it exists, while syncing and storing
 * go through instance() and may create it. The live size is computed from the tracked parameters,
 * so these have to be loaded first.
 */
#include "plugin/settings/DashboardSettingsObject.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

#include "base/data/TimelineLogger.h"
#include "base/data/qRuntimeLogger.h"
#include "host/MessageIds.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/Description.h"
#include "host/plugins/Registration.h"
#include "logging/Log.h"
#include "plugin/constants/ITrackedParameterWriter.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/constants/TrackedParameters.h"
#include "plugin/hostaccess/C4dHelper.h"
#include "plugin/parsing/ISceneHookAccess.h"
#include "plugin/settings/PreferenceAccess.h"

namespace pryden {

namespace {

using kvhost::BaseContainer;
using kvhost::Int32;

constexpr const char* kRegisteredName = "KALVO DashboardSettingsObj";
constexpr const char* kDescriptionName = "OprydenDashboardSettings";
constexpr Int32 kRegistrationFlags = 0x30000000;
// The document parameter the dashboard sets after an edit it stored there.
constexpr Int32 kDocumentDashboardChanged = 1018;

// A function-local static is built on the first call, so no other static's initialisation order
// matters. releaseInstance empties it early; otherwise the object would only be destroyed with the
// module's other statics.
std::unique_ptr<kvhost::BaseObject>& held() {
  static std::unique_ptr<kvhost::BaseObject> object;
  return object;
}

// Never allocates, unlike instance(). While instance() is still inside Alloc the held pointer is
// empty, so a setter reached from there writes nothing.
BaseContainer* instanceContainer() {
  kvhost::BaseObject* object = held().get();
  return object != nullptr ? object->GetDataInstance() : nullptr;
}

// One side of the live size: rounded, halves away from zero, at least 1 (a factor that is not a
// number too) and no more than an integer holds.
Int32 liveSide(double side) {
  const double rounded = std::round(side);
  // The comparison is negated because every comparison with NaN is false, which sends NaN here
  // together with zero and negative sides. A side of 0.4 rounds to 0 and gives 1, while 0.5 rounds
  // to 1 and goes on.
  if (!(rounded >= 1.0)) {
    return 1;
  }
  // The limit is tested before the cast because converting a double outside the integer's range is
  // undefined. Positive infinity ends at the maximum too.
  return rounded >= static_cast<double>(std::numeric_limits<Int32>::max()) ? std::numeric_limits<Int32>::max()
                                                                           : static_cast<Int32>(rounded);
}

// Compares a parameter with its previous value and moves the previous value on, so a change is
// reported once. Going from NaN to 1.0 is reported by one call, which stores 1.0, and the next
// call finds nothing; a value that stays NaN is reported each time.
template <class Param>
bool takeChange(Param& param) {
  const auto value = param.value();
  const auto previous = param.previous();
  bool changed = value != previous;
  if constexpr (std::is_floating_point_v<decltype(value)>) {
    changed = changed || std::isnan(value) || std::isnan(previous);
  }
  if (changed) {
    param.setPrevious(value);
  }
  return changed;
}

// Holds no state and looks the instance up on each call, so a writer may be kept across
// releaseInstance and a later reallocation.
class DashboardWriter final : public ITrackedParameterWriter {
public:
  void setBool(Int32 id, bool value) override { DashboardSettingsObject::setBool(id, value); }
  void setInt(Int32 id, Int32 value) override { DashboardSettingsObject::setInt(id, value); }
  void setFloat(Int32 id, double value) override { DashboardSettingsObject::setFloat(id, value); }
};

}  // namespace

kvhost::NodeData* DashboardSettingsObject::alloc() { return new DashboardSettingsObject(); }

// Writes into the container it is given, not the instance's, because Init also runs for a node
// that is not held yet. Entries with other ids are left alone, which is why syncFromDocument
// flushes first.
void DashboardSettingsObject::writeInitialValues(BaseContainer& container) {
  container.SetString(kStatisticsText, kvhost::String());
  for (const IParam* param : trackedParameters()) {
    param->writeDefault(container);
  }
}

kvhost::Bool DashboardSettingsObject::Init(kvhost::GeListNode* node) {
  if (node == nullptr) {
    return false;
  }
  if (node->GetDocument() != nullptr) {
    // The settings object never lives in a scene.
    node->Remove();
    return true;
  }
  // The values are reached through BaseList2D, so a node of another kind cannot be initialised and
  // is refused.
  auto* object = dynamic_cast<kvhost::BaseList2D*>(node);
  if (object == nullptr) {
    return false;
  }
  writeInitialValues(*object->GetDataInstance());
  return true;
}

// Both handled messages still go on to the base class at the end, as do all others.
kvhost::Bool DashboardSettingsObject::Message(kvhost::GeListNode* node, Int32 type, void* data) {
  if (type == kvhost::MSG_DESCRIPTION_COMMAND && data != nullptr) {
    OnDialogCommand(static_cast<const kvhost::DescriptionCommand*>(data)->id.GetFirstLevelId());
  } else if (type == kvhost::MSG_DESCRIPTION_POSTSETPARAMETER) {
    auto* object = dynamic_cast<kvhost::BaseList2D*>(node);
    kvhost::BaseDocument* document = kvhost::GetActiveDocument();
    if (object != nullptr) {
      // Loading comes before storing because it also writes the live size text into the instance,
      // and storeToDocument then copies that text along with the edited values.
      loadTrackedParams(document, object->GetDataInstance());
    }
    // The document parameter is set only after the store succeeded, so whoever reacts to it finds
    // the new sub-container in place.
    if (document != nullptr && storeToDocument(document)) {
      document->SetParameter(kvhost::DescID(kDocumentDashboardChanged), kvhost::GeData(Int32{1}));
    }
  }
  return ObjectData::Message(node, type, data);
}

kvhost::Bool DashboardSettingsObject::GetDDescription(kvhost::GeListNode* node, kvhost::Description* description,
                                                      Int32& flags) {
  // The description has to be loaded before the visibility calls below, which change elements it
  // contains.
  if (description == nullptr || !description->LoadDescription(kDashboardSettingsObjectId)) {
    return false;
  }
  auto* object = dynamic_cast<kvhost::BaseList2D*>(node);
  C4dHelper::setParameterVisible(object, description, kHiddenElement, false);
  const bool statistics = getShowLiveStatistics();
  C4dHelper::setParametersVisible(object, description, {kStatisticsGroup, kStatisticsNote}, statistics);
  // The mode comes from the node being described rather than from the tracked parameter, so the
  // layout follows what that node holds. Without a node it counts as 0, which shows the factor and
  // hides the fixed size.
  const Int32 mode = object != nullptr ? object->GetDataInstance()->GetInt32(trackedLive().resolutionMode.id(), 0) : 0;
  const bool fixedSize = mode == 2;
  C4dHelper::setParametersVisible(object, description, {trackedLive().resolutionFactor.id(), kLiveSizeText},
                                  !fixedSize);
  C4dHelper::setParametersVisible(object, description,
                                  {trackedLive().fixedWidth.id(), trackedLive().fixedHeight.id()}, fixedSize);
  flags |= kvhost::kDescFlagsLoaded;
  return ObjectData::GetDDescription(node, description, flags);
}

kvhost::Bool DashboardSettingsObject::GetDEnabling(kvhost::GeListNode* node, const kvhost::DescID& id,
                                                   const kvhost::GeData& value, Int32 flags,
                                                   const BaseContainer* itemDescription) {
  if (id.GetFirstLevelId() != kResyncButton) {
    return ObjectData::GetDEnabling(node, id, value, flags, itemDescription);
  }
  const kvhost::BaseDocument* document = kvhost::GetActiveDocument();
  if (document == nullptr || !C4dHelper::isPrydenRenderEngine(document)) {
    return false;
  }
  const ISceneHookAccess* hook = findSceneHookAccess(document, false);
  // OnDialogCommand does not ask whether live sync was active and ends with updates switched on,
  // so this check is what keeps the button for documents that are already live.
  return hook != nullptr && hook->isLiveSyncActive();
}

void DashboardSettingsObject::OnDialogCommand(Int32 id) {
  if (id == kResyncButton) {
    kvhost::BaseDocument* document = kvhost::GetActiveDocument();
    if (document == nullptr) {
      LOG(WARNING) << "Unable to resync live-mode (no document)";
      return;
    }
    ISceneHookAccess* hook = findSceneHookAccess(document, false);
    if (hook == nullptr) {
      LOG(WARNING) << "Unable to resync live-mode (no scene-hook)";
      return;
    }
    // Off must come first: the pair leaves updates enabled, and the reverse order would leave them
    // disabled.
    hook->setRealtimeUpdatesEnabled(document, false);
    hook->setRealtimeUpdatesEnabled(document, true);
  } else if (id == kTraceButton) {
    shared::qRuntimeLogger::getInstance().requestTrace(shared::qRuntimeLogger::frameTrace);
  }
}

// The caller gets a borrowed pointer that is dead after releaseInstance. A failed allocation
// leaves the holder empty, so the next call tries again.
kvhost::BaseObject* DashboardSettingsObject::instance() {
  std::unique_ptr<kvhost::BaseObject>& object = held();
  if (object == nullptr) {
    object.reset(kvhost::BaseObject::Alloc(kDashboardSettingsObjectId));
  }
  return object.get();
}

// Pointers and containers obtained from the instance dangle from here on. A later instance() call
// allocates a new object instead of bringing the old values back.
void DashboardSettingsObject::releaseInstance() { held().reset(); }

void DashboardSettingsObject::setBool(Int32 id, bool value) {
  if (BaseContainer* container = instanceContainer()) {
    container->SetBool(id, value);
  }
}

void DashboardSettingsObject::setInt(Int32 id, Int32 value) {
  if (BaseContainer* container = instanceContainer()) {
    container->SetInt32(id, value);
  }
}

void DashboardSettingsObject::setFloat(Int32 id, double value) {
  if (BaseContainer* container = instanceContainer()) {
    container->SetFloat(id, value);
  }
}

std::shared_ptr<ITrackedParameterWriter> DashboardSettingsObject::trackedParameterWriter() {
  return std::make_shared<DashboardWriter>();
}

// Reads mode, factor and fixed size from the tracked parameters, not from a container. In mode 0 a
// 1001x500 view with factor 0.5 gives 500.5 and 250, hence "Size: 501x250".
PixelSize DashboardSettingsObject::liveResolutionText(const kvhost::BaseDocument* document) {
  const auto [view, render] = FinalRenderQueries::get()->getViewportAndRenderResolution(document);
  const TrackedLiveParameters& p = trackedLive();
  const double factor = p.resolutionFactor.value();
  PixelSize size;
  switch (p.resolutionMode.value()) {
    case 0:
      size = {liveSide(view.width * factor), liveSide(view.height * factor)};
      break;
    case 1:
      size = {liveSide(render.width * factor), liveSide(render.height * factor)};
      break;
    case 2:
      size = {liveSide(p.fixedWidth.value()), liveSide(p.fixedHeight.value())};
      break;
    default:
      // An unknown mode ignores the factor and takes the view size as it is.
      size = {liveSide(view.width), liveSide(view.height)};
      break;
  }
  if (BaseContainer* container = instanceContainer()) {
    container->SetString(kLiveSizeText,
                         "Size: " + std::to_string(size.width) + "x" + std::to_string(size.height));
  }
  return size;
}

bool DashboardSettingsObject::collectTrackedChanges() {
  TrackedLiveParameters& p = trackedLive();
  // Every one is compared and moved on, so no change waits for the next call.
  bool changed = takeChange(p.renderSettings);
  // takeChange stands left of || on purpose: on the right, short-circuiting would skip it once
  // something had changed. If renderSettings and fixedWidth both changed, one call reports true
  // for the two and the next reports false.
  changed = takeChange(p.resolutionMode) || changed;
  changed = takeChange(p.resolutionFactor) || changed;
  changed = takeChange(p.fixedWidth) || changed;
  changed = takeChange(p.fixedHeight) || changed;
  changed = takeChange(p.temporalBlendFactor) || changed;
  changed = takeChange(p.blendFrames) || changed;
  return changed;
}

void DashboardSettingsObject::loadTrackedParams(const kvhost::BaseDocument* document, const BaseContainer* container) {
  // Falling back to the instance may allocate it. If that fails the parameters keep their values,
  // and the live size is still computed from them.
  if (container == nullptr) {
    kvhost::BaseObject* object = instance();
    container = object != nullptr ? object->GetDataInstance() : nullptr;
  }
  if (container != nullptr) {
    for (IParam* param : trackedParameters()) {
      param->load(*container);
    }
  }
  if (document != nullptr) {
    liveResolutionText(document);
  }
}

bool DashboardSettingsObject::syncFromDocument(kvhost::BaseDocument* document) {
  kvhost::BaseObject* object = instance();
  if (object == nullptr) {
    return false;
  }
  BaseContainer& values = *object->GetDataInstance();
  // Clearing happens before the document is looked at, so the instance shows initial values even
  // when the document keeps none.
  values.FlushAll();
  writeInitialValues(values);
  const BaseContainer* stored =
      document != nullptr ? document->GetDataInstance()->GetContainerInstance(kDashboardSettingsObjectId) : nullptr;
  if (stored == nullptr) {
    return false;
  }
  // Works on a copy because an entry may be removed below, and the document's own container must
  // stay as it was.
  BaseContainer taken = *stored;
  // A statistics entry that is not text is dropped, so the merge leaves the empty text written
  // above in place.
  if (taken.GetType(kStatisticsText) != kvhost::kDataString) {
    taken.RemoveData(kStatisticsText);
  }
  loadTrackedParams(document, &taken);
  // Merging over the initial values lets ids the document does not hold keep their defaults.
  values.MergeContainer(taken);
  return true;
}

bool DashboardSettingsObject::storeToDocument(kvhost::BaseDocument* document) {
  // The instance may be created here, and then a fresh object's values replace what the document
  // kept.
  kvhost::BaseObject* object = instance();
  if (document == nullptr || object == nullptr) {
    return false;
  }
  // The statistics are of this session only, and would grow every saved document.
  BaseContainer values = *object->GetDataInstance();
  // Removed from the copy only, so the dashboard goes on showing the statistics after a store.
  values.RemoveData(kStatisticsText);
  document->GetDataInstance()->SetContainer(kDashboardSettingsObjectId, values);
  return true;
}

void DashboardSettingsObject::updateLiveStats(const quillo::data::TimelineLogger& logger) {
  std::ostringstream summary;
  quillo::data::TimelineLogger::printSummary(logger.getEntries(), summary);
  LOG(DEBUG) << summary.str();
  BaseContainer* container = instanceContainer();
  if (container == nullptr) {
    return;
  }
  // The text is handled as UTF-8, so kStatisticsLimit counts encoded bytes and not characters.
  std::string text = container->GetString(kStatisticsText).utf8();
  text += "\n" + std::string(63, '-') + "\n" + summary.str();
  // Trimming follows the append, so old lines at the front make room for the new summary.
  container->SetString(kStatisticsText, newestStatistics(std::move(text)));
}

std::string DashboardSettingsObject::newestStatistics(std::string text) {
  // Past this return the text is at least one byte over the limit, so the unsigned subtraction
  // below cannot wrap.
  if (text.size() <= kStatisticsLimit) {
    return text;
  }
  // The first line that starts within the kept bytes (at the cut itself when a line ends before it).
  const std::size_t newline = text.find('\n', text.size() - kStatisticsLimit - 1);
  // With a limit of 4, "ab\ncd\ne" has 7 bytes and the search starts at 7 - 4 - 1 = 2, right on a
  // newline, which keeps "cd\ne", exactly 4 bytes. Cutting after a newline also never splits a
  // UTF-8 character. A last line longer than the limit leaves nothing.
  return newline == std::string::npos ? std::string() : text.substr(newline + 1);
}

// The id registered here also names the description and the sub-container in documents, so
// changing it would orphan the values in saved documents.
kvhost::Bool registerDashboardSettingsObject() {
  return kvhost::RegisterObject(kDashboardSettingsObjectId, kRegisteredName, kRegistrationFlags,
                                &DashboardSettingsObject::alloc, kDescriptionName, nullptr, 0);
}

}  // namespace pryden
