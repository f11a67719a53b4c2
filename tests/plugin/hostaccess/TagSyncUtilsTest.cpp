/*
 * Checks the copying of boolean settings between an object's parameters and a tag's container, one
 * test for each direction. Both directions store an integer entry and answer whether they copied.
 * They differ on a missing source: an unreadable object parameter writes nothing and answers
 * false, while a missing tag entry is written to the object as false and answers true. A null
 * argument gives false either way.
 */
#include "plugin/hostaccess/TagSyncUtils.h"

#include <gtest/gtest.h>

#include "host/fixtures/DocumentBuilder.h"
#include "host/scenario/HostScenario.h"

namespace pryden {
namespace {

using namespace kvhost;

class TagSyncUtilsTest : public ::testing::Test {
protected:
  // Declared before the document, so it is built first and destroyed last.
  HostScenario host;
  fixtures::DocumentBuilder doc;
};

TEST_F(TagSyncUtilsTest, ObjectParametersCopiedIntoTheTagsContainerAsBooleans) {
  BaseObject* light = doc.addObject(kObjectLight, "Light");
  BaseContainer* data = light->GetDataInstance();
  data->SetInt32(100018, 2);
  data->SetInt32(100019, 0);
  data->SetFloat(100007, 0.7);  // taken as an integer: 0
  data->SetFloat(100021, 3.0);  // 3
  data->SetString(90027, "yes");  // no integer: 0

  struct Case {
    const char* what;
    Int32 parameter;
    Int32 entry;
    bool answer;
    std::optional<bool> written;  // none: the container keeps what it had
  };
  const Case cases[] = {
      {"2 copies as true", 100018, 1032, true, true},
      {"0 copies as false", 100019, 1033, true, false},
      {"a float below 1 as false", 100007, 1008, true, false},
      {"a float of 3 as true", 100021, 1044, true, true},
      {"a text as false", 90027, 1101, true, false},
      {"a parameter that cannot be read leaves the entry", 90028, 1104, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BaseContainer tag;
    // A text is stored first, so the checks can tell an overwritten entry, whose type turns to
    // integer, from one left alone.
    tag.SetString(c.entry, "before");
    EXPECT_EQ(TagSyncUtils::ObjToTag::syncBool(light, c.parameter, &tag, c.entry), c.answer);
    if (c.written) {
      EXPECT_EQ(tag.GetType(c.entry), kDataInt32);
      EXPECT_EQ(tag.GetBool(c.entry), *c.written);
    } else {
      EXPECT_EQ(tag.GetString(c.entry).utf8(), "before");
    }
  }
  BaseContainer tag;
  EXPECT_FALSE(TagSyncUtils::ObjToTag::syncBool(nullptr, 100018, &tag, 1032));
  EXPECT_FALSE(TagSyncUtils::ObjToTag::syncBool(light, 100018, nullptr, 1032));
  EXPECT_EQ(tag.GetEntryCount(), 0);
}

TEST_F(TagSyncUtilsTest, TagEntriesWrittenIntoTheObjectAsOneOrZero) {
  BaseObject* camera = doc.addObject(kObjectCamera, "Camera");
  BaseContainer tag;
  tag.SetBool(10501, true);
  tag.SetBool(10511, false);
  // Starts at 1, so the 0 read below can only come from the sync.
  camera->GetDataInstance()->SetInt32(1343, 1);

  EXPECT_TRUE(TagSyncUtils::TagToObj::syncBool(&tag, 10501, camera, 1123));
  EXPECT_TRUE(TagSyncUtils::TagToObj::syncBool(&tag, 10511, camera, 1129));
  EXPECT_TRUE(TagSyncUtils::TagToObj::syncBool(&tag, 10700, camera, 1343));  // missing: false
  const BaseContainer* data = camera->GetDataInstance();
  EXPECT_EQ(data->GetType(1123), kDataInt32);
  EXPECT_EQ(data->GetInt32(1123), 1);
  // The 7 is the value for an absent entry, so reading 0 proves that false was written and not
  // merely left out.
  EXPECT_EQ(data->GetInt32(1129, 7), 0);
  EXPECT_EQ(data->GetInt32(1343, 7), 0);

  EXPECT_FALSE(TagSyncUtils::TagToObj::syncBool(nullptr, 10501, camera, 1123));
  EXPECT_FALSE(TagSyncUtils::TagToObj::syncBool(&tag, 10501, nullptr, 1123));
}

}  // namespace
}  // namespace pryden
