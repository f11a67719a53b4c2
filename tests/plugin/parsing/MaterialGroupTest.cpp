/*
 * Checks how texture tags restricted to a named polygon selection become material groups, and how
 * new selection tags get unique names. ObjectParseState first collects the texture tags of an
 * object; getMaterialGroups then pairs each restriction with a selection tag by name and reports
 * through a flag whether there was any restriction. The parser's extractMaterialGroups takes the
 * tags from its own state, so that state must be updated for the object beforehand.
 */
#include "plugin/parsing/MaterialGroup.h"

#include <gtest/gtest.h>

#include "base/data/Profiler.h"
#include "base/data/TimelineLogger.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/NodeTypes.h"
#include "host/scenario/HostScenario.h"
#include "plugin/parsing/C4dSceneParser.h"
#include "plugin/parsing/ObjectParseState.h"
#include "plugin/parsing/ParseOptions.h"
#include "plugin/parsing/SceneParseIO.h"

namespace pryden {
namespace {

using namespace kvhost;
using fixtures::DocumentBuilder;

class MaterialGroupTest : public ::testing::Test {
protected:
  // The groups of the object with the texture tags its parse state collects.
  std::vector<MaterialGroup> groupsOf(BaseObject* object, bool& hasRestricted) {
    // A fresh state for each call, so tags of an object examined earlier cannot slip into the
    // groups of the next.
    ObjectParseState state;
    state.update(object, false);
    return C4dHelper::getMaterialGroups(object, state.textureTags, hasRestricted);
  }

  // Members are built in this order and destroyed in reverse: the host exists before the document,
  // and the document before the material that its builder creates.
  HostScenario host;
  DocumentBuilder doc;
  BaseMaterial* material = doc.addMaterial(5703, "Mat");
};

TEST_F(MaterialGroupTest, RestrictedTagsWithSelectionsMakeGroupsAndUnrestrictedOnesDropTheEarlier) {
  PolygonObject* object = doc.addPolygonObject("Obj", {}, {});
  // Selection "A" really exists, so its group is missing from the result because of the later
  // unrestricted tag and not for lack of a selection.
  SelectionTag* a = doc.addSelectionTag(*object, "A", {0});
  SelectionTag* b = doc.addSelectionTag(*object, "B", {1});
  doc.addTextureTag(*object, material, "A");
  // Tag order matters: an unrestricted material covers the whole object and so replaces the "A"
  // before it, while "B" comes after it and survives as the only group.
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
  // Two selections share the name "A". The lookup stops at the first, so both groups point to it
  // and the second selection is never used.
  SelectionTag* first = doc.addSelectionTag(*twice, "A", {0});
  doc.addSelectionTag(*twice, "A", {1});
  doc.addTextureTag(*twice, material, "A");
  doc.addTextureTag(*twice, material, "A");
  groups = groupsOf(twice, restricted);
  ASSERT_EQ(groups.size(), 2u) << "two tags of one selection: two groups";
  EXPECT_EQ(groups[0].getSelection(), first->GetBaseSelect()) << "the first selection of a name";
  EXPECT_EQ(groups[1].getSelection(), first->GetBaseSelect());
  (void)a;
}

TEST_F(MaterialGroupTest, AMissingSelectionGivesNoGroupButCountsAsRestricted) {
  PolygonObject* object = doc.addPolygonObject("Obj", {}, {});
  doc.addTextureTag(*object, material, "Gone");
  bool restricted = false;
  EXPECT_TRUE(groupsOf(object, restricted).empty());
  EXPECT_TRUE(restricted);

  PolygonObject* plain = doc.addPolygonObject("Plain", {}, {});
  doc.addTextureTag(*plain, material);
  // The flag goes in as true from the check before and must come back false, so it is written on
  // each call and not only raised.
  EXPECT_TRUE(groupsOf(plain, restricted).empty());
  EXPECT_FALSE(restricted);
}

TEST_F(MaterialGroupTest, TheParserExtractsGroupsFromItsStateInItsTimeline) {
  PolygonObject* object = doc.addPolygonObject("Obj", {}, {});
  doc.addSelectionTag(*object, "A", {0});
  doc.addTextureTag(*object, material, "A");
  SceneParseIO io;
  quillo::data::TimelineLogger timeline;
  io.setTimelineLogger(&timeline);
  const ParseOptions options;
  C4dSceneParser parser(&io, &options, ParseFlags::kFull);
  // extractMaterialGroups has no tag parameter; without this update there would be no tags to form
  // a group from.
  parser.state.update(object, false);
  bool restricted = false;
  EXPECT_EQ(parser.extractMaterialGroups(object, restricted).size(), 1u);
  const auto entries = timeline.getEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->name, "extract mat-groups");
  EXPECT_EQ(entries[0]->category, "parsing poly-object");
}

TEST_F(MaterialGroupTest, NewSelectionTagsGetTheFirstFreeName) {
  PolygonObject* object = doc.addPolygonObject("Obj", {}, {});
  BaseTag* fresh = doc.addSelectionTag(*object, "", {});
  // With no other selection tag on the object the plain base name is free. Each later tag finds
  // the earlier names taken and gets the lowest free suffix, .1 and then .2.
  EXPECT_TRUE(C4dHelper::setUniquePolygonSelectionName(fresh));
  EXPECT_EQ(fresh->GetName(), String("Polygon Selection")) << "its own old name does not count";

  BaseTag* second = doc.addSelectionTag(*object, "", {});
  ASSERT_TRUE(C4dHelper::setUniquePolygonSelectionName(second));
  EXPECT_EQ(second->GetName(), String("Polygon Selection.1"));
  BaseTag* third = doc.addSelectionTag(*object, "", {});
  ASSERT_TRUE(C4dHelper::setUniquePolygonSelectionName(third));
  EXPECT_EQ(third->GetName(), String("Polygon Selection.2"));

  // This tag sits on no object, so there are no siblings to compare names with and the call
  // reports failure. With no object to own it, the test frees it itself.
  BaseTag* loose = fixtures::makeTag(5673);
  EXPECT_FALSE(C4dHelper::setUniquePolygonSelectionName(loose));
  EXPECT_FALSE(C4dHelper::setUniquePolygonSelectionName(nullptr));
  BaseTag::Free(loose);
}

}  // namespace
}  // namespace pryden
