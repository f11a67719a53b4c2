/*
 * Keeps the process-wide implementation of the final-render queries and substitutes a neutral one
 * while none is installed. Callers of get therefore need no null check on the interface, but must
 * handle empty answers such as a null container or a zero size.
 */
#include "plugin/parsing/IFinalRenderQueries.h"

#include <utility>

#include "plugin/core/InstallSlot.h"

namespace pryden::FinalRenderQueries {

namespace {

class NeutralFinalRenderQueries final : public IFinalRenderQueries {
public:
  kvhost::BaseObject* getRenderCamera(const kvhost::BaseDocument*) override { return nullptr; }
  PixelSize getRenderResolution(const kvhost::BaseDocument*) override { return {}; }
  std::pair<PixelSize, PixelSize> getViewportAndRenderResolution(const kvhost::BaseDocument*) override {
    return {};
  }
  const kvhost::BaseContainer* findPrydenRenderSettings(const kvhost::BaseDocument*) override { return nullptr; }
  void fitViewportToBitmap(shared::RenderSettings&, PixelSize, bool, std::int32_t, std::int32_t) override {}
  std::vector<std::int32_t> getObjectBufferIds(const kvhost::BaseTag*) override { return {}; }
  quillo::data::Uuid getSceneUuid(const kvhost::BaseDocument*) override { return quillo::data::nilUuid(); }
  std::string documentInfoText(const kvhost::BaseDocument*) override { return {}; }
  void syncObjectToTag(kvhost::BaseObject*, kvhost::Int32, kvhost::BaseContainer*) override {}
};

// The function-local static is built on first use, so the slot exists even when another file's
// static initialiser asks for it first.
InstallSlot<IFinalRenderQueries>& slot() {
  static InstallSlot<IFinalRenderQueries> installed("IFinalRenderQueries", "finalrender");
  return installed;
}
// The comma expression calls slot() for its side effect, creating the slot during static
// initialisation rather than at the first query.
[[maybe_unused]] const bool kSlotDeclared = (slot(), true);

}  // namespace

std::shared_ptr<IFinalRenderQueries> get() {
  static const auto neutral = std::make_shared<NeutralFinalRenderQueries>();
  std::shared_ptr<IFinalRenderQueries> installed = slot().get();
  // The caller shares ownership, so an implementation replaced meanwhile lives on until the caller
  // lets go of it.
  return installed ? installed : neutral;
}

void install(std::shared_ptr<IFinalRenderQueries> queries) { slot().install(std::move(queries)); }

}  // namespace pryden::FinalRenderQueries
