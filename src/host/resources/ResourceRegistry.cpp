/*
 * Keeps one process-wide table of descriptions by name and dialogs by id, each entry paired with
 * the owner that published it. Every public method takes the same mutex for its whole access to
 * the two maps, so a publication or withdrawal is seen in full or not at all by a single lookup.
 */
#include "host/resources/ResourceRegistry.h"

#include <map>
#include <mutex>

#include "host/resources/PluginResources.h"

namespace kvhost {
namespace {

// The owner is only compared as an address and is not dereferenced here.
template <typename Key, typename Resource>
struct Published {
  std::map<Key, std::pair<const void*, std::shared_ptr<const Resource>>> entries;

  void withdraw(const void* owner) {
    std::erase_if(entries, [owner](const auto& entry) { return entry.second.first == owner; });
  }
  // Returns a shared pointer, so a resource already found stays alive after its entry is withdrawn
  // or replaced.
  std::shared_ptr<const Resource> find(const Key& key) const {
    const auto it = entries.find(key);
    return it == entries.end() ? nullptr : it->second.second;
  }
};

struct Registry {
  std::mutex mutex;
  Published<String, DescriptionResource> descriptions;
  Published<Int32, DialogResource> dialogs;
};

// The local static is built on first use, and the language makes that initialisation thread-safe.
Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

// Replacing an entry replaces its owner too. If A and then B publish the same name, withdrawing A
// leaves B's entry, while withdrawing B leaves none, as A's is not restored.
void ResourceRegistry::publish(const void* owner, const PluginResources& resources) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  for (const auto& [name, description] : resources.descriptions()) {
    r.descriptions.entries[name] = {owner, description};
  }
  for (const auto& [id, dialog] : resources.dialogs()) {
    r.dialogs.entries[id] = {owner, dialog};
  }
}

void ResourceRegistry::withdraw(const void* owner) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.descriptions.withdraw(owner);
  r.dialogs.withdraw(owner);
}

// Stored with a null owner, so withdrawing a module by its own address leaves it in place.
void ResourceRegistry::addDescription(std::shared_ptr<const DescriptionResource> resource) {
  if (!resource) {
    return;
  }
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.descriptions.entries[resource->name()] = {nullptr, resource};
}

void ResourceRegistry::addDialog(std::shared_ptr<const DialogResource> resource) {
  if (!resource) {
    return;
  }
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.dialogs.entries[resource->id()] = {nullptr, resource};
}

std::shared_ptr<const DescriptionResource> ResourceRegistry::findDescription(const String& name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.descriptions.find(name);
}

std::shared_ptr<const DialogResource> ResourceRegistry::findDialog(Int32 id) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.dialogs.find(id);
}

void ResourceRegistry::reset() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.descriptions.entries.clear();
  r.dialogs.entries.clear();
}

}  // namespace kvhost
