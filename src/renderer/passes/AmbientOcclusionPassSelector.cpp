/*
 * Keeps one AO pass and swaps it when the wanted mode changes. update resolves the mode, returns
 * early when the current pass was made for it, and otherwise removes the old pass before it
 * creates, initialises and connects the next.
 */
#include "renderer/passes/AmbientOcclusionPassSelector.h"

#include "logging/Log.h"
#include "settings/SSAODebugSettings.h"
#include "renderer/passes/AmbientOcclusionFrame.h"
#include "renderer/passes/IAmbientOcclusionPass.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

AoPassKind ambientOcclusionPassKind(std::int32_t mode) {
  switch (mode) {
    case 2:
      return AoPassKind::GroundTruthV1;
    case 3:
      return AoPassKind::GroundTruthV2;
    case 4:
      return AoPassKind::NeuralNetwork;
    default:
      return AoPassKind::Hemisphere;
  }
}

std::int32_t ambientOcclusionMode(const shared::RenderSettings* settings, std::optional<std::int32_t> forcedMode) {
  // The forced mode is not written into the settings: stored render settings are shared and
  // immutable, and the only forced call (renderer start) has none.
  if (forcedMode) {
    return *forcedMode;
  }
  return settings != nullptr ? settings->ambientOcclusionMode : 3;
}

AmbientOcclusionPassSelector::AmbientOcclusionPassSelector(AoPassCreator creator) : m_creator(std::move(creator)) {}

AmbientOcclusionPassSelector::~AmbientOcclusionPassSelector() = default;

bool AmbientOcclusionPassSelector::update(IAmbientOcclusionHost& host, const shared::RenderSettings* settings,
                                          std::optional<std::int32_t> forcedMode, SSAODebugSettings& debug) {
  const std::int32_t mode = ambientOcclusionMode(settings, forcedMode);
  // Compares modes, not kinds: going from 0 to 1 rebuilds the pass although both give Hemisphere.
  if (m_pass && m_mode == mode) {
    return false;
  }
  // The old pass goes first, so if creation fails below there is no pass and no mode, and the next
  // update tries again.
  reset(host.getGBufferTarget());

  const AoPassKind kind = ambientOcclusionPassKind(mode);
  std::unique_ptr<IAmbientOcclusionPass> pass = m_creator ? m_creator(kind) : nullptr;
  if (!pass && kind != AoPassKind::Hemisphere) {
    LOG(WARNING) << "[AO] no pass for AO mode " << mode << " in this build; using the hemisphere SSAO";
    pass = m_creator ? m_creator(AoPassKind::Hemisphere) : nullptr;
  }
  if (!pass) {
    LOG(WARNING) << "[AO] cannot create an AO pass for mode " << mode;
    return false;
  }
  // Initialised before it is connected, so its output target is set up when the host registers for
  // it.
  pass->initialize(host.getRenderWidth(), host.getRenderHeight(), host.getSamplerCache());
  m_pass = std::move(pass);
  host.connectAmbientOcclusionOutput(*m_pass);
  host.registerDebugBuffers();
  debug.outputBufferName = m_pass->getOutputName();
  if (debug.compareSsao) {
    host.selectDebugBuffer(host.indexOfDebugBuffer(debug.outputBufferName));
  }
  // Stores the requested mode even after a fallback, so an unavailable kind is not tried again on
  // each update.
  m_mode = mode;
  return true;
}

void AmbientOcclusionPassSelector::reset(IRenderResultProducer& gbuffer) {
  if (m_pass) {
    // Detaching needs the pass alive, so it comes before the destruction.
    m_pass->detachInputs(gbuffer);
    m_pass.reset();
  }
  m_mode.reset();
}

}  // namespace pryden
