/*
 * Keeps the list of registration calls and the plug-in instances that came with them. The Register
 * functions each fill a record and pass it to registerPlugin, which decides on it, stores it
 * either way and, for an accepted node kind, makes the id a node type. PluginRegistry reads the
 * same list under the same mutex and hands out copies or plain pointers, so plug-in code runs
 * without the lock. The pointers stay valid until PluginRegistry::reset deletes the instances.
 */
#include "host/plugins/Registration.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>

#include "host/HostState.h"
#include "host/draw/BaseBitmap.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/NodeTypes.h"
#include "host/plugins/CommandData.h"
#include "host/plugins/MessageData.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

// One call, accepted or refused. `instance` is null for node kinds, whose data comes from the
// allocator.
struct Entry {
  PluginRegistration record;
  std::unique_ptr<BaseData> instance;  // commands and message plug-ins
};

// The mutex guards all the other fields. It isn't recursive, so nothing that may call back into
// the registry can run while it is held.
struct Registry {
  std::mutex mutex;
  std::vector<Entry> entries;
  std::set<Int32> refused;
  bool allRefused = false;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

const char* kindName(PluginKind kind) {
  switch (kind) {
    case PluginKind::Command: return "command";
    case PluginKind::MessagePlugin: return "message plug-in";
    case PluginKind::SceneHook: return "scene hook";
    case PluginKind::Tag: return "tag";
    case PluginKind::Material: return "material";
    case PluginKind::VideoPost: return "video post";
    case PluginKind::Object: return "object";
    case PluginKind::PreferencePage: return "preference page";
  }
  return "plug-in";
}

// The default stands for Object. Commands and message plug-ins would land there too, but
// registerPlugin asks isNodeKind first.
NodeKind nodeKindOf(PluginKind kind) {
  switch (kind) {
    case PluginKind::SceneHook: return NodeKind::SceneHook;
    case PluginKind::Tag: return NodeKind::Tag;
    case PluginKind::Material: return NodeKind::Material;
    case PluginKind::VideoPost: return NodeKind::VideoPost;
    case PluginKind::PreferencePage: return NodeKind::PreferencePage;
    default: return NodeKind::Object;
  }
}

// Lists the exceptions, so a new PluginKind counts as a node kind and needs an allocator unless it
// is added here.
bool isNodeKind(PluginKind kind) { return kind != PluginKind::Command && kind != PluginKind::MessagePlugin; }

// Records the call and decides on it; `instance` (commands, message plug-ins) is kept either way.
Bool registerPlugin(PluginRegistration record, std::unique_ptr<BaseData> instance, NodeDataAllocator allocator) {
  Registry& r = registry();
  std::string refusal;
  {
    std::lock_guard lock(r.mutex);
    // Refused entries don't hold their id. An id refused through setRefused can be registered
    // again once the refusal is lifted, and the list then shows both calls.
    const bool taken = std::any_of(r.entries.begin(), r.entries.end(), [&](const Entry& e) {
      return e.record.accepted && e.record.id == record.id;
    });
    // The first reason that applies is the one logged: a taken id without an instance is reported
    // as registered already.
    if (record.id <= 0) {
      refusal = "the id is not a plug-in id";
    } else if (taken) {
      refusal = "the id is registered already";
    } else if (!isNodeKind(record.kind) && !instance) {
      refusal = "no instance was given";
    } else if (isNodeKind(record.kind) && allocator == nullptr) {
      refusal = "no allocator was given";
    } else if (r.allRefused || r.refused.count(record.id) != 0) {
      refusal = "the host refuses it";
    }
    record.accepted = refusal.empty();
    // The record is copied because the code below still reads it. The instance moves in even when
    // refused, so it is deleted in reset and not here.
    r.entries.push_back({record, std::move(instance)});
  }
  if (!record.accepted) {
    LOG(WARNING) << "[Host] registration of " << kindName(record.kind) << " " << record.id << " ("
                 << record.name.utf8() << ") refused: " << refusal;
    return false;
  }
  if (isNodeKind(record.kind)) {
    // Done after the lock is released. Flags, priority and disk level are not passed on; they live
    // only in the record.
    NodeTypes::registerType(record.id, nodeKindOf(record.kind), record.name, {}, allocator, record.description);
  }
  // Documents that are already open get the new hook now. This must follow registerType, so that
  // the hook's type exists when they attach it.
  if (record.kind == PluginKind::SceneHook) {
    for (BaseDocument* document : HostState::instance().openDocuments()) {
      document->attachRegisteredSceneHooks();
    }
  }
  return true;
}

String iconFile(const BaseBitmap* icon) { return icon ? icon->sourceFile().GetString() : String(); }

// Fills the fields that several kinds share. The caller sets help, icon, priority and the page ids
// where its kind has them, and registerPlugin sets `accepted`.
PluginRegistration recordOf(PluginKind kind, Int32 id, const String& name, Int32 flags, const String& description = {},
                            Int32 diskLevel = 0) {
  PluginRegistration record;
  record.kind = kind;
  record.id = id;
  record.name = name;
  record.flags = flags;
  record.description = description;
  record.diskLevel = diskLevel;
  return record;
}

}  // namespace

Bool RegisterCommand(Int32 id, const String& name, Int32 flags, const BaseBitmap* icon, const String& help,
                     CommandData* data) {
  PluginRegistration r = recordOf(PluginKind::Command, id, name, flags);
  r.help = help;
  r.icon = iconFile(icon);
  // Ownership passes here, before any check, so the caller must not delete `data` even when the
  // answer is false.
  return registerPlugin(std::move(r), std::unique_ptr<BaseData>(data), nullptr);
}

Bool RegisterMessagePlugin(Int32 id, const String& name, Int32 flags, MessageData* data) {
  return registerPlugin(recordOf(PluginKind::MessagePlugin, id, name, flags), std::unique_ptr<BaseData>(data), nullptr);
}

Bool RegisterSceneHook(Int32 id, const String& name, Int32 flags, NodeDataAllocator allocator, Int32 priority,
                       Int32 diskLevel) {
  PluginRegistration r = recordOf(PluginKind::SceneHook, id, name, flags);
  r.priority = priority;
  r.diskLevel = diskLevel;
  return registerPlugin(std::move(r), nullptr, allocator);
}

Bool RegisterTag(Int32 id, const String& name, Int32 flags, NodeDataAllocator allocator, const String& description,
                 const BaseBitmap* icon, Int32 diskLevel) {
  PluginRegistration r = recordOf(PluginKind::Tag, id, name, flags, description, diskLevel);
  r.icon = iconFile(icon);
  return registerPlugin(std::move(r), nullptr, allocator);
}

Bool RegisterMaterial(Int32 id, const String& name, Int32 flags, NodeDataAllocator allocator,
                      const String& description, Int32 diskLevel) {
  return registerPlugin(recordOf(PluginKind::Material, id, name, flags, description, diskLevel), nullptr, allocator);
}

// Disk level comes before priority here, but after it in RegisterSceneHook. Both are Int32, so
// swapped arguments compile without complaint.
Bool RegisterVideoPost(Int32 id, const String& name, Int32 flags, NodeDataAllocator allocator,
                       const String& description, Int32 diskLevel, Int32 priority) {
  PluginRegistration r = recordOf(PluginKind::VideoPost, id, name, flags, description, diskLevel);
  r.priority = priority;
  return registerPlugin(std::move(r), nullptr, allocator);
}

Bool RegisterObject(Int32 id, const String& name, Int32 flags, NodeDataAllocator allocator, const String& description,
                    const BaseBitmap* icon, Int32 diskLevel) {
  PluginRegistration r = recordOf(PluginKind::Object, id, name, flags, description, diskLevel);
  r.icon = iconFile(icon);
  return registerPlugin(std::move(r), nullptr, allocator);
}

Bool RegisterPreferencePage(Int32 id, NodeDataAllocator allocator, const String& name, const String& description,
                            Int32 parentId, Int32 sortId) {
  // Pages take no flags, so 0 is recorded.
  PluginRegistration r = recordOf(PluginKind::PreferencePage, id, name, 0, description);
  r.parentId = parentId;
  r.sortId = sortId;
  return registerPlugin(std::move(r), nullptr, allocator);
}

std::vector<PluginRegistration> PluginRegistry::registrations() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<PluginRegistration> records;
  for (const Entry& entry : r.entries) {
    records.push_back(entry.record);
  }
  return records;
}

// At most one accepted entry can hold an id, so the first match is the only one.
std::optional<PluginRegistration> PluginRegistry::find(Int32 id) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  for (const Entry& entry : r.entries) {
    if (entry.record.accepted && entry.record.id == id) {
      return entry.record;
    }
  }
  return std::nullopt;
}

CommandData* PluginRegistry::findCommand(Int32 id) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  for (const Entry& entry : r.entries) {
    // The kind check makes the cast below valid, since only RegisterCommand creates entries of
    // this kind. An id held by another kind gives null.
    if (entry.record.accepted && entry.record.id == id && entry.record.kind == PluginKind::Command) {
      return static_cast<CommandData*>(entry.instance.get());
    }
  }
  return nullptr;
}

// Returns a snapshot: a plug-in registered while SendCoreMessage walks it gets no delivery until
// the next send.
std::vector<std::pair<Int32, MessageData*>> PluginRegistry::messagePlugins() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<std::pair<Int32, MessageData*>> plugins;
  for (const Entry& entry : r.entries) {
    if (entry.record.accepted && entry.record.kind == PluginKind::MessagePlugin) {
      plugins.emplace_back(entry.record.id, static_cast<MessageData*>(entry.instance.get()));
    }
  }
  return plugins;
}

// Only later calls are affected; a registration already accepted stays.
void PluginRegistry::setRefused(Int32 id, bool refused) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (refused) {
    r.refused.insert(id);
  } else {
    r.refused.erase(id);
  }
}

// Kept apart from the single ids: passing false leaves those set through setRefused refused.
void PluginRegistry::setAllRefused(bool refused) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.allRefused = refused;
}

void PluginRegistry::reset() {
  std::vector<Entry> entries;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Takes the entries out under the lock, so that they can be destroyed after it is released.
    entries.swap(r.entries);
    r.refused.clear();
    r.allRefused = false;
  }
  // The instances' destructors may call back into the host; they run without the lock.
  entries.clear();
  // Comes last, when the instances are gone.
  NodeTypes::resetRegistrations();
}

}  // namespace kvhost
