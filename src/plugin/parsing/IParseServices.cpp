/*
 * Bundles the separately installed material reader and image step into the one services object a
 * parse uses. Installation changes the slots, while registered copies their current contents into
 * a new RegisteredServices, which forwards calls or answers neutrally for an empty slot.
 */
#include "plugin/parsing/IParseServices.h"

#include <utility>

#include "plugin/core/InstallSlot.h"

namespace pryden::ParseServices {

namespace {

InstallSlot<IMaterialReader>& materialReaderSlot() {
  static InstallSlot<IMaterialReader> installed("IMaterialReader", "materials");
  return installed;
}
InstallSlot<IRenderSettingsImageStep>& imageStepSlot() {
  static InstallSlot<IRenderSettingsImageStep> installed("IRenderSettingsImageStep", "sync");
  return installed;
}
// Both slots are created during static initialisation, before anything is installed or asked for
// through them.
[[maybe_unused]] const bool kSlotsDeclared = (materialReaderSlot(), imageStepSlot(), true);

// What was installed when the services were asked for; a call through an empty one is noted on its
// slot.
class RegisteredServices final : public IParseServices {
public:
  RegisteredServices(std::shared_ptr<IMaterialReader> reader, std::shared_ptr<IRenderSettingsImageStep> step)
      : m_reader(std::move(reader)), m_step(std::move(step)) {}

  std::shared_ptr<const shared::MaterialSettings> getOrParseMaterial(C4dSceneParser& parser,
                                                                     const kvhost::BaseMaterial* material, bool force,
                                                                     bool shaderImages) override {
    // The test looks at the reader captured at construction, not at the slot, so an object made
    // before the installation keeps returning no material. Callers such as parseBackground must
    // accept a null result.
    if (!m_reader) {
      materialReaderSlot().noteUninstalledUse();
      return nullptr;
    }
    return m_reader->getOrParseMaterial(parser, material, force, shaderImages);
  }

  void prepareRenderSettingsImage(ISceneHookAccess* hook, const shared::RenderSettings& settings) override {
    if (!m_step) {
      imageStepSlot().noteUninstalledUse();
      return;
    }
    m_step->prepareRenderSettingsImage(hook, settings);
  }

private:
  // Shared ownership keeps the captured services alive for this object even after their slots have
  // been emptied.
  std::shared_ptr<IMaterialReader> m_reader;
  std::shared_ptr<IRenderSettingsImageStep> m_step;
};

}  // namespace

// Both slots are only peeked at, because a parse may never need the missing service; an empty slot
// is noted when a call really goes through it.
std::shared_ptr<IParseServices> registered() {
  return std::make_shared<RegisteredServices>(materialReaderSlot().peek(), imageStepSlot().peek());
}

void installMaterialReader(std::shared_ptr<IMaterialReader> reader) { materialReaderSlot().install(std::move(reader)); }

void installRenderSettingsImageStep(std::shared_ptr<IRenderSettingsImageStep> step) {
  imageStepSlot().install(std::move(step));
}

}  // namespace pryden::ParseServices
