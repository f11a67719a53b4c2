/*
 * Finds the module's folder, loads its resources from there and keeps them in one static holder
 * that the string lookup reads. A set is published to the host's registry under its own address,
 * and the same address withdraws it. Bitmaps bypass the holder and are read from disk on each
 * call.
 */
#include "host/plugins/kit/PluginResourceAccess.h"

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <string>

#include "host/draw/BaseBitmap.h"
#include "host/resources/PluginResources.h"
#include "host/resources/ResourceRegistry.h"
#include "host/services/HostFacts.h"

namespace kvhost {
namespace {

std::unique_ptr<PluginResources>& moduleResources() {
  static std::unique_ptr<PluginResources> resources;
  return resources;
}

}  // namespace

Filename GetPluginFolder() {
  if (auto folder = HostFacts::instance().pluginFolder()) {
    return *folder;
  }
  Dl_info info{};
  // The address of a function linked into this module makes dladdr name the module's own file, not
  // the host program's.
  if (dladdr(reinterpret_cast<void*>(&GetPluginFolder), &info) == 0 || info.dli_fname == nullptr) {
    return Filename();
  }
  std::error_code code;
  const auto file = std::filesystem::weakly_canonical(std::filesystem::path(info.dli_fname), code);
  // When the path cannot be resolved, file is empty and so is the folder answered.
  return Filename(String(file.parent_path().string()));
}

Bool InitialisePluginResources() {
  std::string error;
  auto resources = PluginResources::load(GetPluginFolder(), error);
  if (!resources) {
    return false;
  }
  // The old set is withdrawn before the assignment destroys it, so the registry is not left with
  // its address.
  auto& held = moduleResources();
  if (held) {
    ResourceRegistry::withdraw(held.get());
  }
  held = std::move(resources);
  ResourceRegistry::publish(held.get(), *held);
  return true;
}

String LoadResourceString(Int32 id) {
  const auto& held = moduleResources();
  return held ? held->strings().get(id) : String();
}

BaseBitmap* LoadResourceBitmap(const Filename& fileName, Float /*scale*/) {
  const Filename path = GetPluginFolder() + Filename("res") + fileName;
  std::error_code code;
  if (fileName.IsEmpty() || !std::filesystem::is_regular_file(path.GetString().utf8(), code)) {
    return nullptr;
  }
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  if (bitmap != nullptr && bitmap->Init(path) != kImageResultOk) {
    BaseBitmap::Free(bitmap);
  }
  return bitmap;
}

const PluginResources* GetPluginResources() { return moduleResources().get(); }

void ReleasePluginResources() {
  auto& held = moduleResources();
  if (held) {
    ResourceRegistry::withdraw(held.get());
    held.reset();
  }
}

}  // namespace kvhost
