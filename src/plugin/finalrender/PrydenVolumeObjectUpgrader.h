#pragma once

#include <functional>

#include "host/values/HostTypes.h"

namespace kvhost {
class BaseContainer;
class BaseList2D;
}  // namespace kvhost

namespace pryden {

// Brings the parameters a volume object was stored with by an older plug-in up to the current
// layout (kVolumeCurrentFormat, 3), step by step, each step logged with its time:
//   0 -> 1: the media parameters move to their 111001 .. 113002 ids;
//   1 -> 2: a gradient under 20005 becomes a curve of its knots (x the position, y the colour's
//           first component) and the box size 121001 doubles;
//   2 -> 3: the contrast 20065 is at most 1 and the movement vector 20040's z is negated.
// A new object is written at the current layout, so only an object stored without 1005 counts as
// layout 0 and runs every step. A parameter that cannot be moved keeps its id and value, with a
// warning, and the later steps still run. Main thread (the object's message handler).
class PrydenVolumeObjectUpgrader {
public:
  using Step = std::function<void(kvhost::BaseList2D* node, kvhost::BaseContainer& container)>;

  // Runs the steps from the object's layout to 3 and then stores 3 under 1005 (as a parameter of
  // the node and in its container). Nothing for an object at layout 3 or above. False for no node
  // or container, and, with the warning "Unable to determine PRYDEN_VOLUME_OBJECT_VERSION for
  // file", for a node that is no volume object.
  static bool upgrade(kvhost::BaseList2D* node);
  // One step: "Upgrading Volume-Object format v<from> to v<to>" before and "KALVO Volume-Object
  // upgrade finished after <ms> ms" after (INFO).
  static void performUpgrade(kvhost::BaseList2D* node, kvhost::BaseContainer& container, int from, int to, Step step);
  // -2 for a node that is not a volume object (or none), else its 1005, 0 when it has none.
  static int readVersion(const kvhost::BaseList2D* node);
  // Moves the value under `oldId` to `newId` (nothing when there is none). Without `convertTo` the
  // value must be of `expectedType`, else the warning "Wrong Data Type for ID <newId>, Type is
  // <type>"; with it the value is copied when it has that type, an integer target (15) takes a float
  // truncated and a float target (19) an integer, else the warning "Could not convert data type for
  // ID <newId>, old type is <type>, new type is <convertTo>". A value that is not moved stays.
  static void moveParameter(kvhost::BaseContainer& container, kvhost::Int32 oldId, kvhost::Int32 newId,
                            kvhost::Int32 expectedType, kvhost::Int32 convertTo = 0);

  static void upgradeFrom0To1(kvhost::BaseList2D* node, kvhost::BaseContainer& container);
  static void upgradeFrom1To2(kvhost::BaseList2D* node, kvhost::BaseContainer& container);
  static void upgradeFrom2To3(kvhost::BaseList2D* node, kvhost::BaseContainer& container);
};

}  // namespace pryden
