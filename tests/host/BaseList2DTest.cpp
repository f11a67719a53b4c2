/*
 * Covers what a node carries besides its parameters: data records filed by application id, a GUID
 * and marker, links to other nodes, and a layer. Records are copied into the node, whereas links
 * and layers refer to nodes living elsewhere, so their answers depend on the document they are
 * asked with and on whether the target still exists. Refusals set in the shared HostState affect
 * each later call until it is reset.
 */
#include "host/nodes/BaseList2D.h"

#include <cstring>

#include <gtest/gtest.h>

#include "detail/HostTest.h"
#include "host/fixtures/DocumentBuilder.h"

namespace kvhost {
namespace {

using BaseList2DTest = test::HostTest;
using namespace fixtures;

TEST_F(BaseList2DTest, ApplicationDataRoundTripAndRefusal) {
  std::unique_ptr<BaseObject> object(makeObject(kObjectPolygon, "Cube"));
  // The plug-in's 24-byte id record: value in bytes 0 to 15, kind in 16 to 19.
  char record[24] = {};
  const UInt64 id = 0x1122334455667788ull;
  // Fills bytes 0 to 7; bytes 8 to 15 stay zero from the initialiser.
  std::memcpy(record, &id, 8);
  record[16] = 1;
  ASSERT_TRUE(object->AddUniqueID(2734592, record, 24));
  const char* memory = nullptr;
  Int bytes = 0;
  ASSERT_TRUE(object->FindUniqueID(2734592, memory, bytes));
  ASSERT_EQ(bytes, 24);
  EXPECT_EQ(std::memcmp(memory, record, 24), 0);
  EXPECT_NE(memory, record);  // the host keeps its own copy

  // A later record replaces the earlier one, whatever its length.
  ASSERT_TRUE(object->AddUniqueID(2734592, record, 8));
  ASSERT_TRUE(object->FindUniqueID(2734592, memory, bytes));
  EXPECT_EQ(bytes, 8);

  // A failed search clears both outputs, so the pointer and length of the earlier hit do not
  // linger.
  EXPECT_FALSE(object->FindUniqueID(99, memory, bytes));
  EXPECT_EQ(memory, nullptr);
  EXPECT_EQ(bytes, 0);
  // A null pointer is refused with a length of 4 but accepted with length 0, which stores an empty
  // record. The negative length is refused even with valid memory.
  EXPECT_FALSE(object->AddUniqueID(5, nullptr, 4));
  EXPECT_FALSE(object->AddUniqueID(5, record, -1));
  EXPECT_TRUE(object->AddUniqueID(5, nullptr, 0));

  // The host's own unique id, which fixtures set like any record.
  const char uniqueId[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(object->AddUniqueID(kAppIdHostUniqueId, uniqueId, 6));
  // The records are 2734592, 5 and the host's own id. The replacement did not add one, and neither
  // did the refused calls. Index 2, the last valid one, is the record added last.
  EXPECT_EQ(object->GetUniqueIDCount(), 3);
  Int32 appId = 0;
  ASSERT_TRUE(object->GetUniqueIDIndex(2, appId, memory, bytes));
  EXPECT_EQ(appId, kAppIdHostUniqueId);
  EXPECT_EQ(bytes, 6);
  EXPECT_FALSE(object->GetUniqueIDIndex(3, appId, memory, bytes));

  // Injected refusal: by id, then for every id.
  HostState::instance().setApplicationDataRefused(2734592, true);
  // The refusal concerns adding alone: the 8-byte record from before can still be found, and id 7
  // is not affected until all ids are refused.
  EXPECT_FALSE(object->AddUniqueID(2734592, record, 24));
  ASSERT_TRUE(object->FindUniqueID(2734592, memory, bytes));
  EXPECT_EQ(bytes, 8);  // the old record stays
  EXPECT_TRUE(object->AddUniqueID(7, record, 24));
  HostState::instance().setAllApplicationDataRefused(true);
  EXPECT_FALSE(object->AddUniqueID(7, record, 24));
  // Lifts both refusals at once, as the state is shared and would otherwise keep refusing.
  HostState::instance().reset();
  EXPECT_TRUE(object->AddUniqueID(2734592, record, 24));
}

TEST_F(BaseList2DTest, GuidsAndMarkers) {
  std::unique_ptr<BaseObject> a(makeObject(kObjectPolygon));
  std::unique_ptr<BaseObject> b(makeObject(kObjectPolygon));
  EXPECT_NE(a->GetGUID(), b->GetGUID());
  // A GUID can be set to a fixed value, which lets a test know it in advance.
  a->setGuid(26);
  EXPECT_EQ(a->GetGUID(), 26u);

  EXPECT_FALSE(a->GetMarker().IsPopulated());
  EXPECT_EQ(a->GetMarker().GetSize(), 0);
  a->setMarker(GeMarker(std::vector<UChar>(16, 0xab)));
  EXPECT_TRUE(a->GetMarker().IsPopulated());
  EXPECT_EQ(a->GetMarker().GetSize(), 16);
  // The last of the 16 bytes, so a copy cut short would be noticed.
  EXPECT_EQ(a->GetMarker().GetData()[15], 0xab);
  a->setMarker(GeMarker(std::vector<UChar>{}));  // set, with no bytes
  EXPECT_TRUE(a->GetMarker().IsPopulated());
  EXPECT_EQ(a->GetMarker().GetData(), nullptr);
}

TEST_F(BaseList2DTest, LinksResolveOnlyInTheDocumentTheyAreAskedWith) {
  DocumentBuilder first("First");
  DocumentBuilder second("Second");
  BaseObject* target = first.addObject(kObjectPolygon, "Target");
  BaseObject* instance = second.addObject(kObjectInstance, "Instance");
  // The link crosses documents: the instance lies in the second, its target in the first. Setting
  // it works all the same; the document matters when the link is read.
  instance->GetDataInstance()->SetLink(kInstanceLink, target);

  EXPECT_EQ(instance->GetDataInstance()->GetLink(kInstanceLink, second.document()), nullptr);
  EXPECT_EQ(instance->GetDataInstance()->GetLink(kInstanceLink, first.document()), target);
  // The optional type filters the result. A polygon object passes as kObjectBase, but not as a
  // light.
  EXPECT_EQ(instance->GetDataInstance()->GetLink(kInstanceLink, first.document(), kObjectBase), target);
  EXPECT_EQ(instance->GetDataInstance()->GetLink(kInstanceLink, first.document(), kObjectLight), nullptr);
  // Null stands for "in no document", so it does not match while the target is still in the first
  // one.
  EXPECT_EQ(instance->GetDataInstance()->GetLink(kInstanceLink, nullptr), nullptr);

  // Once the target is removed it lies in no document; once freed, the link resolves to none.
  target->Remove();
  EXPECT_EQ(instance->GetDataInstance()->GetLink(kInstanceLink, first.document()), nullptr);
  EXPECT_EQ(instance->GetDataInstance()->GetLink(kInstanceLink, nullptr), target);
  // The removed target belongs to no document any more, so the test frees it itself.
  BaseObject::Free(target);
  EXPECT_EQ(instance->GetDataInstance()->GetLink(kInstanceLink, nullptr), nullptr);
  // The link entry stays in the container after its target is gone; what it holds is an empty
  // target, not a dangling one.
  const BaseLink* link = instance->GetDataInstance()->GetDataPointer(kInstanceLink)->GetBaseLink();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->target(), nullptr);
}

TEST_F(BaseList2DTest, LayerFlags) {
  DocumentBuilder doc;
  LayerData hidden;
  // Just the render flag is changed, so the view flag checked below must keep its default of true.
  hidden.render = false;
  LayerObject* visibleLayer = doc.addLayer("Visible");
  LayerObject* hiddenLayer = doc.addLayer("Hidden", hidden);
  BaseObject* a = doc.addObject(kObjectPolygon, "A");
  BaseObject* b = doc.addObject(kObjectPolygon, "B");
  BaseObject* c = doc.addObject(kObjectPolygon, "C");
  EXPECT_TRUE(a->SetLayerObject(visibleLayer));
  EXPECT_TRUE(b->SetLayerObject(hiddenLayer));

  ASSERT_NE(a->GetLayerData(doc.document()), nullptr);
  EXPECT_TRUE(a->GetLayerData(doc.document())->render);
  ASSERT_NE(b->GetLayerData(doc.document()), nullptr);
  EXPECT_FALSE(b->GetLayerData(doc.document())->render);
  EXPECT_TRUE(b->GetLayerData(doc.document())->view);
  // An object without a layer answers null, not default flags, so callers have to check before
  // they read.
  EXPECT_EQ(c->GetLayerData(doc.document()), nullptr);
  EXPECT_EQ(b->GetLayerObject(doc.document()), hiddenLayer);

  // Layers live under the document's layer root.
  EXPECT_EQ(doc.document()->GetLayerObjectRoot()->GetFirst(), visibleLayer);
  EXPECT_EQ(visibleLayer->GetNext(), hiddenLayer);
  EXPECT_EQ(hiddenLayer->GetDocument(), doc.document());

  // Asked with another document, or after the layer went, there is none.
  DocumentBuilder other;
  EXPECT_EQ(b->GetLayerData(other.document()), nullptr);
  // The object reads its flags through the layer, so a change there shows without assigning the
  // layer again.
  hiddenLayer->SetLayerData(LayerData());
  EXPECT_TRUE(b->GetLayerData(doc.document())->render);
  LayerObject::Free(hiddenLayer);
  // The freed layer leaves no stale pointer behind in the object that used it.
  EXPECT_EQ(b->GetLayerData(doc.document()), nullptr);
  EXPECT_TRUE(b->SetLayerObject(nullptr));
}

}  // namespace
}  // namespace kvhost
