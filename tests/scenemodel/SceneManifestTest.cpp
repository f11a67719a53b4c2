/*
 * Checks SceneManifest, which holds one Manifest change list per sort of scene data plus two
 * flags, scene removed and full update. Callers reach a list through its accessor or by record
 * kind, and prepareForParse marks the entries of whole lists for removal by a set of flag bits.
 * The setters pass ownership of a list to the manifest.
 */
#include "scenemodel/SceneManifest.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace pryden::shared {
namespace {

TEST(SceneManifestTest, KindCodesSelectTheirLists) {
  SceneManifest manifest;
  // Lists are compared by address, so a code must give the very list the accessor returns, not one
  // with equal content. Codes without a list give null.
  const struct {
    std::int32_t code;
    Manifest* list;
  } cases[] = {
      {2, &manifest.cameraManifest()},
      {3, &manifest.meshManifest()},
      {4, &manifest.materialManifest()},
      {5, &manifest.lightManifest()},
      {6, &manifest.volumeManifest()},
      {9, &manifest.instanceManifest()},
      {10, &manifest.renderSettingsManifest()},
      {1, nullptr},
      {7, nullptr},
      {8, nullptr},
      {0, nullptr},
      {11, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(manifest.manifestForKind(static_cast<RecordKind>(c.code)), c.list);
  }
}

TEST(SceneManifestTest, ListsAreSeparateAndConstAccessCreatesNothing) {
  SceneManifest manifest;
  // The const view refers to the same manifest, so it sees later writes while its own accessors go
  // through the const overloads.
  const SceneManifest& view = manifest;
  EXPECT_EQ(view.lightManifest().size(), 0u);
  manifest.lightManifest().recordUpsert(1, 5, 520);
  manifest.vertexManifest().setEntry(1, 9);
  EXPECT_EQ(view.lightManifest().size(), 1u);
  EXPECT_EQ(view.vertexManifest().getEntry(1).hash, 9u);
  EXPECT_EQ(view.meshManifest().size(), 0u);
  EXPECT_EQ(view.normalManifest().size(), 0u);
  EXPECT_FALSE(view.isSceneRemoved());
  manifest.markSceneRemoved();
  EXPECT_TRUE(view.isSceneRemoved());
}


TEST(SceneManifestTest, PrepareForParseMarksTheListsOfTheSetBits) {
  using Accessor = Manifest& (SceneManifest::*)();
  // Mesh settings and material assignment share bit 0x200, so they can only be marked together.
  const struct {
    const char* name;
    Accessor list;
    std::uint32_t bit;  // 0: no bit marks it
  } lists[] = {
      {"camera", &SceneManifest::cameraManifest, 0x8},
      {"light", &SceneManifest::lightManifest, 0x20},
      {"volume", &SceneManifest::volumeManifest, 0x40},
      {"material", &SceneManifest::materialManifest, 0x80},
      {"mesh settings", &SceneManifest::meshManifest, 0x200},
      {"material assignment", &SceneManifest::materialAssignmentManifest, 0x200},
      {"vertices", &SceneManifest::vertexManifest, 0x400},
      {"normals", &SceneManifest::normalManifest, 0x800},
      {"texcoords", &SceneManifest::texcoordManifest, 0x1000},
      {"indices", &SceneManifest::indexManifest, 0x2000},
      {"instance", &SceneManifest::instanceManifest, 0x4000},
      {"render settings", &SceneManifest::renderSettingsManifest, 0},
  };
  // Covers the bits of the table one by one, bits that belong to no list, and mixtures. For
  // example 0x8 | 0x4000 | 0x200 must mark camera, instance, mesh settings and material assignment
  // and leave the other eight lists alone.
  const std::uint32_t flagCases[] = {0x8,  0x20,   0x40,   0x80, 0x200, 0x400, 0x800,      0x1000,
                                     0x2000, 0x4000, 0x1,  0x2,  0x4,   0x10,  0x100,      0x8000,
                                     0x10000, 0,    0x8 | 0x4000 | 0x200, 0xffffffffu};
  for (const std::uint32_t flags : flagCases) {
    SCOPED_TRACE(flags);
    // Marks stay on the entries, so each flag value needs a new manifest.
    SceneManifest manifest;
    for (const auto& l : lists) {
      (manifest.*l.list)().getOrCreateEntry(1);
    }
    manifest.prepareForParse(flags);
    for (const auto& l : lists) {
      SCOPED_TRACE(l.name);
      EXPECT_EQ((manifest.*l.list)().isMarkedRemove(1), (flags & l.bit) != 0);
    }
  }
}

TEST(SceneManifestTest, SettersTakeListsOverAndFreeTheOnesHeldBefore) {
  struct CountedManifest : Manifest {
    explicit CountedManifest(int& freed) : freed(freed) {}
    ~CountedManifest() override { ++freed; }
    int& freed;
  };
  // Declared before the manifest, because locals are destroyed in reverse order and a counted list
  // writes to this counter when it is freed.
  int freed = 0;
  SceneManifest manifest;
  auto first = std::make_unique<CountedManifest>(freed);
  Manifest* const firstList = first.get();
  manifest.setInstanceManifest(std::move(first));
  EXPECT_EQ(&manifest.instanceManifest(), firstList);
  manifest.setInstanceManifest(std::make_unique<Manifest>(std::vector<ManifestEntry>{{4, 2, 40}}));
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(manifest.instanceManifest().entryList(), (std::vector<ManifestEntry>{{4, 2, 40}}));
  {
    SceneManifest owner;
    owner.setMaterialAssignmentManifest(std::make_unique<CountedManifest>(freed));
  }
  EXPECT_EQ(freed, 2);
  EXPECT_FALSE(manifest.isFullUpdate());
  manifest.markFullUpdate();
  EXPECT_TRUE(manifest.isFullUpdate());
}

}  // namespace
}  // namespace pryden::shared
