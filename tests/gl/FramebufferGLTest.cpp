/*
 * Copies textures through framebuffers and reads the texels back to see where they landed. The
 * source holds a different number in each texel, so a single value tells which source texel
 * arrived, including under mirroring. Framebuffer works with one GL framebuffer, while
 * FramebufferPair supplies both the reading and the drawing side. Beyond the pixels, the tests
 * check what a call leaves behind: bindings, attachments, log messages and the GL error state.
 */
#include "gl/Framebuffer.h"

#include "detail/TexelProbe.h"
#include "gl/Texture.h"
#include "support/GlTestContext.h"
#include "support/LogCapture.h"

namespace quillo::gl {
namespace {

using quillo::logging::Level;

class FramebufferGLTest : public kalvo::test::GlTestContext {
protected:
  // One float channel stores numbers such as 33 exactly, where a normalised format would clamp
  // them to 1. No mipmaps are needed, because the tests read level 0.
  static TextureFormat r32f(GLenum target) {
    TextureFormat format;
    format.target = target;
    format.internalFormat = GL_R32F;
    format.pixelFormat = GL_RED;
    format.dataType = GL_FLOAT;
    format.generateMipmaps = false;
    return format;
  }

  // 4 x 4 texture whose texel (x, y) holds x + 10 y.
  static std::unique_ptr<Texture> numbered() {
    // Rows are stored one after the other, so texel (x, y) sits at index y * 4 + x. The checks
    // below use this to pick texels out of the flat results.
    float pixels[16];
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        pixels[y * 4 + x] = static_cast<float>(x + 10 * y);
      }
    }
    return Texture::create2dWithData(4, 4, pixels, r32f(GL_TEXTURE_2D));
  }

  // A single-channel texture is read back as four components, of which red alone carries data.
  static std::vector<float> redOf(const std::vector<glm::vec4>& texels) {
    std::vector<float> red;
    for (const glm::vec4& t : texels) {
      red.push_back(t.r);
    }
    return red;
  }

  // The sub-image call addresses a cube map as six layers in the order +X, -X, +Y, -Y, +Z, -Z, so
  // face is an index from 0 to 5 and not a GL face enum. The buffer size of 64 bytes is 16 floats.
  static std::vector<float> cubeFace(const Texture& cube, int face) {
    std::vector<float> values(16);
    glGetTextureSubImage(cube.getTextureId(), 0, 0, 0, face, 4, 4, 1, GL_RED, GL_FLOAT, 64, values.data());
    return values;
  }

  // Reports the draw binding; the read binding has a query of its own. Starting at -1 keeps a
  // failed query from looking like the default framebuffer 0.
  static GLint boundFramebuffer() {
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return bound;
  }
};

TEST_F(FramebufferGLTest, CompletenessNeedsAnAttachment) {
  kalvo::test::LogCapture capture;
  Framebuffer framebuffer;
  // Before create() there is no GL object at all, and the answer is simply false.
  EXPECT_FALSE(framebuffer.isFramebufferComplete());
  framebuffer.create();
  ASSERT_NE(framebuffer.getId(), 0u);
  EXPECT_FALSE(framebuffer.isFramebufferComplete());
  auto texture = numbered();
  // Attached by name without binding. The checks below rely on this: they show that the
  // completeness test does not disturb the current binding either.
  glNamedFramebufferTexture(framebuffer.getId(), GL_COLOR_ATTACHMENT0, texture->getTextureId(), 0);
  EXPECT_TRUE(framebuffer.isFramebufferComplete());
  EXPECT_FALSE(framebuffer.isBound());
  EXPECT_EQ(boundFramebuffer(), 0);
  // The status is GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT, left by the check made between
  // create() and the attachment.
  EXPECT_TRUE(capture.contains(Level::Debug, "Framebuffer not complete: status 0x8cd7")) << capture.text();
}

TEST_F(FramebufferGLTest, CreateKeepsOrReplacesTheName) {
  Framebuffer framebuffer;
  framebuffer.create();
  const GLuint first = framebuffer.getId();
  // With false an existing object is kept, so a repeated call is harmless; with true the old
  // object is deleted and replaced.
  framebuffer.create(false);
  EXPECT_EQ(framebuffer.getId(), first);
  framebuffer.create(true);
  EXPECT_FALSE(glIsFramebuffer(first));
  EXPECT_NE(framebuffer.getId(), 0u);

  Framebuffer moved(std::move(framebuffer));
  // The moved-from object has to hold 0, or both destructors would delete the same name.
  EXPECT_EQ(framebuffer.getId(), 0u);
  EXPECT_NE(moved.getId(), 0u);
}

TEST_F(FramebufferGLTest, UnbindResetsWhateverIsBound) {
  Framebuffer mine;
  Framebuffer other;
  mine.create();
  other.create();
  other.bind();
  EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(other.getId()));
  mine.unbind();  // not the bound one, but it still binds 0
  EXPECT_EQ(boundFramebuffer(), 0);
  EXPECT_FALSE(mine.isBound());
  EXPECT_TRUE(other.isBound());  // a hint only
  mine.bindForReading();
  EXPECT_TRUE(mine.isBound());
  // Asked for separately, because bindForReading concerns the read binding, which boundFramebuffer
  // does not report.
  GLint read = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  EXPECT_EQ(read, static_cast<GLint>(mine.getId()));
  mine.unbind();
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  EXPECT_EQ(read, 0);
}

TEST_F(FramebufferGLTest, BlitMirrorsOnFlippedAxes) {
  auto source = numbered();
  ASSERT_NE(source, nullptr);
  // Each row follows three corners. With flip x, destination (0,0) gets source (3,0), which is 3,
  // and (0,3) gets (3,3), which is 33. With flip y, (0,0) gets (0,3), which is 30.
  const struct {
    const char* label;
    bool flipX, flipY;
    float at00, at30, at03;  // destination texels (0,0), (3,0), (0,3)
  } cases[] = {
      {"no flip", false, false, 0, 3, 30},
      {"flip x", true, false, 3, 0, 33},
      {"flip y", false, true, 30, 33, 0},
      {"flip both", true, true, 33, 30, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto destination = Texture::create2d(4, 4, r32f(GL_TEXTURE_2D));
    Framebuffer target;
    target.create();
    glNamedFramebufferTexture(target.getId(), GL_COLOR_ATTACHMENT0, destination->getTextureId(), 0);
    // Supplies the reading side: blitTexture attaches the source to it for the duration of the
    // call, and the destination is passed as a plain framebuffer name.
    Framebuffer reader;
    ASSERT_TRUE(reader.blitTexture(*source, 0, 0, 4, 4, target.getId(), 0, 0, 4, 4, c.flipX, c.flipY));
    const auto red = redOf(kalvo::test::readTexels(destination->getTextureId(), 4, 4));
    EXPECT_EQ(red[0], c.at00);
    EXPECT_EQ(red[3], c.at30);
    // Index 12 is 3 * 4 + 0, the texel (0,3).
    EXPECT_EQ(red[12], c.at03);
    GLint attached = -1;
    glGetNamedFramebufferAttachmentParameteriv(reader.getId(), GL_COLOR_ATTACHMENT0,
                                               GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    EXPECT_EQ(attached, 0);  // detached again
  }
}

TEST_F(FramebufferGLTest, BlitsIntoCubeFaceOrPlainTexture) {
  auto source = numbered();
  FramebufferPair pair;
  auto cube = Texture::createCube(4, 4, r32f(GL_TEXTURE_CUBE_MAP));
  ASSERT_NE(cube, nullptr);
  ASSERT_TRUE(pair.blitTextureToTexture(*source, 0, 0, 4, 4, *cube, 0, 0, 4, 4, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                        false, false));
  // GL_TEXTURE_CUBE_MAP_NEGATIVE_Y is face 3. Index 5 is texel (1,1), which holds 1 + 10 = 11;
  // face 0 was not the target and must not have received it.
  EXPECT_EQ(cubeFace(*cube, 3)[5], 11.0f);
  EXPECT_EQ(cubeFace(*cube, 0)[5], 0.0f);

  // Without a face the destination itself is the target: a 2D texture receives the copy.
  auto plain = Texture::create2d(4, 4, r32f(GL_TEXTURE_2D));
  ASSERT_TRUE(pair.blitTextureToTexture(*source, 0, 0, 4, 4, *plain, 0, 0, 4, 4, std::nullopt, false, true));
  const auto red = redOf(kalvo::test::readTexels(plain->getTextureId(), 4, 4));
  // With flip y, (0,0) comes from source (0,3), which is 30, and (3,3) from source (3,0), which is
  // 3.
  EXPECT_EQ(red[0], 30.0f);
  EXPECT_EQ(red[15], 3.0f);
}

TEST_F(FramebufferGLTest, RefusedBlitsAreReported) {
  auto source = numbered();
  // One pair serves all rows, so a refused blit must not leave anything attached that would change
  // the outcome of the next.
  FramebufferPair pair;
  auto plain = Texture::create2d(4, 4, r32f(GL_TEXTURE_2D));
  Texture empty;
  const struct {
    const char* label;
    const Texture* source;
    const Texture* destination;
    std::optional<GLenum> face;
    const char* message;
  } cases[] = {
      {"face of a 2d texture", source.get(), plain.get(), GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
       "Could not attach the blit destination"},
      {"not a face", source.get(), plain.get(), GL_TEXTURE_2D, "Not a cube face target: 0xde1"},
      {"destination without gpu data", source.get(), &empty, std::nullopt, "Blit destination framebuffer not complete"},
      {"source without gpu data", &empty, plain.get(), std::nullopt, "Blit source framebuffer not complete"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    kalvo::test::LogCapture capture;
    // Drops an error left from earlier, so that the last check of the row speaks for this blit
    // alone.
    glGetError();
    EXPECT_FALSE(
        pair.blitTextureToTexture(*c.source, 0, 0, 4, 4, *c.destination, 0, 0, 4, 4, c.face, false, false));
    EXPECT_TRUE(capture.contains(Level::Warning, c.message)) << capture.text();
    // A refused attachment raises a GL error inside the call. It has to be consumed there, or it
    // would surface at some later, unrelated check.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(FramebufferGLTest, CopiesIntoTextureAndCubeFace) {
  auto source = numbered();
  Framebuffer framebuffer;
  auto plain = Texture::create2d(4, 4, r32f(GL_TEXTURE_2D));
  ASSERT_TRUE(framebuffer.copyTexture(*source, *plain));
  // Index 6 is texel (2,1), which holds 2 + 10 = 12.
  EXPECT_EQ(redOf(kalvo::test::readTexels(plain->getTextureId(), 4, 4))[6], 12.0f);

  auto cube = Texture::createCube(4, 4, r32f(GL_TEXTURE_CUBE_MAP));
  // GL_TEXTURE_CUBE_MAP_POSITIVE_Z is face 4. Its neighbour, face 5, is read as well to show that
  // the copy stays within one face.
  ASSERT_TRUE(framebuffer.copyTexture(*source, *cube, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_Z));
  EXPECT_EQ(cubeFace(*cube, 4)[6], 12.0f);
  EXPECT_EQ(cubeFace(*cube, 5)[6], 0.0f);
  GLint read = -1;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  EXPECT_EQ(read, 0);
}

}  // namespace
}  // namespace quillo::gl
