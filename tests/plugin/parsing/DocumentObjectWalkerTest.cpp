/*
 * Walks one document that combines nested visibility, a generator cache, a deform cache and a
 * moved object, and checks the state handed out for each object. A full parse through the hook's
 * cache parser comes first, because the walk reports ids that the parse gives out. The dirty flags
 * are then cleared and a single matrix is changed, so the walk has exactly one known difference to
 * report.
 */
#include "plugin/parsing/DocumentObjectWalker.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/NodeTypes.h"
#include "host/scenario/HostScenario.h"
#include "plugin/core/StringHelper.h"
#include "plugin/parsing/C4dCacheParser.h"
#include "plugin/parsing/ParseOptions.h"
#include "plugin/parsing/PrydenIdUtils.h"
#include "support/plugin/FakeSceneHook.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using namespace kvhost;
using fixtures::DocumentBuilder;
using quillo::data::Identifier;

class DocumentObjectWalkerTest : public test::PluginTest {
protected:
  test::InstalledSceneHookLookup hookLookup;
};

TEST_F(DocumentObjectWalkerTest, StatesOfTheDiagnosticWalk) {
  DocumentBuilder doc;
  test::FakeSceneHook* hook = test::FakeSceneHook::attachTo(*doc.document());
  BaseObject* top = doc.addObject(kObjectBase, "Top");
  // Three cases of visibility: "Top" is switched off, the undefined child inherits that, and the
  // child set to on is visible despite its hidden parent.
  top->SetRenderMode(kModeOff);
  BaseObject* undefinedChild = doc.addObject(kObjectBase, "Undefined child", top);
  BaseObject* onChild = doc.addObject(kObjectBase, "On child", top);
  onChild->SetRenderMode(kModeOn);
  BaseObject* generator = doc.addObject(5118, "Gen");
  BaseObject* root = doc.setCache(*generator, kObjectBase, "Root");
  // The control bit is set on the object inside the cache, not on the generator, and has to show
  // up in the state of "Generated".
  doc.addPolygonObject("Generated", {}, {}, root)->SetBit(kBitControlObject);
  BaseObject* bent = doc.addPolygonObject("Bent", {}, {});
  doc.setDeformCache(*bent, kObjectPolygon, "Bent deformed");
  BaseObject* last = doc.addObject(kObjectBase, "Last");
  hook->getCacheParser()->parse(doc.document(), ParseOptions::liveUpdate(UpdateKind::kFullUpdate));
  // Must follow the parse and precede SetMl: clearing later would wipe the change that the dirty
  // checks on "Last" look for.
  for (BaseObject* object : {top, undefinedChild, onChild, generator, bent, last}) {
    object->clearDirtyFlags();
  }
  // Only the offset moves and the axes stay those of the identity, so the matrix flag is raised
  // while the data flag stays clear.
  last->SetMl(Matrix(Vector(1, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));

  std::map<std::string, WalkState> states;
  std::vector<std::string> order;
  // The states are copied by name for the checks below. emplace keeps the first state of a name,
  // so names must be unique here; a second visit to an object would show up in the order list
  // instead.
  DocumentObjectWalker(doc.document()).walk([&](BaseObject* object, const WalkState& state) {
    const std::string name = StringHelper::toStdString(object->GetName());
    order.push_back(name);
    states.emplace(name, state);
  });
  // A cache is walked directly after its owner and before the owner's next sibling.
  EXPECT_EQ(order, (std::vector<std::string>{"Top", "Undefined child", "On child", "Gen", "Root", "Generated",
                                             "Bent", "Bent deformed", "Last"}));
  EXPECT_FALSE(states.at("Top").visible);
  EXPECT_FALSE(states.at("Undefined child").visible) << "mode 2 keeps the parent's visibility";
  EXPECT_FALSE(states.at("Undefined child").parentVisible);
  EXPECT_TRUE(states.at("On child").visible);
  EXPECT_EQ(states.at("Undefined child").depth, 1);
  EXPECT_EQ(states.at("Gen").depth, 0) << "depth restored for the next sibling";
  EXPECT_TRUE(states.at("Gen").visible) << "and visibility";

  const WalkState& generated = states.at("Generated");
  EXPECT_TRUE(generated.inCache);
  EXPECT_FALSE(generated.inDeformCache);
  EXPECT_EQ(generated.cacheParentId, PrydenIdUtils::getId(generator));
  // depth counts levels across the cache border, Gen 0, Root 1, Generated 2, whereas cacheDepth
  // counts entered caches and is 1 for both Root and Generated.
  EXPECT_EQ(generated.depth, 2);
  EXPECT_EQ(generated.cacheDepth, 1);
  EXPECT_TRUE(generated.control);
  EXPECT_EQ(states.at("Root").currentId, Identifier(0)) << "no result: no id";
  EXPECT_EQ(states.at("Root").cacheDepth, 1);
  EXPECT_TRUE(states.at("Bent deformed").inDeformCache);
  EXPECT_TRUE(states.at("Bent deformed").currentId.isAssigned());
  EXPECT_FALSE(states.at("Last").inCache);
  EXPECT_EQ(states.at("Last").cacheDepth, 0);
  EXPECT_EQ(states.at("Last").currentId, PrydenIdUtils::getId(last));

  EXPECT_TRUE(states.at("Last").dirty);
  EXPECT_TRUE(states.at("Last").dirtyFlags[WalkState::Matrix]);
  EXPECT_FALSE(states.at("Last").dirtyFlags[WalkState::Data]);
  EXPECT_EQ(states.at("Last").dirtyCounters[WalkState::Matrix], last->GetDirty(kDirtyMatrix));
  EXPECT_FALSE(states.at("Top").dirty);
  EXPECT_EQ(states.at("Top").sceneHook, hook);
}

}  // namespace
}  // namespace pryden
