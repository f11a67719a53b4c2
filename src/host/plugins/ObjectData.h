#pragma once

#include "host/nodes/NodeData.h"
#include "host/values/Vector.h"

namespace kvhost {

class BaseDraw;
class BaseDrawHelp;
class BaseObject;

// Draw passes an object is drawn in (the host's numbers, names ours).
inline constexpr Int32 kDrawPassObject = 0;
inline constexpr Int32 kDrawPassHighlights = 2;

// Answers of ObjectData::Draw (ours, but 1 is the host's "drawn").
inline constexpr Int32 kDrawResultError = 0;
inline constexpr Int32 kDrawResultOk = 1;
inline constexpr Int32 kDrawResultSkip = 2;

// One handle of an object as the handle query fills it (names ours): position and direction in the
// object's space, the centre and radius of its range, its type.
struct HandleInfo {
  Vector position;
  Vector direction;
  Vector center;
  Float radius = 0.0;
  Int32 type = 0;
};

// The plug-in data of an object type (RegisterObject), with the per-view operations of an object:
// drawing in a pass, finding the handle at a mouse position (-1: none), filling a handle's record
// and moving a handle (from the undo copy's state to a mouse position). The host calls them with
// its views; the base draws nothing and has no handles.
class ObjectData : public NodeData {
public:
  ~ObjectData() override;
  virtual Int32 Draw(BaseObject* /*object*/, Int32 /*drawPass*/, BaseDraw* /*view*/, BaseDrawHelp* /*help*/) {
    return kDrawResultSkip;
  }
  virtual Int32 DetectHandle(BaseObject* /*object*/, BaseDraw* /*view*/, Int32 /*x*/, Int32 /*y*/,
                             Int32 /*qualifier*/) {
    return -1;
  }
  virtual void GetHandle(BaseObject* /*object*/, Int32 /*index*/, HandleInfo& /*info*/) {}
  virtual Bool MoveHandle(BaseObject* /*object*/, BaseObject* /*undoCopy*/, const Vector& /*mouse*/, Int32 /*index*/,
                          Int32 /*qualifier*/, BaseDraw* /*view*/) {
    return false;
  }
};

}  // namespace kvhost
