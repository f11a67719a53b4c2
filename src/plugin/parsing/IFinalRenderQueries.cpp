#include "plugin/parsing/IFinalRenderQueries.h"

#include <mutex>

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

std::mutex& slotMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<IFinalRenderQueries>& slot() {
  static std::shared_ptr<IFinalRenderQueries> installed;
  return installed;
}

}  // namespace

std::shared_ptr<IFinalRenderQueries> get() {
  static const auto neutral = std::make_shared<NeutralFinalRenderQueries>();
  std::lock_guard lock(slotMutex());
  return slot() ? slot() : neutral;
}

void install(std::shared_ptr<IFinalRenderQueries> queries) {
  std::unique_lock lock(slotMutex());
  auto old = std::exchange(slot(), std::move(queries));
  lock.unlock();
}

}  // namespace pryden::FinalRenderQueries
