#pragma once

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "host/values/BaseContainer.h"
#include "host/values/Filename.h"

namespace kvhost {

// The release this host stands for: its version number (R21) and the interface version it hands
// plug-in modules (names ours, the number is the R21 SDK's).
inline constexpr Int32 kHostVersionNumber = 21200;
inline constexpr Int32 kHostInterfaceVersion = 21200;

// Version types of GeGetVersionType: 11 is the host's command-line program (the host's number); the
// full application's type is ours.
inline constexpr Int32 kVersionTypeApplication = 1;
inline constexpr Int32 kVersionTypeCommandLine = 11;

// Host folder kinds of GetHostFolder (the host's numbers).
inline constexpr Int32 kHostFolderUserStartup = 8;  // the user's writable start-up folder

// Running-state kinds of CheckIsRunning (the host's numbers, names ours).
inline constexpr Int32 kRunningAnimation = 0;
inline constexpr Int32 kRunningViewDrawing = 1;
inline constexpr Int32 kRunningEditorRendering = 2;
inline constexpr Int32 kRunningExternalRendering = 3;
inline constexpr Int32 kRunningPainterUpdating = 4;
inline constexpr Int32 kRunningMaterialPreview = 5;
inline constexpr Int32 kRunningEventSystem = 6;
inline constexpr Int32 kRunningBaking = 7;

// The input-state query (the host's numbers): the keyboard device, its qualifier channel, and the
// entry of the answer that holds the qualifier bits (1 is Shift; the other bits are ours: 2 Ctrl,
// 4 Alt).
inline constexpr Int32 kInputDeviceKeyboard = 1801812322;
inline constexpr Int32 kInputChannelQualifiers = 1768973153;
inline constexpr Int32 kInputQualifier = 1768976737;
inline constexpr Int32 kQualifierShift = 1;
inline constexpr Int32 kQualifierCtrl = 2;
inline constexpr Int32 kQualifierAlt = 4;

// What the host reports about itself. Plug-in code calls these; a scenario sets the answers through
// HostFacts. Safe from any thread.
Int32 GeGetVersion();
Int32 GeGetVersionType();
// The running program's file (names ours).
Filename GetHostExecutablePath();
// A folder of the host by kind; an empty name for a kind the host has no folder for.
Filename GetHostFolder(Int32 kind);
// Number of hardware threads; 0 when unknown.
Int32 GetHardwareThreadCount();
// Whether the host is doing that kind of work now (kinds 0 to 7); false for any other kind.
Bool CheckIsRunning(Int32 kind);
// Whether the calling thread is the host's main thread.
Bool IsMainThread();
// Fills `result` with the state of an input channel: for the keyboard's qualifier channel the
// qualifier bits under kInputQualifier. False (result untouched) for any other device or channel.
Bool GetInputState(Int32 device, Int32 channel, BaseContainer& result);

// The settable facts behind the calls above. Defaults: version kHostVersionNumber, version type
// kVersionTypeApplication, the real path of the running program, the start-up folder
// "$HOME/.kvhost/user" ("/tmp/.kvhost/user" without HOME), the machine's hardware thread count,
// nothing running, no qualifier, the main thread the first one to ask, and no plug-in folder (each
// module's kit then uses its own file's folder).
class HostFacts {
public:
  static HostFacts& instance();
  void reset();

  void setVersion(Int32 version);
  Int32 version() const;
  void setVersionType(Int32 type);
  Int32 versionType() const;
  void setExecutablePath(const Filename& path);
  Filename executablePath() const;
  // None clears the folder of that kind.
  void setHostFolder(Int32 kind, std::optional<Filename> folder);
  Filename hostFolder(Int32 kind) const;
  void setHardwareThreadCount(Int32 count);
  Int32 hardwareThreadCount() const;
  void setRunning(Int32 kind, bool running);
  bool isRunning(Int32 kind) const;
  void setQualifier(Int32 bits);
  Int32 qualifier() const;
  void setMainThread(std::thread::id id);
  std::thread::id mainThread() const;
  // The folder every module's kit answers as its plug-in folder, when set.
  void setPluginFolder(std::optional<Filename> folder);
  std::optional<Filename> pluginFolder() const;

private:
  HostFacts();
  void setDefaults();

  mutable std::mutex m_mutex;
  Int32 m_version = kHostVersionNumber;
  Int32 m_versionType = kVersionTypeApplication;
  Filename m_executable;
  std::map<Int32, Filename> m_folders;
  Int32 m_threads = 0;
  std::array<bool, 8> m_running{};
  Int32 m_qualifier = 0;
  mutable std::optional<std::thread::id> m_mainThread;
  std::optional<Filename> m_pluginFolder;
};

}  // namespace kvhost
