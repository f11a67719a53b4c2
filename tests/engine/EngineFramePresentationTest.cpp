#include "engine/EngineFramePresentation.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cg/Camera.h"
#include "engine/IFramePresentationHost.h"
#include "settings/FrameInfo.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

// Records every call in order as one word each.
class RecordingHost : public IFramePresentationHost {
public:
  void clearWindow() override { log("clear"); }
  void setViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override {
    viewports.push_back({x, y, width, height});
    log("viewport");
  }
  glm::ivec2 getFramebufferSize() const override { return {640, 480}; }
  glm::vec2 getWindowSize() const override { return {640.0f, 480.0f}; }
  bool hasUserInterface() const override { return userInterface; }
  std::optional<glm::vec4> getViewportArea() const override { return area; }
  std::uint64_t getGpuLatency() const override { return 1234; }
  bool hasLiveId() const override { return liveId; }
  std::int32_t getRenderMode() const override { return renderMode; }
  quillo::cg::Camera& getActiveCamera() override { return camera; }
  quillo::cg::Camera& getViewCamera() override { return camera; }
  glm::ivec2 getViewportImageSize(IPrydenScene&) const override { return imageSize; }
  bool hasActiveOutputRequest(IPrydenScene&) const override { return outputRequest; }
  bool isVolumetricLiveBlendEnabled(IPrydenScene&) const override { return false; }
  bool isSpherical(IPrydenScene&) const override { return spherical; }
  void renderCustom(IPrydenScene&, FrameInfo&, quillo::cg::Camera&) override { log("custom"); }
  void onFrameFinished(IPrydenScene&) override { log("finished"); }
  void beginOperation(std::int32_t kind, IPrydenScene&, quillo::cg::Camera&, FrameInfo&) override {
    log("begin" + std::to_string(kind));
  }
  void selectFace(std::int32_t face) override { log("face" + std::to_string(face)); }
  void finishFace() override { log("done"); }
  bool completeOperation(const glm::vec4& rectangle) override {
    destination = rectangle;
    log("complete");
    return true;
  }
  bool isImageComplete() const override { return imageComplete; }
  bool exportsResults() const override { return exporting; }
  void clearFinalOutput() override { log("clearOutput"); }
  void recomputeProjection(quillo::cg::Camera&) override { log("projection"); }
  bool renderForward(IPrydenScene&, quillo::cg::Camera&) override {
    log("forward");
    return forwardHasImage;
  }
  void renderResultToScreen(const glm::vec4&) override { log("toScreen"); }
  void updateAmbientOcclusionPass(IPrydenScene&) override { log("ao"); }
  void prepareExporter(IPrydenScene&) override { log("prepare"); }
  void renderFrame(FrameInfo&) override { log("frame"); }
  void storeExportResults() override { log("store"); }
  void updateDepthPeel() override { log("peel"); }
  bool renderImageCacheTexture(const glm::vec2&, const std::optional<glm::vec4>&) override {
    log("cache");
    return cacheHasHandle;
  }
  void updateMemoryMonitor() override { log("memory"); }

  void log(const std::string& word) { calls += (calls.empty() ? "" : " ") + word; }

  std::string calls;
  std::vector<glm::ivec4> viewports;
  glm::vec4 destination{0.0f};
  quillo::cg::Camera camera{"CameraEntity"};
  bool userInterface = false;
  std::optional<glm::vec4> area;
  bool liveId = false;
  std::int32_t renderMode = 3;
  glm::ivec2 imageSize{320, 240};
  bool outputRequest = false;
  bool spherical = false;
  bool imageComplete = false;
  bool exporting = false;
  bool forwardHasImage = true;
  bool cacheHasHandle = true;
};

// A scene pointer the presentation only hands back to the host.
IPrydenScene* fakeScene() { return reinterpret_cast<IPrydenScene*>(0x1000); }

// The sequence of one render per mode: planar once with face -1, six cube faces 0 to 5 in order,
// the forward path, the image cache, a complete image that skips the renderer but still stores
// exports and refreshes the peels.
TEST(EngineFramePresentationTest, RendersEachModeThroughItsOperation) {
  struct Case {
    const char* name;
    std::int32_t mode;
    bool spherical;
    bool imageComplete;
    bool exporting;
  };
  const std::string planarFrame = "face-1 ao frame peel done";
  std::string cubicFrames;
  for (int face = 0; face < 6; ++face) {
    cubicFrames += " face" + std::to_string(face) + " ao frame peel done";
  }
  const std::string planar = "projection begin1 " + planarFrame + " complete viewport finished memory";
  const std::string cubic = "projection begin2" + cubicFrames + " complete viewport finished memory";
  const std::vector<std::pair<Case, std::string>> cases = {
      {{"planar result", 3, false, false, false}, planar},
      {{"cubic result", 3, true, false, false}, cubic},
      {{"deferred debug view", 2, false, false, false}, planar},
      {{"forward", 1, false, false, false},
       "projection begin1 face-1 forward done complete toScreen viewport finished memory"},
      {{"forward ignores the sphere", 1, true, false, false},
       "projection begin1 face-1 forward done complete toScreen viewport finished memory"},
      {{"image cache", 0, false, false, false}, "cache memory"},
      {{"custom", 5, false, false, false}, "custom memory"},
      {{"complete image, exporting", 3, false, true, true},
       "projection begin1 face-1 store peel done complete viewport finished memory"},
      {{"exporting", 3, false, false, true},
       "projection begin1 face-1 ao prepare frame store peel done complete viewport finished memory"},
  };
  for (const auto& [c, expected] : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host;
    host.spherical = c.spherical;
    host.imageComplete = c.imageComplete;
    host.exporting = c.exporting;
    EngineFramePresentation presentation(host);
    FrameInfo frameInfo;
    frameInfo.renderMode = c.mode;
    frameInfo.passTimings["stale"] = 1;
    presentation.renderScene(frameInfo, fakeScene());
    EXPECT_EQ(host.calls, expected);
    EXPECT_TRUE(frameInfo.passTimings.empty());
  }
}

// Without a scene nothing is rendered but the memory monitor; an empty forward scene shows nothing;
// a missing image-cache handle is logged.
TEST(EngineFramePresentationTest, RendersNothingWithoutASceneOrImage) {
  RecordingHost host;
  EngineFramePresentation presentation(host);
  FrameInfo frameInfo;
  frameInfo.renderMode = 3;
  presentation.renderScene(frameInfo, nullptr);
  EXPECT_EQ(host.calls, "memory");

  host.calls.clear();
  host.forwardHasImage = false;
  frameInfo.renderMode = 1;
  presentation.renderScene(frameInfo, fakeScene());
  EXPECT_EQ(host.calls.find("toScreen"), std::string::npos) << host.calls;

  kalvo::test::LogCapture capture;
  host.cacheHasHandle = false;
  frameInfo.renderMode = 0;
  presentation.renderScene(frameInfo, fakeScene());
  EXPECT_TRUE(capture.contains("texture handle error for image cache textures")) << capture.text();
}

// The viewport is the whole framebuffer without a user interface, the interface's area with one,
// and stays as it was while the area is unknown; the end of live mode clears the output once.
TEST(EngineFramePresentationTest, PresentChoosesTheViewportAndClearsAfterLiveMode) {
  RecordingHost host;
  EngineFramePresentation presentation(host);
  FrameInfo frameInfo;
  presentation.presentFrame(frameInfo);
  ASSERT_EQ(host.viewports.size(), 1u);
  EXPECT_EQ(host.viewports[0], glm::ivec4(0, 0, 640, 480));
  EXPECT_EQ(frameInfo.renderMode, 3);
  EXPECT_EQ(frameInfo.gpuTime, 1234u);

  host.userInterface = true;
  host.viewports.clear();
  presentation.presentFrame(frameInfo);
  EXPECT_TRUE(host.viewports.empty());
  host.area = glm::vec4(500.0f, 400.0f, 100.0f, 20.0f);  // corners in either order
  presentation.presentFrame(frameInfo);
  ASSERT_EQ(host.viewports.size(), 1u);
  EXPECT_EQ(host.viewports[0], glm::ivec4(500, 400, 400, 380));

  host.calls.clear();
  host.liveId = true;
  presentation.presentFrame(frameInfo);
  EXPECT_TRUE(frameInfo.live);
  host.liveId = false;
  presentation.presentFrame(frameInfo);
  presentation.presentFrame(frameInfo);
  // Each present then renders the presented scene (none here: only the memory monitor updates).
  EXPECT_EQ(host.calls, "clear viewport memory clear viewport clearOutput memory clear viewport memory");
  EXPECT_FALSE(frameInfo.live);
}

// Fitting: an image larger than the view is scaled down keeping its aspect and centred, then moved
// to the view's origin; the destination of a frame follows the user interface's area.
TEST(EngineFramePresentationTest, FitsTheImageIntoTheView) {
  const glm::vec4 fitted = EngineFramePresentation::fitRectToView({400, 200}, glm::vec4(100, 50, 300, 250));
  EXPECT_EQ(fitted, glm::vec4(100, 100, 300, 200));
  const glm::vec4 small = EngineFramePresentation::fitRectToView({20, 10}, glm::vec4(0, 0, 100, 100));
  EXPECT_EQ(small, glm::vec4(40, 45, 60, 55));

  RecordingHost host;
  host.area = glm::vec4(100, 50, 300, 250);
  host.imageSize = {400, 200};
  EngineFramePresentation presentation(host);
  FrameInfo frameInfo;
  frameInfo.renderMode = 3;
  presentation.renderScene(frameInfo, fakeScene());
  EXPECT_EQ(host.destination, fitted);
  EXPECT_EQ(host.viewports.back(), glm::ivec4(100, 100, 200, 100));
}

}  // namespace
}  // namespace pryden
