#include "host/plugins/kit/PluginKit.h"

// The module's one exported symbol. The kit is compiled with hidden visibility; this is the only
// name the host finds in the module.
extern "C" __attribute__((visibility("default"))) kvhost::Int32 c4d_main(kvhost::Int32 action, void* p1, void* p2,
                                                                         void* p3) {
  static kvhost::kit::PluginKit kit(kvhost::kit::kSdkVersion, {&PluginStart, &PluginMessage, &PluginEnd});
  return kit.dispatch(action, p1, p2, p3);
}
