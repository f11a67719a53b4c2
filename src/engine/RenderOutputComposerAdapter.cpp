/*
 * Forwards the engine's composer calls to a RenderOutputComposer that this object owns from
 * construction on, so the forwarding methods need no null check. setupCompositions first works out
 * which concrete objects to pass. It does not write what it finds back to m_parts, so a later call
 * resolves the gaps again from its own arguments.
 */
#include "engine/RenderOutputComposerAdapter.h"

#include "engine/IMultiPassRenderExporter.h"
#include "engine/IOutputPresenter.h"
#include "engine/IPrydenRenderer.h"
#include "settings/RenderDebugSettings.h"
#include "settings/SettingsRegistry.h"
#include "renderer/output/MultiPassRenderExporter.h"
#include "renderer/output/OutputPresenter.h"
#include "renderer/output/RenderOutputComposer.h"

namespace pryden {

RenderOutputComposerAdapter::RenderOutputComposerAdapter() : RenderOutputComposerAdapter(Parts{}) {}

RenderOutputComposerAdapter::RenderOutputComposerAdapter(Parts parts)
    : m_parts(parts), m_composer(std::make_unique<RenderOutputComposer>()) {}

// Defaulted here because deleting the composer through its unique_ptr needs the complete type,
// which the header only forward-declares.
RenderOutputComposerAdapter::~RenderOutputComposerAdapter() = default;

void RenderOutputComposerAdapter::setupCompositions(IPrydenRenderer& renderer, shared::RenderRequestBroker& broker,
                                                    IMultiPassRenderExporter& exporter, IOutputPresenter& presenter) {
  // A part given at construction wins over the argument. The casts work on pointers, so a mismatch
  // yields null instead of throwing std::bad_cast.
  ICompositionRenderer* compositionRenderer =
      m_parts.renderer != nullptr ? m_parts.renderer : dynamic_cast<ICompositionRenderer*>(&renderer);
  MultiPassRenderExporter* multiPassExporter =
      m_parts.exporter != nullptr ? m_parts.exporter : dynamic_cast<MultiPassRenderExporter*>(&exporter);
  OutputPresenter* outputPresenter =
      m_parts.presenter != nullptr ? m_parts.presenter : dynamic_cast<OutputPresenter*>(&presenter);
  RenderDebugSettings* debug = m_parts.debugSettings;
  if (debug == nullptr) {
    // The composer receives only a raw pointer, so the shared pointer is kept in a member to hold
    // the settings alive after this call returns.
    m_registryDebugSettings =
        SettingsRegistry::instance().get<RenderDebugSettings>(std::make_shared<RenderDebugSettings>());
    debug = m_registryDebugSettings.get();
  }
  m_composer->setupCompositions(compositionRenderer, &broker, multiPassExporter, outputPresenter, debug);
}

void RenderOutputComposerAdapter::reloadShaders() {
  m_composer->reloadShaders();
}

void RenderOutputComposerAdapter::release() {
  m_composer->release();
}

std::int32_t RenderOutputComposerAdapter::getGracePeriod() const { return m_composer->getGracePeriod(); }

bool RenderOutputComposerAdapter::setGracePeriod(std::int32_t milliseconds) {
  return m_composer->setGracePeriod(milliseconds);
}

}  // namespace pryden
