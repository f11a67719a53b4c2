#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "host/nodes/NodeData.h"
#include "host/values/String.h"

namespace kvhost {

class BaseBitmap;
class CommandData;
class MessageData;

// The plug-in kinds a module registers.
enum class PluginKind { Command, MessagePlugin, SceneHook, Tag, Material, VideoPost, Object, PreferencePage };

// One registration call as the host recorded it: every argument (what a kind has no use for stays
// 0 or empty), the icon as the file its bitmap was made from, and whether the host accepted it.
struct PluginRegistration {
  PluginKind kind = PluginKind::Command;
  Int32 id = 0;
  String name;
  String help;
  Int32 flags = 0;
  String icon;
  String description;  // the description resource's name
  Int32 diskLevel = 0;
  Int32 priority = 0;
  Int32 sortId = 0;
  Int32 parentId = 0;
  bool accepted = false;
};

// Registration. Each call is recorded with all its arguments and answers whether the host accepted
// it. The host refuses (false, logged) an id of 0 or below, an id an accepted registration already
// holds, a command or message plug-in without its instance, a node kind without its allocator, and
// whatever the scenario told it to refuse (PluginRegistry::setRefused). The icon is read at the
// call (its file name is kept, the bitmap stays the caller's).
//
// Commands and message plug-ins: the host owns the instance from the call on, also when it refuses
// it, and deletes it when the registrations are reset (a test host does so after the module's end,
// before it unloads the module). Node kinds: an accepted registration makes the id a node type of
// the kind, whose nodes get their plug-in data from `allocator`, and whose description is the
// resource `description`.
Bool RegisterCommand(Int32 id, const String& name, Int32 flags, const BaseBitmap* icon, const String& help,
                     CommandData* data);
Bool RegisterMessagePlugin(Int32 id, const String& name, Int32 flags, MessageData* data);
Bool RegisterSceneHook(Int32 id, const String& name, Int32 flags, NodeDataAllocator allocator, Int32 priority,
                       Int32 diskLevel);
Bool RegisterTag(Int32 id, const String& name, Int32 flags, NodeDataAllocator allocator, const String& description,
                 const BaseBitmap* icon, Int32 diskLevel);
Bool RegisterMaterial(Int32 id, const String& name, Int32 flags, NodeDataAllocator allocator,
                      const String& description, Int32 diskLevel);
Bool RegisterVideoPost(Int32 id, const String& name, Int32 flags, NodeDataAllocator allocator,
                       const String& description, Int32 diskLevel, Int32 priority);
Bool RegisterObject(Int32 id, const String& name, Int32 flags, NodeDataAllocator allocator, const String& description,
                    const BaseBitmap* icon, Int32 diskLevel);
Bool RegisterPreferencePage(Int32 id, NodeDataAllocator allocator, const String& name, const String& description,
                            Int32 parentId, Int32 sortId);

// The host's side of the registrations (ours). Safe from any thread; the instances are called
// without the registry's lock held.
class PluginRegistry {
public:
  // Every registration call so far, in order, refused ones included.
  static std::vector<PluginRegistration> registrations();
  // The accepted registration of an id.
  static std::optional<PluginRegistration> find(Int32 id);
  // The accepted command of an id; none when there is none.
  static CommandData* findCommand(Int32 id);
  // The accepted message plug-ins in registration order.
  static std::vector<std::pair<Int32, MessageData*>> messagePlugins();

  // Refuse registrations of an id, or of every id.
  static void setRefused(Int32 id, bool refused);
  static void setAllRefused(bool refused);

  // Deletes every instance, forgets the records, the refusals and the plug-in node types.
  static void reset();
};

}  // namespace kvhost
