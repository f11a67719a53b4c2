/*
 * Exercises the life cycle of a render target whose textures are lent by a pool. Initialising only
 * records sizes and formats; bind borrows and attaches the textures, and unbind detaches them,
 * publishes them to registered consumers and gives back whatever is not retained. A texture stays
 * lent while the target or a consumer handle holds it, so many tests follow the pool's in-use
 * count. The fixture's pool outlives the targets, which are locals of the tests.
 */
#include "renderer/targets/BufferedRenderTarget.h"

#include <functional>
#include <optional>

#include "detail/TargetTestHelpers.h"
#include "gl/Helper.h"
#include "gl/Texture.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "support/GlTestContext.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::gl::Texture;
using quillo::logging::Level;
using test::NamedConsumer;

class BufferedRenderTargetGLTest : public kalvo::test::GlTestContext {
protected:
  // A target of `colors` half-float attachments and a depth attachment, 16 x 8.
  std::unique_ptr<BufferedRenderTarget> makeTarget(const std::string& name, int colors, bool withDepth = true) {
    auto target = std::make_unique<BufferedRenderTarget>(name, m_pool);
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to return
    // the target.
    EXPECT_TRUE(target->initializeColorBuffer(16, 8, defaultColorFormat(), colors));
    if (withDepth) {
      EXPECT_TRUE(target->attachDefaultDepthBuffer());
    }
    return target;
  }

  // Asks GL itself and not the target's bookkeeping. Zero means nothing is attached; -1 remains if
  // the query fails.
  static GLint attached(const BufferedRenderTarget& target, GLenum attachment) {
    GLint name = -1;
    glGetNamedFramebufferAttachmentParameteriv(target.getId(), attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                               &name);
    return name;
  }
  static GLint width(const Texture* texture) {
    GLint value = 0;
    glGetTextureLevelParameteriv(texture->getTextureId(), 0, GL_TEXTURE_WIDTH, &value);
    return value;
  }
  // Maps an empty handle to null, so that a missing buffer fails a comparison and does not crash
  // the test.
  static Texture* textureOf(const std::shared_ptr<RenderBufferHandle>& handle) {
    return handle ? handle->getTexture() : nullptr;
  }

  RenderBufferPool m_pool;
};

TEST_F(BufferedRenderTargetGLTest, InitialisationBorrowsNothing) {
  BufferedRenderTarget target("lazy", m_pool);
  ASSERT_TRUE(target.initializeColorBuffer(16, 8, {defaultColorFormat(), defaultColorFormat()}));
  EXPECT_NE(target.getId(), 0u);
  EXPECT_EQ(target.getColorAttachmentCount(), 2u);
  // The key is already known although no texture exists yet: it comes from size and format alone.
  EXPECT_EQ(target.getColorKey(1), RenderBufferPool::makeKey(16, 8, defaultColorFormat()));
  EXPECT_EQ(m_pool.getInUseCount(), 0u);
  EXPECT_EQ(m_pool.getStash(RenderBufferType::Color)->size(), 0u);
  // A refused initialisation must leave the earlier one in force, so the count is still 2 below.
  EXPECT_FALSE(target.initializeColorBuffer(16, 8, defaultColorFormat(), 0));
  EXPECT_FALSE(target.initializeColorBuffer(16, 8, std::vector<quillo::gl::TextureFormat>{}));
  EXPECT_EQ(target.getColorAttachmentCount(), 2u);
}

TEST_F(BufferedRenderTargetGLTest, BindBorrowsAndAttachesUnbindDetachesAndGivesBack) {
  auto target = makeTarget("gbuffer", 2);
  target->bind();
  EXPECT_TRUE(target->isAllocated());
  ASSERT_NE(textureOf(target->getColorBuffer(1)), nullptr);
  EXPECT_EQ(attached(*target, GL_COLOR_ATTACHMENT1),
            static_cast<GLint>(textureOf(target->getColorBuffer(1))->getTextureId()));
  EXPECT_EQ(attached(*target, GL_DEPTH_ATTACHMENT),
            static_cast<GLint>(textureOf(target->getDepthBuffer())->getTextureId()));
  EXPECT_TRUE(target->isFramebufferComplete());
  GLint bound = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, static_cast<GLint>(target->getId()));
  // Two colour buffers and one depth buffer.
  EXPECT_EQ(m_pool.getInUseCount(), 3u);

  target->unbind();
  EXPECT_FALSE(target->isAllocated());
  // Once back in the pool a texture may be lent to someone else, so it must not stay attached to
  // this framebuffer.
  EXPECT_EQ(attached(*target, GL_COLOR_ATTACHMENT0), 0);
  EXPECT_EQ(attached(*target, GL_DEPTH_ATTACHMENT), 0);
  EXPECT_EQ(target->getColorBuffer(0), nullptr);
  EXPECT_EQ(m_pool.getInUseCount(), 0u);
  // The textures wait in the stash for the next borrower and are not destroyed.
  EXPECT_EQ(m_pool.getStash(RenderBufferType::Color)->size(), 2u);
  EXPECT_EQ(m_pool.getStash(RenderBufferType::Depth)->size(), 1u);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
}

TEST_F(BufferedRenderTargetGLTest, DoubleBindBorrowsOnce) {
  auto target = makeTarget("twice", 2);
  target->bind();
  // Holding the handle keeps this buffer lent, so a second borrow could not return the same one by
  // chance.
  const auto first = target->getColorBuffer(0);
  target->bind();
  EXPECT_EQ(target->getColorBuffer(0), first);
  EXPECT_EQ(m_pool.getInUseCount(), 3u);
  target->unbind();
}

// Each row binds a target, runs one step and checks which buffers it holds directly afterwards and
// after unbind. Without retention all go back at unbind; a retained one stays with the target
// until it is dropped.
TEST_F(BufferedRenderTargetGLTest, RetentionAndDropTable) {
  struct Held {
    bool color0, color1, depth;
  };
  struct Case {
    const char* name;
    std::function<void(BufferedRenderTarget&)> whileBound;
    Held afterStep;  // right after whileBound ran
    Held afterUnbind;
  };
  const Case cases[] = {
      {"nothing retained", [](BufferedRenderTarget&) {}, {true, true, true}, {false, false, false}},
      {"attachment 0 retained", [](BufferedRenderTarget& t) { t.setColorRetained(0, true); }, {true, true, true},
       {true, false, false}},
      {"retain list", [](BufferedRenderTarget& t) { t.retainColorAttachments({1}); }, {true, true, true},
       {false, true, false}},
      {"depth retained", [](BufferedRenderTarget& t) { t.setDepthRetained(true); }, {true, true, true},
       {false, false, true}},
      {"all retained", [](BufferedRenderTarget& t) { t.retainAll(); }, {true, true, true}, {true, true, true}},
      {"dropped later",
       [](BufferedRenderTarget& t) {
         // With false the drop only cancels the retention: the buffer stays usable until unbind.
         // With true, as in the next case, it goes back at once, even while the target is bound.
         t.retainAll();
         t.dropColorAttachment(0, false);
       },
       {true, true, true},
       {false, true, true}},
      {"dropped now",
       [](BufferedRenderTarget& t) {
         t.retainAll();
         t.dropColorAttachment(0, true);
       },
       {false, true, true},
       {false, true, true}},
      {"drop all now",
       [](BufferedRenderTarget& t) {
         t.retainAll();
         t.dropAllAttachments(true);
       },
       {false, false, false},
       {false, false, false}},
      {"drop depth later",
       [](BufferedRenderTarget& t) {
         t.retainAll();
         t.dropDepthAttachment(false);
       },
       {true, true, true},
       {true, true, false}},
      {"index out of range ignored", [](BufferedRenderTarget& t) { t.setColorRetained(5, true); }, {true, true, true},
       {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = makeTarget("retention", 2);
    target->bind();
    // A raw pointer on purpose: a handle kept here would itself hold the buffer lent and spoil the
    // counts below.
    Texture* color0 = textureOf(target->getColorBuffer(0));
    c.whileBound(*target);
    EXPECT_EQ(target->getColorBuffer(0) != nullptr, c.afterStep.color0);
    EXPECT_EQ(target->getColorBuffer(1) != nullptr, c.afterStep.color1);
    EXPECT_EQ(target->getDepthBuffer() != nullptr, c.afterStep.depth);
    if (!c.afterStep.color0) {
      EXPECT_EQ(attached(*target, GL_COLOR_ATTACHMENT0), 0) << "given back while attached";
    }
    target->unbind();
    EXPECT_EQ(target->getColorBuffer(0) != nullptr, c.afterUnbind.color0);
    EXPECT_EQ(target->getColorBuffer(1) != nullptr, c.afterUnbind.color1);
    EXPECT_EQ(target->getDepthBuffer() != nullptr, c.afterUnbind.depth);
    // Each bool adds 0 or 1, so the sum is the number of buffers the target still holds; for
    // "dropped later" it is 0 + 1 + 1 = 2.
    EXPECT_EQ(m_pool.getInUseCount(),
              static_cast<std::size_t>(c.afterUnbind.color0 + c.afterUnbind.color1 + c.afterUnbind.depth));

    // The next bind uses a retained buffer again and borrows the others.
    target->bind();
    if (c.afterUnbind.color0) {
      EXPECT_EQ(textureOf(target->getColorBuffer(0)), color0);
    }
    EXPECT_NE(target->getColorBuffer(0), nullptr);
    EXPECT_NE(target->getColorBuffer(1), nullptr);
    // Cancels what the case retained, so that unbind gives every buffer back before the pool is
    // emptied for the next row.
    target->dropAllAttachments(false);
    target->unbind();
    m_pool.releaseAll();
  }
}

TEST_F(BufferedRenderTargetGLTest, ConsumersReceiveTheirIndicesInRegistrationOrder) {
  auto target = makeTarget("producer", 3);
  NamedConsumer pass("pass");
  ColorConsumerHandle colors;
  DepthConsumerHandle depth;
  // The list sets the consumer's own order: its slot 0 receives attachment 2 and its slot 1
  // attachment 0.
  ASSERT_TRUE(target->registerColorConsumer(pass, colors, {2, 0}));
  ASSERT_TRUE(target->registerDepthConsumer(pass, depth));
  EXPECT_TRUE(colors.isRegistered());
  EXPECT_EQ(colors.getBufferCount(), 2u);
  NamedConsumer stray("stray");
  ColorConsumerHandle strayColors;
  // Registration accepts index 7 although the target has three attachments; the effect shows only
  // when the buffers are published.
  ASSERT_TRUE(target->registerColorConsumer(stray, strayColors, {1, 7}));

  target->bind();
  // Read while bound, because unbind takes the target's own handles away.
  Texture* attachment0 = textureOf(target->getColorBuffer(0));
  Texture* attachment2 = textureOf(target->getColorBuffer(2));
  Texture* depthTexture = textureOf(target->getDepthBuffer());
  target->unbind();

  EXPECT_EQ(colors.getTexture(0), attachment2);
  EXPECT_EQ(colors.getTexture(1), attachment0);
  EXPECT_EQ(colors.getTexture(2), nullptr);
  EXPECT_EQ(depth.getTexture(), depthTexture);
  // An index the target does not have publishes nothing.
  EXPECT_NE(strayColors.getTexture(0), nullptr);
  EXPECT_EQ(strayColors.getBuffer(1), nullptr);
  // Frees attachment 1, which only this consumer held. Attachments 0 and 2 and the depth buffer
  // remain, hence 3.
  strayColors.release();
  // What the consumer holds stays lent until it lets go.
  EXPECT_EQ(m_pool.getInUseCount(), 3u);
  // The index counts the consumer's slots and not the target's attachments, so this gives back
  // attachment 2.
  colors.releaseTextures({0});
  EXPECT_EQ(colors.getTexture(0), nullptr);
  EXPECT_EQ(m_pool.getInUseCount(), 2u);
  colors.releaseTextures();
  depth.releaseTexture();
  EXPECT_EQ(m_pool.getInUseCount(), 0u);
  // Letting the textures go does not end the registration; the next unbind can publish to the same
  // handle.
  EXPECT_TRUE(colors.isRegistered());
}

// A consumer may have one colour and one depth registration per target. The two kinds do not get
// in each other's way, but a second of the same kind is refused even with another handle or index
// list.
TEST_F(BufferedRenderTargetGLTest, DuplicateRegistrationsAreRefused) {
  auto target = makeTarget("producer", 2);
  NamedConsumer pass("ssao");
  ColorConsumerHandle colors;
  ColorConsumerHandle second;
  DepthConsumerHandle depth;
  DepthConsumerHandle secondDepth;
  ASSERT_TRUE(target->registerColorConsumer(pass, colors, {1}));
  ASSERT_TRUE(target->registerDepthConsumer(pass, depth));

  kalvo::test::LogCapture capture;
  // The last argument turns the warning off; the refusal stays the same. The calls further down
  // leave it out and are logged.
  EXPECT_FALSE(target->registerColorConsumer(pass, second, {0, 1}, false));
  EXPECT_FALSE(target->registerDepthConsumer(pass, secondDepth, false));
  EXPECT_TRUE(capture.messages().empty()) << capture.text();

  EXPECT_FALSE(target->registerColorConsumer(pass, second, {0, 1}));
  EXPECT_TRUE(capture.contains(
      Level::Warning, "A color-dependency for this BRT consumer (ssao) already exists for this buffer (producer)"))
      << capture.text();
  EXPECT_FALSE(target->registerDepthConsumer(pass, secondDepth));
  EXPECT_TRUE(capture.contains(
      Level::Warning, "A depth-dependency for this BRT consumer (ssao) already exists for this buffer (producer)"))
      << capture.text();

  // The first registration is in force with its index list.
  EXPECT_FALSE(second.isRegistered());
  target->bind();
  Texture* attachment1 = textureOf(target->getColorBuffer(1));
  target->unbind();
  // One buffer, from the first list {1}; the refused list {0, 1} would have made it two.
  EXPECT_EQ(colors.getBufferCount(), 1u);
  EXPECT_EQ(colors.getTexture(0), attachment1);
  EXPECT_EQ(second.getTexture(0), nullptr);
}

TEST_F(BufferedRenderTargetGLTest, DestroyingADepthHandleKeepsTheColourRegistration) {
  auto target = makeTarget("producer", 1);
  NamedConsumer pass("pass");
  ColorConsumerHandle colors;
  {
    // The inner scope destroys the depth handle while the target and the colour handle live on.
    DepthConsumerHandle depth;
    ASSERT_TRUE(target->registerColorConsumer(pass, colors, {0}));
    ASSERT_TRUE(target->registerDepthConsumer(pass, depth));
  }
  EXPECT_TRUE(colors.isRegistered());
  DepthConsumerHandle again;
  // This succeeds only because the destroyed handle took its registration along; otherwise it
  // would count as a duplicate.
  EXPECT_TRUE(target->registerDepthConsumer(pass, again));
  target->bind();
  target->unbind();
  EXPECT_NE(colors.getTexture(0), nullptr);

  // Removes the consumer as a whole, colour and depth together, and resets both handles.
  target->unregisterConsumer(pass);
  EXPECT_FALSE(colors.isRegistered());
  EXPECT_FALSE(again.isRegistered());
  EXPECT_EQ(colors.getBufferCount(), 0u);
}

// Here the producer dies first. Its handles must lose their registration and also their textures,
// or those would stay lent with no target behind them.
TEST_F(BufferedRenderTargetGLTest, HandlesOutlivingTheirProducerAreReset) {
  NamedConsumer pass("late");
  ColorConsumerHandle colors;
  DepthConsumerHandle depth;
  {
    auto target = makeTarget("short-lived", 1);
    ASSERT_TRUE(target->registerColorConsumer(pass, colors, {0}));
    ASSERT_TRUE(target->registerDepthConsumer(pass, depth));
    target->bind();
    target->unbind();
  }
  EXPECT_FALSE(colors.isRegistered());
  EXPECT_FALSE(depth.isRegistered());
  EXPECT_EQ(colors.getTexture(0), nullptr);
  EXPECT_EQ(depth.getTexture(), nullptr);
  EXPECT_EQ(m_pool.getInUseCount(), 0u);
  colors.release();  // nothing left to call
}

TEST_F(BufferedRenderTargetGLTest, ResizePurgesWhatItReturnedAndBorrowsAtTheNewSize) {
  auto target = makeTarget("resized", 1);
  NamedConsumer other("other");
  auto othersFree = m_pool.acquire(&other, 16, 8, defaultColorFormat(), RenderBufferType::Color);
  // Leaves a free buffer of matching size whose borrower was someone else. The target then takes
  // that one, so the stash holds a single colour entry and not two.
  othersFree.reset();
  target->bind();
  target->unbind();
  const std::uint64_t oldKey = RenderBufferPool::makeKey(16, 8, defaultColorFormat());
  ASSERT_EQ(m_pool.getStash(RenderBufferType::Color)->count(oldKey), 1u);  // the target borrowed the free one

  ASSERT_TRUE(target->resize(32, 16, 0));
  // After the resize no free buffer may still name this target as its owner, or textures of the
  // old size would pile up in the pool.
  for (const auto& [key, entry] : *m_pool.getStash(RenderBufferType::Color)) {
    EXPECT_NE(entry.owner, target.get());
  }
  EXPECT_TRUE(m_pool.getStash(RenderBufferType::Depth)->empty());
  EXPECT_EQ(target->getColorKey(0), RenderBufferPool::makeKey(32, 16, defaultColorFormat()));
  EXPECT_EQ(target->getDepthKey(), RenderBufferPool::makeKey(32, 16, defaultDepthFormat()));

  target->bind();
  EXPECT_EQ(width(textureOf(target->getColorBuffer(0))), 32);
  EXPECT_EQ(width(textureOf(target->getDepthBuffer())), 32);
  target->unbind();
}

// A resize to the current size returns false and does nothing. Treating it as a change would throw
// away retained buffers whose content is still wanted.
TEST_F(BufferedRenderTargetGLTest, ResizeToTheStoredSizeKeepsEverything) {
  auto target = makeTarget("same", 1);
  target->retainAll();
  target->bind();
  target->unbind();
  const auto held = target->getColorBuffer(0);
  ASSERT_NE(held, nullptr);
  EXPECT_FALSE(target->resize(16, 8, 0));
  EXPECT_EQ(target->getColorBuffer(0), held);
  EXPECT_NE(target->getDepthBuffer(), nullptr);
}

// A framebuffer without colour attachments still has to be complete with its depth buffer alone.
TEST_F(BufferedRenderTargetGLTest, DepthOnlyTarget) {
  BufferedRenderTarget target("peel", m_pool);
  ASSERT_TRUE(target.initializeDepthOnly(16, 8, defaultDepthFormat()));
  EXPECT_EQ(target.getColorAttachmentCount(), 0u);
  target.bind();
  ASSERT_NE(target.getDepthBuffer(), nullptr);
  EXPECT_TRUE(target.isFramebufferComplete());
  target.unbind();
}

// The width is one past what GL allows. Initialising still succeeds, as it creates no texture; the
// failure shows only at bind, which leaves the attachment empty. The consumer gets an empty
// buffer, and nothing stays counted as lent.
TEST_F(BufferedRenderTargetGLTest, AFailedBorrowLeavesTheAttachmentEmpty) {
  const GLint largest = quillo::gl::Helper::getInteger(GL_MAX_TEXTURE_SIZE, 16384);
  BufferedRenderTarget target("huge", m_pool);
  ASSERT_TRUE(target.initializeSingleColorBuffer(largest + 1, 4, defaultColorFormat()));
  NamedConsumer pass("pass");
  ColorConsumerHandle colors;
  ASSERT_TRUE(target.registerColorConsumer(pass, colors, {0}));
  target.bind();
  EXPECT_EQ(target.getColorBuffer(0), nullptr);
  EXPECT_EQ(attached(target, GL_COLOR_ATTACHMENT0), 0);
  EXPECT_FALSE(target.isFramebufferComplete());
  target.unbind();
  EXPECT_EQ(colors.getBuffer(0), nullptr);
  EXPECT_EQ(m_pool.getInUseCount(), 0u);
}

TEST_F(BufferedRenderTargetGLTest, AfterTheFirstFrameNoTextureIsMade) {
  // A producer read by a consumer pass, which draws into its own target: the shape of every frame.
  auto gbuffer = makeTarget("gbuffer", 2);
  auto lighting = makeTarget("lighting", 1, false);
  ColorConsumerHandle input;
  // The lighting target itself is the consumer, so a target can be producer and reader in the same
  // chain.
  ASSERT_TRUE(gbuffer->registerColorConsumer(*lighting, input, {0, 1}));
  std::size_t afterFirstFrame = 0;
  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE(frame);
    gbuffer->bind();
    gbuffer->unbind();
    // The input still holds both gbuffer textures here, so lighting cannot be lent one of them and
    // draw into what it reads.
    lighting->bind();
    EXPECT_NE(input.getTexture(1), nullptr);
    lighting->unbind();
    // Without this release the two textures would stay lent, and the next gbuffer bind would find
    // none free.
    input.releaseTextures();
    EXPECT_EQ(m_pool.getInUseCount(), 0u);
    if (frame == 0) {
      // The first frame fills the pool; from then on the number of live textures must stay level.
      afterFirstFrame = Texture::getLiveTextureCount();
    }
    EXPECT_EQ(Texture::getLiveTextureCount(), afterFirstFrame);
  }
  // Three colour textures serve every frame: the two the pass reads and the one it draws into.
  EXPECT_EQ(m_pool.getStash(RenderBufferType::Color)->size(), 3u);
}

TEST_F(BufferedRenderTargetGLTest, UsesThePublishedPoolByDefault) {
  BufferedRenderTarget target("default pool");
  ASSERT_TRUE(target.initializeSingleColorBuffer(4, 4, defaultColorFormat()));
  target.bind();
  // The target was built without a pool, yet its borrow is counted in the fixture's one.
  EXPECT_EQ(m_pool.getInUseCount(), 1u);
  EXPECT_EQ(target.getColorBuffer(0)->getOwner(), &target);
  target.unbind();
}

}  // namespace
}  // namespace pryden
