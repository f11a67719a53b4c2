#include "engine/RenderOutputComposerAdapter.h"

#include <gtest/gtest.h>

#include "detail/EngineFakes.h"
#include "renderer/output/RenderOutputComposer.h"
#include "renderer/output/detail/CompositionFakes.h"
#include "renderer/targets/RenderBufferPool.h"
#include "scenemodel/RenderRequestBroker.h"
#include "support/SourceDataGLTest.h"

namespace pryden {
namespace {

// The renderer as the engine and as the composer see it.
class DualRenderer : public test::FakeRenderer, public test::FakeCompositionRenderer {
public:
  using test::FakeRenderer::FakeRenderer;
};

class RenderOutputComposerAdapterGLTest : public kalvo::test::SourceDataGLTest {
protected:
  RenderBufferPool m_pool;
  test::Journal m_journal;
  shared::RenderRequestBroker m_broker;
};

// The composer finds the composition side on the engine's renderer; engine-only exporter and
// presenter objects leave those sides empty.
TEST_F(RenderOutputComposerAdapterGLTest, FindsTheConcreteSidesOfWhatTheEngineHandsOver) {
  DualRenderer renderer(m_journal);
  test::FakeExporter exporter(m_journal);
  test::FakePresenter presenter(m_journal);
  RenderOutputComposerAdapter adapter;
  IRenderOutputComposer& slot = adapter;
  slot.setupCompositions(renderer, m_broker, exporter, presenter);
  RenderOutputComposer& composer = adapter.getComposer();
  EXPECT_EQ(composer.getRenderer(), static_cast<ICompositionRenderer*>(&renderer));
  EXPECT_EQ(composer.getBroker(), &m_broker);
  EXPECT_EQ(composer.getExporter(), nullptr);
  EXPECT_EQ(composer.getPresenter(), nullptr);
  EXPECT_NE(composer.getPlanar(), nullptr);
  EXPECT_NE(composer.getCubic(), nullptr);
  slot.reloadShaders();
  slot.release();
  EXPECT_EQ(composer.getPlanar(), nullptr);
  EXPECT_EQ(composer.getCurrentHandler(), nullptr);
}

}  // namespace
}  // namespace pryden
