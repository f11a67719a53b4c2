#include "plugin/parsing/IParseServices.h"

#include <mutex>
#include <utility>

namespace pryden::ParseServices {

namespace {

struct Slots {
  std::shared_ptr<IMaterialReader> materialReader;
  std::shared_ptr<IRenderSettingsImageStep> imageStep;
};

std::mutex& slotMutex() {
  static std::mutex mutex;
  return mutex;
}

Slots& slots() {
  static Slots installed;
  return installed;
}

class RegisteredServices final : public IParseServices {
public:
  explicit RegisteredServices(Slots services) : m_services(std::move(services)) {}

  std::shared_ptr<const shared::MaterialSettings> getOrParseMaterial(C4dSceneParser& parser,
                                                                     const kvhost::BaseMaterial* material, bool force,
                                                                     bool shaderImages) override {
    return m_services.materialReader
               ? m_services.materialReader->getOrParseMaterial(parser, material, force, shaderImages)
               : nullptr;
  }

  void prepareRenderSettingsImage(ISceneHookAccess* hook, const shared::RenderSettings& settings) override {
    if (m_services.imageStep) {
      m_services.imageStep->prepareRenderSettingsImage(hook, settings);
    }
  }

private:
  Slots m_services;
};

}  // namespace

std::shared_ptr<IParseServices> registered() {
  std::lock_guard lock(slotMutex());
  return std::make_shared<RegisteredServices>(slots());
}

// The replaced service is released outside the lock: its destructor may take locks of its own.
void installMaterialReader(std::shared_ptr<IMaterialReader> reader) {
  std::unique_lock lock(slotMutex());
  auto old = std::exchange(slots().materialReader, std::move(reader));
  lock.unlock();
}

void installRenderSettingsImageStep(std::shared_ptr<IRenderSettingsImageStep> step) {
  std::unique_lock lock(slotMutex());
  auto old = std::exchange(slots().imageStep, std::move(step));
  lock.unlock();
}

}  // namespace pryden::ParseServices
