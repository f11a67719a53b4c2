/*
 * Keeps the facts the host reports about itself in one shared object and answers the host's free
 * functions from it. Each setter and getter takes the mutex and works on copies, so no reference
 * to guarded state gets out. reset brings back the values the object was built with, read afresh
 * from the system.
 */
#include "host/services/HostFacts.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace kvhost {
namespace {

Filename runningProgram() {
  char path[PATH_MAX];
  // readlink adds no terminating zero, so the text is built from the returned length. A failure
  // gives an empty Filename.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return length > 0 ? Filename(String(std::string_view(path, static_cast<std::size_t>(length)))) : Filename();
}

Filename defaultStartupFolder() {
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset.
  return Filename(String(home != nullptr && *home != '\0' ? home : "/tmp")) + Filename(".kvhost/user");
}

}  // namespace

HostFacts& HostFacts::instance() {
  static HostFacts facts;
  return facts;
}

HostFacts::HostFacts() { setDefaults(); }

// Takes no lock itself: reset calls it with the mutex held, and the constructor runs before
// another thread can reach the object.
void HostFacts::setDefaults() {
  m_version = kHostVersionNumber;
  m_versionType = kVersionTypeApplication;
  m_executable = runningProgram();
  m_folders.clear();
  m_folders[kHostFolderUserStartup] = defaultStartupFolder();
  // The standard library answers 0 when it cannot tell the count.
  m_threads = static_cast<Int32>(std::thread::hardware_concurrency());
  m_running.fill(false);
  m_qualifier = 0;
  // Forgets the main thread, so the next mainThread call without a setMainThread before it picks a
  // new one.
  m_mainThread.reset();
  m_pluginFolder.reset();
}

void HostFacts::reset() {
  std::lock_guard lock(m_mutex);
  setDefaults();
}

void HostFacts::setVersion(Int32 version) {
  std::lock_guard lock(m_mutex);
  m_version = version;
}

Int32 HostFacts::version() const {
  std::lock_guard lock(m_mutex);
  return m_version;
}

void HostFacts::setVersionType(Int32 type) {
  std::lock_guard lock(m_mutex);
  m_versionType = type;
}

Int32 HostFacts::versionType() const {
  std::lock_guard lock(m_mutex);
  return m_versionType;
}

void HostFacts::setExecutablePath(const Filename& path) {
  std::lock_guard lock(m_mutex);
  m_executable = path;
}

Filename HostFacts::executablePath() const {
  std::lock_guard lock(m_mutex);
  return m_executable;
}

// Passing no folder removes the entry, after which hostFolder answers an empty Filename for that
// kind.
void HostFacts::setHostFolder(Int32 kind, std::optional<Filename> folder) {
  std::lock_guard lock(m_mutex);
  if (folder) {
    m_folders[kind] = *folder;
  } else {
    m_folders.erase(kind);
  }
}

Filename HostFacts::hostFolder(Int32 kind) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_folders.find(kind);
  return it == m_folders.end() ? Filename() : it->second;
}

void HostFacts::setHardwareThreadCount(Int32 count) {
  std::lock_guard lock(m_mutex);
  // Negative counts are stored as 0.
  m_threads = count < 0 ? 0 : count;
}

Int32 HostFacts::hardwareThreadCount() const {
  std::lock_guard lock(m_mutex);
  return m_threads;
}

void HostFacts::setRunning(Int32 kind, bool running) {
  std::lock_guard lock(m_mutex);
  // Kinds outside the array are ignored here and answered as not running by isRunning. The sign is
  // tested before the cast, which would turn -1 into a huge index.
  if (kind >= 0 && kind < static_cast<Int32>(m_running.size())) {
    m_running[static_cast<std::size_t>(kind)] = running;
  }
}

bool HostFacts::isRunning(Int32 kind) const {
  std::lock_guard lock(m_mutex);
  return kind >= 0 && kind < static_cast<Int32>(m_running.size()) && m_running[static_cast<std::size_t>(kind)];
}

void HostFacts::setQualifier(Int32 bits) {
  std::lock_guard lock(m_mutex);
  m_qualifier = bits;
}

Int32 HostFacts::qualifier() const {
  std::lock_guard lock(m_mutex);
  return m_qualifier;
}

void HostFacts::setMainThread(std::thread::id id) {
  std::lock_guard lock(m_mutex);
  m_mainThread = id;
}

// The first caller becomes the main thread when none was set, and the choice then sticks until
// setMainThread or reset. A program whose worker threads may ask first must call setMainThread
// beforehand.
std::thread::id HostFacts::mainThread() const {
  std::lock_guard lock(m_mutex);
  if (!m_mainThread) {
    m_mainThread = std::this_thread::get_id();
  }
  return *m_mainThread;
}

void HostFacts::setPluginFolder(std::optional<Filename> folder) {
  std::lock_guard lock(m_mutex);
  m_pluginFolder = std::move(folder);
}

std::optional<Filename> HostFacts::pluginFolder() const {
  std::lock_guard lock(m_mutex);
  return m_pluginFolder;
}

Int32 GeGetVersion() { return HostFacts::instance().version(); }

Int32 GeGetVersionType() { return HostFacts::instance().versionType(); }

Filename GetHostExecutablePath() { return HostFacts::instance().executablePath(); }

Filename GetHostFolder(Int32 kind) { return HostFacts::instance().hostFolder(kind); }

Int32 GetHardwareThreadCount() { return HostFacts::instance().hardwareThreadCount(); }

Bool CheckIsRunning(Int32 kind) { return HostFacts::instance().isRunning(kind); }

// Can itself settle which thread is the main one, through mainThread; the first asker then gets
// true.
Bool IsMainThread() { return HostFacts::instance().mainThread() == std::this_thread::get_id(); }

// Answers only for the keyboard's qualifiers. For other input, result is left untouched.
Bool GetInputState(Int32 device, Int32 channel, BaseContainer& result) {
  if (device != kInputDeviceKeyboard || channel != kInputChannelQualifiers) {
    return false;
  }
  result.SetInt32(kInputQualifier, HostFacts::instance().qualifier());
  return true;
}

}  // namespace kvhost
