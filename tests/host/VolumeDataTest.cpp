#include "host/render/VolumeData.h"

#include <gtest/gtest.h>

#include "detail/HostTest.h"
#include "host/fixtures/DocumentBuilder.h"

namespace kvhost {
namespace {

using VolumeDataTest = test::HostTest;
using namespace fixtures;

TEST_F(VolumeDataTest, FrameObjectsWithSourceInstanceAndMotion) {
  DocumentBuilder doc;
  BaseObject* source = doc.addObject(kObjectPolygon, "Source");
  BaseObject* instance = doc.addObject(kObjectInstance, "Instance");
  const Matrix motion(Vector(0, 0, 1), {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  VolumeData frame;
  frame.addObject(FrameObject(source, nullptr, Matrix()));
  frame.addObject(FrameObject(source, instance, motion));
  ASSERT_EQ(frame.GetObjCount(), 2);
  EXPECT_EQ(frame.GetObj(0)->GetSourceObject(), source);
  EXPECT_EQ(frame.GetObj(0)->GetInstanceObject(), nullptr);
  EXPECT_EQ(frame.GetObj(1)->GetInstanceObject(), instance);
  EXPECT_EQ(frame.GetObj(1)->GetMotionMatrix(), motion);
  EXPECT_EQ(frame.GetObj(2), nullptr);
  EXPECT_EQ(frame.GetObj(-1), nullptr);

  BaseObject::Free(instance);
  EXPECT_EQ(frame.GetObj(1)->GetInstanceObject(), nullptr);  // a freed object is none
}

TEST_F(VolumeDataTest, TextureEntriesNameTheirTagsUntilTheTagsAreFreed) {
  DocumentBuilder doc;
  BaseObject* source = doc.addObject(kObjectPolygon, "Source");
  BaseTag* first = doc.addTextureTag(*source, nullptr);
  BaseTag* second = doc.addTextureTag(*source, nullptr, "Front");
  FrameObject object(source, nullptr, Matrix());
  object.addTextureTag(first);
  object.addTextureTag(second);
  ASSERT_EQ(object.GetTextureCount(), 2);
  EXPECT_EQ(object.GetTextureTag(0), first);
  EXPECT_EQ(object.GetTextureTag(1), second);
  EXPECT_EQ(object.GetTextureTag(2), nullptr);
  EXPECT_EQ(object.GetTextureTag(-1), nullptr);
  BaseTag::Free(first);
  EXPECT_EQ(object.GetTextureTag(0), nullptr);
  EXPECT_EQ(object.GetTextureTag(1), second);
}

}  // namespace
}  // namespace kvhost
