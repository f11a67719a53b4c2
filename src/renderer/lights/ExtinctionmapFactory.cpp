#include "renderer/lights/ExtinctionmapFactory.h"

#include <utility>

namespace pryden {

namespace {

ExtinctionmapFactory::CreateFunction& createFunction() {
  static ExtinctionmapFactory::CreateFunction function;
  return function;
}

}  // namespace

std::unique_ptr<IExtinctionmap> ExtinctionmapFactory::create(const ILightComponent& component) {
  const auto& function = createFunction();
  return function ? function(component) : nullptr;
}

ExtinctionmapFactory::CreateFunction ExtinctionmapFactory::setCreateFunction(CreateFunction function) {
  return std::exchange(createFunction(), std::move(function));
}

}  // namespace pryden
