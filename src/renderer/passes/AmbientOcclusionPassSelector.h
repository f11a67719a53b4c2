#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

class IAmbientOcclusionPass;
class IRenderResultProducer;
class SamplerCache;
struct SSAODebugSettings;

// The AO pass classes the render settings' AO "Mode" chooses between.
enum class AoPassKind : std::int32_t {
  Hemisphere = 0,     // AmbientOcclusionPass
  GroundTruthV1 = 1,  // GTAO_PassV1
  GroundTruthV2 = 2,  // GTAO_PassV2
  NeuralNetwork = 3,  // NNAO_Pass
};

// 2 GroundTruthV1, 3 GroundTruthV2, 4 NeuralNetwork, any other value (0 "Disabled", 1 "SSAO", ...)
// Hemisphere. Whether AO is drawn at all is "AmbientOcclusionEnabled"'s decision, never the mode's.
AoPassKind ambientOcclusionPassKind(std::int32_t mode);
// The forced mode when given, else the settings' "Mode", else 3.
std::int32_t ambientOcclusionMode(const shared::RenderSettings* settings, std::optional<std::int32_t> forcedMode);

// What the choice needs of the renderer, which implements it.
class IAmbientOcclusionHost {
public:
  virtual ~IAmbientOcclusionHost() = default;

  virtual IRenderResultProducer& getGBufferTarget() = 0;
  virtual unsigned getRenderWidth() const = 0;
  virtual unsigned getRenderHeight() const = 0;
  virtual SamplerCache& getSamplerCache() = 0;
  // Registers the renderer as consumer of the new pass's output (IAmbientOcclusionPass::
  // registerOutputConsumer with the renderer's AO input handle).
  virtual void connectAmbientOcclusionOutput(IAmbientOcclusionPass& pass) = 0;
  // Registers every debug buffer again, the new pass's among them.
  virtual void registerDebugBuffers() = 0;
  // Position of a debug buffer by name (-1 when absent) and the developer view's selection.
  virtual int indexOfDebugBuffer(const std::string& name) const = 0;
  virtual void selectDebugBuffer(int index) = 0;
};

// Makes the pass of a kind, not yet initialised; null when this build has no such pass.
using AoPassCreator = std::function<std::unique_ptr<IAmbientOcclusionPass>(AoPassKind)>;

// Owns the one AO pass and replaces it when the mode changes. Render thread only.
class AmbientOcclusionPassSelector {
public:
  explicit AmbientOcclusionPassSelector(AoPassCreator creator);
  ~AmbientOcclusionPassSelector();
  AmbientOcclusionPassSelector(const AmbientOcclusionPassSelector&) = delete;
  AmbientOcclusionPassSelector& operator=(const AmbientOcclusionPassSelector&) = delete;

  // With the mode of the current pass nothing happens (false). Otherwise the current pass is
  // detached from the G-buffer and destroyed, the new one created, initialised with the render
  // size, connected to the renderer, its debug buffers registered and its output name stored in
  // the debug options (the view switches to it when `compareSsao` is set); true. A kind this
  // build cannot create falls back to the hemisphere pass with a warning.
  bool update(IAmbientOcclusionHost& host, const shared::RenderSettings* settings,
              std::optional<std::int32_t> forcedMode, SSAODebugSettings& debug);
  // Detaches and destroys the pass (renderer clean-up).
  void reset(IRenderResultProducer& gbuffer);

  IAmbientOcclusionPass* getPass() const { return m_pass.get(); }
  // The mode the current pass was made for; none without a pass.
  std::optional<std::int32_t> getMode() const { return m_mode; }

private:
  AoPassCreator m_creator;
  std::unique_ptr<IAmbientOcclusionPass> m_pass;
  std::optional<std::int32_t> m_mode;
};

}  // namespace pryden
