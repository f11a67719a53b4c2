/*
 * Holds one replaceable creation function for shadow maps and one for extinction maps, which keeps
 * the concrete map types out of this code. The create methods call the installed function, or
 * return null while none is installed.
 */
#include <utility>

#include "renderer/lights/ExtinctionmapFactory.h"
#include "renderer/lights/ShadowmapFactory.h"

namespace pryden {

namespace {

// A function-local static is constructed on first use, so a caller running during static
// initialisation still finds it ready.
ShadowmapFactory::CreateFunction& shadowmapFunction() {
  static ShadowmapFactory::CreateFunction function;
  return function;
}

ExtinctionmapFactory::CreateFunction& extinctionmapFunction() {
  static ExtinctionmapFactory::CreateFunction function;
  return function;
}

}  // namespace

std::unique_ptr<IShadowmap> ShadowmapFactory::create(const LightComponent& component) {
  const auto& function = shadowmapFunction();
  return function ? function(component) : nullptr;
}

ShadowmapFactory::CreateFunction ShadowmapFactory::setCreateFunction(CreateFunction function) {
  // The previous function goes back to the caller, who can install it again later.
  return std::exchange(shadowmapFunction(), std::move(function));
}

std::unique_ptr<IExtinctionmap> ExtinctionmapFactory::create(const LightComponent& component) {
  const auto& function = extinctionmapFunction();
  return function ? function(component) : nullptr;
}

ExtinctionmapFactory::CreateFunction ExtinctionmapFactory::setCreateFunction(CreateFunction function) {
  return std::exchange(extinctionmapFunction(), std::move(function));
}

}  // namespace pryden
