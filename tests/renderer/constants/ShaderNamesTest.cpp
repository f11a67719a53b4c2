/*
 * Guards the strings and texture formats that shaders and their preprocessor share with the
 * renderer. Names are checked for duplicates and two for their exact spelling, extension
 * directives are compared with text joined from the table's pieces, and the froxel volume formats
 * are checked field by field.
 */
#include "renderer/constants/ShaderNames.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "gl/ShaderExtensionDirective.h"

namespace pryden::shader_names {
namespace {

TEST(ShaderNamesTest, NamesAreDistinctAndExact) {
  // A set drops duplicates, so equal sizes prove that no macro name occurs twice; the variant
  // names are checked the same way below.
  std::set<std::string_view> macros(kMacroNames.begin(), kMacroNames.end());
  EXPECT_EQ(macros.size(), kMacroNames.size());
  std::set<std::string_view> variants;
  for (const VariantUse& use : kVariantNames) {
    variants.insert(use.name);
    // Each variant must serve at least one of the two uses; it may serve both.
    EXPECT_TRUE(use.isClusteredLighting || use.isTransparency) << use.name;
  }
  EXPECT_EQ(variants.size(), kVariantNames.size());
  EXPECT_NE(kPerspectiveClustering, kPerspectiveClusteringWithVolumetrics);
  EXPECT_EQ(kReverseZBuffer, "PRYD_REVERSE_ZBUFFER");
  EXPECT_EQ(kCompressedNormals, "PRYD_COMPRESSED_NORMALS");
}

TEST(ShaderNamesTest, ClusteredLightingUsesFourVariants) {
  int clustered = 0;
  for (const VariantUse& use : kVariantNames) {
    clustered += use.isClusteredLighting ? 1 : 0;
  }
  EXPECT_EQ(clustered, 4);
}

// The shader preprocessor writes the directives; its text must be the pieces of this table.
TEST(ShaderNamesTest, ExtensionDirectivesAreBuiltFromThePieces) {
  // The enabled flag wins over require: a disabled directive gives an empty string even when it is
  // required.
  const struct {
    bool require;
    bool enabled;
    std::string expected;
  } cases[] = {
      {false, true, std::string(kExtensionDirective) + std::string(kParallelShaderCompile) + std::string(kEnable)},
      {true, true, std::string(kExtensionDirective) + std::string(kParallelShaderCompile) + std::string(kRequire)},
      {true, false, ""},
      {false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const quillo::gl::ShaderExtensionDirective directive{std::string(kParallelShaderCompile), c.require, c.enabled};
    EXPECT_EQ(directive.toDirective(), c.expected);
  }
  // Fixes the spacing inside the pieces themselves, since the cases above would still pass if both
  // sides lacked a space.
  EXPECT_EQ(std::string(kExtensionDirective) + "X" + std::string(kEnable), "#extension X : enable");
}

TEST(ShaderNamesTest, FroxelVolumeFormats) {
  EXPECT_EQ(kTwoChannelFroxelVolume.target, static_cast<GLenum>(GL_TEXTURE_3D));
  EXPECT_FALSE(kTwoChannelFroxelVolume.generateMipmaps);
  EXPECT_EQ(kTwoChannelFroxelVolume.internalFormat, static_cast<GLenum>(GL_RG16F));
  EXPECT_EQ(kTwoChannelFroxelVolume.pixelFormat, static_cast<GLenum>(GL_RG));
  EXPECT_EQ(kFourChannelFroxelVolume.internalFormat, static_cast<GLenum>(GL_RGBA16F));
  EXPECT_EQ(kFourChannelFroxelVolume.pixelFormat, static_cast<GLenum>(GL_RGBA));
  // Neither format may ask for an unpack alignment or a channel swizzle.
  for (const auto& format : {kTwoChannelFroxelVolume, kFourChannelFroxelVolume}) {
    EXPECT_EQ(format.dataType, static_cast<GLenum>(GL_FLOAT));
    EXPECT_FALSE(format.setUnpackAlignment);
    EXPECT_FALSE(format.swizzleChannels);
  }
}

}  // namespace
}  // namespace pryden::shader_names
