/*
 * Checks the step that turns a finished render into one analytics event. A recording
 * implementation of the analytics interface receives it, so the tests see which request and camera
 * reportFinishedRender hands over, and whether it hands over anything. The other tests call the
 * helpers directly: text tables, camera reduction, scene totals and material channel counts.
 */
#include "analytics/RenderReport.h"

#include <limits>

#include <gtest/gtest.h>

namespace kalvo::analytics {
namespace {

// Records what reaches the analytics.
class RecordingAnalytics final : public IRendererAnalytics {
public:
  void init(const AnalyticsHardwareInfo&, const pryden::shared::VersionInformation&, AnalyticsPermission) override {}
  void sendRenderRequestEvent(const RenderRequestInfo& request, const pryden::shared::RenderSettings&,
                              const CameraInfo& camera, const SceneStatistics&,
                              const std::vector<MaterialChannelCount>&) override {
    requests.push_back(request);
    cameras.push_back(camera);
  }
  void sendConnectorEvent(const SourceToolInfo&, const ConnectorEvent&) override {}

  std::vector<RenderRequestInfo> requests;
  std::vector<CameraInfo> cameras;
};

TEST(RenderReportTest, OnlyTheRenderOutputAndTheEditorViewportReport) {
  const pryden::shared::RenderSettings settings(1);
  // The range covers both reported targets, 2 and 4, with their neighbours and a negative value,
  // so a range check from 2 to 4 would fail at 3.
  for (std::int32_t target = -1; target <= 6; ++target) {
    SCOPED_TRACE(target);
    RecordingAnalytics analytics;
    pryden::shared::SceneSettings scene(quillo::data::randomUuid());
    scene.renderTarget = target;
    int collected = 0;
    const bool sent = reportFinishedRender(
        analytics, scene, &settings, nullptr,
        [&] {
          ++collected;
          return SceneStatistics{};
        },
        {});
    const bool reported = target == 2 || target == 4;
    EXPECT_EQ(sent, reported);
    EXPECT_EQ(isReportedRenderTarget(target), reported);
    EXPECT_EQ(analytics.requests.size(), reported ? 1u : 0u);
    EXPECT_EQ(collected, reported ? 1 : 0);  // statistics are gathered only for a report
  }
  RecordingAnalytics analytics;
  pryden::shared::SceneSettings scene(quillo::data::randomUuid());
  // Target 4 is a reported one, so the false result can only come from the null render settings.
  scene.renderTarget = 4;
  EXPECT_FALSE(reportFinishedRender(analytics, scene, nullptr, nullptr, {}, {}));
}

TEST(RenderReportTest, RequestInfoComesFromTheSceneSettings) {
  RecordingAnalytics analytics;
  pryden::shared::SceneSettings scene(quillo::data::randomUuid());
  scene.renderTarget = 4;
  scene.hasBackgroundObject = true;
  scene.sourceToolId = "c4d";
  scene.sourceToolMajorVersion = 2023;
  scene.sourceToolMinorVersion = 1;
  scene.sourceToolPatchVersion = 0;
  const pryden::shared::RenderSettings settings(1);
  // The statistics argument is empty here and the report must still go out: missing statistics are
  // no reason to drop the event.
  ASSERT_TRUE(reportFinishedRender(analytics, scene, &settings, nullptr, {}, {}));
  ASSERT_EQ(analytics.requests.size(), 1u);
  EXPECT_EQ(analytics.requests[0].target, "RenderOutput");
  EXPECT_TRUE(analytics.requests[0].hasBackgroundObject);
  EXPECT_EQ(analytics.requests[0].sourceTool.id, "c4d");
  EXPECT_EQ(analytics.requests[0].sourceTool.major, 2023);
  // No camera in the scene: the default camera is reported.
  EXPECT_EQ(analytics.cameras[0].projectionKind, "persp");
}

TEST(RenderReportTest, TextTables) {
  // The two fallback texts are not interchangeable. For projections, 0 gives "?" and values
  // outside 0 to 3 give "!"; for spherical modes, -1 gives "?" and 2 to 4 give "!". Host kinds
  // other than 0 and 1 give "?".
  const struct {
    int value;
    const char* host;
    const char* projection;
    const char* spherical;
  } cases[] = {{-1, "?", "!", "?"},       {0, "orvel", "?", "equi"}, {1, "c4dint", "ortho", "hemi"},
               {2, "?", "persp", "!"},    {3, "?", "custom", "!"},  {4, "?", "!", "!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(hostKindText(c.value), c.host);
    EXPECT_EQ(projectionKindText(c.value), c.projection);
    EXPECT_EQ(sphericalModeText(c.value), c.spherical);
  }
}

TEST(RenderReportTest, CameraInfoFromTheCameraRecord) {
  pryden::shared::CameraSettings camera(7);
  camera.filmOffset = {0.0, 0.1};
  camera.projectionType = 2;
  camera.projectionPreset = 4;
  camera.sphericalEnabled = true;
  camera.sphericalRenderMode = 0;
  const auto info = collectCameraInfo(camera);
  EXPECT_TRUE(info.hasFilmOffset);
  EXPECT_EQ(info.projectionKind, "persp");
  EXPECT_EQ(info.projectionPreset, 4);
  EXPECT_TRUE(info.isSpherical);
  EXPECT_EQ(info.sphericalMode, "equi");
  camera.filmOffset = {0.0, 0.0};
  EXPECT_FALSE(collectCameraInfo(camera).hasFilmOffset);
}

TEST(RenderReportTest, StatisticsSumPerInstance) {
  // The fields are instances, vertices, indices and triangles. Sums multiply by the instances, so
  // 3 * 8 = 24 vertices and 3 * 36 = 108 indices, while the mesh figures count the object once.
  // Extra instances are those beyond one per object: 3 - 1 = 2.
  const PolygonObjectCounts objects[] = {{3, 8, 36, 12}};
  const auto s = computeSceneStatistics(objects, 2, 1, 4);
  EXPECT_EQ(s.meshes, 1u);
  EXPECT_EQ(s.lights, 2u);
  EXPECT_EQ(s.materials, 1u);
  EXPECT_EQ(s.volumes, 4u);
  EXPECT_EQ(s.meshVertices, 8u);
  EXPECT_EQ(s.meshIndices, 36u);
  EXPECT_EQ(s.meshTriangles, 12u);
  EXPECT_EQ(s.sumVertices, 24u);
  EXPECT_EQ(s.sumIndices, 108u);
  EXPECT_EQ(s.sumTriangles, 36u);
  EXPECT_EQ(s.extraInstances, 2u);
}

TEST(RenderReportTest, ObjectsWithoutInstancesNeverWrapTheCounts) {
  // Extra instances are the total minus the number of objects, held at 0. Two objects without
  // instances would give 0 - 2, which wraps in unsigned arithmetic; 3 and 0 instances give 3 - 2 =
  // 1.
  const struct {
    const char* name;
    std::vector<PolygonObjectCounts> objects;
    std::uint64_t extra;
    std::uint64_t sumVertices;
  } cases[] = {
      {"one object, no instance", {{0, 8, 36, 12}}, 0, 0},
      {"two objects, no instance", {{0, 8, 36, 12}, {0, 4, 6, 2}}, 0, 0},
      {"one of two without instances", {{3, 8, 36, 12}, {0, 4, 6, 2}}, 1, 24},
      {"no objects", {}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = computeSceneStatistics(c.objects, 0, 0, 0);
    EXPECT_EQ(s.extraInstances, c.extra);
    EXPECT_EQ(s.sumVertices, c.sumVertices);
  }
  // Sums must stop at the largest value. The instances, max + 5, stay at max, and taking off the
  // two objects leaves max - 2; the vertices, max * 2 + 5, stay at max too.
  const PolygonObjectCounts huge[] = {{std::numeric_limits<std::uint64_t>::max(), 2, 2, 2}, {5, 1, 1, 1}};
  const auto s = computeSceneStatistics(huge, 0, 0, 0);
  EXPECT_EQ(s.sumVertices, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(s.extraInstances, std::numeric_limits<std::uint64_t>::max() - 2);
}

TEST(RenderReportTest, MaterialChannelsAreCountedInNameOrder) {
  // Both materials enable the diffuse channel and only the first the normal map, hence 2 and 1.
  // Channels nobody uses are listed with 0 rather than left out.
  pryden::shared::MaterialSettings first(1);
  first.Diffuse.Enabled = true;
  first.NormalMap.Enabled = true;
  pryden::shared::MaterialSettings second(2);
  second.Diffuse.Enabled = true;
  const pryden::shared::MaterialSettings* materials[] = {&first, &second};
  const auto counts = collectMaterialChannelCounts(materials);
  const std::vector<std::pair<std::string, std::uint32_t>> expected = {
      {"bumpmap", 0},     {"clearcoat", 0}, {"diffuse", 2},   {"displacement", 0}, {"emissive", 0},
      {"environment", 0}, {"mask", 0},      {"normalmap", 1}, {"reflectance", 0},  {"transparency", 0}};
  ASSERT_EQ(counts.size(), expected.size());
  for (std::size_t i = 0; i < counts.size(); ++i) {
    EXPECT_EQ(counts[i].name, expected[i].first);
    EXPECT_EQ(counts[i].count, expected[i].second) << counts[i].name;
  }
  // Without materials the list is empty, not ten entries of 0.
  EXPECT_TRUE(collectMaterialChannelCounts({}).empty());
}

}  // namespace
}  // namespace kalvo::analytics
