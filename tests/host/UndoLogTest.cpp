/*
 * Drives a document's undo log through its calls: open a group, add steps, close it, then undo it.
 * The log keeps a flat list of records in call order and counts finished groups apart from it.
 * Undoing a group removes nodes added as new and puts changed nodes back to the state they had
 * when their step was added. That makes the place of AddUndo among the edits matter, as the tests
 * show.
 */
#include "host/nodes/UndoLog.h"

#include <gtest/gtest.h>

#include "detail/HostTest.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/fixtures/Geometry.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

using UndoLogTest = test::HostTest;
using namespace fixtures;
using Call = UndoRecord::Call;

TEST_F(UndoLogTest, LogKeepsTheCallsInOrder) {
  DocumentBuilder doc;
  BaseDocument* document = doc.document();
  BaseObject* object = doc.addObject(kObjectPolygon, "Cube");
  BaseMaterial* material = BaseMaterial::Alloc(kMaterialStandard);
  material->SetName("New");

  ASSERT_TRUE(document->StartUndo());
  ASSERT_TRUE(document->InsertMaterial(material));
  // A new node is announced after it has been inserted, while a change is announced before the
  // edit.
  ASSERT_TRUE(document->AddUndo(kUndoNew, material));
  ASSERT_TRUE(document->AddUndo(kUndoChange, object));
  ASSERT_TRUE(document->EndUndo());

  struct Expected {
    Call call;
    Int32 type;
    const char* name;
  };
  const Expected expected[] = {
      {Call::Start, 0, ""}, {Call::Add, kUndoNew, "New"}, {Call::Add, kUndoChange, "Cube"}, {Call::End, 0, ""}};
  const auto& records = document->undoLog().records();
  // Stops the test on a different count, since the loop below indexes both lists together.
  ASSERT_EQ(records.size(), std::size(expected));
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].call, expected[i].call);
    EXPECT_EQ(records[i].type, expected[i].type);
    EXPECT_EQ(records[i].nodeName.utf8(), expected[i].name);
  }
  EXPECT_EQ(records[1].nodeType, kMaterialStandard);
  // The record holds a link that is resolved against the document, not a bare pointer, so it can
  // tell when a node has gone.
  EXPECT_EQ(records[2].node.GetLink(document), object);

  // Misuse is refused and logged, and leaves no record.
  kalvo::test::LogCapture log;
  EXPECT_FALSE(document->AddUndo(kUndoChange, object));
  EXPECT_TRUE(log.contains("[Host] AddUndo(40): no undo group is open"));
  EXPECT_FALSE(document->EndUndo());
  EXPECT_TRUE(log.contains("[Host] EndUndo: no undo group is open"));
  ASSERT_TRUE(document->StartUndo());
  // The refused step leaves no record, but the group around it still logs its start and end. Four
  // earlier records and these two make the six counted below.
  EXPECT_FALSE(document->AddUndo(kUndoNew, nullptr));
  EXPECT_TRUE(document->EndUndo());
  EXPECT_EQ(document->undoLog().records().size(), 6u);
}

TEST_F(UndoLogTest, UndoRemovesWhatWasInsertedAndRestoresWhatChanged) {
  DocumentBuilder doc;
  BaseDocument* document = doc.document();
  BaseMaterial* old = doc.addMaterial(kMaterialStandard, "Old");
  PolygonObject* object = doc.addPolygonObject("Cube", cubePoints(), cubePolygons());
  TextureTag* tag = doc.addTextureTag(*object, old);
  // Set before the group opens, so it belongs to the state that the undo must bring back.
  tag->GetDataInstance()->SetString(kTextureRestriction, "A");

  // One group: a new material, then a change of the tag and of the object's points.
  ASSERT_TRUE(document->StartUndo());
  BaseMaterial* material = BaseMaterial::Alloc(kMaterialStandard);
  ASSERT_TRUE(document->InsertMaterial(material));
  document->SetActiveMaterial(material);
  ASSERT_TRUE(document->AddUndo(kUndoNew, material));
  // The tag's state is taken at this call, so it has to come before the three edits that follow.
  // Added later, the step would keep the edited values.
  ASSERT_TRUE(document->AddUndo(kUndoChange, tag));
  tag->SetMaterial(material);
  tag->GetDataInstance()->SetInt32(kTextureProjection, 6);
  tag->GetDataInstance()->RemoveData(kTextureRestriction);
  // One step covers the object's points, name and polygon count, since they are edited after this
  // call and before the group ends.
  ASSERT_TRUE(document->AddUndo(kUndoChange, object));
  object->GetPointW()[0] = Vector(7, 7, 7);
  object->SetName("Edited");
  object->ResizeObject(8, 2);
  ASSERT_TRUE(document->EndUndo());
  EXPECT_EQ(tag->GetMaterial(), material);

  // Read after the edits, so that a higher count later can come from the undo alone.
  const UInt32 tagCount = tag->GetDirty(kDirtyData);
  ASSERT_TRUE(document->DoUndo());
  EXPECT_EQ(document->GetFirstMaterial(), old);
  EXPECT_EQ(old->GetNext(), nullptr);  // the new material is gone
  EXPECT_EQ(document->GetActiveMaterial(), nullptr);
  EXPECT_EQ(tag->GetMaterial(), old);
  // The projection had no value before the edit, so the undo removes the entry instead of writing
  // a default. The restriction, removed by the edit, comes back.
  EXPECT_EQ(tag->GetDataInstance()->GetType(kTextureProjection), kDataNone);
  EXPECT_EQ(tag->GetDataInstance()->GetString(kTextureRestriction).utf8(), "A");
  EXPECT_GT(tag->GetDirty(kDirtyData), tagCount);  // an undo is a change
  EXPECT_EQ(object->GetName().utf8(), "Cube");
  EXPECT_EQ(object->GetPolygonCount(), 6);
  EXPECT_EQ(object->GetPointR()[0], cubePoints()[0]);
  EXPECT_EQ(object->GetTag(kTagTexture), tag);  // tags stay where they are
  EXPECT_EQ(document->undoLog().records().back().call, Call::Undo);

  EXPECT_FALSE(document->DoUndo());  // nothing left to undo
}

TEST_F(UndoLogTest, NestedGroupsAndVanishedNodes) {
  DocumentBuilder doc;
  BaseDocument* document = doc.document();
  ASSERT_TRUE(document->StartUndo());
  // The second start nests inside the first. The group closes when the ends match the starts, so
  // the first EndUndo below does not finish it.
  ASSERT_TRUE(document->StartUndo());
  BaseObject* a = BaseObject::Alloc(kObjectLight);
  ASSERT_TRUE(document->InsertObject(a, nullptr, nullptr));
  ASSERT_TRUE(document->AddUndo(kUndoNew, a));
  ASSERT_TRUE(document->EndUndo());
  EXPECT_TRUE(document->undoLog().isGroupOpen());  // the outer start still holds it open
  // An unfinished group is not counted and cannot be undone.
  EXPECT_EQ(document->undoLog().groupCount(), 0);
  EXPECT_FALSE(document->DoUndo());
  BaseObject* b = BaseObject::Alloc(kObjectLight);
  // Passing a as the last argument places b after it, in the same outer group.
  ASSERT_TRUE(document->InsertObject(b, nullptr, a));
  ASSERT_TRUE(document->AddUndo(kUndoNew, b));
  ASSERT_TRUE(document->AddUndo(41, b));  // recorded, not undone by this layer
  ASSERT_TRUE(document->EndUndo());
  EXPECT_EQ(document->undoLog().groupCount(), 1);

  BaseObject::Free(a);  // freed before the undo: its step is skipped
  // The undo still succeeds although the node of one step is gone. It takes b out, and with a
  // already freed the document has no objects left.
  ASSERT_TRUE(document->DoUndo());
  EXPECT_EQ(document->GetFirstObject(), nullptr);
}

}  // namespace
}  // namespace kvhost
