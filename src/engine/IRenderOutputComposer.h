#pragma once

#include <cstdint>

namespace pryden::shared {
class RenderRequestBroker;
}

namespace pryden {

class IMultiPassRenderExporter;
class IOutputPresenter;
class IPrydenRenderer;

// Runs render operations (planar or cubic) and hands finished frames to the broker and the
// screen. Engine thread only.
class IRenderOutputComposer {
public:
  virtual ~IRenderOutputComposer() = default;
  // The references must outlive the composer's use of them (until release).
  virtual void setupCompositions(IPrydenRenderer& renderer, shared::RenderRequestBroker& broker,
                                 IMultiPassRenderExporter& exporter, IOutputPresenter& presenter) = 0;
  virtual void reloadShaders() = 0;
  virtual void release() = 0;
  // The render-result grace period in milliseconds (see RenderOutputComposer); a negative period
  // is refused (false).
  virtual std::int32_t getGracePeriod() const = 0;
  [[nodiscard]] virtual bool setGracePeriod(std::int32_t milliseconds) = 0;
};

}  // namespace pryden
