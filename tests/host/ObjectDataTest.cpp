/*
 * Checks two ways in which the host deals with an object in a view: the per-view check, whose
 * answers a scenario sets, and the handle slots that a plug-in object implements. The host creates
 * the plug-in data itself, so the slots reach the test's list of calls through a file-level
 * pointer. That pointer must be set before a slot can run and is cleared when the test ends.
 * Hover, get and drag helpers then drive the slots, and the recorded calls show what arrived.
 */
#include "host/plugins/ObjectData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detail/HostTest.h"
#include "host/draw/BaseDraw.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseObject.h"
#include "host/plugins/Registration.h"
#include "host/services/HostFacts.h"

namespace kvhost {
namespace {

using ObjectDataTest = test::ScenarioTest;

constexpr Int32 kHandleObject = 1090421;
constexpr Int32 kLength = 1000;  // container float: the length handle 0 sets

// What the handle object was handed, call by call.
struct HandleCall {
  std::string slot;
  Int32 x = 0, y = 0, qualifier = 0, index = 0;
  const BaseDraw* view = nullptr;
  Float undoLength = -1.0;  // the undo copy's length; -1 without a copy
  bool undoIsTheObject = false;
};
// Points at a vector local to the running test. The slots write through it without a null check,
// so it must be set before the host calls one of them.
std::vector<HandleCall>* handleCalls = nullptr;

// An object with one handle along x at its length; detect finds it within 5 units of x.
struct HandleObject : ObjectData {
  static NodeData* alloc() { return new HandleObject(); }
  Int32 DetectHandle(BaseObject* object, BaseDraw* view, Int32 x, Int32 y, Int32 qualifier) override {
    // Recorded before the distance is judged, so a miss leaves an entry too.
    handleCalls->push_back({"detect", x, y, qualifier, 0, view});
    // With a length of 40, x = 42 is 2 units away and gives handle 0, while x = 60 is 20 away and
    // gives -1. The y position plays no part.
    return std::abs(x - object->GetDataInstance()->GetFloat(kLength)) <= 5.0 ? 0 : -1;
  }
  void GetHandle(BaseObject* object, Int32 index, HandleInfo& info) override {
    handleCalls->push_back({"get", 0, 0, 0, index});
    info.position = Vector(object->GetDataInstance()->GetFloat(kLength), 0.0, 0.0);
    info.direction = Vector(1.0, 0.0, 0.0);
  }
  Bool MoveHandle(BaseObject* object, BaseObject* undoCopy, const Vector& mouse, Int32 index, Int32 qualifier,
                  BaseDraw* view) override {
    HandleCall call{"move", static_cast<Int32>(mouse.x), static_cast<Int32>(mouse.y), qualifier, index, view};
    // Keeps the length and the result of the comparison instead of the pointer, so the test needs
    // nothing from the undo copy once the call is over.
    if (undoCopy != nullptr) {
      call.undoLength = undoCopy->GetDataInstance()->GetFloat(kLength);
      call.undoIsTheObject = undoCopy == object;
    }
    handleCalls->push_back(call);
    // Done after the recording, so the entry describes the state before the move. Only x counts:
    // dragging to (75, 3, 0) makes the length 75.
    object->GetDataInstance()->SetFloat(kLength, mouse.x);
    return true;
  }
};

TEST_F(ObjectDataTest, TheHostsPerViewCheckAnswersPerObjectAndViewAndIsRecorded) {
  BaseDocument* document = host.newDocument("Scene");
  BaseDraw* viewA = host.addView(document);
  BaseDraw* viewB = host.addView(document, false, false);
  BaseObject* first = BaseObject::Alloc(5100);
  BaseObject* second = BaseObject::Alloc(5100);
  ASSERT_TRUE(document->InsertObject(first, nullptr, nullptr));
  ASSERT_TRUE(document->InsertObject(second, nullptr, nullptr));
  EXPECT_EQ(CheckObjectView(first, 0, viewA, nullptr), 0) << "0 until a scenario says otherwise";
  // The first object gets an answer for viewB only. The second gets 1 for every view, by way of
  // the null view, and then an exception of 0 for viewA.
  host.setObjectViewCheck(first, viewB, 1);
  host.setObjectViewCheck(second, nullptr, 1);
  host.setObjectViewCheck(second, viewA, 0);
  EXPECT_EQ(CheckObjectView(first, 0, viewA, nullptr), 0);
  EXPECT_EQ(CheckObjectView(first, 0, viewB, nullptr), 1);
  // The 7 does not influence the answer; it is there to be found again in the recorded call.
  EXPECT_EQ(CheckObjectView(second, 7, viewA, nullptr), 0) << "the view's own answer first";
  EXPECT_EQ(CheckObjectView(second, 0, viewB, nullptr), 1) << "then the object's answer for every view";
  // A null view has no answer of its own, so the object's general one applies.
  EXPECT_EQ(CheckObjectView(second, 0, nullptr, nullptr), 1);
  const auto calls = ObjectViewChecks::calls();
  // Counts all six checks so far, including the one made before any answer was set. Index 3 is
  // therefore the call with the 7.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[3].object, second);
  EXPECT_EQ(calls[3].value, 7);
  EXPECT_EQ(calls[3].view, viewA);
  EXPECT_EQ(calls[4].answer, 1);
  HostScenario::resetHost();
  EXPECT_TRUE(ObjectViewChecks::calls().empty());
  EXPECT_EQ(CheckObjectView(first, 0, viewB, nullptr), 0) << "a reset forgets the answers";
}

TEST_F(ObjectDataTest, AUserHoversAndDragsAHandleThroughTheObjectsSlots) {
  std::vector<HandleCall> calls;
  handleCalls = &calls;
  ASSERT_TRUE(RegisterObject(kHandleObject, "Handles", 0, &HandleObject::alloc, "", nullptr, 0));
  BaseDocument* document = host.newDocument("Scene");
  BaseDraw* view = host.addView(document);
  BaseObject* object = BaseObject::Alloc(kHandleObject);
  ASSERT_TRUE(document->InsertObject(object, nullptr, nullptr));
  object->GetDataInstance()->SetFloat(kLength, 40.0);
  // Set on the host and not passed to the hover or drag calls below, yet the slots must receive
  // it.
  host.setQualifier(kQualifierShift);

  EXPECT_EQ(host.hoverHandle(view, object, 42, 9), 0);
  EXPECT_EQ(host.hoverHandle(view, object, 60, 9), -1);
  HandleInfo info;
  ASSERT_TRUE(host.getHandle(object, 0, info));
  EXPECT_EQ(info.position, Vector(40.0, 0.0, 0.0));
  EXPECT_TRUE(host.dragHandle(view, object, 0, Vector(75.0, 3.0, 0.0)));
  EXPECT_EQ(object->GetDataInstance()->GetFloat(kLength), 75.0);
  // Two hovers, one get and one move. The drag must add only its move, which is why that call sits
  // at index 3.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].slot, "detect");
  EXPECT_EQ(calls[0].x, 42);
  EXPECT_EQ(calls[0].y, 9);
  EXPECT_EQ(calls[0].qualifier, kQualifierShift);
  EXPECT_EQ(calls[0].view, view);
  EXPECT_EQ(calls[3].slot, "move");
  EXPECT_EQ(calls[3].qualifier, kQualifierShift);
  EXPECT_EQ(calls[3].view, view);
  EXPECT_EQ(calls[3].undoLength, 40.0) << "the undo copy holds the state before the drag";
  EXPECT_FALSE(calls[3].undoIsTheObject);

  BaseObject* plain = BaseObject::Alloc(5100);
  ASSERT_TRUE(document->InsertObject(plain, nullptr, nullptr));
  HandleInfo untouched;
  // A marker value: a failed getHandle must leave the caller's info as it was, not reset it.
  untouched.type = 9;
  EXPECT_EQ(host.hoverHandle(view, plain, 0, 0), -1);
  EXPECT_FALSE(host.getHandle(plain, 0, untouched));
  EXPECT_EQ(untouched.type, 9);
  EXPECT_FALSE(host.dragHandle(view, plain, 0, Vector()));
  EXPECT_EQ(host.hoverHandle(nullptr, object, 42, 9), -1);
  EXPECT_FALSE(host.dragHandle(nullptr, object, 0, Vector()));
  // Neither the plain object nor the missing view may reach a slot. The count is what proves it
  // for the hover at 42, which would miss in any case now that the length is 75.
  EXPECT_EQ(calls.size(), 4u);
  // The vector is about to go out of scope, so the shared pointer must not keep its address.
  handleCalls = nullptr;
}

}  // namespace
}  // namespace kvhost
