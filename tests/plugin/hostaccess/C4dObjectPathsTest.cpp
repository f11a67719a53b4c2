/*
 * Checks the helpers that tell where an object sits and what hangs on it: paths, labels, tag
 * searches, the object walk and a small gamma lookup. The tests build small hierarchies, some with
 * a generator cache. The root of a cache has no parent of its own, so paths, label chains and
 * upward tag searches have to cross from it to the generator. Several lookups are also given a
 * null object and answer with an empty string or null.
 */
#include "plugin/hostaccess/C4dObjectPaths.h"

#include <gtest/gtest.h>

#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/NodeTypes.h"
#include "host/scenario/HostScenario.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/hostaccess/C4dHelper.h"
#include "plugin/hostaccess/InstanceModes.h"

namespace pryden {
namespace {

using namespace kvhost;
using fixtures::DocumentBuilder;

constexpr Int32 kGenerator = 5118;

class C4dObjectPathsTest : public ::testing::Test {
protected:
  HostScenario host;
  DocumentBuilder doc;
};

// Clone 1 climbs to Root, crosses from there to Cloner and ends at Group, and the names are joined
// from the outermost inwards.
TEST_F(C4dObjectPathsTest, HostPathsClimbThroughParentsAndGeneratorCaches) {
  BaseObject* group = doc.addObject(5140, "Group");
  BaseObject* cube = doc.addObject(kObjectPolygon, "Cube", group);
  BaseObject* generator = doc.addObject(kGenerator, "Cloner", group);
  BaseObject* cacheRoot = doc.setCache(*generator, kObjectBase, "Root");
  BaseObject* cached = doc.addObject(kObjectPolygon, "Clone 1", cacheRoot);
  BaseObject* top = doc.addObject(kObjectPolygon, "Top");

  EXPECT_EQ(C4dHelper::getHostPath(top), "/Top");
  EXPECT_EQ(C4dHelper::getHostPath(cube), "/Group/Cube");
  // A cache's root goes on through the generator whose cache holds it.
  EXPECT_EQ(C4dHelper::getHostPath(cacheRoot), "/Group/Cloner/Root");
  EXPECT_EQ(C4dHelper::getHostPath(cached), "/Group/Cloner/Root/Clone 1");
  EXPECT_EQ(C4dHelper::getHostPath(nullptr), "");
}

// A detailed label is the name, a short type in brackets and, for instances, a mark in braces. The
// Cache- prefix belongs to the root of a cache alone, so Lamp just below it has none.
TEST_F(C4dObjectPathsTest, LabelsWithTypesCacheMarksAndInstanceMarks) {
  BaseObject* cube = doc.addObject(kObjectPolygon, "Cube");
  BaseObject* generator = doc.addObject(kGenerator, "Array");
  BaseObject* cacheRoot = doc.setCache(*generator, kObjectPolygon, "Cached");
  BaseObject* below = doc.addObject(kObjectLight, "Lamp", cacheRoot);
  BaseObject* copy = doc.addObject(kObjectInstance, "Copy");
  BaseObject* render = doc.addObject(kObjectInstance, "Render");
  // The mode picks the mark: left unset it gives {I}, 1 gives {RI} and 2 gives {MI}.
  render->GetDataInstance()->SetInt32(kInstanceMode, 1);
  BaseObject* multi = doc.addObject(kObjectInstance, "Multi");
  multi->GetDataInstance()->SetInt32(kInstanceMode, 2);
  BaseObject* named = doc.addObject(kObjectSphere, "Ball");
  named->SetName("Käse");

  struct Case {
    const char* what;
    const BaseObject* object;
    bool details;
    const char* label;
  };
  const Case cases[] = {
      {"plain name", cube, false, "Cube"},
      {"with its type", cube, true, "Cube[Poly]"},
      {"a cache's root has no parent", cacheRoot, true, "Cached[Cache-Poly]"},
      {"an object below a cache's root has one", below, true, "Lamp[Ligh]"},
      {"an instance object", copy, true, "Copy[Inst]{I}"},
      {"a render instance", render, true, "Render[Inst]{RI}"},
      {"a multi-instance", multi, true, "Multi[Inst]{MI}"},
      {"marks only with details", multi, false, "Multi"},
      {"a name of several-byte letters", named, true, "Käse[Sphe]"},
      {"no object", nullptr, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(C4dHelper::getObjectLabel(c.object, c.details), c.label);
  }
  // A mode 2 instance counts as a render instance as well, so code that treats the two differently
  // has to ask isInstanceMode2 too.
  EXPECT_TRUE(isRenderInstance(render));
  EXPECT_FALSE(isInstanceMode2(render));
  EXPECT_TRUE(isRenderInstance(multi) && isInstanceMode2(multi));
  EXPECT_FALSE(isRenderInstance(copy) || isRenderInstance(nullptr) || isInstanceMode2(nullptr));

  EXPECT_EQ(C4dHelper::getObjectLabelChain(below, true),
            (std::vector<std::string>{"Array[Gene]", "Cached[Cache-Poly]", "Lamp[Ligh]"}));
  EXPECT_EQ(C4dHelper::getObjectLabelPath(below, false), "/Array/Cached/Lamp");
  // A null object keeps its place as an empty label, so the labels line up with the objects passed
  // in.
  EXPECT_EQ(C4dHelper::getObjectLabels({cube, copy, nullptr}, false), (std::vector<std::string>{"Cube", "Copy", ""}));
}

TEST_F(C4dObjectPathsTest, TagsFoundOnTheObjectUpItsHierarchyAndByRestriction) {
  BaseMaterial* plain = doc.addMaterial(kMaterialStandard, "Plain");
  BaseMaterial* own = doc.addMaterial(kPrydenMaterialId, "Own");
  BaseObject* parent = doc.addObject(kObjectBase, "Parent");
  BaseObject* generator = doc.addObject(kGenerator, "Generator", parent);
  BaseObject* cacheRoot = doc.setCache(*generator, kObjectPolygon, "Cached");
  BaseTag* phong = doc.addTag(*parent, kTagPhong);
  // The root's tags stand in the order A, UVW, B, A. The repeated name tells a first match from a
  // last one, and the UVW tag in between has to be passed over by the texture tag searches.
  TextureTag* a1 = doc.addTextureTag(*cacheRoot, plain, "A");
  doc.addTag(*cacheRoot, kTagUVW);
  TextureTag* b = doc.addTextureTag(*cacheRoot, own, "B");
  TextureTag* a2 = doc.addTextureTag(*cacheRoot, plain, "A");

  EXPECT_EQ(C4dHelper::findTagUpwards(cacheRoot, kTagPhong), phong);  // through the generator's parent
  EXPECT_EQ(C4dHelper::findTagUpwards(cacheRoot, kTagTexture), a1);
  EXPECT_EQ(C4dHelper::findTagUpwards(cacheRoot, kTagCompositing), nullptr);
  // Unlike findTagUpwards, this looks at the object alone, so the parent's phong tag is not found.
  EXPECT_EQ(C4dHelper::findFirstTag(cacheRoot, kTagPhong), nullptr);
  EXPECT_EQ(C4dHelper::findFirstTag(parent, kTagPhong), phong);
  EXPECT_EQ(C4dHelper::findFirstTag(nullptr, kTagPhong), nullptr);

  EXPECT_EQ(C4dHelper::findLastTextureTag(cacheRoot, "A"), a2);
  EXPECT_EQ(C4dHelper::findLastTextureTag(cacheRoot, "B"), b);
  EXPECT_EQ(C4dHelper::findLastTextureTag(cacheRoot), a2);
  EXPECT_EQ(C4dHelper::findLastTextureTag(cacheRoot, "C"), nullptr);
  EXPECT_EQ(C4dHelper::findLastTextureTag(parent), nullptr);
  EXPECT_EQ(C4dHelper::findLastTextureTag(nullptr, "A"), nullptr);

  // The choice goes by the material's type, so b is found although another texture tag follows it.
  EXPECT_EQ(C4dHelper::findOwnMaterialTag(cacheRoot), b);
  EXPECT_EQ(C4dHelper::findOwnMaterialTag(parent), nullptr);
  EXPECT_EQ(C4dHelper::getLastTag(cacheRoot), a2);
}

// A parent comes before its children, and they come before its next sibling. Siblings of the start
// object are visited too, which is how B is reached. The result is true when the walk ran to its
// end and false when the predicate stopped it.
TEST_F(C4dObjectPathsTest, WalksDepthFirstAndStopsWhenThePredicateSaysSo) {
  BaseObject* a = doc.addObject(kObjectBase, "A");
  doc.addObject(kObjectBase, "A1", a);
  BaseObject* a2 = doc.addObject(kObjectBase, "A2", a);
  doc.addObject(kObjectBase, "A2x", a2);
  doc.addObject(kObjectBase, "B");

  std::vector<std::string> visited;
  const auto visit = [&visited](BaseObject* object) {
    visited.push_back(object->GetName().utf8());
    return true;
  };
  EXPECT_TRUE(C4dHelper::walkObjects(doc.document(), doc.document()->GetFirstObject(), visit));
  EXPECT_EQ(visited, (std::vector<std::string>{"A", "A1", "A2", "A2x", "B"}));

  visited.clear();
  const auto stopAtSecond = [&visited](BaseObject* object) {
    visited.push_back(object->GetName().utf8());
    return visited.size() < 2;
  };
  EXPECT_FALSE(C4dHelper::walkObjects(doc.document(), doc.document()->GetFirstObject(), stopAtSecond));
  EXPECT_EQ(visited, (std::vector<std::string>{"A", "A1"}));
  // The list still holds two names, so a call to the predicate would return false; true shows that
  // an empty walk does not call it.
  EXPECT_TRUE(C4dHelper::walkObjects(doc.document(), nullptr, stopAtSecond));
}

TEST_F(C4dObjectPathsTest, GammaByColourMode) {
  // The value for mode 1 is 1 / 2.2 as a float, the inverse of mode 2. Modes 0 and 3 fall back to
  // 1, which changes nothing.
  EXPECT_EQ(C4dHelper::gammaForColorMode(1), 0.45454544f);
  EXPECT_EQ(C4dHelper::gammaForColorMode(2), 2.2f);
  EXPECT_EQ(C4dHelper::gammaForColorMode(0), 1.0f);
  EXPECT_EQ(C4dHelper::gammaForColorMode(3), 1.0f);
}

}  // namespace
}  // namespace pryden
