#pragma once

#include <vector>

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

// The host's per-view check of an object (operation 272 of the host's object-data functions; names
// ours): an object's per-view operations ask it first, with the object, an integer (0), the view and
// the view's drawing aid (none where the operation has none). It answers what the scenario set for
// the object and view (ObjectViewChecks), 0 by default; 1 tells the operation to give its neutral
// result. Any thread; every call is recorded.
Int32 CheckObjectView(BaseObject* object, Int32 value, BaseDraw* view, BaseDrawHelp* help);

// Ours: the answers of the per-view check and its record.
class ObjectViewChecks {
public:
  // The answer for the object in that view; none for the view answers for every view that has no
  // answer of its own.
  static void setAnswer(const BaseObject* object, const BaseDraw* view, Int32 answer);
  struct Call {
    const BaseObject* object = nullptr;
    Int32 value = 0;
    const BaseDraw* view = nullptr;
    const BaseDrawHelp* help = nullptr;
    Int32 answer = 0;
  };
  static std::vector<Call> calls();
  // No answers, no calls.
  static void reset();
};

}  // namespace kvhost
