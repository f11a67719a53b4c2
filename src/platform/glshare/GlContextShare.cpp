/*
 * Keeps a process-wide registry of GLX contexts, their share groups and the thread each is current
 * on, and answers share requests from it. Contexts enter through registerRoot or registerContext,
 * move between threads through makeCurrent or noteCurrent, and leave through forget. One mutex
 * guards the registry, while the last error is kept per thread. shareLists changes no sharing: it
 * only checks what was fixed when the contexts were created.
 */
#include "platform/glshare/GlContextShare.h"

#include <map>
#include <mutex>
#include <thread>

#include "logging/Log.h"

// Last: Xlib's macros would reach into the headers above.
#include <GL/glx.h>

namespace quillo::platform {
namespace {

struct Entry {
  GlDrawableHandle drawable = 0;
  Display* display = nullptr;
  int group = 0;
  // Empty while the registry counts the context as current on no thread. A thread marks at most
  // one entry, because its old marks are cleared before a new one is set.
  std::optional<std::thread::id> currentOn;
};

// Reserved for the present root and its members; nextGroup starts one above it, so a fresh number
// never equals it.
constexpr int kRootGroup = 1;

struct Registry {
  std::mutex mutex;
  std::map<GlContextHandle, Entry> contexts;
  GlContextHandle root = nullptr;
  void* rootWindow = nullptr;
  int nextGroup = kRootGroup + 1;
  std::optional<std::uint32_t> failure;
};

Registry& registry() {
  // Never destroyed: contexts may be released from threads that outlive static destruction.
  static Registry* held = new Registry();
  return *held;
}

// Per thread, so it needs no lock. Only makeCurrent and shareLists write it; the registering
// functions leave it as it was.
thread_local std::uint32_t t_lastError = 0;

bool fail(std::uint32_t code) {
  t_lastError = code;
  return false;
}

// The root's group becomes an ordinary one: its members share with no later root.
void retireRootGroup(Registry& r) {
  // The members move together to one fresh number, so a context later registered as sharing with
  // one of them joins the old group and not the new root's. With nextGroup at 4, every entry in
  // group 1 moves to 4 and nextGroup becomes 5.
  const int retired = r.nextGroup++;
  for (auto& [context, entry] : r.contexts) {
    if (entry.group == kRootGroup) {
      entry.group = retired;
    }
  }
}

// Every context the registry counts as current on the calling thread is so no longer.
void releaseOnThisThread(Registry& r) {
  const auto self = std::this_thread::get_id();
  for (auto& [context, entry] : r.contexts) {
    if (entry.currentOn == self) {
      entry.currentOn.reset();
    }
  }
}

bool isBusyElsewhere(const Entry& entry) {
  // An unmarked context, or one marked for the caller, is not busy. This sees marks only: a
  // context made current outside the registry goes unnoticed until noteCurrent runs on that
  // thread.
  return entry.currentOn && *entry.currentOn != std::this_thread::get_id();
}

}  // namespace

GlContextHandle GlContextShare::currentContext() { return glXGetCurrentContext(); }

GlDrawableHandle GlContextShare::currentDrawable() { return glXGetCurrentDrawable(); }

bool GlContextShare::makeCurrent(GlContextHandle context, GlDrawableHandle drawable) {
  Registry& r = registry();
  // Held across the GLX call too, so that the busy check and the new mark are one step and two
  // threads cannot both claim the same context.
  std::lock_guard lock(r.mutex);
  if (context == nullptr) {
    // Without a current display the thread has no current GLX context to release, so only the
    // registry's marks are cleared. The drawable argument is ignored on this path.
    if (Display* display = glXGetCurrentDisplay()) {
      if (glXMakeCurrent(display, None, nullptr) != True) {
        LOG(WARNING) << "[GlContextShare] makeCurrent: the current context could not be released";
        return fail(kGlShareInvalidHandle);
      }
    }
    releaseOnThisThread(r);
    t_lastError = 0;
    return true;
  }
  const auto found = r.contexts.find(context);
  if (found == r.contexts.end()) {
    LOG(WARNING) << "[GlContextShare] makeCurrent: context " << context << " is not registered";
    return fail(kGlShareInvalidHandle);
  }
  // GLX reports a context current elsewhere as an X protocol error, which ends the process
  // unless a handler is installed: refuse it before GLX sees it.
  if (isBusyElsewhere(found->second)) {
    LOG(WARNING) << "[GlContextShare] makeCurrent: context " << context << " is current on another thread";
    return fail(kGlShareBusy);
  }
  if (glXMakeCurrent(found->second.display, drawable, static_cast<GLXContext>(context)) != True) {
    LOG(WARNING) << "[GlContextShare] makeCurrent: GLX refused context " << context << " with drawable " << drawable;
    return fail(kGlShareInvalidHandle);
  }
  // Marks change only after GLX has accepted, so a refusal leaves them as they were. Clearing
  // comes first because it would also wipe the mark set on the next line.
  releaseOnThisThread(r);
  found->second.currentOn = std::this_thread::get_id();
  t_lastError = 0;
  return true;
}

bool GlContextShare::shareLists(GlContextHandle a, GlContextHandle b) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto first = r.contexts.find(a);
  const auto second = r.contexts.find(b);
  if (a == nullptr || b == nullptr || first == r.contexts.end() || second == r.contexts.end()) {
    LOG(WARNING) << "[GlContextShare] shareLists(" << a << ", " << b << "): a context is not registered";
    return fail(kGlShareInvalidHandle);
  }
  // A context current on the calling thread passes; only a mark for another thread refuses the
  // pair.
  if (isBusyElsewhere(first->second) || isBusyElsewhere(second->second)) {
    LOG(WARNING) << "[GlContextShare] shareLists(" << a << ", " << b << "): a context is current on another thread";
    return fail(kGlShareBusy);
  }
  if (r.failure) {
    LOG(WARNING) << "[GlContextShare] shareLists(" << a << ", " << b << "): failed as the test host asked ("
                 << *r.failure << ")";
    return fail(*r.failure);
  }
  // Two contexts that share with each other in a retired or separate group are refused as well,
  // since only the root's group counts.
  if (first->second.group != kRootGroup || second->second.group != kRootGroup || r.root == nullptr) {
    LOG(WARNING) << "[GlContextShare] shareLists(" << a << ", " << b
                 << "): not both created in the share root's group";
    return fail(kGlShareNotShareable);
  }
  t_lastError = 0;
  return true;
}

std::uint32_t GlContextShare::lastError() { return t_lastError; }

void GlContextShare::registerRoot(GlContextHandle root, GlDrawableHandle drawable, void* display, void* window) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Registering the same root again only refreshes its entry and keeps its members. For a new
  // root, retiring must come before the entry below gets the root group, or the new root would be
  // retired along with the old one.
  if (r.root != root) {
    // The old root's group keeps its members, which do not share with the new root.
    retireRootGroup(r);
  }
  Entry& entry = r.contexts[root];
  entry.drawable = drawable;
  entry.display = static_cast<Display*>(display);
  entry.group = kRootGroup;
  // A root that is already current here is marked at once, so that other threads find it busy
  // without a separate noteCurrent call.
  if (glXGetCurrentContext() == root) {
    releaseOnThisThread(r);
    entry.currentOn = std::this_thread::get_id();
  }
  r.root = root;
  r.rootWindow = window;
}

void GlContextShare::registerContext(GlContextHandle context, GlDrawableHandle drawable, void* display,
                                     GlContextHandle sharedWith) {
  if (context == nullptr) {
    return;
  }
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto with = r.contexts.find(sharedWith);
  // An absent or unregistered partner gives the context a fresh group of its own, so a partner
  // must be registered before the contexts that share with it. Sharing with the root gives group
  // 1, and sharing with a member of group 3 gives 3.
  const int group = sharedWith != nullptr && with != r.contexts.end() ? with->second.group : r.nextGroup++;
  Entry& entry = r.contexts[context];
  entry.drawable = drawable;
  entry.display = static_cast<Display*>(display);
  entry.group = group;
  if (glXGetCurrentContext() == context) {
    releaseOnThisThread(r);
    entry.currentOn = std::this_thread::get_id();
  }
}

void GlContextShare::forget(GlContextHandle context) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.contexts.erase(context);
  // Forgetting the root retires its group, so the contexts left behind no longer pass shareLists,
  // even after another root is registered. Forgetting any other context leaves the groups alone.
  if (r.root == context && context != nullptr) {
    retireRootGroup(r);
    r.root = nullptr;
    r.rootWindow = nullptr;
  }
}

void* GlContextShare::shareRootWindow() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.rootWindow;
}

GlContextHandle GlContextShare::shareRoot() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.root;
}

bool GlContextShare::isInRootGroup(GlContextHandle context) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto found = r.contexts.find(context);
  return r.root != nullptr && found != r.contexts.end() && found->second.group == kRootGroup;
}

void GlContextShare::noteCurrent() {
  const GlContextHandle current = glXGetCurrentContext();
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Old marks go even when the current context is not registered; the thread then ends with no
  // mark.
  releaseOnThisThread(r);
  const auto found = r.contexts.find(current);
  if (found != r.contexts.end()) {
    found->second.currentOn = std::this_thread::get_id();
  }
}

void GlContextShare::setShareFailure(std::optional<std::uint32_t> errorCode) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Stays in force for every thread until it is set again; an empty value lets shareLists go on to
  // its group check.
  r.failure = errorCode;
}

}  // namespace quillo::platform
