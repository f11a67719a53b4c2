#include "scenemodel/SceneManifest.h"

#include <gtest/gtest.h>

namespace pryden::shared {
namespace {

TEST(SceneManifestTest, KindCodesSelectTheirLists) {
  SceneManifest manifest;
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

}  // namespace
}  // namespace pryden::shared
