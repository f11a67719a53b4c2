/*
 * Checks how an element of an object path is identified and how that choice shapes the path's
 * hash. Flags pick which properties of an object count, depending on a stored id, a unique IP,
 * whether the object is generated and whether its siblings have distinct types. The first test
 * pins the flags themselves, the second their effect on hash values.
 */
#include "plugin/parsing/ObjectPath.h"

#include <gtest/gtest.h>

#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/NodeTypes.h"
#include "host/scenario/HostScenario.h"
#include "plugin/parsing/PrydenIdUtils.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using namespace kvhost;
using fixtures::DocumentBuilder;
using quillo::data::Identifier;

class ObjectPathTest : public test::PluginTest {
protected:
  DocumentBuilder doc;
};

TEST_F(ObjectPathTest, HashFlagsSayWhatIdentifiesAnElement) {
  BaseObject* withId = doc.addObject(kObjectPolygon, "With id");
  ASSERT_TRUE(PrydenIdUtils::setId(withId, Identifier(5)));
  BaseObject* withoutId = doc.addObject(kObjectPolygon, "Without id");
  BaseObject* generator = doc.addObject(5118, "Gen");
  BaseObject* root = doc.setCache(*generator, kObjectBase, "Root");
  BaseObject* plain = doc.addPolygonObject("Plain", {}, {}, root);
  BaseObject* withIp = doc.addPolygonObject("Ip", {}, {}, root);
  withIp->SetUniqueIP(12);
  BaseObject* noneIp = doc.addPolygonObject("No ip", {}, {}, root);
  // The value lies above the Int32 range as an unsigned number, so the cast keeps its bit pattern
  // and gives a negative IP.
  noneIp->SetUniqueIP(static_cast<Int32>(0x80000001u));
  BaseObject* cachedWithId = doc.addPolygonObject("Cached with id", {}, {}, root);
  ASSERT_TRUE(PrydenIdUtils::setId(cachedWithId, Identifier(6)));

  using namespace HashFlags;
  // The expected flags are written as kAll less what does not count. With a unique IP, index and
  // type both drop out, so distinct sibling types change nothing; without one, distinct types
  // remove just the index.
  const struct {
    const char* what;
    BaseObject* object;
    bool uniqueTypes;
    std::uint32_t flags;
  } cases[] = {
      {"a document object with an id: its id alone", withId, false, kStoredId},
      {"even among siblings of one type", withId, true, kStoredId},
      {"a document object without id", withoutId, false, kAll & ~kStoredId & ~kUniqueIp},
      {"a generated object without unique IP", plain, false, kAll & ~kStoredId & ~kUniqueIp},
      {"... among siblings of distinct types", plain, true, kAll & ~kStoredId & ~kUniqueIp & ~kIndex},
      {"a generated object with a unique IP", withIp, false, kAll & ~kStoredId & ~kIndex & ~kType},
      {"... among siblings of distinct types", withIp, true, kAll & ~kStoredId & ~kIndex & ~kType},
      {"0x80000001 is no unique IP", noneIp, false, kAll & ~kStoredId & ~kUniqueIp},
      {"a generated object's stored id is not taken", cachedWithId, false, kAll & ~kStoredId & ~kUniqueIp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectPath path;
    // The location is GeneratorCache even for the document objects, so their differing flags come
    // from the object and not from this argument.
    path.elements.push_back(ObjectPathElement::of(c.object, NodeLocation::GeneratorCache, 0, c.uniqueTypes));
    path.hash();
    EXPECT_EQ(path.elements[0].hashFlags, c.flags);
  }
}

TEST_F(ObjectPathTest, TheHashTakesWhatTheFlagsName) {
  BaseObject* generator = doc.addObject(5118, "Gen");
  BaseObject* root = doc.setCache(*generator, kObjectBase, "Root");
  BaseObject* object = doc.addPolygonObject("P", {}, {}, root);
  // Builds a fresh one-element path per call around the same object, so two results can differ
  // only through the arguments or through a change made to the object in between.
  auto hashOf = [&](std::int32_t index, bool uniqueTypes, Identifier anchor = Identifier(1)) {
    ObjectPath path;
    path.anchorId = anchor;
    path.elements.push_back(ObjectPathElement::of(object, NodeLocation::GeneratorCache, index, uniqueTypes));
    return path.hash();
  };
  EXPECT_NE(hashOf(0, false), hashOf(1, false)) << "the index counts among siblings of one type";
  EXPECT_EQ(hashOf(0, true), hashOf(1, true)) << "not among siblings of distinct types";
  EXPECT_NE(hashOf(0, true), hashOf(0, true, Identifier(2))) << "the anchor counts";
  // An invalid anchor is still hashed repeatably; the test makes no claim about how it compares
  // with a valid one.
  EXPECT_EQ(hashOf(0, true, quillo::data::invalidIdentifier), hashOf(0, true, quillo::data::invalidIdentifier));
  object->SetUniqueIP(3);
  // Taken while the IP is 3, with sibling types not distinct. Index 0 against 1 mattered in that
  // setting before the IP was set and no longer does, while changing the IP to 4 does.
  const std::uint64_t three = hashOf(0, false);
  EXPECT_EQ(three, hashOf(1, false)) << "a unique IP replaces the index";
  object->SetUniqueIP(4);
  EXPECT_NE(three, hashOf(0, false));
}

}  // namespace
}  // namespace pryden
