/*
 * Checks that objects keep their ids from one parse to the next. Document objects take a number
 * from a counter for their kind and store it. Objects generated inside a cache lose their stored
 * id when the cache is rebuilt, so the parser finds it again by the object's path, using the
 * results of the parse before. This needs one parser kept across the parses; the tests change the
 * tree between two calls of parse and compare the ids. An id can also be restored between parses,
 * and colliding paths are settled by walk order.
 */
#include "plugin/parsing/C4dCacheParser.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/NodeTypes.h"
#include "host/scenario/HostScenario.h"
#include "plugin/core/StringHelper.h"
#include "plugin/parsing/ParseOptions.h"
#include "plugin/parsing/PrydenIdUtils.h"
#include "plugin/parsing/SceneIds.h"
#include "support/LogCapture.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using namespace kvhost;
using fixtures::DocumentBuilder;
using quillo::data::Identifier;
using quillo::logging::Level;

constexpr Int32 kGenerator = 5118;
constexpr Int32 kNull = kObjectBase;

class C4dCacheParserTest : public test::PluginTest {
protected:
  Identifier idOf(const BaseObject* object) const { return PrydenIdUtils::getId(object); }

  // The ids of the current results by the result objects' names.
  std::map<std::string, Identifier> resultIds() const {
    // Keyed by name, so results of one name would fall together; the tests name theirs apart. The
    // names are read through the stored pointers, so call this only while the objects of the last
    // parse are alive.
    std::map<std::string, Identifier> ids;
    for (const auto& [key, entry] : parser.currentResults()) {
      ids[StringHelper::toStdString(entry.object->GetName())] = entry.id;
    }
    return ids;
  }

  DocumentBuilder doc;
  SceneIds sceneIds;
  C4dCacheParser parser{&sceneIds};
  ParseOptions options = ParseOptions::liveUpdate(UpdateKind::kFullUpdate);
};

TEST_F(C4dCacheParserTest, DocumentObjectsGetStoredIdsAndGeneratedResultsPathIds) {
  BaseObject* group = doc.addObject(kNull, "Group");
  BaseObject* cube = doc.addObject(kObjectPolygon, "Cube", group);
  BaseObject* lamp = doc.addObject(kObjectLight, "Lamp");
  BaseObject* generator = doc.addObject(kGenerator, "Cloner");
  BaseObject* root = doc.setCache(*generator, kNull, "Root");
  BaseObject* clone = doc.addPolygonObject("Clone", {}, {}, root);
  BaseObject* light = doc.addObject(kObjectLight, "Cached lamp", root);

  parser.parse(doc.document(), options);
  // Document objects in walk order from their kinds' counters.
  EXPECT_EQ(idOf(group), Identifier(1));
  EXPECT_EQ(idOf(cube), Identifier(2));
  // Lights count by themselves, so the lamp gets 1 although the group has it too, and the
  // generator goes on from the cube with 3.
  EXPECT_EQ(idOf(lamp), Identifier(1));
  EXPECT_EQ(idOf(generator), Identifier(3));
  // The cache's results, one entry each, their ids stored on them; the root is no result.
  const auto ids = resultIds();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids.at("Clone"), idOf(clone));
  EXPECT_EQ(ids.at("Cached lamp"), idOf(light));
  EXPECT_TRUE(idOf(clone).isAssigned());
  EXPECT_EQ(idOf(light), Identifier(2)) << "a generated light counts as a light";
  EXPECT_FALSE(idOf(root).isValid());
}

TEST_F(C4dCacheParserTest, ARebuiltCacheKeepsItsGeneratedIds) {
  BaseObject* generator = doc.addObject(kGenerator, "Cloner");
  BaseObject* root = doc.setCache(*generator, kNull, "Root");
  doc.addPolygonObject("A", {}, {}, root);
  doc.addPolygonObject("B", {}, {}, root);
  BaseObject* inner = doc.addObject(kGenerator, "Inner", root);
  // Puts one result a cache deeper, so the ids have to survive at both levels. Inner itself is no
  // result, which leaves three.
  doc.setPolygonCache(*inner, "Deep", {}, {});

  parser.parse(doc.document(), options);
  const auto before = resultIds();
  ASSERT_EQ(before.size(), 3u);

  BaseObject* rebuilt = fixtures::rebuildCache(*generator);
  ASSERT_NE(rebuilt, nullptr);
  // With ids still on the objects, the next parse could pass by reading them, and the path lookup
  // would go untested.
  ASSERT_FALSE(idOf(rebuilt->GetDown()).isValid()) << "a rebuilt cache carries no ids";
  parser.parse(doc.document(), options);
  EXPECT_EQ(resultIds(), before);
  EXPECT_EQ(idOf(rebuilt->GetDown()), before.at("A"));
  EXPECT_EQ(idOf(rebuilt->GetDown()->GetNext()), before.at("B"));
  EXPECT_EQ(parser.previousResults().size(), 3u);
}

TEST_F(C4dCacheParserTest, SiblingsOfDistinctTypesKeepTheirIdsWhenAThirdTypeJoins) {
  BaseObject* generator = doc.addObject(kGenerator, "Cloner");
  BaseObject* root = doc.setCache(*generator, kNull, "Root");
  doc.addPolygonObject("Poly", {}, {}, root);
  doc.addObject(kObjectLight, "Lamp", root);
  parser.parse(doc.document(), options);
  const auto before = resultIds();

  BaseObject* camera = fixtures::makeObject(kObjectCamera, "Cam");
  // Poly moves from index 0 to 1 and Lamp from 1 to 2. Their ids hold because siblings of distinct
  // types are told apart without the index.
  ASSERT_TRUE(camera->InsertUnder(root)) << "first, so every sibling's index moves";
  parser.parse(doc.document(), options);
  const auto after = resultIds();
  EXPECT_EQ(after.at("Poly"), before.at("Poly"));
  EXPECT_EQ(after.at("Lamp"), before.at("Lamp"));
  EXPECT_EQ(after.at("Cam"), Identifier(2)) << "a generated camera from the camera counter";
}

TEST_F(C4dCacheParserTest, SiblingsOfOneTypeAreToldApartByIndex) {
  BaseObject* generator = doc.addObject(kGenerator, "Cloner");
  BaseObject* root = doc.setCache(*generator, kNull, "Root");
  doc.addPolygonObject("First", {}, {}, root);
  doc.addPolygonObject("Second", {}, {}, root);
  parser.parse(doc.document(), options);
  const auto before = resultIds();
  EXPECT_NE(before.at("First"), before.at("Second"));

  // Appended behind the others, unlike InsertUnder, which puts its object first; indexes 0 and 1
  // stay with their objects.
  doc.addPolygonObject("Third", {}, {}, root);
  parser.parse(doc.document(), options);
  const auto after = resultIds();
  EXPECT_EQ(after.at("First"), before.at("First"));
  EXPECT_EQ(after.at("Second"), before.at("Second"));
  EXPECT_EQ(after.size(), 3u);

  // Swapping the two by name swaps nothing: the positions keep their ids.
  root->GetDown()->SetName("Second");
  root->GetDown()->GetNext()->SetName("First");
  parser.parse(doc.document(), options);
  // The object at index 0 is now called Second and still has the id that First had there.
  EXPECT_EQ(resultIds().at("Second"), before.at("First"));
}

TEST_F(C4dCacheParserTest, DeformCachesAreFollowedAloneAndCachedInstancesAreResults) {
  BaseObject* generator = doc.addObject(kGenerator, "Cloner");
  BaseObject* root = doc.setCache(*generator, kNull, "Root");
  BaseObject* bent = doc.addPolygonObject("Bent", {}, {}, root);
  doc.setDeformCache(*bent, kObjectPolygon, "Bent deformed");
  BaseObject* instance = doc.addObject(kObjectInstance, "Copy", root);
  // Here both count, the instance and the object in its cache, whereas a generator such as Cloner
  // gives only what its cache holds.
  doc.setPolygonCache(*instance, "Copy cache", {}, {});
  // A top-level polygon object with a deform cache: a document object, never a result.
  BaseObject* top = doc.addPolygonObject("Top", {}, {});
  doc.setDeformCache(*top, kObjectPolygon, "Top deformed");

  parser.parse(doc.document(), options);
  const auto ids = resultIds();
  EXPECT_FALSE(ids.contains("Bent")) << "collected through its deform cache only";
  EXPECT_TRUE(ids.contains("Bent deformed"));
  EXPECT_TRUE(ids.contains("Copy")) << "an instance inside a cache is a result despite its own cache";
  EXPECT_TRUE(ids.contains("Copy cache"));
  EXPECT_TRUE(ids.contains("Top deformed"));
  EXPECT_FALSE(ids.contains("Top"));
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_TRUE(idOf(top).isAssigned());
}

TEST_F(C4dCacheParserTest, RestoringFindsTheIdOfARebuiltObjectByItsPath) {
  BaseObject* generator = doc.addObject(kGenerator, "Cloner");
  BaseObject* root = doc.setCache(*generator, kNull, "Root");
  BaseObject* group = doc.addObject(kNull, "Group", root);
  doc.addPolygonObject("Leaf", {}, {}, group);
  doc.addObject(kObjectCamera, "Cam", group);
  parser.parse(doc.document(), options);
  const auto before = resultIds();

  // No parse follows: the ids have to come from the results of the earlier one, found by the path
  // through Group.
  BaseObject* rebuilt = fixtures::rebuildCache(*generator);
  BaseObject* leaf = rebuilt->GetDown()->GetDown();
  BaseObject* camera = leaf->GetNext();
  ASSERT_FALSE(idOf(leaf).isValid());
  EXPECT_EQ(parser.restoreId(leaf), before.at("Leaf"));
  EXPECT_EQ(idOf(leaf), before.at("Leaf")) << "stored on the object";
  EXPECT_EQ(parser.restoreId(camera), before.at("Cam"));

  // A generated object that is no result, and a result the last parse did not see, give 0.
  EXPECT_EQ(parser.restoreId(rebuilt->GetDown()), Identifier(0));
  // Added after the parse, so no result has its path; restoring hands out no new id.
  BaseObject* late = doc.addPolygonObject("Late", {}, {}, rebuilt->GetDown());
  EXPECT_EQ(parser.restoreId(late), Identifier(0));
}

TEST_F(C4dCacheParserTest, ADocumentObjectWithoutIdIsReportedOnRestore) {
  BaseObject* cube = doc.addObject(kObjectPolygon, "Cube");
  BaseObject* stored = doc.addObject(kObjectPolygon, "Stored");
  ASSERT_TRUE(PrydenIdUtils::setId(stored, Identifier(77)));
  kalvo::test::LogCapture log;
  EXPECT_EQ(parser.restoreId(stored), Identifier(77));
  // Has to be checked before the cube is restored, as that call logs this very text.
  EXPECT_FALSE(log.contains("Invalid id for cached object: "));
  // For a document object only the stored id counts; without one, the call warns and gives the
  // invalid id.
  EXPECT_EQ(parser.restoreId(cube), quillo::data::invalidIdentifier);
  EXPECT_TRUE(log.contains(Level::Warning, "Invalid id for cached object: Cube <Polygon>")) << log.text();
}

TEST_F(C4dCacheParserTest, CollidingPathsGetIdsOfTheirOwnAndAreLogged) {
  BaseObject* generator = doc.addObject(kGenerator, "Cloner");
  BaseObject* root = doc.setCache(*generator, kNull, "Root");
  // One unique IP for both: their paths hash alike.
  doc.addPolygonObject("A", {}, {}, root)->SetUniqueIP(7);
  doc.addPolygonObject("B", {}, {}, root)->SetUniqueIP(7);

  kalvo::test::LogCapture log;
  parser.parse(doc.document(), options);
  const auto ids = resultIds();
  // Neither result may be lost, nor may the two share an id, although their paths give one hash.
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids.at("A"), ids.at("B"));
  EXPECT_TRUE(ids.at("A").isAssigned() && ids.at("B").isAssigned());
  EXPECT_EQ(idOf(root->GetDown()), ids.at("A"));
  EXPECT_EQ(idOf(root->GetDown()->GetNext()), ids.at("B"));
  EXPECT_TRUE(log.contains(Level::Warning, "Object-Hash Collision between:"));
  // Old names the object the walk met first, new the one that ran into it.
  EXPECT_TRUE(log.contains(Level::Warning, "old: A <Polygon>")) << log.text();
  EXPECT_TRUE(log.contains(Level::Warning, "new: B <Polygon>"));

  // The walk order decides, so the next parse, and a rebuild, give the same ids again.
  parser.parse(doc.document(), options);
  EXPECT_EQ(resultIds(), ids);
  fixtures::rebuildCache(*generator);
  parser.parse(doc.document(), options);
  EXPECT_EQ(resultIds(), ids);
}

// The same tree built with its objects allocated in another order (so at other addresses).
std::map<std::string, Identifier> idsOfTree(bool reversed) {
  DocumentBuilder doc;
  std::vector<BaseObject*> padding;
  if (reversed) {
    for (int i = 0; i < 7; ++i) {
      padding.push_back(fixtures::makeObject(kNull, "Padding"));
    }
  }
  BaseObject* generator = doc.addObject(kGenerator, "Cloner");
  BaseObject* root = doc.setCache(*generator, kNull, "Root");
  const char* names[] = {"P1", "P2", "P3", "P4"};
  if (reversed) {
    // InsertUnder puts each object first, so inserting P4 down to P1 leaves the siblings in the
    // order P1 to P4, as in the other branch.
    for (int i = 3; i >= 0; --i) {
      BaseObject* object = fixtures::makeObject(kObjectPolygon, names[i]);
      // P2 and P3 share the unique IP 9, so their paths collide and the order of the walk has to
      // settle their ids.
      object->SetUniqueIP(i == 1 || i == 2 ? 9 : 0);
      object->InsertUnder(root);
    }
  } else {
    for (int i = 0; i < 4; ++i) {
      doc.addObject(kObjectPolygon, names[i], root)->SetUniqueIP(i == 1 || i == 2 ? 9 : 0);
    }
  }
  // New for each call, so both trees count from the same start; ids carried over from the first
  // would make the maps differ.
  SceneIds sceneIds;
  C4dCacheParser parser(&sceneIds);
  parser.parse(doc.document(), ParseOptions::liveUpdate(UpdateKind::kFullUpdate));
  std::map<std::string, Identifier> ids;
  for (BaseObject* object = root->GetDown(); object != nullptr; object = object->GetNext()) {
    ids[StringHelper::toStdString(object->GetName())] = PrydenIdUtils::getId(object);
  }
  // These were put into no document, so they are freed by hand. That waits until after the parse,
  // so that the tree could not take over their memory.
  for (BaseObject* object : padding) {
    BaseObject::Free(object);
  }
  return ids;
}

TEST_F(C4dCacheParserTest, IdsDoNotDependOnWhereTheObjectsLie) {
  const auto forward = idsOfTree(false);
  const auto reversed = idsOfTree(true);
  EXPECT_EQ(forward, reversed);
  EXPECT_EQ(forward.size(), 4u);
  // Equal maps could also come from one id given to both colliding objects; this rules that out.
  EXPECT_NE(forward.at("P2"), forward.at("P3"));
}

TEST_F(C4dCacheParserTest, TheOptionsFirstBitBuildsTheCachesFirst) {
  BaseObject* generator = doc.addObject(kGenerator, "Cloner");
  // The builder runs only when caches are asked for. Its root is a polygon object and so a result
  // itself, unlike the null roots elsewhere.
  generator->setCacheBuilder([](BaseObject& object) {
    BaseObject* root = fixtures::makeObject(kObjectPolygon, "Built");
    object.setCache(root);
  });
  // Has to come first: after the preparing parse the cache would be there, and the live update
  // would find it.
  parser.parse(doc.document(), options);
  EXPECT_TRUE(resultIds().empty()) << "the live update builds nothing";
  parser.parse(doc.document(), ParseOptions::livePrepare());
  EXPECT_TRUE(resultIds().contains("Built"));
}

class C4dCacheParserStaticsTest : public test::PluginTest {};

TEST_F(C4dCacheParserStaticsTest, ResultObjectsAndUniqueSiblingTypes) {
  DocumentBuilder doc;
  BaseObject* generator = doc.addObject(kGenerator, "Gen");
  BaseObject* root = doc.setCache(*generator, kNull, "Root");
  BaseObject* control = doc.addPolygonObject("Cage", {}, {}, root);
  // Apart from this bit, Cage is like P in the cases below, which is a result.
  control->SetBit(kBitControlObject);
  const struct {
    const char* what;
    const BaseObject* object;
    bool result;
  } cases[] = {
      {"a polygon object in a cache", doc.addPolygonObject("P", {}, {}, root), true},
      {"a light in a cache", doc.addObject(kObjectLight, "L", root), true},
      {"a camera in a cache", doc.addObject(kObjectCamera, "C", root), true},
      {"an instance in a cache", doc.addObject(kObjectInstance, "I", root), true},
      {"a control polygon object", control, false},
      {"a null in a cache", root, false},
      {"a document polygon object", doc.addPolygonObject("Doc", {}, {}), false},
      {"no object", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(C4dCacheParser::isResultObject(c.object), c.result);
  }
  EXPECT_TRUE(C4dCacheParser::siblingsHaveUniqueTypes(nullptr));
  // The table above has filled the cache too: Cage and P are both polygon objects, with a light, a
  // camera and an instance beside them.
  EXPECT_FALSE(C4dCacheParser::siblingsHaveUniqueTypes(root->GetDown())) << "two polygon objects";
  // At the top level stand Gen and Doc, of two types.
  EXPECT_TRUE(C4dCacheParser::siblingsHaveUniqueTypes(generator));
}

}  // namespace
}  // namespace pryden
