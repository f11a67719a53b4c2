/*
 * Implements the host's callbacks for an object that keeps its whole state in the parameter
 * container. Init fills the container, GetDDescription and GetDEnabling read it to decide what is
 * shown and editable, and Message changes it for an imported document or the swap command. Drawing
 * and the handle calls read the volume type on each call and branch to the two-media or box
 * routines, so a changed type takes effect at the next call. A new type has to be added to
 * volumeShapeGroups and to the four type switches together.
 */
#include "plugin/finalrender/KvVolumeObject.h"

#include <algorithm>
#include <array>

#include "host/MessageIds.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/Description.h"
#include "host/plugins/Registration.h"
#include "host/plugins/kit/PluginResourceAccess.h"
#include "host/resources/DescriptionResource.h"
#include "host/services/HostFacts.h"
#include "host/values/BaseContainer.h"
#include "host/values/SplineData.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/constants/VolumeObjectIds.h"
#include "plugin/core/BitmapResource.h"
#include "plugin/drawing/VolumeObjectHandles.h"
#include "plugin/finalrender/PrydenVolumeObjectUpgrader.h"
#include "plugin/hostaccess/C4dHelper.h"

namespace pryden {

// GetDDescription looks up the type here to pick the one settings group to show; a type without an
// entry gets no group of its own.
const std::map<kvhost::Int32, kvhost::Int32> volumeShapeGroups = {
    {1, kVolumeGroupTwoMedia},
    {2, kVolumeGroupBox},
};

namespace {

constexpr kvhost::Int32 kVolumeObjectNameResource = 10067;
constexpr kvhost::Int32 kVolumeObjectFlags = 0x10000004;

// What every parameter from 20002 to 20065 needs: the noise switch.
constexpr std::array<kvhost::Int32, 18> kNoiseParameters = {
    kVolumeNoiseReference, kVolumeNoiseSpace,    kVolumeGradientEnabled,   kVolumeGradient,       kVolumeOctaves,
    kVolumeLacunarity,     kVolumePersistence,   kVolumeNoiseScale,        kVolumeAnimationSpeed, kVolumeTimePeriod,
    kVolumeMovementVector, kVolumeMovementSpace, kVolumeMovementReference, kVolumeMovementSpeed,  kVolumeLowClip,
    kVolumeHighClip,       kVolumeBrightness,    kVolumeContrast,
};

// Does not test for null, so callers must pass a real object with a container.
kvhost::Int32 volumeType(const kvhost::BaseObject* object) {
  return object->GetDataInstance()->GetInt32(kVolumeType);
}

// The first value is held in a local because writing `a` would otherwise lose it before `b` is
// set.
void swapFloats(kvhost::BaseContainer& container, kvhost::Int32 a, kvhost::Int32 b) {
  const kvhost::Float first = container.GetFloat(a);
  container.SetFloat(a, container.GetFloat(b));
  container.SetFloat(b, first);
}

}  // namespace

// Passed to the host at registration as the factory; each call makes a fresh instance and hands it
// out as a raw pointer.
kvhost::NodeData* KvVolumeObject::alloc() {
  return new KvVolumeObject();
}

// Fails only when there is no node or no container to write to. The defaults describe a two-media
// volume with noise, gradient and both clips off, so the values stored for those features wait
// unused until their switches are turned on.
kvhost::Bool KvVolumeObject::Init(kvhost::GeListNode* node) {
  auto* object = static_cast<kvhost::BaseList2D*>(node);
  kvhost::BaseContainer* data = object != nullptr ? object->GetDataInstance() : nullptr;
  if (data == nullptr) {
    return false;
  }
  data->SetInt32(kVolumeFormatVersion, kVolumeCurrentFormat);
  data->SetInt32(kVolumeType, 1);
  data->SetInt32(kVolumeOrientation, 2);
  data->SetFloat(kVolumeBoxScattering, 1.0);
  data->SetFloat(kVolumeBoxPhase, 0.0);
  data->SetVector(kVolumeBoxSize, kvhost::Vector(200.0, 200.0, 200.0));
  data->SetFloat(kVolumeTransitionRange, 200.0);
  data->SetFloat(kVolumeScatteringA, 0.0);
  data->SetFloat(kVolumePhaseA, 0.0);
  data->SetBool(kVolumeClipA, false);
  data->SetFloat(kVolumeClipRangeA, 200.0);
  data->SetFloat(kVolumeScatteringB, 0.3f);
  data->SetFloat(kVolumePhaseB, 0.0);
  data->SetBool(kVolumeClipB, false);
  data->SetFloat(kVolumeClipRangeB, 200.0);
  data->SetBool(kVolumeNoise, false);
  data->SetInt32(kVolumeNoiseSpace, 1);
  data->SetBool(kVolumeGradientEnabled, false);
  // The default gradient runs from (0, 0) to (1, 1), so there is a curve to edit as soon as the
  // gradient is enabled.
  kvhost::SplineData line;
  line.InsertKnot(0.0, 0.0);
  line.InsertKnot(1.0, 1.0);
  data->SetData(kVolumeGradient, kvhost::GeData(line));
  data->SetFloat(kVolumeOctaves, 6.0);
  data->SetFloat(kVolumeLacunarity, 2.0);
  data->SetFloat(kVolumePersistence, 0.6);
  data->SetFloat(kVolumeNoiseScale, 1.0);
  data->SetFloat(kVolumeAnimationSpeed, 0.0);
  data->SetFloat(kVolumeTimePeriod, 0.0);
  data->SetInt32(kVolumeMovementSpace, 0);
  data->SetVector(kVolumeMovementVector, kvhost::Vector());
  data->SetFloat(kVolumeMovementSpeed, 0.0);
  data->SetFloat(kVolumeLowClip, 0.0);
  data->SetFloat(kVolumeHighClip, 1.0);
  data->SetFloat(kVolumeBrightness, 0.0);
  data->SetFloat(kVolumeContrast, 0.7f);
  return true;
}

// Handles two messages itself. The import message ends here and does not reach the base class,
// while the swap command changes the container and is then passed on like any other message.
kvhost::Bool KvVolumeObject::Message(kvhost::GeListNode* node, kvhost::Int32 type, void* data) {
  auto* object = static_cast<kvhost::BaseList2D*>(node);
  if (type == kvhost::MSG_MULTI_DOCUMENTIMPORTED) {
    PrydenVolumeObjectUpgrader::upgrade(object);
    return true;
  }
  // `data` may be read as a DescriptionCommand only for this message type, so the type and null
  // tests must stay ahead of the cast.
  if (type == kvhost::MSG_DESCRIPTION_COMMAND && data != nullptr && object != nullptr &&
      static_cast<const kvhost::DescriptionCommand*>(data)->id.GetFirstLevelId() == kVolumeSwapMedia) {
    kvhost::BaseContainer& container = *object->GetDataInstance();
    // On a new object this turns scattering A = 0.0 and B = 0.3 into A = 0.3 and B = 0.0. The clip
    // settings stay with their side, since only scattering and phase are exchanged.
    swapFloats(container, kVolumeScatteringA, kVolumeScatteringB);
    swapFloats(container, kVolumePhaseA, kVolumePhaseB);
  }
  return ObjectData::Message(node, type, data);
}

kvhost::Bool KvVolumeObject::GetDDescription(kvhost::GeListNode* node, kvhost::Description* description,
                                             kvhost::Int32& flags) {
  auto* object = static_cast<kvhost::BaseList2D*>(node);
  // The description must be loaded before the visibility calls below, which work on its entries.
  if (object == nullptr || description == nullptr || !description->LoadDescription(kVolumeObjectId)) {
    return false;
  }
  const kvhost::BaseContainer& data = *object->GetDataInstance();
  const kvhost::Int32 type = data.GetInt32(kVolumeType);
  // Visibility is set both ways from the present values, so nothing stays hidden from an earlier
  // type: type 1 shows the orientation and hides the two box parameters, type 2 does the reverse.
  C4dHelper::setParametersVisible(object, description, {kVolumeBoxScattering, kVolumeBoxPhase}, type == 2);
  C4dHelper::setParameterVisible(object, description, kVolumeOrientation, type == 1);
  C4dHelper::setParameterVisible(object, description, kVolumeGradient, data.GetBool(kVolumeGradientEnabled));
  C4dHelper::setParameterVisible(object, description, kVolumeNoiseReference, data.GetInt32(kVolumeNoiseSpace) == 2);
  C4dHelper::setParameterVisible(object, description, kVolumeMovementReference,
                                 data.GetInt32(kVolumeMovementSpace) == 2);

  const auto mapped = volumeShapeGroups.find(type);
  // -1 stands for no group, for a type that the map does not list.
  const kvhost::Int32 typeGroup = mapped != volumeShapeGroups.end() ? mapped->second : -1;
  for (kvhost::Int32 i = 0; i < description->GetElementCount(); ++i) {
    kvhost::DescID id;
    kvhost::DescID group;
    const kvhost::BaseContainer* parameter = nullptr;
    // Only direct children of the main group are switched: the parent id must be one level deep
    // and be the main group. Everything else keeps the visibility it has.
    if (!description->GetElement(i, &id, &parameter, &group) || group.GetFirstLevelId() != kVolumeGroupMain ||
        group.GetDepth() != 1) {
      continue;
    }
    const kvhost::Int32 child = id.GetFirstLevelId();
    // The shape and noise groups show for every type. With type 2 the box group joins them and the
    // two-media group is hidden.
    C4dHelper::setParameterVisible(object, description, child,
                                   child == kVolumeGroupShape || child == kVolumeGroupNoise || child == typeGroup);
  }
  // Adds the bit instead of assigning, so flags already set by the caller survive.
  flags |= kvhost::kDescFlagsLoaded;
  return true;
}

kvhost::Bool KvVolumeObject::GetDEnabling(kvhost::GeListNode* node, const kvhost::DescID& id,
                                          const kvhost::GeData& /*value*/, kvhost::Int32 /*flags*/,
                                          const kvhost::BaseContainer* /*itemDescription*/) {
  const kvhost::Int32 parameter = id.GetFirstLevelId();
  // Parameters outside the noise list are enabled without looking at the object, even when the
  // node is null; a listed one with a null node is disabled.
  if (std::find(kNoiseParameters.begin(), kNoiseParameters.end(), parameter) == kNoiseParameters.end()) {
    return true;
  }
  const auto* object = static_cast<const kvhost::BaseList2D*>(node);
  return object != nullptr && object->GetDataInstance()->GetBool(kVolumeNoise);
}

kvhost::Int32 KvVolumeObject::Draw(kvhost::BaseObject* object, kvhost::Int32 drawPass, kvhost::BaseDraw* view,
                                   kvhost::BaseDrawHelp* help) {
  // The view check comes before the type is read, so an object it rules out reaches no drawing
  // routine and still reports success.
  if (kvhost::CheckObjectView(object, 0, view, help) == 1) {
    return kvhost::kDrawResultOk;
  }
  switch (volumeType(object)) {
    case 1:
      return drawTwoMediaVolume(object, drawPass, view, help);
    case 2:
      return drawBoxVolume(object, drawPass, view, help);
    default:
      return kvhost::kDrawResultOk;
  }
}

kvhost::Int32 KvVolumeObject::DetectHandle(kvhost::BaseObject* object, kvhost::BaseDraw* view, kvhost::Int32 x,
                                           kvhost::Int32 y, kvhost::Int32 qualifier) {
  // Ctrl suppresses handle detection for both types, before the type is even looked at.
  if (kvhost::CheckObjectView(object, 0, view, nullptr) == 1 || (qualifier & kvhost::kQualifierCtrl) != 0) {
    return -1;
  }
  switch (volumeType(object)) {
    case 1:
      return detectTwoMediaHandle(object, view, x, y, qualifier);
    case 2:
      return detectBoxHandle(object, view, x, y, qualifier);
    default:
      return -1;
  }
}

void KvVolumeObject::GetHandle(kvhost::BaseObject* object, kvhost::Int32 index, kvhost::HandleInfo& info) {
  // This callback receives no view or draw helper, so the check is made with null for both.
  if (kvhost::CheckObjectView(object, 0, nullptr, nullptr) == 1) {
    return;
  }
  switch (volumeType(object)) {
    case 1:
      getTwoMediaHandle(object, index, info);
      break;
    case 2:
      getBoxHandle(object, index, info);
      break;
    default:
      break;
  }
}

// The handle index goes on unchanged to the routine of the current type, so it has to be an index
// that type's own detection uses.
kvhost::Bool KvVolumeObject::MoveHandle(kvhost::BaseObject* object, kvhost::BaseObject* undoCopy,
                                        const kvhost::Vector& mouse, kvhost::Int32 index, kvhost::Int32 /*qualifier*/,
                                        kvhost::BaseDraw* view) {
  if (kvhost::CheckObjectView(object, 0, view, nullptr) == 1) {
    return true;
  }
  switch (volumeType(object)) {
    case 1:
      return moveTwoMediaHandle(object, undoCopy, mouse, index, view);
    case 2:
      return moveBoxHandle(object, undoCopy, mouse, index, view);
    default:
      return true;
  }
}

bool registerKvVolumeObject() {
  // The host reads the icon during the call; the bitmap stays ours and goes with the resource.
  BitmapResource icon("Volume_Object.png");
  return kvhost::RegisterObject(kVolumeObjectId, kvhost::LoadResourceString(kVolumeObjectNameResource),
                                kVolumeObjectFlags, &KvVolumeObject::alloc, "OprydenVolumeObject", icon.get(), 0);
}

}  // namespace pryden
