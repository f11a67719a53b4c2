/*
 * Builds small documents in memory and checks the parse helpers on them: the shadow map size
 * lookup, the object walk, the test for final polygon objects, the link of an instance object and
 * the forced building of generator caches.
 */
#include "plugin/parsing/C4dSceneParseUtils.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/NodeTypes.h"
#include "host/scenario/HostScenario.h"
#include "plugin/core/StringHelper.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using namespace kvhost;
using fixtures::DocumentBuilder;

class C4dSceneParseUtilsTest : public test::PluginTest {};

TEST_F(C4dSceneParseUtilsTest, ShadowMapSizes) {
  // Codes 1 to 7 give 128 << code, so 1 is 256 and 7 is 16384; 0 and codes beyond either end give
  // -1.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0, -1},    {1, 256},   {2, 512},    {3, 1024}, {4, 2048},
                                                          {5, 4096}, {6, 8192}, {7, 16384}, {8, -1},   {-3, -1}};
  for (const auto& [code, size] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(shadowMapSizeForCode(code), size);
  }
}

TEST_F(C4dSceneParseUtilsTest, ObjectsAfterAnObjectInDocumentOrderAndInstanceTargets) {
  DocumentBuilder doc;
  BaseObject* a = doc.addObject(kObjectBase, "A");
  BaseObject* b = doc.addObject(kObjectBase, "B", a);
  doc.addObject(kObjectBase, "C", b);
  doc.addObject(kObjectBase, "D", a);
  doc.addObject(kObjectBase, "E");
  std::vector<std::string> names;
  // The walk starts with B itself and does not stop at the end of its subtree: child C, sibling D,
  // then E beside the parent. A comes before B and is left out.
  forEachObject(b, [&](BaseObject* object) { names.push_back(StringHelper::toStdString(object->GetName())); });
  EXPECT_EQ(names, (std::vector<std::string>{"B", "C", "D", "E"}));

  BaseObject* instance = doc.addObject(kObjectInstance, "Inst");
  EXPECT_EQ(getInstanceTarget(instance), nullptr);
  instance->GetDataInstance()->SetLink(1001, a);
  EXPECT_EQ(getInstanceTarget(instance), a);
  EXPECT_EQ(getInstanceTarget(a), nullptr) << "not an instance object";

  BaseObject* control = doc.addPolygonObject("Cage", {}, {});
  control->SetBit(kBitControlObject);
  EXPECT_FALSE(isFinalPolygonObject(control));
  EXPECT_TRUE(isFinalPolygonObject(doc.addPolygonObject("P", {}, {})));
  EXPECT_FALSE(isFinalPolygonObject(a));
}

TEST_F(C4dSceneParseUtilsTest, PreparingCachesLetsEveryGeneratorBuild) {
  DocumentBuilder doc;
  BaseObject* generator = doc.addObject(5118, "Gen");
  // The test never sets the cache itself, so a cache found afterwards shows that the call ran this
  // builder.
  generator->setCacheBuilder([](BaseObject& object) { object.setCache(fixtures::makeObject(kObjectPolygon, "Built")); });
  C4dSceneParseUtils::forceCachePrepare(doc.document());
  ASSERT_NE(generator->GetCache(), nullptr);
  C4dSceneParseUtils::forceCachePrepare(nullptr);
}

}  // namespace
}  // namespace pryden
