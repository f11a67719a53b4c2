/*
 * Wraps the concrete renderer, exporter and presenter in the engine's interfaces and plugs them
 * into its component slots. installRenderer builds the renderer first, because the exporter and
 * presenter wrappers keep a reference to it, then joins all three in the composer adapter.
 * Afterwards the engine's calls pass through the wrappers to the concrete objects, while the
 * returned pointers give direct access to those same objects.
 */
#include "engine/RendererComponents.h"

#include "engine/IMultiPassRenderExporter.h"
#include "engine/IOutputPresenter.h"
#include "engine/RenderOutputComposerAdapter.h"
#include "renderer/core/PrydenRenderer.h"
#include "renderer/output/MultiPassRenderExporter.h"
#include "renderer/output/OutputPresenter.h"

namespace pryden {

namespace {

class ExporterSlot final : public IMultiPassRenderExporter {
public:
  explicit ExporterSlot(PrydenRenderer& renderer) : m_renderer(renderer) {}
  // The engine's argument is ignored: the sampler cache comes from the concrete renderer bound at
  // construction, which must therefore still exist here.
  void initialize(IPrydenRenderer&) override { m_exporter.initialize(m_renderer.getSamplerCache()); }
  void reloadShaders(bool reverseZ, bool compressedNormals) override {
    m_exporter.reloadShaders(reverseZ, compressedNormals);
  }
  void release() override {
    // The inputs can be released only through the multi-pass renderer, which may be null. The
    // shaders are released in either case.
    if (auto* passes = m_renderer.getMultiPassRenderer()) {
      m_exporter.releaseInputs(*passes);
    }
    m_exporter.releaseShaders();
  }
  MultiPassRenderExporter& exporter() { return m_exporter; }

private:
  PrydenRenderer& m_renderer;
  MultiPassRenderExporter m_exporter;
};

// The presenter is a direct member, so the pointer taken from presenter() is valid exactly as long
// as this wrapper.
class PresenterSlot final : public IOutputPresenter {
public:
  explicit PresenterSlot(PrydenRenderer& renderer) : m_renderer(renderer) {}
  void initialize(IPrydenRenderer&) override { m_presenter.initialize(m_renderer.getSamplerCache()); }
  void reloadShaders() override { m_presenter.reloadShaders(); }
  void release() override { m_presenter.release(); }
  OutputPresenter& presenter() { return m_presenter; }

private:
  PrydenRenderer& m_renderer;
  OutputPresenter m_presenter;
};

}  // namespace

PrydenRendererSlot::PrydenRendererSlot()
    : m_renderer(std::make_unique<PrydenRenderer>()) {}
// Defaulted where PrydenRenderer is complete, as the unique_ptr in the header needs for deletion.
PrydenRendererSlot::~PrydenRendererSlot() = default;

bool PrydenRendererSlot::initialize(std::int32_t width, std::int32_t height) {
  return m_renderer->initialize(width, height);
}
void PrydenRendererSlot::cleanup() { m_renderer->cleanup(); }
void PrydenRendererSlot::reloadShaders() { m_renderer->reloadShaders(); }
bool PrydenRendererSlot::isReverseZ() const { return m_renderer->isReverseZ(); }
void PrydenRendererSlot::setReverseZ(bool reverseZ) { m_renderer->setReverseZ(reverseZ); }
bool PrydenRendererSlot::isCompressedNormals() const { return m_renderer->isCompressedNormals(); }
void PrydenRendererSlot::setCompressedNormals(bool compressedNormals) {
  m_renderer->setCompressedNormals(compressedNormals);
}
void PrydenRendererSlot::setVisibilityPredicate(VisibilityPredicate predicate) {
  m_renderer->setVisibilityPredicate(std::move(predicate));
}
std::int32_t PrydenRendererSlot::getFramebufferWidth() const { return m_renderer->getWidth(); }
std::int32_t PrydenRendererSlot::getFramebufferHeight() const { return m_renderer->getHeight(); }

RendererParts installRenderer(EngineComponents& components) {
  auto renderer = std::make_unique<PrydenRendererSlot>();
  PrydenRenderer& core = renderer->renderer();
  auto exporter = std::make_unique<ExporterSlot>(core);
  auto presenter = std::make_unique<PresenterSlot>(core);
  // debugSettings stays null, which makes the adapter take the registry's instance when it sets up
  // the compositions.
  RenderOutputComposerAdapter::Parts parts;
  parts.renderer = &core;
  parts.exporter = &exporter->exporter();
  parts.presenter = &presenter->presenter();
  auto composer = std::make_unique<RenderOutputComposerAdapter>(parts);
  // Collected before the moves below, which leave the local pointers empty. Moving a unique_ptr
  // does not move the object it points to, so these addresses stay valid.
  RendererParts result{&core, &exporter->exporter(), &presenter->presenter(), &composer->getComposer()};
  components.renderer = std::move(renderer);
  components.exporter = std::move(exporter);
  components.presenter = std::move(presenter);
  components.composer = std::move(composer);
  return result;
}

}  // namespace pryden
