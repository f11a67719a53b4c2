#pragma once

// The host kit: the part of the host's interface that is compiled into every plug-in module (the
// static library kvhost_kit, with hidden symbols, so that two modules never share it). It holds the
// module's exported entry point c4d_main (EntryPoint.cpp), which dispatches the host's actions to
// the plug-in's three handlers, and the module's own resources (PluginResourceAccess.h).
//
// The module's build fixes the host release it is made for and the SDK version of that release as
// compile-time constants (KVHOST_RELEASE, KVHOST_SDK_VERSION); only R21 is built. PluginKit takes
// the SDK version as an argument, so tests run its checks for another release too.

#include "host/plugins/HostInterface.h"

#ifndef KVHOST_RELEASE
#define KVHOST_RELEASE 21
#endif
#ifndef KVHOST_SDK_VERSION
#define KVHOST_SDK_VERSION 21200
#endif

// The plug-in's handlers, which every module defines; the kit's entry point calls them on the
// host's main thread.
// PluginStart: false refuses the start. PluginMessage: the host's plug-in messages (MessageIds.h);
// false is the refusal. PluginEnd: the plug-in's last call.
kvhost::Bool PluginStart();
kvhost::Bool PluginMessage(kvhost::Int32 id, void* data);
void PluginEnd();

namespace kvhost::kit {

inline constexpr Int32 kRelease = KVHOST_RELEASE;
inline constexpr Int32 kSdkVersion = KVHOST_SDK_VERSION;

struct PluginHandlers {
  Bool (*start)() = nullptr;
  Bool (*message)(Int32 id, void* data) = nullptr;
  void (*end)() = nullptr;
};

// The dispatch of c4d_main(action, p1, p2, p3) for one module:
//   1 counted initialisation: the first call checks that p3 is a host-interface record whose
//     version is at least the SDK version and answers -3 when not (nothing is counted); then, and
//     for every later call, the count rises and the answer is 1;
//   2 the plug-in's start: 1 when it answered true, 0 when it answered false or the module is not
//     initialised (the start is then never called);
//   3 counted end: when the count drops back to 0 the plug-in's end runs, then the kit releases the
//     module's resources and forgets the record; 1 (also when nothing was counted);
//   4 answers 5;
//   6 the plug-in's message handler with id p1 and data p2: 1 when it answered true, -1 when false
//     or the module is not initialised;
//   any other action -1.
// A handler that throws is caught: the start then answers 0, a message -1; the host never sees the
// exception.
class PluginKit {
public:
  PluginKit(Int32 sdkVersion, PluginHandlers handlers) : m_sdkVersion(sdkVersion), m_handlers(handlers) {}

  Int32 dispatch(Int32 action, void* p1, void* p2, void* p3);

  // The record of the first initialisation; none before it and after the end.
  const HostInterface* hostInterface() const { return m_host; }
  Int32 initialisations() const { return m_count; }

private:
  Int32 m_sdkVersion;
  PluginHandlers m_handlers;
  const HostInterface* m_host = nullptr;
  Int32 m_count = 0;
};

}  // namespace kvhost::kit
