#pragma once

#include <cstdint>
#include <string>

namespace pryden {

// Ambient-occlusion developer switches.
struct SSAODebugSettings {
  std::int32_t noiseVersion = 0;   // noise variant 0 or 1 of the SSAO pass
  std::int32_t kernelVersion = 0;  // kernel variant 0 or 1
  // Each new ambient-occlusion pass selects its output in RenderDebugSettings::selectedFramebuffer.
  bool compareSsao = false;
  std::string outputBufferName;    // set by the renderer whenever it creates the pass
  bool halfResolution = false;     // of the second ground-truth variant
  bool worldSpaceShader = false;
};

}  // namespace pryden
