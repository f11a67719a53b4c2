#include "host/nodes/Hierarchy.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "detail/HostTest.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/fixtures/Geometry.h"

namespace kvhost {
namespace {

using HierarchyTest = test::HostTest;
using namespace fixtures;

// A walker whose block is a text: each visit appends the object's name to its block, so a block
// shows every ancestor (and generator) whose visit reached it.
class RecordingWalker : public Hierarchy {
public:
  struct Visit {
    std::string name;
    std::string inherited;  // the block as it arrived
    bool control;
    Matrix matrix;
  };

  void* Alloc() override {
    ++allocated;
    return failAlloc ? nullptr : new std::string;
  }
  void Free(void* data) override {
    ++freed;
    delete static_cast<std::string*>(data);
  }
  void CopyTo(const void* source, void* destination) override {
    *static_cast<std::string*>(destination) = *static_cast<const std::string*>(source);
  }
  Bool Do(void* data, BaseObject* object, const Matrix& globalMatrix, Bool controlObject) override {
    auto* block = static_cast<std::string*>(data);
    visits.push_back({object->GetName().utf8(), block ? *block : "(none)", controlObject, globalMatrix});
    if (block) {
      *block += object->GetName().utf8() + "/";
    }
    return answer;
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& v : visits) out.push_back(v.name);
    return out;
  }

  std::vector<Visit> visits;
  int allocated = 0;
  int freed = 0;
  bool failAlloc = false;
  bool answer = true;
};

// A: generator with a cache (root R with child R1) and children A1, A2; B: an object with both a
// deform cache D and a cache C; Z: a plain object last.
struct Scene {
  DocumentBuilder doc;
  BaseObject* a;
  BaseObject* a1;
  BaseObject* b;

  Scene() {
    a = doc.addObject(5118, "A");
    a->SetMl(Matrix(Vector(10, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
    BaseObject* root = doc.setCache(*a, kObjectPolygon, "R");
    root->SetMl(Matrix(Vector(0, 1, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
    doc.addObject(kObjectPolygon, "R1", root);
    a1 = doc.addObject(kObjectPolygon, "A1", a);
    a1->SetBit(kBitControlObject);
    doc.addObject(kObjectPolygon, "A2", a);
    b = doc.addObject(kObjectPolygon, "B");
    doc.setCache(*b, kObjectPolygon, "C");
    doc.setDeformCache(*b, kObjectPolygon, "D");
    doc.addObject(kObjectLight, "Z");
  }
};

TEST_F(HierarchyTest, VisitOrderAndBlockInheritance) {
  Scene scene;
  RecordingWalker walker;
  std::string start = "start/";
  ASSERT_TRUE(walker.Run(scene.doc.document(), false, 1.0, true, 0, &start, nullptr));

  struct Expected {
    const char* name;
    const char* inherited;
  };
  // Each object, then its deform cache or else its cache, then its children; a value written into
  // an object's block reaches its cache and children, never its next sibling.
  const Expected expected[] = {
      {"A", "start/"},   {"R", "start/A/"},  {"R1", "start/A/R/"}, {"A1", "start/A/"},
      {"A2", "start/A/"}, {"B", "start/"},    {"D", "start/B/"},    {"Z", "start/"},
  };
  ASSERT_EQ(walker.visits.size(), std::size(expected));
  for (std::size_t i = 0; i < walker.visits.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(walker.visits[i].name, expected[i].name);
    EXPECT_EQ(walker.visits[i].inherited, expected[i].inherited);
  }
  EXPECT_EQ(start, "start/");  // the start data is copied, never written
  EXPECT_EQ(walker.allocated, walker.freed);
  EXPECT_EQ(walker.allocated, 8);

  // The control flag is the object's control bit; the matrix its global one.
  EXPECT_TRUE(walker.visits[3].control);
  EXPECT_FALSE(walker.visits[4].control);
  EXPECT_EQ(walker.visits[2].matrix.off, Vector(10, 1, 0));
}

TEST_F(HierarchyTest, AnswersAndMissingBlocksDoNotChangeTheWalk) {
  Scene scene;
  RecordingWalker refusing;
  refusing.answer = false;
  EXPECT_TRUE(refusing.Run(scene.doc.document(), false, 1.0, false, 0, nullptr, nullptr));
  EXPECT_EQ(refusing.visits.size(), 8u);

  RecordingWalker noBlocks;
  noBlocks.failAlloc = true;
  EXPECT_TRUE(noBlocks.Run(scene.doc.document(), false, 1.0, false, 0, nullptr, nullptr));
  ASSERT_EQ(noBlocks.visits.size(), 8u);
  EXPECT_EQ(noBlocks.visits[1].inherited, "(none)");
  EXPECT_EQ(noBlocks.freed, 0);

  EXPECT_FALSE(noBlocks.Run(nullptr, false, 1.0, false, 0, nullptr, nullptr));
}

TEST_F(HierarchyTest, BuildFlagLetsGeneratorsBuildTheirCachesFirst) {
  DocumentBuilder doc;
  BaseObject* generator = doc.addObject(5118, "Generator");
  int builds = 0;
  generator->setCacheBuilder([&](BaseObject& g) {
    ++builds;
    BaseObject* root = makeObject(5118, "Built " + std::to_string(builds));
    // The new cache holds a generator of its own, which builds when the walk reaches it.
    BaseObject* inner = makeObject(5118, "Inner");
    inner->InsertUnder(root);
    inner->setCacheBuilder([](BaseObject& i) { i.setCache(makePolygonObject("Leaf", quadPoints(), quadPolygons())); });
    g.setCache(root);
  });

  RecordingWalker walker;
  ASSERT_TRUE(walker.Run(doc.document(), false, 1.0, false, 0, nullptr, nullptr));
  EXPECT_EQ(builds, 0);  // without build flag 4 nothing is built
  EXPECT_EQ(walker.names(), (std::vector<std::string>{"Generator"}));

  RecordingWalker building;
  ASSERT_TRUE(building.Run(doc.document(), false, 1.0, false, kHierarchyBuildCaches, nullptr, nullptr));
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(building.names(), (std::vector<std::string>{"Generator", "Built 1", "Inner", "Leaf"}));

  // Every run with the flag builds again.
  RecordingWalker again;
  ASSERT_TRUE(again.Run(doc.document(), false, 1.0, false, kHierarchyBuildCaches, nullptr, nullptr));
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(again.visits[1].name, "Built 2");
}

}  // namespace
}  // namespace kvhost
