/*
 * Checks how texture tags restricted to polygon selections become material groups, and how new
 * selection tags are named. The fixture walks an object's tag list, hands the texture tags on in
 * that order and gets back the groups plus a flag telling whether a tag was restricted. The order
 * matters, because a tag without a restriction cancels the groups before it.
 */
#include "plugin/hostaccess/C4dPolygonSelections.h"

#include <gtest/gtest.h>

#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/NodeTypes.h"
#include "host/nodes/TextureTag.h"
#include "host/scenario/HostScenario.h"

namespace pryden {
namespace {

using namespace kvhost;
using fixtures::DocumentBuilder;

class C4dPolygonSelectionsTest : public ::testing::Test {
protected:
  // The groups of a top-level object with its texture tags in their order, as a parse collects them.
  std::vector<MaterialGroup> groupsOf(BaseObject* object, bool& hasRestricted) {
    std::vector<TextureTagEntry> textureTags;
    for (BaseTag* tag = object->GetFirstTag(); tag != nullptr; tag = tag->GetNext()) {
      if (tag->GetType() == kTagTexture) {
        textureTags.push_back({object, tag, nullptr});
      }
    }
    return C4dHelper::getMaterialGroups(object, textureTags, hasRestricted);
  }

  HostScenario host;
  DocumentBuilder doc;
  // Declared after doc because doc creates it, and members are initialised in the order of their
  // declaration.
  BaseMaterial* material = doc.addMaterial(5703, "Mat");
};

// The texture tags come as A, unrestricted, B. A's group is dropped by the unrestricted tag and B
// then adds its own, so one group remains. The flag is true all the same.
TEST_F(C4dPolygonSelectionsTest, RestrictedTagsWithSelectionsMakeGroupsAndUnrestrictedOnesDropTheEarlier) {
  PolygonObject* object = doc.addPolygonObject("Obj", {}, {});
  SelectionTag* a = doc.addSelectionTag(*object, "A", {0});
  SelectionTag* b = doc.addSelectionTag(*object, "B", {1});
  doc.addTextureTag(*object, material, "A");
  doc.addTextureTag(*object, material);
  TextureTag* tagB = doc.addTextureTag(*object, material, "B");
  bool restricted = false;
  auto groups = groupsOf(object, restricted);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].getName(), "B");
  EXPECT_EQ(groups[0].getSelection(), b->GetBaseSelect());
  EXPECT_EQ(groups[0].getTextureTag(), tagB);
  EXPECT_TRUE(restricted);

  PolygonObject* twice = doc.addPolygonObject("Twice", {}, {});
  SelectionTag* first = doc.addSelectionTag(*twice, "A", {0});
  // This second selection of the same name is not used: both texture tags resolve to the first.
  doc.addSelectionTag(*twice, "A", {1});
  doc.addTextureTag(*twice, material, "A");
  doc.addTextureTag(*twice, material, "A");
  groups = groupsOf(twice, restricted);
  ASSERT_EQ(groups.size(), 2u) << "two tags of one selection: two groups";
  EXPECT_EQ(groups[0].getSelection(), first->GetBaseSelect()) << "the first selection of a name";
  EXPECT_EQ(groups[1].getSelection(), first->GetBaseSelect());
  (void)a;
}

TEST_F(C4dPolygonSelectionsTest, AMissingSelectionGivesNoGroupButCountsAsRestricted) {
  PolygonObject* object = doc.addPolygonObject("Obj", {}, {});
  doc.addTextureTag(*object, material, "Gone");
  bool restricted = false;
  EXPECT_TRUE(groupsOf(object, restricted).empty());
  EXPECT_TRUE(restricted);

  PolygonObject* plain = doc.addPolygonObject("Plain", {}, {});
  doc.addTextureTag(*plain, material);
  // The flag is still true from the first half, so the false below shows that the call resets it.
  EXPECT_TRUE(groupsOf(plain, restricted).empty());
  EXPECT_FALSE(restricted);
}

TEST_F(C4dPolygonSelectionsTest, NewSelectionTagsGetTheFirstFreeName) {
  PolygonObject* object = doc.addPolygonObject("Obj", {}, {});
  BaseTag* fresh = doc.addSelectionTag(*object, "", {});
  EXPECT_TRUE(C4dHelper::setUniquePolygonSelectionName(fresh));
  EXPECT_EQ(fresh->GetName(), String("Polygon Selection")) << "its own old name does not count";

  // Once the bare name is taken the numbering starts at .1 and moves on while a name is in use, so
  // the third tag gets .2.
  BaseTag* second = doc.addSelectionTag(*object, "", {});
  ASSERT_TRUE(C4dHelper::setUniquePolygonSelectionName(second));
  EXPECT_EQ(second->GetName(), String("Polygon Selection.1"));
  BaseTag* third = doc.addSelectionTag(*object, "", {});
  ASSERT_TRUE(C4dHelper::setUniquePolygonSelectionName(third));
  EXPECT_EQ(third->GetName(), String("Polygon Selection.2"));

  // A tag that sits on no object cannot be named and the call reports false. No object owns it
  // either, so the test frees it itself.
  BaseTag* loose = fixtures::makeTag(5673);
  EXPECT_FALSE(C4dHelper::setUniquePolygonSelectionName(loose));
  EXPECT_FALSE(C4dHelper::setUniquePolygonSelectionName(nullptr));
  BaseTag::Free(loose);
}

}  // namespace
}  // namespace pryden
