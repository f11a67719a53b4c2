/*
 * Checks the scenario's own controls: editing a parameter, pressing a button, and managing
 * documents. An edit first writes the value through the node and then sends a message, so a
 * handler can already read the new value. A registered tag stores what it was told, and the node's
 * and the global message logs are compared with that. Only one scenario may exist at a time.
 */
#include "host/scenario/HostScenario.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "detail/HostTest.h"
#include "host/MessageIds.h"
#include "host/nodes/BaseTag.h"
#include "host/plugins/MessageLog.h"
#include "host/plugins/Registration.h"
#include "host/plugins/TagData.h"

namespace kvhost {
namespace {

using HostScenarioTest = test::ScenarioTest;

// Keeps what its node was told.
struct Watcher : TagData {
  static NodeData* alloc() { return new Watcher(); }
  DescID posted;
  DescID pressed;
  GeData valueWhenPosted;
  Bool Message(GeListNode* node, Int32 type, void* data) override {
    if (type == MSG_DESCRIPTION_POSTSETPARAMETER) {
      posted = *static_cast<DescriptionPostSetValue*>(data)->id;
      // Reads the value back while the message is being handled, which proves that the write came
      // first.
      static_cast<BaseList2D*>(node)->GetParameter(posted, valueWhenPosted);
    } else if (type == MSG_DESCRIPTION_COMMAND) {
      pressed = static_cast<DescriptionCommand*>(data)->id;
    }
    return true;
  }
  Bool SetDParameter(GeListNode*, const DescID& id, const GeData&, Int32&) override {
    // Refusing id 99 gives the test a write that fails; other ids are accepted.
    return id.GetFirstLevelId() != 99;
  }
};

TEST_F(HostScenarioTest, AnEditThroughTheDescriptionWritesThenSendsMessage19) {
  ASSERT_TRUE(RegisterTag(7001, "Watcher", 1, &Watcher::alloc, "", nullptr, 0));
  std::unique_ptr<BaseTag> tag(BaseTag::Alloc(7001));
  auto* watcher = static_cast<Watcher*>(tag->GetNodeData());
  EXPECT_TRUE(host.editParameter(tag.get(), DescID(1001), GeData(Int32{3})));
  EXPECT_EQ(watcher->posted, DescID(1001));
  EXPECT_EQ(watcher->valueWhenPosted.GetInt32(), 3);  // written before the message
  EXPECT_TRUE(host.pressButton(tag.get(), DescID(30000)));
  EXPECT_EQ(watcher->pressed, DescID(30000));
  // A refused write sends nothing.
  EXPECT_FALSE(host.editParameter(tag.get(), DescID(99), GeData(Int32{1})));
  const auto& received = tag->receivedMessages();
  // Three actions leave two messages, because the refused edit is not announced.
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].id, 19);
  EXPECT_EQ(received[1].id, 18);
  const auto messages = MessageLog::messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].kind, HostMessage::Kind::Node);
  // The global log names the target by its registered type id, not by the node.
  EXPECT_EQ(messages[0].target, 7001);
  EXPECT_EQ(messages[1].id, MSG_DESCRIPTION_COMMAND);
}

// The fixture already holds a scenario, so constructing a second one must throw.
TEST_F(HostScenarioTest, OneScenarioAtATime) { EXPECT_THROW(HostScenario second, std::logic_error); }

TEST_F(HostScenarioTest, DocumentsAreTheScenariosAndOneIsActive) {
  BaseDocument* first = host.newDocument("First");
  BaseDocument* second = host.newDocument("Second", false);
  // The second document was created with false, so it is listed but does not take over as the
  // active one.
  EXPECT_EQ(GetActiveDocument(), first);
  host.setActiveDocument(second);
  EXPECT_EQ(GetActiveDocument(), second);
  EXPECT_EQ(host.documents().size(), 2u);
  EXPECT_EQ(second->GetDocumentName().GetString().utf8(), "Second");
}

}  // namespace
}  // namespace kvhost
