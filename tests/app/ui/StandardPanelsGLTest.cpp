/*
 * Renders the application's standard windows for real and compares single pixels with the colours
 * of the ImGui style. The fixture owns an ImGui context and an offscreen framebuffer; its render
 * function runs a draw callback for a few frames and reads the last one back into memory. Tests
 * then look up where a window ended up and probe points inside and outside it. Probes are chosen
 * where no text is drawn, so fonts do not influence the result.
 */
#include "app/ui/StandardPanels.h"

#include <array>
#include <vector>

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/ApplicationUpdater.h"
#include "app/ui/DeveloperUi.h"
#include "settings/SettingsRegistry.h"
#include "settings/EngineSettings.h"
#include "settings/SettingsManager.h"
#include "support/GlTestContext.h"

namespace pryden {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Dear ImGui drawn through its OpenGL 3 back end into a framebuffer of our own, cleared to black,
// so that each window can be probed at a known place for the colour it must show there.
class StandardPanelsGLTest : public kalvo::test::GlTestContext {
protected:
  // The base class comes first, since the back end and the texture calls need a current OpenGL
  // context.
  void SetUp() override {
    GlTestContext::SetUp();
    m_context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without an ini file no window position is loaded from or saved to disk, so a run cannot
    // depend on an earlier one.
    io.IniFilename = nullptr;
    // No platform back end runs here, so the display size, and the frame time in render(), have to
    // be set by hand.
    io.DisplaySize = ImVec2(float(kWidth), float(kHeight));
    ImGui::StyleColorsDark();
    ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 450 core"));
    glCreateTextures(GL_TEXTURE_2D, 1, &m_texture);
    glTextureStorage2D(m_texture, 1, GL_RGBA8, kWidth, kHeight);
    glCreateFramebuffers(1, &m_framebuffer);
    glNamedFramebufferTexture(m_framebuffer, GL_COLOR_ATTACHMENT0, m_texture, 0);
    ASSERT_EQ(glCheckNamedFramebufferStatus(m_framebuffer, GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  }
  // Undoes SetUp backwards: the back end shuts down while its ImGui context exists, and the OpenGL
  // objects are deleted before the base class tears down.
  void TearDown() override {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(m_context);
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteTextures(1, &m_texture);
    GlTestContext::TearDown();
  }

  // A few frames (auto-sized windows settle in the second), the last one read back.
  void render(const std::function<void()>& draw) {
    // The callback runs three times, so variables it captures hold the last frame's values
    // afterwards, and expectations inside it are checked on each frame.
    for (int frame = 0; frame < 3; ++frame) {
      ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
      ImGui_ImplOpenGL3_NewFrame();
      ImGui::NewFrame();
      draw();
      ImGui::Render();
      glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
      glViewport(0, 0, kWidth, kHeight);
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }
    m_pixels.assign(std::size_t(kWidth) * kHeight * 4, 0);
    // Rows are read without padding, which is the layout at() computes its index from.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Has to happen while the framebuffer is still bound, as the read takes its pixels from there.
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // A pixel at window coordinates (origin top left, as ImGui places windows); the image is stored
  // bottom row first.
  std::array<int, 3> at(float x, float y) const {
    const int column = int(x);
    // Flips the row: y = 2 near the top is stored row 237, and y = 238 near the bottom is row 1.
    // Coordinates must lie inside the image, since nothing is clamped.
    const int row = kHeight - 1 - int(y);
    const std::size_t i = (std::size_t(row) * kWidth + column) * 4;
    return {m_pixels[i], m_pixels[i + 1], m_pixels[i + 2]};
  }
  // A style colour drawn over black.
  static std::array<int, 3> overBlack(ImGuiCol colour) {
    // Over black only the colour's own share remains, channel times alpha. A channel of 0.06 with
    // alpha 0.94 gives 14.38, rounded to 14.
    const ImVec4 c = ImGui::GetStyle().Colors[colour];
    return {int(c.x * c.w * 255.0f + 0.5f), int(c.y * c.w * 255.0f + 0.5f), int(c.z * c.w * 255.0f + 0.5f)};
  }
  static void expectNear(const std::array<int, 3>& actual, const std::array<int, 3>& expected, const char* what) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(actual[k], expected[k], 2) << what << " channel " << k;  // 8-bit blending rounds
    }
  }
  // A window that was never created yields an empty rectangle, so the width assertions in the
  // tests fail before any pixel is probed.
  static ImRect windowRect(const char* name) {
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    return window != nullptr ? window->Rect() : ImRect();
  }

  ImGuiContext* m_context = nullptr;
  GLuint m_texture = 0;
  GLuint m_framebuffer = 0;
  std::vector<std::uint8_t> m_pixels;
};

TEST_F(StandardPanelsGLTest, StatusBarFillsTheBottomRowsWithTheMenuBarColour) {
  float height = 0.0f;
  render([&] { height = drawStatusBar({{"320 x 240"}, {"llvmpipe"}}); });
  ASSERT_GT(height, 4.0f);
  EXPECT_LT(height, 60.0f);
  // The right end of the bar holds no text.
  expectNear(at(kWidth - 3, kHeight - 2), overBlack(ImGuiCol_MenuBarBg), "status bar");
  // Half way up the image must still be black, which shows that the bar does not cover the whole
  // display.
  expectNear(at(kWidth - 3, kHeight / 2), {0, 0, 0}, "above the bar");
}

TEST_F(StandardPanelsGLTest, MainMenuFillsTheTopRowsAndReportsItsHeight) {
  UiController ui{std::make_shared<EngineSettings>(), shared::VersionInformation{}, nullptr, [](std::int32_t) {}};
  SceneInformation information;
  // The percent sign would be read as a conversion if the name were used as a format string.
  information.sceneName = "100% grey";
  float height = 0.0f;
  render([&] { height = drawMainMenu(ui, information, nullptr); });
  EXPECT_NEAR(height, ImGui::GetFontSize() + 16.0f, 0.5f) << "font size plus twice the padding of 8";
  expectNear(at(kWidth - 3, 2), overBlack(ImGuiCol_MenuBarBg), "menu bar");
  expectNear(at(kWidth - 3, height + 4), {0, 0, 0}, "below the bar");
}

TEST_F(StandardPanelsGLTest, SceneInformationAndUpdateWindowsDrawTheirBackground) {
  SceneInformation information;
  information.meshes = 1;
  render([&] {
    ImGui::SetNextWindowPos(ImVec2(10, 10));
    ImGui::SetNextWindowSize(ImVec2(200, 200));
    EXPECT_TRUE(drawSceneInformationWindow(&information));
  });
  // The full title is needed here, but ImGui identifies the window by the part from "###" on.
  const ImRect rect = windowRect("Scene Information###scene_information");
  ASSERT_GT(rect.GetWidth(), 100.0f);
  // The lower right of the window is below its ten lines: only its background.
  expectNear(at(rect.Max.x - 12, rect.Max.y - 12), overBlack(ImGuiCol_WindowBg), "scene information window");
  // With the window set to end at (210, 210), this probes (230, 220), still within the 320 x 240
  // image.
  expectNear(at(rect.Max.x + 20, rect.Max.y + 10), {0, 0, 0}, "outside the window");

  // No frame is open at this point: without a model both windows report that they are not shown.
  EXPECT_FALSE(drawSceneInformationWindow(nullptr));
  EXPECT_FALSE(drawUpdateWindow(nullptr, true));
}

TEST_F(StandardPanelsGLTest, UpdateWindowOpensCentredWithItsBackground) {
  // Nothing listens on port 1 of loopback: the forced check finds nothing at once.
  ApplicationUpdaterOptions options;
  options.baseUrls = {u"http://127.0.0.1:1/"};
  options.checker.allowPlainHttpToLoopbackForTests = true;
  options.checker.timeout = std::chrono::milliseconds(2000);
  ApplicationUpdater updater(options);
  SettingsManager user;
  shared::VersionInformation installed;
  installed.major = 2021;
  UpdateViewModel model(user, installed, updater);
  // True for the first frame only, like a menu click that opens the window; the later two frames
  // must keep it open by themselves.
  bool isOpening = true;
  render([&] {
    EXPECT_TRUE(drawUpdateWindow(&model, isOpening));
    isOpening = false;
  });
  EXPECT_FALSE(model.hasUpdateInformation());
  const ImRect rect = windowRect("Check for Updates###check_for_updates");
  ASSERT_GT(rect.GetWidth(), 50.0f);
  // The centre is expected at (160, 120), with a pixel of tolerance for rounding.
  EXPECT_NEAR(rect.GetCenter().x, kWidth / 2.0f, 1.0f);
  EXPECT_NEAR(rect.GetCenter().y, kHeight / 2.0f, 1.0f);
  // The window pads its content by 8 pixels: a pixel inside the padding shows the background.
  expectNear(at(rect.Min.x + 3, rect.Max.y - 3), overBlack(ImGuiCol_WindowBg), "update window");
}

TEST_F(StandardPanelsGLTest, DeveloperWindowAndItsListWindowsDraw) {
  // The registry is shared by the whole process, so it is cleared before use and again at the end
  // to leave no settings to other tests.
  SettingsRegistry::instance().reset();
  SettingsRegistry::instance().registerEngineDefaults(SettingsManager(), shared::VersionInformation());
  DeveloperUi developer;
  developer.toggleLightsWindow();
  FrameInfo frame;
  render([&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(150, 230));
    ImGui::Begin("Developer");
    // Set inside the developer window, these apply to the next window begun, which is the lights
    // window that draw() opens. The position check below relies on it.
    ImGui::SetNextWindowPos(ImVec2(170, 10));
    ImGui::SetNextWindowSize(ImVec2(140, 120));
    developer.draw(frame, 0);
    ImGui::End();
  });
  const ImRect lights = windowRect("Lights###dev_lights");
  EXPECT_NEAR(lights.Min.x, 170.0f, 0.5f);
  expectNear(at(lights.Min.x + 4, lights.Max.y - 4), overBlack(ImGuiCol_WindowBg), "lights window");
  const ImRect main = windowRect("Developer");
  expectNear(at(main.Min.x + 4, main.Max.y - 4), overBlack(ImGuiCol_WindowBg), "developer window");
  // The developer window ends at (150, 230) and the lights window at (310, 130), so (318, 238)
  // belongs to neither.
  expectNear(at(kWidth - 2, kHeight - 2), {0, 0, 0}, "outside both");
  SettingsRegistry::instance().reset();
}

}  // namespace
}  // namespace pryden
