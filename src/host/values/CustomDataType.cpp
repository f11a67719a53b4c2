/*
 * Keeps one shared table from type id to factory, filled at creation with this layer's three types
 * and guarded by a mutex.
 */
#include "host/values/CustomDataType.h"

#include <map>
#include <mutex>

#include "host/values/ColorProfile.h"
#include "host/values/Gradient.h"
#include "host/values/SplineData.h"

namespace kvhost {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<Int32, CustomDataTypeRegistry::Factory> factories{
      {Gradient::kTypeId, [] { return std::make_unique<Gradient>(); }},
      {SplineData::kTypeId, [] { return std::make_unique<SplineData>(SplineData::identity()); }},
      {ColorProfile::kTypeId, [] { return std::make_unique<ColorProfile>(); }},
  };
};

// The local static is built on the first call, so types can be registered even during static
// initialisation.
Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void CustomDataTypeRegistry::registerType(Int32 typeId, Factory factory) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // Registering an id again replaces its factory.
  r.factories[typeId] = std::move(factory);
}

std::unique_ptr<CustomDataType> CustomDataTypeRegistry::makeDefault(Int32 typeId) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.factories.find(typeId);
  // The factory runs under the lock, so it must not call the registry itself; an empty factory
  // gives none.
  return it == r.factories.end() || !it->second ? nullptr : it->second();
}

}  // namespace kvhost
