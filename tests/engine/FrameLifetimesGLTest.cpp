#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/data/Folders.h"
#include "detail/ShadedFrameFixture.h"
#include "renderer/core/RenderSceneLoading.h"
#include "support/EveryEffectScene.h"

namespace pryden::test {
namespace {

// Written again instead of compared when KALVO_UPDATE_LIFETIMES is set (then read the difference).
constexpr const char* kExpected = "tests/engine/data/frame-lifetimes";

// When the frame borrows each of the renderer's own buffered targets from the pool and when the pool
// gets the texture back, interleaved with the frame's top-level steps, for the example scene in the
// settings the frame benchmark renders it with and in its own. A texture is named by its target and
// the target's borrows in the frame, so the log depends neither on GL names nor on which free texture
// the pool hands out. The passes' private targets are theirs and stay out of it.
class FrameLifetimesGLTest : public ShadedFrameFixture {
protected:
  FrameLifetimesGLTest() : ShadedFrameFixture(64) {}

  std::string recordFrames(PrydenScene& scene, int frames) {
    std::set<const IRenderBufferConsumer*> targets;
    for (BufferedRenderTarget* target :
         {&m_renderer->getGBuffer(), &m_renderer->getBackfaceDepth(), &m_renderer->getForward(),
          &m_renderer->getDirectLight(), &m_renderer->getIndirectLight(), &m_renderer->getLightAndShadow(),
          &m_renderer->getLightComposition(), &m_renderer->getAdditiveBlend(), &m_renderer->getGamma(),
          &m_renderer->getSkybox(), &m_renderer->getSkyboxComposite(), &m_renderer->getSubSurface(),
          &m_renderer->getShadowBuffer()}) {
      targets.insert(target);
    }
    std::ostringstream log;
    // A borrowed texture is named by its target and the target's count of borrows in the frame.
    std::map<const quillo::gl::Texture*, std::string> lent;
    std::map<const IRenderBufferConsumer*, int> borrows;
    m_pool.setObserver([&](const RenderBufferPool::Event& event) {
      if (event.isBorrow) {
        if (!targets.contains(event.owner)) {
          return;
        }
        const std::string name = event.owner->getName() + "." + std::to_string(borrows[event.owner]++);
        lent[event.texture] = name;
        log << "  borrow " << name << " " << (event.type == RenderBufferType::Depth ? "depth" : "colour") << " key "
            << std::hex << event.key << std::dec << "\n";
        return;
      }
      const auto found = lent.find(event.texture);
      if (found != lent.end()) {
        log << "  return " << found->second << "\n";
        lent.erase(found);
      }
    });
    m_renderer->updateAmbientOcclusionPass(&scene);
    for (int frame = 0; frame < frames; ++frame) {
      log << "frame " << frame << "\n";
      borrows.clear();
      m_renderer->getTimedPasses().setStepObserver([&log](const std::string& name, int depth) {
        if (depth == 0) {
          log << "step " << name << "\n";
        }
      });
      m_renderer->prepareScene(scene, m_camera);
      m_renderer->renderFrame(m_operation, &scene, m_camera);
      log << "after the frame\n";
      m_renderer->updateDepthPeel();
      m_renderer->getTimedPasses().setStepObserver({});
    }
    log << "output\n";
    m_renderer->clearFinalOutput();
    m_pool.setObserver({});
    return log.str();
  }
};

// Targets give back what their consumers held in the order of the consumers' addresses, so the
// returns of one moment come in an order that changes from run to run; only which textures go back
// at that moment is the frame's lifetime. Each run of consecutive returns is sorted.
std::string withReturnsSorted(const std::string& log) {
  std::istringstream in(log);
  std::ostringstream out;
  std::vector<std::string> returns;
  const auto flush = [&]() {
    std::sort(returns.begin(), returns.end());
    for (const std::string& line : returns) {
      out << line << "\n";
    }
    returns.clear();
  };
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("  return ")) {
      returns.push_back(line);
      continue;
    }
    flush();
    out << line << "\n";
  }
  flush();
  return out.str();
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(FrameLifetimesGLTest, TheFrameBorrowsAndReturnsItsTargetsAsRecorded) {
  const std::filesystem::path root = quillo::data::dataRoot().value_or(std::filesystem::path());
  const std::string anchor = (root / "data/scenes/anchor").string();
  const auto everyEffect = [&root](int samples) {
    const auto description = kalvo::test::loadExampleSceneWithEveryEffect(root, samples);
    return description ? std::make_shared<PrydenScene>(*description, nullptr, nullptr) : nullptr;
  };
  struct Case {
    const char* name;
    std::function<std::shared_ptr<PrydenScene>()> load;
  };
  const Case cases[] = {
      {"example-16-samples", [&]() { return loadRenderScene(anchor, kalvo::test::benchmarkSettings(16)); }},
      {"example-1-sample", [&]() { return loadRenderScene(anchor, kalvo::test::benchmarkSettings(1)); }},
      {"every-effect-16-samples", [&]() { return everyEffect(16); }},
      {"every-effect-1-sample", [&]() { return everyEffect(1); }},
      {"example-own-settings", [&]() { return loadRenderScene(anchor); }},
  };
  const bool isUpdating = std::getenv("KALVO_UPDATE_LIFETIMES") != nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty stash, so what it creates does not depend on the case before.
    m_pool.releaseAll();
    m_scene = c.load();
    ASSERT_TRUE(m_scene);
    m_scene->updateCamera(m_camera, true);
    // Two frames: the first creates the textures, the second shows the steady reuse.
    const std::string log = recordFrames(*m_scene, 2);
    const auto path = root / kExpected / (std::string(c.name) + ".txt");
    if (isUpdating) {
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path) << log;
      continue;
    }
    EXPECT_EQ(withReturnsSorted(log), withReturnsSorted(readFile(path))) << path;
    m_scene.reset();
  }
  if (isUpdating) {
    GTEST_SKIP() << "wrote " << root / kExpected;
  }
}

}  // namespace
}  // namespace pryden::test
