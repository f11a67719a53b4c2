#pragma once

// The process-wide registries and caches (live textures, samplers and framebuffer objects, the
// shaders being compiled, the shader extension list, the named sample generators, the analytics
// instance holder) are function-local statics, made on first use and destroyed at exit in reverse
// order of their making. Set up before any start-up code runs, they are made before the first-use
// singletons (the settings registry, the shared quad and cube, the application object) and so
// outlive them: a singleton releasing its textures at exit still finds the live-texture registry.
// Left to chance, a registry first touched after a singleton would be destroyed before it.
//
// Main thread; the OpenGL context is never needed.

#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace pryden {

struct ProcessRegistry {
  std::string_view name;
  // Makes the registry exist; touches nothing else.
  void (*setUp)();
  // Its live GL objects, for the check after the context is gone; null for registries without any.
  std::size_t (*liveGlObjects)();
};

// In the order of set-up.
std::span<const ProcessRegistry> processRegistries();

// Makes every registry of the table in its order. The program's first step.
void setUpProcessRegistries(std::span<const ProcessRegistry> registries = processRegistries());

// The registries that still hold GL objects, with their counts. After the OpenGL context is
// destroyed this should be empty: anything left can no longer be deleted and is forgotten.
std::vector<std::pair<std::string_view, std::size_t>> registriesWithLiveGlObjects(
    std::span<const ProcessRegistry> registries = processRegistries());

// Logs a WARNING per registry that still holds GL objects; true when none does.
bool checkGlObjectsReleased(std::span<const ProcessRegistry> registries = processRegistries());

// Deletes what the shared first-use GL singletons hold (the screen quad with its blit shader and
// sampler, the unit cube). Call while the context is current, at the end of a run; a second call,
// and their destructors at exit, find nothing left to delete.
void releaseSharedGlObjects();

}  // namespace pryden
