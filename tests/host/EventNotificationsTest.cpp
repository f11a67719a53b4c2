/*
 * Checks that messages sent to a scene object are passed on to a tag registered with it. A plugin
 * tag copies the details of forwarded notifications into a vector; the fixture sets up a document
 * with one light carrying two such tags. The tests register a tag, drive the light through the
 * host or directly, and compare the vector with the expected sequence. Only messages sent after
 * registration are heard, and the vector grows until a test clears it.
 */
#include "host/nodes/EventNotifications.h"

#include <gtest/gtest.h>

#include <vector>

#include "detail/HostTest.h"
#include "host/MessageIds.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/BaseTag.h"
#include "host/plugins/Registration.h"
#include "host/plugins/TagData.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

// What a listener saw of one notification, read while it was delivered (the data lives only then).
struct Heard {
  Int32 messageId = 0;
  Int32 parameter = 0;  // the parameter a forwarded 17 or 19 names
  Int32 eventId = 0;
  BaseList2D* origin = nullptr;

  // Memberwise equality lets EXPECT_EQ compare whole vectors, so number, order and content of the
  // notifications are checked at once.
  bool operator==(const Heard&) const = default;
};

struct Listener : TagData {
  static NodeData* alloc() { return new Listener(); }
  std::vector<Heard> heard;

  // Keeps only forwarded notifications; other messages reaching the tag are answered with true and
  // leave no entry in heard.
  Bool Message(GeListNode*, Int32 type, void* data) override {
    if (type != MSG_NOTIFY_EVENT || data == nullptr) {
      return true;
    }
    const auto* event = static_cast<const NotifyEventData*>(data);
    Heard h{event->messageId, 0, event->eventId, event->origin};
    // The type behind messageData depends on messageId, so it is cast only for the two ids whose
    // layout is used here; for others parameter stays 0.
    if (event->messageId == MSG_DESCRIPTION_POSTSETPARAMETER) {
      h.parameter = static_cast<const DescriptionPostSetValue*>(event->messageData)->id->GetFirstLevelId();
    } else if (event->messageId == MSG_DESCRIPTION_CHECKUPDATE) {
      h.parameter = static_cast<const DescriptionCheckUpdate*>(event->messageData)->changedId->GetFirstLevelId();
    }
    heard.push_back(h);
    return true;
  }
};

constexpr Int32 kListenerTag = 7101;
constexpr Int32 kColor = 1000;  // a light parameter

class EventNotificationsTest : public test::ScenarioTest {
protected:
  // The plugin must be registered before MakeTag can create its tags, and the light has to be in a
  // document because AddEventNotification refuses a node outside one. A failed assertion here
  // keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(RegisterTag(kListenerTag, "Listener", 1, &Listener::alloc, "", nullptr, 0));
    document = host.newDocument("Events");
    light = BaseObject::Alloc(kObjectLight);
    ASSERT_TRUE(document->InsertObject(light, nullptr, nullptr));
    registered = light->MakeTag(kListenerTag);
    other = light->MakeTag(kListenerTag);
    ASSERT_NE(registered, nullptr);
    ASSERT_NE(other, nullptr);
  }
  // The cast holds only for tags made with kListenerTag. A reference is returned so that tests can
  // also clear the list.
  static std::vector<Heard>& heardBy(BaseTag* tag) { return static_cast<Listener*>(tag->GetNodeData())->heard; }
  static std::vector<Int32> idsOf(const std::vector<MessageRecord>& records) {
    std::vector<Int32> ids;
    for (const auto& r : records) {
      ids.push_back(r.id);
    }
    return ids;
  }

  BaseDocument* document = nullptr;
  BaseObject* light = nullptr;
  BaseTag* registered = nullptr;
  BaseTag* other = nullptr;
};

TEST_F(EventNotificationsTest, ARegisteredTagHearsEveryLaterMessageOfItsObjectWithItsData) {
  host.sendMessage(light, MSG_UPDATE);  // before the registration: not forwarded
  EXPECT_FALSE(light->FindEventNotification(document, registered, NOTIFY_EVENT_MESSAGE));
  EXPECT_TRUE(light->AddEventNotification(registered, NOTIFY_EVENT_MESSAGE, 0, nullptr));
  EXPECT_FALSE(light->AddEventNotification(registered, NOTIFY_EVENT_MESSAGE, 0, nullptr));  // once
  EXPECT_TRUE(light->FindEventNotification(document, registered, NOTIFY_EVENT_MESSAGE));
  EXPECT_FALSE(light->FindEventNotification(document, other, NOTIFY_EVENT_MESSAGE));
  EXPECT_FALSE(light->FindEventNotification(document, registered, 104));
  // The document is part of the lookup too: the same tag and event are not found through another
  // one.
  BaseDocument* elsewhere = host.newDocument("Elsewhere", false);
  EXPECT_FALSE(light->FindEventNotification(elsewhere, registered, NOTIFY_EVENT_MESSAGE));

  EXPECT_TRUE(host.editParameter(light, DescID(kColor), GeData(Vector(1, 0, 0))));
  EXPECT_EQ(heardBy(registered), (std::vector<Heard>{{MSG_DESCRIPTION_POSTSETPARAMETER, kColor, 103, light}}));
  EXPECT_TRUE(heardBy(other).empty());
  // The tag's own messages are its own; only its object's are forwarded to it.
  EXPECT_EQ(idsOf(registered->receivedMessages()), std::vector<Int32>{MSG_NOTIFY_EVENT});
  // The light did receive the early MSG_UPDATE, so its absence from the tag's list comes from the
  // registration not yet being there.
  EXPECT_EQ(idsOf(light->receivedMessages()), (std::vector<Int32>{MSG_UPDATE, MSG_DESCRIPTION_POSTSETPARAMETER}));

  EXPECT_TRUE(light->RemoveEventNotification(document, registered, NOTIFY_EVENT_MESSAGE));
  EXPECT_FALSE(light->FindEventNotification(document, registered, NOTIFY_EVENT_MESSAGE));
  host.sendMessage(light, MSG_UPDATE);
  EXPECT_EQ(heardBy(registered).size(), 1u);
}

TEST_F(EventNotificationsTest, RegistrationsThatCannotBeMadeOrHaveGoneAnswerFalse) {
  kalvo::test::LogCapture log;
  EXPECT_FALSE(light->AddEventNotification(nullptr, NOTIFY_EVENT_MESSAGE, 0, nullptr));
  std::unique_ptr<BaseObject> loose(BaseObject::Alloc(kObjectLight));
  EXPECT_FALSE(loose->AddEventNotification(registered, NOTIFY_EVENT_MESSAGE, 0, nullptr));
  EXPECT_TRUE(log.contains("[Host] AddEventNotification(103): the node lies in no document")) << log.text();

  // A listener freed while registered hears nothing and leaves nothing behind.
  ASSERT_TRUE(light->AddEventNotification(other, NOTIFY_EVENT_MESSAGE, 0, nullptr));
  // Registered after the other tag, so delivery must still reach this one once the earlier
  // registration's tag is gone.
  ASSERT_TRUE(light->AddEventNotification(registered, NOTIFY_EVENT_MESSAGE, 0, nullptr));
  // After the free, other still holds the old address and must not be used again.
  BaseTag* freed = other;
  BaseTag::Free(freed);
  host.sendMessage(light, MSG_UPDATE);
  EXPECT_EQ(heardBy(registered).size(), 1u);
}

TEST_F(EventNotificationsTest, TheScriptedEditAndMoveSendTheirDocumentedSequences) {
  ASSERT_TRUE(light->AddEventNotification(registered, NOTIFY_EVENT_MESSAGE, 0, nullptr));
  EXPECT_TRUE(host.editParameterInteractively(light, DescID(kColor), GeData(Vector(0, 1, 0))));
  EXPECT_EQ(light->GetDataInstance()->GetVector(kColor), Vector(0, 1, 0));
  const std::vector<Heard> edit = {{MSG_DESCRIPTION_INITUNDO, 0, 103, light},
                                   {MSG_DESCRIPTION_CHECKUPDATE, kColor, 103, light},
                                   {MSG_DESCRIPTION_POSTSETPARAMETER, kColor, 103, light},
                                   {MSG_DESCRIPTION_USERINTERACTION_END, 0, 103, light}};
  EXPECT_EQ(heardBy(registered), edit);

  // A refused write: false, nothing written, and only the frame of the interaction.
  light->refuseParameterWrite(kColor);
  heardBy(registered).clear();
  EXPECT_FALSE(host.editParameterInteractively(light, DescID(kColor), GeData(Vector(0, 0, 1))));
  // A direct write is refused as well and adds no notification, so the list below holds just the
  // interaction's two.
  EXPECT_FALSE(light->SetParameter(DescID(kColor), GeData(Vector(0, 0, 1))));
  EXPECT_EQ(light->GetDataInstance()->GetVector(kColor), Vector(0, 1, 0));
  EXPECT_EQ(heardBy(registered), (std::vector<Heard>{{MSG_DESCRIPTION_INITUNDO, 0, 103, light},
                                                     {MSG_DESCRIPTION_USERINTERACTION_END, 0, 103, light}}));
  EXPECT_TRUE(light->SetParameter(DescID(kColor + 1), GeData(Int32{1})));  // only that one is refused
  light->refuseParameterWrite(C4DAtom::kAllParameterWrites);
  // This parameter accepted 1 while only kColor was blocked; the blanket refusal now covers it
  // too.
  EXPECT_FALSE(light->SetParameter(DescID(kColor + 1), GeData(Int32{2})));
  light->refuseParameterWrite(C4DAtom::kAllParameterWrites, false);
  light->refuseParameterWrite(kColor, false);
  EXPECT_TRUE(light->SetParameter(DescID(kColor), GeData(Vector(0, 0, 1))));

  for (Int32 update : {MSG_CHANGE, MSG_DESCRIPTION_GETINLINEOBJECT}) {
    SCOPED_TRACE(update);
    heardBy(registered).clear();
    Matrix first;
    first.off = Vector(10, 0, 0);
    Matrix second;
    second.off = Vector(20, 5, 0);
    // Each matrix yields one update between start and finish, so two matrices give four
    // notifications. The offsets are set, not added: x ends at 20, not 30.
    EXPECT_TRUE(host.moveInteractively(light, {first, second}, update));
    EXPECT_EQ(light->GetMl().off, Vector(20, 5, 0));
    EXPECT_EQ(heardBy(registered), (std::vector<Heard>{{MSG_MOVE_START, 0, 103, light},
                                                       {update, 0, 103, light},
                                                       {update, 0, 103, light},
                                                       {MSG_MOVE_FINISHED, 0, 103, light}}));
  }
  heardBy(registered).clear();
  // MSG_UPDATE is not accepted as the update message, and the call fails before MSG_MOVE_START
  // goes out, as the empty list shows.
  EXPECT_FALSE(host.moveInteractively(light, {Matrix()}, MSG_UPDATE));
  EXPECT_FALSE(host.moveInteractively(nullptr, {Matrix()}));
  EXPECT_TRUE(heardBy(registered).empty());
}

}  // namespace
}  // namespace kvhost
