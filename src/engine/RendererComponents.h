#pragma once

// The real renderer behind the engine's slots: the deferred renderer, the multi-pass exporter, the
// output presenter and the output composer, each wrapped for the engine's interfaces. The engine
// owns the wrappers; the pointers handed back stay valid as long as it does. Engine thread only.

#include "engine/PrydenEngine.h"

namespace pryden {

class MultiPassRenderExporter;
class OutputPresenter;
class PrydenRenderer;
class RenderOutputComposer;

struct RendererParts {
  PrydenRenderer* renderer = nullptr;
  MultiPassRenderExporter* exporter = nullptr;
  OutputPresenter* presenter = nullptr;
  RenderOutputComposer* composer = nullptr;
};

// Fills the renderer, exporter, presenter and composer slots of the components.
RendererParts installRenderer(EngineComponents& components);

// The renderer in the engine's renderer slot.
class PrydenRendererSlot final : public IPrydenRenderer {
public:
  PrydenRendererSlot();
  ~PrydenRendererSlot() override;

  bool initialize(std::int32_t width, std::int32_t height) override;
  void cleanup() override;
  void reloadShaders() override;
  bool isReverseZ() const override;
  void setReverseZ(bool reverseZ) override;
  bool isCompressedNormals() const override;
  void setCompressedNormals(bool compressedNormals) override;
  void setVisibilityPredicate(VisibilityPredicate predicate) override;
  std::int32_t getFramebufferWidth() const override;
  std::int32_t getFramebufferHeight() const override;

  PrydenRenderer& renderer() { return *m_renderer; }

private:
  std::unique_ptr<PrydenRenderer> m_renderer;
};

}  // namespace pryden
