/*
 * Runs clustered light culling on a real GL context over a scene of fake lights. A test adds
 * lights, edits them or the settings, and calls cull, which rehashes the records, refreshes the
 * light buffer and then culls from it. The scene keeps plain pointers to components that m_lights
 * owns.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "detail/LightFixtures.h"
#include "settings/ClusteredShadingSettings.h"
#include "settings/HardwareCapabilities.h"
#include "settings/SettingsRegistry.h"
#include "renderer/common/HardwareCapabilitiesQuery.h"
#include "renderer/lights/ClusteredShadingPass.h"
#include "renderer/lights/PrydenLightBuffer.h"
#include "support/SourceDataGLTest.h"

namespace pryden::test {

// A GL context with the data folder of the source tree, a registry of its own holding the culling
// settings and the device's limits, and a light buffer over a scene of fake lights.
class ClusterGLFixture : public kalvo::test::SourceDataGLTest {
protected:
  void SetUp() override {
    SourceDataGLTest::SetUp();
    m_registry.registerSettings<SettingsKey::ClusteredShadingSettings>();
    m_registry.registerSettings<SettingsKey::HardwareCapabilities>(pryden::queryHardwareCapabilities());
  }
  void TearDown() override {
    // The pass and the buffer go before the base fixture is torn down.
    m_pass.reset();
    m_lightBuffer.reset();
    m_lights.clear();
    SourceDataGLTest::TearDown();
  }

  ClusteredShadingSettings& settings() { return *m_registry.get<ClusteredShadingSettings>(); }
  HardwareCapabilities& hardware() { return *m_registry.get<HardwareCapabilities>(); }
  ClusteredShadingPass& pass() {
    // Built on first use, so a test can change the registry's settings before the pass is
    // constructed.
    if (m_pass == nullptr) {
      m_pass = std::make_unique<ClusteredShadingPass>(m_registry);
    }
    return *m_pass;
  }

  FakeLightComponent& addLight(std::int32_t type) {
    // Ids count from 1. The components live on the heap, so references returned earlier stay valid
    // when the vector grows.
    m_lights.push_back(makeModelledLight(type, m_lights.size() + 1));
    m_scene.lights.push_back(m_lights.back().get());
    return *m_lights.back();
  }
  void cull(const quillo::cg::Camera& camera) {
    for (auto& light : m_lights) {
      // Tests edit the records freely after addLight, which leaves the stored hashes stale.
      rehash(*light);
    }
    m_lightBuffer->update(m_scene, camera, {});
    pass().cullLights(camera, *m_lightBuffer);
  }

  SettingsRegistry m_registry;
  FakeLightScene m_scene;
  std::vector<std::unique_ptr<FakeLightComponent>> m_lights;
  std::unique_ptr<PrydenLightBuffer> m_lightBuffer = std::make_unique<PrydenLightBuffer>();
  std::unique_ptr<ClusteredShadingPass> m_pass;
};

}  // namespace pryden::test
