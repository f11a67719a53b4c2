/*
 * Walks chains of objects from an ancestor down to a descendant and checks the state that parsing
 * has gathered at the end. One state object is updated in place per level, so what a test sees is
 * the mix of values inherited from above and values the last object set itself. The tests cover
 * visibility, materials and texture tags, then compositing data, polygon tags, cameras and
 * generators. Host answers that a document cannot give, such as the render camera, come from an
 * installed fake.
 */
#include "plugin/parsing/ObjectParseState.h"

#include <vector>

#include <gtest/gtest.h>

#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/NodeTypes.h"
#include "host/scenario/HostScenario.h"
#include "plugin/constants/PluginIds.h"
#include "support/plugin/FakeParseServices.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using namespace kvhost;
using fixtures::DocumentBuilder;

constexpr Int32 kCompositing = 5637;

class ObjectParseStateTest : public test::PluginTest {
protected:
  // The state of the last object, each object updated below the one before it.
  static ObjectParseState stateAlong(const std::vector<const BaseObject*>& chain, bool checkGenerators = false) {
    // Begins from a default state on each call, so two chains never influence each other. The
    // chain has to run from the top object downwards, because inheritance follows the order of the
    // updates.
    ObjectParseState state;
    for (const BaseObject* object : chain) {
      // The walker counts the depth, not update(): starting from 0, a chain of two objects ends at
      // 2.
      ++state.depth;
      state.update(object, checkGenerators);
    }
    return state;
  }

  DocumentBuilder doc;
  // Lives as long as the fixture, so the final-render slot is filled whenever update() asks for
  // buffer ids or the render camera.
  test::InstalledFinalRenderQueries queries;
};

TEST_F(ObjectParseStateTest, RenderModesAreInheritedUnlessSetAndLayersAreNot) {
  BaseObject* off = doc.addObject(kObjectBase, "Off");
  off->SetRenderMode(kModeOff);
  BaseObject* undefinedBelowOff = doc.addObject(kObjectPolygon, "Undefined", off);
  BaseObject* onBelowOff = doc.addObject(kObjectPolygon, "On", off);
  onBelowOff->SetRenderMode(kModeOn);
  BaseObject* plain = doc.addObject(kObjectPolygon, "Plain");
  LayerData hidden;
  hidden.render = false;
  BaseObject* layered = doc.addObject(kObjectBase, "Layered");
  // The layer is set on the parent alone. The child below it has no layer, and its case expects
  // the flag to be false again, so the flag is worked out anew per object while the render mode
  // carries on.
  layered->SetLayerObject(doc.addLayer("Hidden", hidden));
  BaseObject* belowLayered = doc.addObject(kObjectPolygon, "Below layered", layered);
  BaseObject* shownLayer = doc.addObject(kObjectPolygon, "Shown layer");
  shownLayer->SetLayerObject(doc.addLayer("Shown"));

  const struct {
    const char* what;
    std::vector<const BaseObject*> chain;
    bool renderVisible;
    bool hiddenByLayer;
  } cases[] = {
      {"mode off", {off}, false, false},
      {"undefined below off keeps off", {off, undefinedBelowOff}, false, false},
      {"on below off is visible again", {off, onBelowOff}, true, false},
      {"undefined at the top is visible", {plain}, true, false},
      {"a layer that does not render", {layered}, true, true},
      {"its render switch is not inherited", {layered, belowLayered}, true, false},
      {"a layer that renders", {shownLayer}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ObjectParseState state = stateAlong(c.chain);
    EXPECT_EQ(state.renderVisible, c.renderVisible);
    EXPECT_EQ(state.hiddenByLayer, c.hiddenByLayer);
    // Both switches have to agree: the layered object is visible by its mode but hidden by its
    // layer, so true && !true gives false. Generators play no part here, as their check is off.
    EXPECT_EQ(state.isRenderable(), c.renderVisible && !c.hiddenByLayer);
    EXPECT_EQ(state.depth, static_cast<int>(c.chain.size()));
  }
}

TEST_F(ObjectParseStateTest, MaterialsComeFromUnrestrictedTextureTagsAndReplaceOnlyBelow) {
  BaseMaterial* red = doc.addMaterial(5703, "Red");
  BaseMaterial* blue = doc.addMaterial(5703, "Blue");
  BaseObject* parent = doc.addObject(kObjectBase, "Parent");
  TextureTag* parentTag = doc.addTextureTag(*parent, red);
  BaseObject* restricted = doc.addPolygonObject("Restricted", {}, {}, parent);
  // The third argument restricts the tag to the selection "Sel". Such a tag covers part of the
  // object, so it joins the tag list without becoming the object's material.
  TextureTag* selectionTag = doc.addTextureTag(*restricted, blue, "Sel");
  BaseObject* replaced = doc.addPolygonObject("Replaced", {}, {}, parent);
  TextureTag* replacing = doc.addTextureTag(*replaced, blue);
  BaseObject* grandChild = doc.addPolygonObject("Grandchild", {}, {}, replaced);
  BaseObject* sibling = doc.addPolygonObject("Sibling", {}, {}, parent);
  BaseObject* emptyTagged = doc.addPolygonObject("Empty tag", {}, {}, parent);
  // A tag without material separates the two results: the state's tag moves on to this one while
  // its material stays the parent's red.
  TextureTag* noMaterial = doc.addTextureTag(*emptyTagged, nullptr);

  ObjectParseState state = stateAlong({parent, restricted});
  EXPECT_EQ(state.material, red) << "a restricted tag leaves the material";
  EXPECT_EQ(state.textureTag, parentTag);
  // The list collects restricted and unrestricted tags alike, one from each of the two levels, and
  // keeps the object each tag sits on.
  ASSERT_EQ(state.textureTags.size(), 2u);
  EXPECT_EQ(state.textureTags[0].tag, parentTag) << "ancestors first";
  EXPECT_EQ(state.textureTags[0].object, parent);
  EXPECT_EQ(state.textureTags[1].tag, selectionTag);
  EXPECT_EQ(*state.textureTags[1].restriction, String("Sel"));

  state = stateAlong({parent, replaced, grandChild});
  EXPECT_EQ(state.material, blue);
  EXPECT_EQ(state.textureTag, replacing);
  // A sibling's walk goes through the parent but not through the replaced object, so it still ends
  // with red.
  EXPECT_EQ(stateAlong({parent, sibling}).material, red) << "the replacement stays below its object";
  state = stateAlong({parent, emptyTagged});
  EXPECT_EQ(state.textureTag, noMaterial);
  EXPECT_EQ(state.material, red) << "a tag without material keeps the inherited one";
}

TEST_F(ObjectParseStateTest, TagsCamerasAndGenerators) {
  BaseObject* composited = doc.addObject(kObjectBase, "Composited");
  BaseTag* compositing = doc.addTag(*composited, kCompositing);
  // The fake keys its buffer ids by tag, so the list reaches the state only if update() finds this
  // compositing tag on the object.
  queries->objectBufferIds[compositing] = {3, 4};
  BaseObject* child = doc.addObject(kObjectPolygon, "Child", composited);
  BaseTag* polygonTag = doc.addTag(*child, kPolygonObjectTagId);
  // Differs on purpose from the 2 that the state holds where no polygon tag has been met, so a
  // mode that was not taken over would show.
  polygonTag->GetDataInstance()->SetInt32(1010, 0);
  BaseObject* grandChild = doc.addObject(kObjectPolygon, "Grandchild", child);
  BaseObject* renderCamera = doc.addObject(kObjectCamera, "Render cam");
  BaseObject* belowCamera = doc.addObject(kObjectBase, "Below cam", renderCamera);
  // Sits below the render camera, which makes the inherited flag true before this camera is
  // reached; the test shows that another camera clears it.
  BaseObject* otherCamera = doc.addObject(kObjectCamera, "Other cam", renderCamera);
  queries->renderCameras[doc.document()] = renderCamera;
  BaseObject* generator = doc.addObject(5118, "Hidden generator");
  generator->setGeneratorVisible(false);
  // The generated objects hang below the generator's cache root, so the chain has to name
  // generator, root and object in turn.
  BaseObject* root = doc.setCache(*generator, kObjectBase, "Root");
  BaseObject* generated = doc.addPolygonObject("Generated", {}, {}, root);

  const ObjectParseState parentState = stateAlong({composited});
  EXPECT_EQ(parentState.compositingTag, compositing);
  ASSERT_NE(parentState.objectBufferIds, nullptr);
  EXPECT_EQ(*parentState.objectBufferIds, (std::vector<std::int32_t>{3, 4}));
  EXPECT_EQ(parentState.polygonTagMode, 2);
  // Continues from a copy, leaving parentState as it was for the comparisons below.
  ObjectParseState state = parentState;
  state.update(child, false);
  state.update(grandChild, false);
  EXPECT_EQ(state.compositingTag, compositing);
  // Compares the pointers, not the contents: a copied list with the same 3 and 4 would fail.
  EXPECT_EQ(state.objectBufferIds.get(), parentState.objectBufferIds.get()) << "one list, shared below";
  EXPECT_EQ(state.polygonTagMode, 0) << "the polygon tag's mode is inherited";

  EXPECT_TRUE(stateAlong({renderCamera}).isRenderCamera);
  EXPECT_TRUE(stateAlong({renderCamera, belowCamera}).isRenderCamera) << "kept below the camera";
  EXPECT_FALSE(stateAlong({renderCamera, otherCamera}).isRenderCamera);

  EXPECT_TRUE(stateAlong({generator, root, generated}).generatorShown) << "only with the option";
  // The same chain as above with the check turned on. The generator was hidden two levels up, so
  // the result also shows that the flag is passed down to the generated object.
  const ObjectParseState hidden = stateAlong({generator, root, generated}, true);
  EXPECT_FALSE(hidden.generatorShown);
  EXPECT_FALSE(hidden.isRenderable());
}

}  // namespace
}  // namespace pryden
