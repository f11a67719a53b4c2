/*
 * Chooses one of three conservative-rasterisation modes from the GPU vendor and its extensions,
 * once at construction, and makes the newest object reachable through a global pointer.
 */
#include "renderer/lights/ConservativeRasterSupport.h"

namespace pryden {

namespace {

// Set and cleared on the render thread only.
ConservativeRasterSupport* g_instance = nullptr;

}  // namespace

ConservativeRasterSupport::ConservativeRasterSupport() {
  g_instance = this;
  mode = detectMode(quillo::gl::Info::getVendor(), quillo::gl::Info::isExtensionSupported("GL_NV_conservative_raster"),
                    quillo::gl::Info::isExtensionSupported("GL_INTEL_conservative_rasterization"));
}

ConservativeRasterSupport::~ConservativeRasterSupport() {
  // An older object destroyed after a newer one was made must not clear the newer one's pointer.
  if (g_instance == this) {
    g_instance = nullptr;
  }
}

ConservativeRasterSupport* ConservativeRasterSupport::instance() { return g_instance; }

std::int32_t ConservativeRasterSupport::detectMode(quillo::gl::GpuVendor vendor, bool hasNvidiaExtension,
                                                   bool hasIntelExtension) {
  // Vendor and extension must belong together: an Intel GPU that reports just the NVIDIA extension
  // gets kNone.
  if (vendor == quillo::gl::GpuVendor::Nvidia && hasNvidiaExtension) {
    return kNvidia;
  }
  if (vendor == quillo::gl::GpuVendor::Intel && hasIntelExtension) {
    return kIntel;
  }
  return kNone;
}

}  // namespace pryden
