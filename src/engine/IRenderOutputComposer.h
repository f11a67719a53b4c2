#pragma once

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
};

}  // namespace pryden
