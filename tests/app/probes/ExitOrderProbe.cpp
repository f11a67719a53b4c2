// Started by the process-registry tests: prints one line per process-wide object as it is
// released at exit, so the test sees the order.
//   exit-order-probe set-up   registries set up first, as the program does
//   exit-order-probe late     the same registries first touched after the singletons
// Each instrumented singleton, when released, reports whether the registry it would unregister
// from is already gone.

#include <cstdio>
#include <cstring>

#include "app/ProcessRegistries.h"
#include "settings/SettingsRegistry.h"
#include "renderer/common/FullscreenQuad.h"

namespace {

// Plain flags: trivially destructible, so they outlive every object with a destructor.
bool g_registryReleased[2] = {false, false};

struct InstrumentedRegistry {
  int index;
  const char* name;
  ~InstrumentedRegistry() {
    g_registryReleased[index] = true;
    std::printf("release registry %s\n", name);
    std::fflush(stdout);
  }
};

InstrumentedRegistry& liveTextures() {
  static InstrumentedRegistry registry{0, "live textures"};
  return registry;
}

InstrumentedRegistry& liveSamplers() {
  static InstrumentedRegistry registry{1, "live sampler states"};
  return registry;
}

const pryden::ProcessRegistry instrumentedTable[] = {
    {"live textures", [] { (void)liveTextures(); }, nullptr},
    {"live sampler states", [] { (void)liveSamplers(); }, nullptr},
};

struct InstrumentedSingleton {
  const char* name;
  ~InstrumentedSingleton() {
    std::printf("release singleton %s%s\n", name,
                g_registryReleased[0] || g_registryReleased[1] ? " after its registry" : "");
    std::fflush(stdout);
  }
};

// In the order a normal run builds them.
void buildSingletons() {
  static InstrumentedSingleton application{"application object"};
  static InstrumentedSingleton settings{"settings registry"};
  (void)pryden::SettingsRegistry::instance();
  static InstrumentedSingleton cube{"unit cube"};
  (void)pryden::CubeMesh::instance();
  static InstrumentedSingleton quad{"screen quad"};
  (void)pryden::FullscreenQuad::instance();
}

}  // namespace

int main(int argc, char** argv) {
  const bool late = argc > 1 && std::strcmp(argv[1], "late") == 0;
  if (!late) {
    pryden::setUpProcessRegistries(instrumentedTable);
    pryden::setUpProcessRegistries();
  }
  buildSingletons();
  if (late) {
    pryden::setUpProcessRegistries(instrumentedTable);
  }
  // No OpenGL context ever existed: the real shared quad and cube hold nothing, and their release
  // at exit must not call into OpenGL.
  std::printf("run ends\n");
  std::fflush(stdout);
  return 0;
}
