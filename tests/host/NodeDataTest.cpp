/*
 * Checks how the host's nodes work with the plug-in data attached to them. A recording tag type is
 * registered before each test; allocating such a tag creates its data object and runs Init.
 * Parameter calls then ask the data first and turn to the container only if the data neither
 * handles nor refuses them. Copying a node creates new data and carries its state over through
 * CopyTo. The counters and refusal switches are static because the host creates the instances, so
 * setup has to reset them for each test.
 */
#include "host/nodes/NodeData.h"

#include <gtest/gtest.h>

#include <memory>

#include "detail/HostTest.h"
#include "host/nodes/BaseMaterial.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/BaseTag.h"
#include "host/plugins/Registration.h"
#include "host/plugins/TagData.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

// Plug-in data that records what the host asked of it.
struct Recorder : TagData {
  static inline int inits = 0;
  static inline int frees = 0;
  // A refused Init is still counted and has already written its default, because only the return
  // value changes.
  static inline bool refuseInit = false;
  static inline bool refuseCopy = false;
  static NodeData* alloc() { return new Recorder(); }

  // Lives outside the container, so a cloned tag can receive it only through CopyTo.
  Int32 copiedValue = 0;

  Bool Init(GeListNode* node) override {
    ++inits;
    static_cast<BaseList2D*>(node)->GetDataInstance()->SetInt32(100, 7);  // a default
    return !refuseInit;
  }
  void Free(GeListNode*) override { ++frees; }
  Bool Message(GeListNode*, Int32 type, void*) override { return type != 55; }
  Bool GetDParameter(GeListNode*, const DescID& id, GeData& value, Int32& flags) override {
    switch (id.GetFirstLevelId()) {
      // An answer needs both the value and the kParameterRead flag. The default branch returns
      // true without the flag, which leaves the question to the container. The 42 differs from the
      // 7 that Init stores under the same id, so the source of a value can be told.
      case 100: value = GeData(Int32{42}); flags |= kParameterRead; return true;  // answered here
      case 101: return false;                                                   // refused
      default: return true;                                                     // the container's
    }
  }
  Bool SetDParameter(GeListNode*, const DescID& id, const GeData& value, Int32& flags) override {
    // Three outcomes: 200 sets the flag and is kept here, 201 is refused by the false return, and
    // other ids return true without the flag, so the container stores them.
    if (id.GetFirstLevelId() == 200) {
      copiedValue = value.GetInt32();
      flags |= kParameterSet;
    }
    return id.GetFirstLevelId() != 201;
  }
  Bool GetDEnabling(GeListNode*, const DescID& id, const GeData&, Int32, const BaseContainer*) override {
    return id.GetFirstLevelId() != 300;
  }
  Bool CopyTo(NodeData* destination, GeListNode*, GeListNode*, Int32, AliasTrans*) override {
    static_cast<Recorder*>(destination)->copiedValue = copiedValue;
    // The value is handed over even when the copy is then refused; the host has to discard the new
    // node on the false return.
    return !refuseCopy;
  }
};

class NodeDataTest : public test::ScenarioTest {
protected:
  void SetUp() override {
    Recorder::inits = Recorder::frees = 0;
    Recorder::refuseInit = Recorder::refuseCopy = false;
    ASSERT_TRUE(RegisterTag(3001, "Recorder", 1, &Recorder::alloc, "", nullptr, 0));
  }
};

TEST_F(NodeDataTest, AllocationMakesThePluginDataAndRunsItsInit) {
  BaseTag* tag = BaseTag::Alloc(3001);
  ASSERT_NE(tag, nullptr);
  EXPECT_NE(dynamic_cast<Recorder*>(tag->GetNodeData()), nullptr);
  EXPECT_EQ(Recorder::inits, 1);
  EXPECT_EQ(tag->GetDataInstance()->GetInt32(100), 7);
  BaseTag::Free(tag);
  EXPECT_EQ(Recorder::frees, 1);

  kalvo::test::LogCapture log;
  // With Init refusing, the whole allocation must fail, so the caller gets null and not a tag that
  // is only partly set up.
  Recorder::refuseInit = true;
  EXPECT_EQ(BaseTag::Alloc(3001), nullptr);
  EXPECT_TRUE(log.contains("refused its Init"));
  // Switched off again so that the null results below have causes of their own.
  Recorder::refuseInit = false;
  // A plug-in type nobody registered, and a type the host is told it cannot allocate.
  EXPECT_EQ(BaseTag::Alloc(3999), nullptr);
  EXPECT_EQ(BaseObject::Alloc(3001), nullptr);  // a tag type is no object type
  // The refusal outweighs a valid registration. It is lifted further down, where the same type
  // must allocate again.
  host.refuseAllocation(3001);
  EXPECT_EQ(BaseTag::Alloc(3001), nullptr);
  EXPECT_TRUE(log.contains("the host cannot allocate a node of type 3001"));
  host.refuseAllocation(3001, false);
  std::unique_ptr<BaseTag> again(BaseTag::Alloc(3001));
  EXPECT_NE(again, nullptr);
  // Built-in types have no plug-in data.
  std::unique_ptr<BaseMaterial> material(BaseMaterial::Alloc(kMaterialStandard));
  EXPECT_EQ(material->GetNodeData(), nullptr);
}

TEST_F(NodeDataTest, ParametersAskThePluginDataBeforeTheContainer) {
  std::unique_ptr<BaseTag> tag(BaseTag::Alloc(3001));
  // The plug-in data treats 102 and 103 alike, so the different results below come from the
  // container alone: 102 has a value there and 103 has none.
  tag->GetDataInstance()->SetInt32(102, 5);
  GeData value;
  EXPECT_TRUE(tag->GetParameter(DescID(100), value));
  EXPECT_EQ(value.GetInt32(), 42);  // the plug-in's answer, not the container's 7
  EXPECT_FALSE(tag->GetParameter(DescID(101), value));
  // The variable still held 42 from the read before, so a refused read has to clear it.
  EXPECT_EQ(value.GetType(), kDataNone);
  EXPECT_TRUE(tag->GetParameter(DescID(102), value));
  EXPECT_EQ(value.GetInt32(), 5);
  EXPECT_FALSE(tag->GetParameter(DescID(103), value));  // neither answers

  EXPECT_TRUE(tag->SetParameter(DescID(200), GeData(Int32{9})));
  EXPECT_EQ(static_cast<Recorder*>(tag->GetNodeData())->copiedValue, 9);
  EXPECT_EQ(tag->GetDataInstance()->GetType(200), kDataNone);  // the plug-in took it
  EXPECT_FALSE(tag->SetParameter(DescID(201), GeData(Int32{1})));
  EXPECT_EQ(tag->GetDataInstance()->GetType(201), kDataNone);
  EXPECT_TRUE(tag->SetParameter(DescID(202), GeData(Int32{3})));
  EXPECT_EQ(tag->GetDataInstance()->GetInt32(202), 3);

  EXPECT_TRUE(tag->GetEnabling(DescID(1), GeData()));
  EXPECT_FALSE(tag->GetEnabling(DescID(300), GeData()));
  EXPECT_TRUE(tag->Message(5));
  EXPECT_FALSE(tag->Message(55));
  ASSERT_EQ(tag->receivedMessages().size(), 2u);  // recorded whatever the answer
  EXPECT_EQ(tag->receivedMessages()[1].id, 55);
}

TEST_F(NodeDataTest, CopiesGetNewDataThroughTheCopyHook) {
  std::unique_ptr<BaseTag> tag(BaseTag::Alloc(3001));
  static_cast<Recorder*>(tag->GetNodeData())->copiedValue = 11;
  std::unique_ptr<C4DAtom> copy(tag->GetClone(0));
  ASSERT_NE(copy, nullptr);
  auto* copyData = dynamic_cast<Recorder*>(static_cast<BaseTag*>(copy.get())->GetNodeData());
  ASSERT_NE(copyData, nullptr);
  EXPECT_NE(copyData, tag->GetNodeData());
  EXPECT_EQ(copyData->copiedValue, 11);
  // One Init for the original and one for the clone: the clone's data is set up like that of a new
  // tag before or besides receiving the copied value.
  EXPECT_EQ(Recorder::inits, 2);

  kalvo::test::LogCapture log;
  Recorder::refuseCopy = true;
  EXPECT_EQ(tag->GetClone(0), nullptr);
  EXPECT_TRUE(log.contains("could not be copied"));
  // A tag that cannot be copied is left out of its object's copy; the object is copied.
  auto* object = BaseObject::Alloc(5117);
  // Releasing the pointer hands the tag to the object, so the Free at the end must be the only
  // one. The copy refusal is still switched on here.
  object->InsertTag(tag.release());
  std::unique_ptr<C4DAtom> objectCopy(object->GetClone(0));
  ASSERT_NE(objectCopy, nullptr);
  EXPECT_EQ(static_cast<BaseObject*>(objectCopy.get())->GetFirstTag(), nullptr);
  BaseObject::Free(object);
}

}  // namespace
}  // namespace kvhost
