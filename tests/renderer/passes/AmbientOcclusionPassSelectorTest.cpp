/*
 * Checks how the selector turns a mode into a pass and replaces the old pass when the mode
 * changes. The creator, the host, its G-buffer and the passes are fakes that write into one shared
 * Journal, so a test can compare the order of calls across all of them. update() is given the
 * host, the optional settings, an optional forced mode and the debug settings; it reports whether
 * the pass was replaced and writes the new output's name into the debug settings.
 */
#include "renderer/passes/AmbientOcclusionPassSelector.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/SSAODebugSettings.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/passes/IAmbientOcclusionPass.h"
#include "renderer/targets/IRenderBufferConsumer.h"
#include "renderer/targets/IRenderResultProducer.h"
#include "scenemodel/RenderSettings.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

// Records what the choice does to the renderer's side.
struct Journal {
  std::vector<std::string> events;
};

class FakeGBuffer : public IRenderResultProducer {
public:
  explicit FakeGBuffer(Journal& journal) : m_journal(journal) {}
  bool registerColorConsumer(const IRenderBufferConsumer&, ColorConsumerHandle&, const std::vector<std::uint8_t>&,
                             bool) override {
    return true;
  }
  void unregisterColorConsumer(const IRenderBufferConsumer& c) override { m_journal.events.push_back("unregister colour " + c.getName()); }
  void unregisterAllColorConsumers() override {}
  bool registerDepthConsumer(const IRenderBufferConsumer&, DepthConsumerHandle&, bool) override { return true; }
  void unregisterDepthConsumer(const IRenderBufferConsumer& c) override { m_journal.events.push_back("unregister depth " + c.getName()); }
  void unregisterAllDepthConsumers() override {}
  // Writes the same two entries as separate colour and depth calls, colour first, so the journal
  // reads alike whichever way the consumer is removed.
  void unregisterConsumer(const IRenderBufferConsumer& c) override {
    unregisterColorConsumer(c);
    unregisterDepthConsumer(c);
  }
  void unregisterAllConsumers() override {}

private:
  Journal& m_journal;
};

// Implements both interfaces because the host and the fixture cast a pass to IRenderBufferConsumer
// to learn its name. The journal is held by reference and must outlive the pass, whose destructor
// still writes to it.
class FakePass : public IAmbientOcclusionPass, public IRenderBufferConsumer {
public:
  FakePass(Journal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
  // Makes the moment of destruction visible, so a test can tell whether the old pass went before
  // the new one was initialized.
  ~FakePass() override { m_journal.events.push_back("destroy " + m_name); }
  std::string getName() const override { return m_name; }
  void registerDebugBuffers(IDebugBufferRegistry&) override {}
  void setShaderFeatures(bool, bool) override {}
  void initialize(unsigned width, unsigned height, SamplerCache&) override {
    m_journal.events.push_back("initialize " + m_name + " " + std::to_string(width) + "x" + std::to_string(height));
  }
  void resize(unsigned, unsigned) override {}
  void render(const AmbientOcclusionFrame&) override {}
  void releaseInputs() override {}
  BufferedRenderTarget* getOutputTarget() override { return nullptr; }
  std::string getOutputName() const override { return m_name + "::Final"; }

private:
  Journal& m_journal;
  std::string m_name;
};

class FakeHost : public IAmbientOcclusionHost {
public:
  explicit FakeHost(Journal& journal) : m_journal(journal), m_gbuffer(journal) {}
  IRenderResultProducer& getGBufferTarget() override { return m_gbuffer; }
  // Width and height differ, so a swap would show in the journal as 32x64.
  unsigned getRenderWidth() const override { return 64; }
  unsigned getRenderHeight() const override { return 32; }
  SamplerCache& getSamplerCache() override { return m_samplers; }
  void connectAmbientOcclusionOutput(IAmbientOcclusionPass& pass) override {
    // A cast to a reference throws std::bad_cast if the pass is not a consumer, so a wrong type
    // fails the test at once.
    m_journal.events.push_back("connect " + dynamic_cast<IRenderBufferConsumer&>(pass).getName());
  }
  void registerDebugBuffers() override { m_journal.events.push_back("debug buffers"); }
  // Knows one name, the output of the fake hemisphere pass: "SSAO" with "::Final" appended. Other
  // names give -1.
  int indexOfDebugBuffer(const std::string& name) const override { return name == "SSAO::Final" ? 5 : -1; }
  void selectDebugBuffer(int index) override { m_journal.events.push_back("select " + std::to_string(index)); }

private:
  Journal& m_journal;
  FakeGBuffer m_gbuffer;
  SamplerCache m_samplers;
};

const char* kindName(AoPassKind kind) {
  switch (kind) {
    case AoPassKind::Hemisphere:
      return "SSAO";
    case AoPassKind::GroundTruthV1:
      return "GTAO1";
    case AoPassKind::GroundTruthV2:
      return "GTAO2";
    case AoPassKind::NeuralNetwork:
      return "NNAO";
  }
  // Reached for a value outside the four enumerators.
  return "?";
}

class AmbientOcclusionPassSelectorTest : public ::testing::Test {
protected:
  // Creates every kind, or only the hemisphere pass.
  AoPassCreator creator(bool onlyHemisphere = false) {
    // The creator captures the fixture and writes to its journal, so it must not outlive the test.
    // A null result tells the selector that the kind cannot be made.
    return [this, onlyHemisphere](AoPassKind kind) -> std::unique_ptr<IAmbientOcclusionPass> {
      if (onlyHemisphere && kind != AoPassKind::Hemisphere) {
        return nullptr;
      }
      return std::make_unique<FakePass>(m_journal, kindName(kind));
    };
  }
  std::string passName(const AmbientOcclusionPassSelector& selector) const {
    // Needs a selector that holds a pass; the cast result is used without a null check.
    return dynamic_cast<IRenderBufferConsumer*>(selector.getPass())->getName();
  }

  // Declared before the host, which takes a reference to it on construction.
  Journal m_journal;
  FakeHost m_host{m_journal};
  SSAODebugSettings m_debug;
};

TEST(AmbientOcclusionPassKind, ModeTable) {
  struct Case {
    std::int32_t mode;
    AoPassKind kind;
  };
  // Modes 2, 3 and 4 have kinds of their own; 0, 1 and numbers outside the range, such as -1, 5
  // and 65536, give the hemisphere pass.
  const Case cases[] = {{0, AoPassKind::Hemisphere},    {1, AoPassKind::Hemisphere},
                        {2, AoPassKind::GroundTruthV1}, {3, AoPassKind::GroundTruthV2},
                        {4, AoPassKind::NeuralNetwork}, {5, AoPassKind::Hemisphere},
                        {-1, AoPassKind::Hemisphere},   {65536, AoPassKind::Hemisphere}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(ambientOcclusionPassKind(c.mode), c.kind);
  }
}

TEST(AmbientOcclusionPassKind, ModeComesFromTheForcedValueTheSettingsOrThree) {
  shared::RenderSettings settings{quillo::data::Identifier()};
  settings.ambientOcclusionMode = 1;
  // A forced value wins over the settings, the settings win over the default, and 3 applies when
  // both are absent: settings of 1 with a forced 4 give 4.
  EXPECT_EQ(ambientOcclusionMode(nullptr, std::nullopt), 3);
  EXPECT_EQ(ambientOcclusionMode(&settings, std::nullopt), 1);
  EXPECT_EQ(ambientOcclusionMode(&settings, 4), 4);
  EXPECT_EQ(ambientOcclusionMode(nullptr, 2), 2);
}

TEST_F(AmbientOcclusionPassSelectorTest, ANewModeReplacesThePassInOrder) {
  AmbientOcclusionPassSelector selector(creator());
  shared::RenderSettings settings{quillo::data::Identifier()};
  settings.ambientOcclusionMode = 1;
  ASSERT_TRUE(selector.update(m_host, &settings, std::nullopt, m_debug));
  EXPECT_EQ(passName(selector), "SSAO");
  EXPECT_EQ(selector.getMode(), 1);
  EXPECT_EQ(m_debug.outputBufferName, "SSAO::Final");

  // Mode 0 ("Disabled") is another mode but the same class: the pass is made anew.
  m_journal.events.clear();
  settings.ambientOcclusionMode = 2;
  ASSERT_TRUE(selector.update(m_host, &settings, std::nullopt, m_debug));
  // The old pass is unregistered from the G-buffer while it still exists, then destroyed before
  // the new one is initialized. Connecting follows initialization, and the debug buffers are
  // registered last, when the new pass is in place.
  const std::vector<std::string> expected = {"unregister colour SSAO", "unregister depth SSAO", "destroy SSAO",
                                             "initialize GTAO1 64x32", "connect GTAO1", "debug buffers"};
  EXPECT_EQ(m_journal.events, expected);
  EXPECT_EQ(m_debug.outputBufferName, "GTAO1::Final");

  m_journal.events.clear();
  EXPECT_FALSE(selector.update(m_host, &settings, std::nullopt, m_debug)) << "same mode: nothing happens";
  EXPECT_TRUE(m_journal.events.empty());
}

TEST_F(AmbientOcclusionPassSelectorTest, StartWithoutSettingsMakesTheForcedMode) {
  AmbientOcclusionPassSelector selector(creator());
  ASSERT_TRUE(selector.update(m_host, nullptr, 3, m_debug));
  EXPECT_EQ(passName(selector), "GTAO2");
  // A change of the forced mode replaces the pass just as a change in the settings does.
  ASSERT_TRUE(selector.update(m_host, nullptr, 4, m_debug));
  EXPECT_EQ(passName(selector), "NNAO");
}

TEST_F(AmbientOcclusionPassSelectorTest, CompareSwitchesTheBufferViewToTheNewOutput) {
  AmbientOcclusionPassSelector selector(creator());
  m_debug.compareSsao = true;
  ASSERT_TRUE(selector.update(m_host, nullptr, 1, m_debug));
  // Selecting comes after the debug buffers are registered, because the index is looked up by the
  // new output's name; 5 is the host's answer for "SSAO::Final".
  EXPECT_EQ(m_journal.events.back(), "select 5");
}

TEST_F(AmbientOcclusionPassSelectorTest, AKindThisBuildLacksFallsBackToTheHemispherePass) {
  kalvo::test::LogCapture log;
  AmbientOcclusionPassSelector selector(creator(true));
  // With neither settings nor a forced value the mode is 3, whose kind this creator cannot make.
  ASSERT_TRUE(selector.update(m_host, nullptr, std::nullopt, m_debug));
  EXPECT_EQ(passName(selector), "SSAO");
  // The selector reports the mode that was asked for, not one belonging to the pass it fell back
  // to.
  EXPECT_EQ(selector.getMode(), 3);
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "[AO] no pass for AO mode 3")) << log.text();

  // reset() drops the pass and the mode together, so the selector is back to having chosen
  // nothing.
  selector.reset(m_host.getGBufferTarget());
  EXPECT_EQ(selector.getPass(), nullptr);
  EXPECT_FALSE(selector.getMode().has_value());
}

}  // namespace
}  // namespace pryden
