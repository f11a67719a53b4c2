/*
 * Converts the parameters in a volume object's container from older layouts to the current one by
 * chaining small steps, each of which raises the layout by one. The entry point reads the stored
 * layout number, runs each step from there upward through a timing wrapper, and stamps the new
 * number last. All steps edit the same container in place, so each relies on the ids and units its
 * predecessor left. Some of them double or negate values and would spoil the data if repeated; the
 * stamp is what keeps them from running twice.
 */
#include "plugin/finalrender/PrydenVolumeObjectUpgrader.h"

#include <algorithm>
#include <cmath>

#include "host/nodes/BaseList2D.h"
#include "host/values/BaseContainer.h"
#include "host/values/DataTypes.h"
#include "host/values/DescID.h"
#include "host/values/Gradient.h"
#include "host/values/SplineData.h"
#include "logging/Log.h"
#include "platform/Clock.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/constants/VolumeObjectIds.h"

namespace pryden {

namespace {

// Where the media parameters lived before layout 1.
constexpr kvhost::Int32 kLegacyTransitionRange = 11001;
constexpr kvhost::Int32 kLegacyScatteringA = 12001;
constexpr kvhost::Int32 kLegacyPhaseA = 12002;
constexpr kvhost::Int32 kLegacyScatteringB = 13001;
constexpr kvhost::Int32 kLegacyPhaseB = 13002;

}  // namespace

bool PrydenVolumeObjectUpgrader::upgrade(kvhost::BaseList2D* node) {
  kvhost::BaseContainer* container = node != nullptr ? node->GetDataInstance() : nullptr;
  if (container == nullptr) {
    return false;
  }
  const int version = readVersion(node);
  if (version > 2) {
    return true;
  }
  // Catches the -2 of readVersion as well as a negative number stored in the container; nothing is
  // converted or stamped.
  if (version < 0) {
    LOG(WARNING) << "Unable to determine PRYDEN_VOLUME_OBJECT_VERSION for file";
    return false;
  }
  if (version == 0) {
    performUpgrade(node, *container, 0, 1, &upgradeFrom0To1);
  }
  // The number read at the start is not advanced between steps, so the comparison has to include
  // 0: layout 0 runs all three steps, 1 the last two, 2 just the last.
  if (version <= 1) {
    performUpgrade(node, *container, 1, 2, &upgradeFrom1To2);
  }
  performUpgrade(node, *container, 2, 3, &upgradeFrom2To3);
  // Stamped even when a step left a value behind with a warning, so such a value is not tried
  // again on the next call.
  node->SetParameter(kvhost::DescID(kVolumeFormatVersion), kvhost::GeData(kVolumeCurrentFormat), 0);
  container->SetInt32(kVolumeFormatVersion, kVolumeCurrentFormat);
  return true;
}

void PrydenVolumeObjectUpgrader::performUpgrade(kvhost::BaseList2D* node, kvhost::BaseContainer& container, int from,
                                                int to, Step step) {
  LOG(INFO) << "Upgrading Volume-Object format v" << from << " to v" << to;
  const std::int64_t start = quillo::platform::performanceCounter();
  step(node, container);
  const std::int64_t elapsed = quillo::platform::performanceCounter() - start;
  // Multiplying before dividing keeps fractions of a second: 25,000 ticks at 10,000,000 per second
  // give 2 ms, truncated. The lower bound of 1 rules out a division by zero.
  LOG(INFO) << "KALVO Volume-Object upgrade finished after "
            << elapsed * 1000 / std::max<std::int64_t>(quillo::platform::performanceFrequency(), 1) << " ms";
}

int PrydenVolumeObjectUpgrader::readVersion(const kvhost::BaseList2D* node) {
  if (node == nullptr || node->GetType() != kVolumeObjectId) {
    return -2;
  }
  return node->GetDataInstance()->GetInt32(kVolumeFormatVersion, 0);
}

// The two ids must differ, since the old entry is removed after the new one is written. A value
// already under the new id is overwritten.
void PrydenVolumeObjectUpgrader::moveParameter(kvhost::BaseContainer& container, kvhost::Int32 oldId,
                                               kvhost::Int32 newId, kvhost::Int32 expectedType,
                                               kvhost::Int32 convertTo) {
  const kvhost::Int32 type = container.GetType(oldId);
  if (type == kvhost::kDataNone) {
    return;
  }
  const kvhost::GeData value = container.GetData(oldId);
  if (convertTo == 0) {
    if (type != expectedType) {
      LOG(WARNING) << "Wrong Data Type for ID " << newId << ", Type is " << type;
      return;
    }
    container.SetData(newId, value);
    container.RemoveData(oldId);
    return;
  }
  kvhost::GeData converted;
  if (type == convertTo) {
    converted = value;
  } else if (convertTo == kvhost::kDataInt32 && type == kvhost::kDataFloat && std::isfinite(value.GetFloat()) &&
             std::abs(value.GetFloat()) < 2147483648.0) {
    // The finite and range tests come first because casting a float that does not fit the integer
    // is undefined; 7.9 becomes 7 and -7.9 becomes -7.
    converted = kvhost::GeData(static_cast<kvhost::Int32>(value.GetFloat()));
  } else if (convertTo == kvhost::kDataFloat && type == kvhost::kDataInt32) {
    converted = kvhost::GeData(static_cast<kvhost::Float>(value.GetInt32()));
  } else {
    LOG(WARNING) << "Could not convert data type for ID " << newId << ", old type is " << type << ", new type is "
                 << convertTo;
    return;
  }
  container.SetData(newId, converted);
  container.RemoveData(oldId);
}

void PrydenVolumeObjectUpgrader::upgradeFrom0To1(kvhost::BaseList2D*, kvhost::BaseContainer& container) {
  const std::pair<kvhost::Int32, kvhost::Int32> moves[] = {
      {kLegacyTransitionRange, kVolumeTransitionRange},
      {kLegacyScatteringA, kVolumeScatteringA},
      {kLegacyPhaseA, kVolumePhaseA},
      {kLegacyScatteringB, kVolumeScatteringB},
      {kLegacyPhaseB, kVolumePhaseB},
  };
  for (const auto& [from, to] : moves) {
    moveParameter(container, from, to, kvhost::kDataFloat);
  }
}

void PrydenVolumeObjectUpgrader::upgradeFrom1To2(kvhost::BaseList2D*, kvhost::BaseContainer& container) {
  if (const auto* gradient =
          static_cast<const kvhost::Gradient*>(container.GetCustomDataType(kVolumeGradient, kvhost::kCustomGradient))) {
    kvhost::SplineData curve;
    for (kvhost::Int32 i = 0; i < gradient->GetKnotCount(); ++i) {
      curve.InsertKnot(gradient->GetKnot(i).position, gradient->GetKnot(i).color.x);
    }
    // The curve replaces the gradient under the same id, so it is completed before it is stored
    // and the gradient is not read afterwards.
    container.SetData(kVolumeGradient, kvhost::GeData(curve));
  }
  // Only a size that is there is doubled: an absent one is the current default already.
  if (container.GetType(kVolumeBoxSize) == kvhost::kDataVector) {
    container.SetVector(kVolumeBoxSize, container.GetVector(kVolumeBoxSize) * 2.0);
  }
}

void PrydenVolumeObjectUpgrader::upgradeFrom2To3(kvhost::BaseList2D*, kvhost::BaseContainer& container) {
  const kvhost::Int32 contrastType = container.GetType(kVolumeContrast);
  if (contrastType == kvhost::kDataFloat || contrastType == kvhost::kDataInt32) {
    // Caps from above only: 2.5 becomes 1.0, while 0.4 and negative values keep their amount. The
    // type test before it keeps an absent contrast absent.
    container.SetFloat(kVolumeContrast, std::min(container.GetFloat(kVolumeContrast), 1.0));
  }
  if (container.GetType(kVolumeMovementVector) == kvhost::kDataVector) {
    kvhost::Vector movement = container.GetVector(kVolumeMovementVector);
    // A second run would undo this: (1, 2, 3) becomes (1, 2, -3) and then (1, 2, 3) again.
    movement.z = -movement.z;
    container.SetVector(kVolumeMovementVector, movement);
  }
}

}  // namespace pryden
