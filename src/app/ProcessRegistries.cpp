/*
 * Forces a fixed table of function-local statics into being and later asks the same table which of
 * them still count live GL objects. setUpProcessRegistries belongs at start-up; at the end of a
 * run releaseSharedGlObjects empties the shared quad and cube while the context is current, and
 * checkGlObjectsReleased, called once the context is gone, logs what is left. The set-up and the
 * checks take the table as a span, so a table other than the built-in one can be passed.
 */
#include "app/ProcessRegistries.h"

#include "analytics/RendererAnalyticsInstance.h"
#include "base/cg/SampleGenerator2d.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/targets/FramebufferObject.h"

namespace pryden {

namespace {

// Each setUp calls an accessor and drops its result, since the call alone constructs the static
// behind it. Entries further down are made later and so destroyed earlier at exit. The lambdas
// must stay without captures, or they no longer convert to the plain function pointers of
// ProcessRegistry.
const ProcessRegistry registries[] = {
    {"analytics instance holder", [] { (void)kalvo::analytics::rendererAnalyticsInstance(); }, nullptr},
    {"live framebuffer objects", [] { (void)FramebufferObject::getRegisteredCount(); },
     [] { return FramebufferObject::getRegisteredCount(); }},
    {"framebuffer attachment views",
     [] {
       (void)FramebufferObject::getColorAttachmentInfo();
       (void)FramebufferObject::getDepthAttachmentInfo();
     },
     nullptr},
    {"live textures", [] { (void)quillo::gl::Texture::getLiveTextureCount(); },
     [] { return quillo::gl::Texture::getLiveTextureCount(); }},
    {"live sampler states", [] { (void)quillo::gl::SamplerState::getLiveSamplerCount(); },
     [] { return quillo::gl::SamplerState::getLiveSamplerCount(); }},
    {"shaders being compiled", [] { (void)quillo::gl::Shader::getCompilingShaderCount(); },
     [] { return quillo::gl::Shader::getCompilingShaderCount(); }},
    {"shader extension list", [] { (void)quillo::gl::Shader::getGlobalExtensions(); }, nullptr},
    // An unknown name yields no samples and creates no generator: it only makes the registry.
    {"named 2D sample generators", [] { (void)quillo::cg::SampleGenerator2d::getSamples({}, 0); }, nullptr},
};

}  // namespace

std::span<const ProcessRegistry> processRegistries() {
  return registries;
}

void setUpProcessRegistries(std::span<const ProcessRegistry> table) {
  for (const ProcessRegistry& registry : table) {
    registry.setUp();
  }
}

std::vector<std::pair<std::string_view, std::size_t>> registriesWithLiveGlObjects(
    std::span<const ProcessRegistry> table) {
  std::vector<std::pair<std::string_view, std::size_t>> live;
  for (const ProcessRegistry& registry : table) {
    // Null marks a registry that has no GL objects to count, so it must not be called.
    if (registry.liveGlObjects != nullptr) {
      if (const std::size_t count = registry.liveGlObjects(); count != 0) {
        live.emplace_back(registry.name, count);
      }
    }
  }
  return live;
}

bool checkGlObjectsReleased(std::span<const ProcessRegistry> table) {
  const auto live = registriesWithLiveGlObjects(table);
  for (const auto& [name, count] : live) {
    LOG(WARNING) << "[App] " << name << ": " << count << " still alive after the OpenGL context was destroyed";
  }
  return live.empty();
}

void releaseSharedGlObjects() {
  FullscreenQuad::instance().cleanup();
  CubeMesh::instance().release();
}

}  // namespace pryden
