/*
 * Checks how host objects count their changes and how parameters and messages reach them. An
 * object counts changes by kind and also keeps flags that can be cleared; a change raises the
 * hierarchical count of the parent as well, but not the parent's own count. The tests take the
 * counts, make a change or a series of reads, and compare. Parameter access goes to the object's
 * data container.
 */
#include "host/nodes/C4DAtom.h"

#include <functional>

#include <gtest/gtest.h>

#include "detail/HostTest.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/fixtures/Geometry.h"

namespace kvhost {
namespace {

using C4DAtomTest = test::HostTest;
using namespace fixtures;

struct Counts {
  UInt32 own;
  UInt32 hierarchy;
};

TEST_F(C4DAtomTest, DirtyCountersRiseWithEveryChangeOfTheirKind) {
  DocumentBuilder doc;
  BaseObject* parent = doc.addObject(5118, "Parent");
  PolygonObject* object = doc.addPolygonObject("Cube", cubePoints(), cubePolygons(), parent);
  BaseObject* child = doc.addObject(kObjectLight, "Child", object);
  doc.setPolygonCache(*object, "Cache", quadPoints(), quadPolygons());

  struct Case {
    const char* change;
    Int32 kind;
    std::function<void()> apply;
    bool parentHierarchyRises;
  };
  // The cases run in this order on one object and their changes pile up, so every case measures
  // from counts taken just before its own change. Names, parameters, container entries and tags
  // all count as data.
  const Case cases[] = {
      {"points", kDirtyData, [&] { object->GetPointW()[0] = Vector(1, 1, 1); }, true},
      {"polygons", kDirtyData, [&] { object->GetPolygonW()[0] = CPolygon(0, 1, 2); }, true},
      {"matrix", kDirtyMatrix, [&] { object->SetMl(Matrix(Vector(1, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1})); }, true},
      {"container", kDirtyData, [&] { object->GetDataInstance()->SetInt32(908, 1); }, true},
      {"parameter", kDirtyData, [&] { object->SetParameter(DescID(1200), GeData(2.0)); }, true},
      {"name", kDirtyData, [&] { object->SetName("Renamed"); }, true},
      {"children", kDirtyChildren, [&] { doc.addObject(kObjectLight, "Second", object); }, true},
      {"removed child", kDirtyChildren, [&] { child->Remove(); }, true},
      {"cache", kDirtyCache, [&] { doc.setPolygonCache(*object, "New cache", quadPoints(), quadPolygons()); }, true},
      {"polygon selection", kDirtySelect, [&] { object->GetPolygonS()->Select(2); }, true},
      {"tags", kDirtyData, [&] { object->MakeTag(kTagPhong); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    const UInt32 kindBefore = object->GetDirty(c.kind);
    const UInt32 allBefore = object->GetDirty(kDirtyAll);
    const UInt32 hierarchyBefore = parent->GetHierarchyDirty(kDirtyAll);
    const UInt32 parentOwnBefore = parent->GetDirty(kDirtyAll);
    // Clears the flags only. The counts read above must survive it, since the check below expects
    // exactly one more than kindBefore.
    object->clearDirtyFlags();
    EXPECT_FALSE(object->IsDirty(kDirtyAll));
    c.apply();
    // One change raises its kind by exactly one; the count over all kinds is only required to
    // grow.
    EXPECT_EQ(object->GetDirty(c.kind), kindBefore + 1);
    EXPECT_GT(object->GetDirty(kDirtyAll), allBefore);
    EXPECT_TRUE(object->IsDirty(c.kind));
    EXPECT_TRUE(object->IsDirty(kDirtyAll));
    EXPECT_EQ(parent->GetHierarchyDirty(kDirtyAll) > hierarchyBefore, c.parentHierarchyRises);
    EXPECT_EQ(parent->GetDirty(kDirtyAll), parentOwnBefore);  // a change below is no change of the parent's own
  }
  // The "removed child" case took this object out of the tree, which does not delete it, so the
  // test frees it.
  BaseObject::Free(child);

  // A change inside the cache reaches the generator's and its parent's hierarchical count.
  auto* cache = static_cast<PolygonObject*>(object->GetCache());
  // The cache pointer was fetched after the loop, because the "cache" case had replaced the
  // earlier cache.
  const UInt32 objectHierarchy = object->GetHierarchyDirty(kDirtyData);
  const UInt32 parentHierarchy = parent->GetHierarchyDirty(kDirtyData);
  const UInt32 objectOwn = object->GetDirty(kDirtyAll);
  // Asking for write access is what counts: no point is changed here, yet the data count rises by
  // one.
  cache->GetPointW();
  EXPECT_EQ(object->GetHierarchyDirty(kDirtyData), objectHierarchy + 1);
  EXPECT_EQ(parent->GetHierarchyDirty(kDirtyData), parentHierarchy + 1);
  EXPECT_EQ(object->GetDirty(kDirtyAll), objectOwn);
  // ... by kind: a data change is no matrix change.
  const UInt32 matrixHierarchy = parent->GetHierarchyDirty(kDirtyMatrix);
  cache->GetPointW();
  EXPECT_EQ(parent->GetHierarchyDirty(kDirtyMatrix), matrixHierarchy);
}

TEST_F(C4DAtomTest, CountersStayWhenNothingChanged) {
  DocumentBuilder doc;
  BaseObject* parent = doc.addObject(5118, "Parent");
  PolygonObject* object = doc.addPolygonObject("Cube", cubePoints(), cubePolygons(), parent);
  doc.addTextureTag(*object, doc.addMaterial(kMaterialStandard, "M"), "A");
  // Building the scene is itself a series of changes, so the flags are cleared before the baseline
  // is taken.
  object->clearDirtyFlags();
  const UInt32 own = object->GetDirty(kDirtyAll);
  const UInt32 hierarchy = parent->GetHierarchyDirty(kDirtyAll);

  // Reads of every kind.
  (void)object->GetPointR();
  (void)object->GetPolygonR();
  (void)object->GetMg();
  (void)object->GetPolygonS()->IsSelected(1);
  GeData value;
  (void)object->GetParameter(DescID(908), value);
  (void)object->GetDataInstance()->GetInt32(1);
  (void)object->GetTag(kTagTexture)->GetDataInstance()->GetString(kTextureRestriction);
  // Cloning must leave the source's counts alone, just like a read; the unique_ptr owns the
  // result.
  std::unique_ptr<C4DAtom> clone(object->GetClone(0));
  const char* memory = nullptr;
  Int bytes = 0;
  (void)object->FindUniqueID(1, memory, bytes);
  // Application data are no parameters either.
  const char record[24] = {};
  ASSERT_TRUE(object->AddUniqueID(2734592, record, 24));

  EXPECT_EQ(object->GetDirty(kDirtyAll), own);
  EXPECT_EQ(parent->GetHierarchyDirty(kDirtyAll), hierarchy);
  EXPECT_FALSE(object->IsDirty(kDirtyAll));
  // A clone starts counting from nothing.
  EXPECT_EQ(clone->GetDirty(kDirtyAll), 0u);
}

TEST_F(C4DAtomTest, ParametersAreWhatTheContainerHolds) {
  std::unique_ptr<BaseObject> object(makeObject(kObjectLight, "Light"));
  // Starts with a value so that the failed read visibly empties it.
  GeData value(Int32{7});
  EXPECT_FALSE(object->GetParameter(DescID(90002), value));
  EXPECT_EQ(value.GetType(), kDataNone);  // a failed read leaves the value empty
  // Writing creates the missing entry, so the id that could not be read a moment ago now can.
  EXPECT_TRUE(object->SetParameter(DescID(90002), GeData(Int32{1})));
  EXPECT_TRUE(object->GetParameter(DescID(90002), value));
  EXPECT_EQ(value.GetInt32(), 1);
  EXPECT_EQ(object->GetDataInstance()->GetInt32(90002), 1);
  // Ids of more than one level, and the empty id, are not parameters here.
  EXPECT_FALSE(object->GetParameter(DescID(DescLevel(90002), DescLevel(1)), value));
  EXPECT_FALSE(object->SetParameter(DescID(), GeData(Int32{1})));
  // An entry without value cannot be read.
  object->GetDataInstance()->InsertEntryWithoutValue(5);
  EXPECT_FALSE(object->GetParameter(DescID(5), value));

  EXPECT_TRUE(object->Message(5));
  // The message record keeps the pointer it was given, which is compared by address below.
  int payload = 3;
  EXPECT_TRUE(object->Message(19, &payload));
  ASSERT_EQ(object->receivedMessages().size(), 2u);
  EXPECT_EQ(object->receivedMessages()[0].id, 5);
  EXPECT_EQ(object->receivedMessages()[1].data, &payload);
}

}  // namespace
}  // namespace kvhost
