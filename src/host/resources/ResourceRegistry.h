#pragma once

#include <memory>

#include "host/resources/DescriptionResource.h"
#include "host/resources/DialogResource.h"

namespace kvhost {

class PluginResources;

// The host's table of the description and dialog resources that plug-in modules brought along
// (string resources stay with their module). A module's kit publishes its resources when they are
// loaded and withdraws them at its end; a later publication of a name or dialog id replaces an
// earlier one. Safe from any thread.
class ResourceRegistry {
public:
  // `owner` tells the publications apart (the module's resource set).
  static void publish(const void* owner, const PluginResources& resources);
  static void withdraw(const void* owner);
  // A resource built in code (fixtures), owned by nobody; withdrawn by reset.
  static void addDescription(std::shared_ptr<const DescriptionResource> resource);
  static void addDialog(std::shared_ptr<const DialogResource> resource);

  // None when nobody published it.
  static std::shared_ptr<const DescriptionResource> findDescription(const String& name);
  static std::shared_ptr<const DialogResource> findDialog(Int32 id);

  // Forgets everything.
  static void reset();
};

}  // namespace kvhost
