#pragma once

#include <memory>

#include "engine/IRenderOutputComposer.h"


namespace pryden {

class ICompositionRenderer;
class MultiPassRenderExporter;
class OutputPresenter;
class RenderOutputComposer;
struct RenderDebugSettings;

// The engine's composer slot filled by the renderer's output composer. The engine hands its
// abstract renderer, exporter and presenter to setupCompositions; the composer needs their
// concrete sides, which are either given here or found on the objects the engine hands over
// (a renderer that is also an ICompositionRenderer, an exporter or presenter that is the
// output layer's own class). A side that is found nowhere stays null, and the composer does
// without it. Engine thread only.
class RenderOutputComposerAdapter : public IRenderOutputComposer {
public:
  struct Parts {
    ICompositionRenderer* renderer = nullptr;
    MultiPassRenderExporter* exporter = nullptr;
    OutputPresenter* presenter = nullptr;
    RenderDebugSettings* debugSettings = nullptr;  // null: the registry's shared instance
  };

  RenderOutputComposerAdapter();
  explicit RenderOutputComposerAdapter(Parts parts);
  ~RenderOutputComposerAdapter() override;

  void setupCompositions(IPrydenRenderer& renderer, shared::RenderRequestBroker& broker,
                         IMultiPassRenderExporter& exporter, IOutputPresenter& presenter) override;
  void reloadShaders() override;
  void release() override;
  std::int32_t getGracePeriod() const override;
  [[nodiscard]] bool setGracePeriod(std::int32_t milliseconds) override;

  // The composer itself, for the frame sequence.
  RenderOutputComposer& getComposer() { return *m_composer; }

private:
  Parts m_parts;
  std::shared_ptr<RenderDebugSettings> m_registryDebugSettings;
  std::unique_ptr<RenderOutputComposer> m_composer;
};

}  // namespace pryden
