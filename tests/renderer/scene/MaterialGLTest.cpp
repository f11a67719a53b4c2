/*
 * Exercises Material against a live GL context: which texture each slot loads, when a load is
 * refused, which slots an update reloads, which sampler a mode selects and what the yes/no queries
 * answer. The fixture resets the process-wide image cache around each test and fills it with
 * synthetic images, which the tests then request by name through texture settings. Because cache,
 * shared samplers and texture roots are global state, a test must keep its images held while it
 * uses them and put back any root it changes. Image hashes act as version numbers that tell a
 * reloaded texture from a kept one.
 */
#include "renderer/scene/Material.h"

#include <filesystem>

#include <unistd.h>
#include <functional>

#include <gtest/gtest.h>

#include "base/imageio/OpenImageLoader.h"
#include "detail/SceneTestSupport.h"
#include "gl/Texture.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/targets/ImageResourceManager.h"
#include "renderer/targets/TextureHandle.h"
#include "support/GlTestContext.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using shared::MaterialSettings;
using shared::TextureSetting;
using Slot = Material::Slot;

// Builds a setting with only name, hash and sampler mode filled in. The default hash 0 asks for
// whatever version is stored, so a test passes a hash only when the version matters.
TextureSetting slot(const std::string& href, std::uint64_t hash = 0, std::int32_t sampler = 1) {
  TextureSetting setting;
  setting.Href = href;
  setting.ModificationHash = hash;
  setting.Sampler = sampler;
  return setting;
}

// Images live in the process-wide cache as uploads ("shader://" names), so no file is read.
class MaterialGLTest : public kalvo::test::GlTestContext {
protected:
  // The base class goes first because the shared samplers are GL objects and need its context.
  // Clearing the cache keeps images of an earlier test in the same process from answering a lookup
  // here.
  void SetUp() override {
    GlTestContext::SetUp();
    ImageResourceManager::getInstance().clear();
    Material::createSharedSamplers();
  }
  // Undoes SetUp in reverse: the test's own references go first, then the cache, then the
  // samplers. The base class comes last, so GL objects are released before it tears down its part.
  void TearDown() override {
    m_images.clear();
    ImageResourceManager::getInstance().clear();
    Material::releaseSharedSamplers();
    GlTestContext::TearDown();
  }
  // Held by the test: the cache keeps images only while somebody holds them.
  std::shared_ptr<quillo::cg::Image> upload(const std::string& name, std::uint64_t hash, int channels = 4) {
    // The caller picks the hash, so the same name can be uploaded again later as a different
    // version.
    auto image = test::makeImage(name, hash, channels);
    EXPECT_TRUE(ImageResourceManager::getInstance().addImage(image));
    // Without this reference an image whose return value is ignored, as in fullMaterial, could
    // drop out of the cache before the material asks for it.
    m_images.push_back(image);
    return image;
  }
  // A record whose fourteen slots name fourteen different uploads.
  MaterialSettings fullMaterial() {
    // The number is the material's id, which EachSlotLoadsItsFieldWithItsFlags reads back. Each
    // setting keeps hash 0 and so accepts a later version of its image, which
    // UpdateReloadsOnlyChangedSlots depends on.
    MaterialSettings m(11);
    m.Name = "Full";
    const std::pair<TextureSetting*, const char*> slots[] = {
        {&m.Diffuse.Texture, "diffuse"},
        {&m.Reflectance.Texture, "specular"},
        {&m.Reflectance.MetalTexture, "metal"},
        {&m.Reflectance.GlossinessTexture, "gloss"},
        {&m.NormalMap.Texture, "normal"},
        {&m.Displacement.Texture, "displacement"},
        {&m.Emissive.Texture, "emissive"},
        {&m.Mask.Texture, "mask"},
        {&m.Transparency.OpacityTexture, "opacity"},
        {&m.Transparency.TransmissionTexture, "transmission"},
        {&m.Transparency.BlurrinessTexture, "blurriness"},
        {&m.BumpMap.Texture, "height"},
        {&m.ClearCoat.GlossinessTexture, "ccgloss"},
        {&m.ClearCoat.NormalTexture, "ccnormal"},
    };
    // The pointers lead into the local record, so each assignment fills one field of m directly.
    // Every image is uploaded with hash 1, the version that counts as the old one in the update
    // test.
    for (const auto& [setting, name] : slots) {
      *setting = slot(std::string("shader://") + name);
      upload(std::string("shader://") + name, 1);
    }
    return m;
  }

  std::vector<std::shared_ptr<quillo::cg::Image>> m_images;
};

TEST_F(MaterialGLTest, EachSlotLoadsItsFieldWithItsFlags) {
  const Material material(fullMaterial());
  // Each row ties a slot to the upload named in its settings field, so two swapped fields show up
  // as a wrong image name. Displacement is the one slot here without mipmaps.
  const struct {
    Slot slot;
    const char* name;
    bool isColor;
    bool hasMipmaps;
  } cases[] = {
      {Slot::Diffuse, "diffuse", true, true},
      {Slot::Specular, "specular", true, true},
      {Slot::Metalness, "metal", true, true},
      {Slot::Glossiness, "gloss", false, true},
      {Slot::Normal, "normal", false, true},
      {Slot::Displacement, "displacement", false, false},
      {Slot::Emissive, "emissive", true, true},
      {Slot::Mask, "mask", false, true},
      {Slot::Opacity, "opacity", false, true},
      {Slot::Transmission, "transmission", true, true},
      {Slot::Blurriness, "blurriness", false, true},
      {Slot::Height, "height", false, true},
      {Slot::ClearCoatGlossiness, "ccgloss", false, true},
      {Slot::ClearCoatNormal, "ccnormal", false, true},
  };
  auto& images = ImageResourceManager::getInstance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& handle = material.getTextureHandle(c.slot);
    // A null handle ends the test here, since the checks below dereference it.
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->getImage()->name, std::string("shader://") + c.name);
    ASSERT_NE(handle->getTexture(), nullptr);
    EXPECT_EQ(handle->getTexture()->getFormat().generateMipmaps, c.hasMipmaps);
    // Colour slots are expected under the sRGB profile and data slots under the linear one.
    // Looking the texture up by name and profile must return the very handle the material holds,
    // which proves both parts of the key.
    const auto profile = c.isColor ? TextureColorProfile::Srgb : TextureColorProfile::Linear;
    EXPECT_EQ(images.fetchTexture(TextureKey(std::string("shader://") + c.name, profile)), handle);
  }
  EXPECT_EQ(material.id, quillo::data::Identifier(11));
  EXPECT_EQ(material.getName(), "Full");
}

TEST_F(MaterialGLTest, TextureLoadingRules) {
  auto& images = ImageResourceManager::getInstance();
  // One load attempt: setUp prepares the emptied cache, setting is what gets requested, and each
  // entry of warnings must appear in the log at warning level.
  struct Case {
    const char* name;
    std::function<void()> setUp;
    TextureSetting setting;
    bool hasTexture;
    std::vector<std::string> warnings;
  };
  // A path in the temporary folder, which is expected to lie below no texture root, so the load
  // must be refused by the root check.
  const std::string outside = (std::filesystem::temp_directory_path() / "kalvo-no-root" / "wood.png").string();
  // The hash rule in numbers: with version 5 stored, requests for 0 and 5 succeed, while a request
  // for 7 yields no texture and logs both hashes. A name that was never uploaded logs the failure
  // without a hash line.
  const Case cases[] = {
      {"empty name", [] {}, slot(""), false, {}},
      {"cached upload, any hash", [this] { upload("shader://a", 5); }, slot("shader://a", 0), true, {}},
      {"cached upload, same hash", [this] { upload("shader://a", 5); }, slot("shader://a", 5), true, {}},
      {"cached upload, other hash",
       [this] { upload("shader://a", 5); },
       slot("shader://a", 7),
       false,
       {"Shader synchronization failed for: shader://a", "Image hash stored: 5 Requested: 7",
        "Something has definitely gone wrong .. loading images.. "}},
      {"missing upload",
       [] {},
       slot("preset://b"),
       false,
       {"Shader synchronization failed for: preset://b", "Something has definitely gone wrong .. loading images.. "}},
      {"host path outside the texture roots",
       [] {},
       slot(outside),
       false,
       {"[TextureRoots] Refused texture path", "Something has definitely gone wrong .. loading images.. "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both the cache and the test's references are emptied, otherwise the upload of the previous
    // row would still satisfy a row that expects a missing image.
    images.clear();
    m_images.clear();
    c.setUp();
    // Capture starts after the row's setup, so only messages from the load itself are judged.
    kalvo::test::LogCapture log;
    const auto handle = Material::loadSlotTexture(c.setting, false, true);
    EXPECT_EQ(handle != nullptr, c.hasTexture);
    for (const auto& warning : c.warnings) {
      EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, warning)) << warning << "\n" << log.text();
    }
    if (c.warnings.empty()) {
      EXPECT_FALSE(log.contains(quillo::logging::Level::Warning, "")) << log.text();
    }
  }
}

// A host path loads from disk only below a texture root, and is cached under its canonical path.
TEST_F(MaterialGLTest, HostPathsLoadBelowTheTextureRoots) {
  namespace fs = std::filesystem;
  // This is a reference into the process-wide manager, so a change to the roots would carry over
  // into later tests. The old list is copied before the first change.
  auto& roots = ImageResourceManager::getInstance().getTextureRoots();
  const auto savedRoots = roots.getRoots();
  // The process id in the folder name keeps test processes that run at the same time from sharing
  // or deleting each other's files.
  const fs::path folder = fs::temp_directory_path() / ("kalvo-material-" + std::to_string(::getpid()));
  fs::create_directories(folder / "textures");
  // Four RGBA pixels, red, green, blue and white: 2 x 2 x 4 channels gives the 16 bytes that
  // saveImage is told to expect.
  const std::uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  const fs::path file = folder / "textures" / "wood.png";
  ASSERT_TRUE(quillo::imageio::OpenImageLoader::saveImage(file.string(), pixels, 2, 2, 4, false, false, false));

  roots.setRoots({folder});
  // The path takes a detour through ".." but still ends at textures/wood.png below the root. It
  // must be accepted, and the image must carry the canonical name rather than the spelling
  // requested.
  const auto handle =
      Material::loadSlotTexture(slot((folder / "textures" / ".." / "textures" / "wood.png").string()), false, true);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->getImage()->name, fs::canonical(file).string());
  EXPECT_EQ(handle->getWidth(), 2);
  // Held by the handle, the image is found in the cache without reading the file again.
  EXPECT_EQ(ImageResourceManager::getInstance().getImage(fs::canonical(file).string()), handle->getImage());

  // Created only now, so the refusal looked for below cannot come from the first load.
  kalvo::test::LogCapture log;
  roots.setRoots({folder / "textures" / "elsewhere"});
  // The file lies beside the new root, not below it. It was also never written, so a null handle
  // alone would not tell a refusal from a missing file; the log message does.
  EXPECT_EQ(Material::loadSlotTexture(slot((folder / "textures" / "other.png").string()), false, true), nullptr);
  EXPECT_TRUE(log.contains("[TextureRoots] Refused texture path"));
  roots.setRoots(savedRoots);
  fs::remove_all(folder);
}

// The second argument of loadSlotTexture selects colour or data use. Both textures come from one
// cached image, yet they need separate GL objects because the colour profile is part of the key.
TEST_F(MaterialGLTest, ColourAndDataUsesOfOneImageAreTwoTextures) {
  upload("shader://shared", 1);
  const auto colour = Material::loadSlotTexture(slot("shader://shared"), true, true);
  const auto data = Material::loadSlotTexture(slot("shader://shared"), false, true);
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(data, nullptr);
  EXPECT_NE(colour, data);
  // Distinct handles could still wrap one GL texture, so the GL names are compared as well.
  EXPECT_NE(colour->getTexture()->getTextureId(), data->getTexture()->getTextureId());
  // Asking again gives the live texture of the key.
  EXPECT_EQ(Material::loadSlotTexture(slot("shader://shared"), true, true), colour);
}

TEST_F(MaterialGLTest, AReplacedImageGetsANewTexture) {
  upload("shader://changing", 1);
  const auto first = Material::loadSlotTexture(slot("shader://changing"), false, true);
  // Drops only the test's reference to version 1. The first handle stays alive to the end, so the
  // later inequality compares two live textures and cannot be upset by a reused address.
  m_images.clear();
  upload("shader://changing", 2);
  const auto second = Material::loadSlotTexture(slot("shader://changing", 2), false, true);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->getImageHash(), 2u);
}

// Each row changes one thing of a full material; afterwards every cached image is replaced by a
// new version, so exactly the slots that update reloads show the new version.
TEST_F(MaterialGLTest, UpdateReloadsOnlyChangedSlots) {
  // One edit of the settings: change applies it, reloaded lists the slots that must fetch their
  // image again, and isCopied checks that the new value reached the material.
  struct Case {
    const char* name;
    std::function<void(MaterialSettings&)> change;
    std::vector<Slot> reloaded;
    std::function<bool(const MaterialSettings&)> isCopied;
  };
  // Rows that edit a field inside a texture setting, such as brightness, gamma or sampler, expect
  // that slot to reload. Rows that edit anything else expect no reload, but the new value must
  // still be copied.
  const Case cases[] = {
      {"nothing", [](MaterialSettings&) {}, {}, [](const MaterialSettings&) { return true; }},
      {"diffuse mix mode",
       [](MaterialSettings& m) { m.Diffuse.Mode = 3; },
       {},
       [](const MaterialSettings& m) { return m.Diffuse.Mode == 3; }},
      {"glossiness channel",
       [](MaterialSettings& m) { m.Reflectance.GlossinessChannelSelection = 2; },
       {},
       [](const MaterialSettings& m) { return m.Reflectance.GlossinessChannelSelection == 2; }},
      {"diffuse brightness",
       [](MaterialSettings& m) { m.Diffuse.Texture.Brightness = 0.5f; },
       {Slot::Diffuse},
       [](const MaterialSettings& m) { return m.Diffuse.Texture.Brightness == 0.5f; }},
      {"metal sampler",
       [](MaterialSettings& m) { m.Reflectance.MetalTexture.Sampler = 0; },
       {Slot::Metalness},
       [](const MaterialSettings& m) { return m.Reflectance.MetalTexture.Sampler == 0; }},
      {"opacity and blurriness",
       [](MaterialSettings& m) {
         // Two slots change in a single update, which shows that the decision is made per slot and
         // does not stop at the first difference.
         m.Transparency.OpacityTexture.Invert = true;
         m.Transparency.BlurrinessTexture.Gamma = 2.0f;
       },
       {Slot::Opacity, Slot::Blurriness},
       [](const MaterialSettings& m) { return m.Transparency.OpacityTexture.Invert; }},
      {"clear-coat normal",
       [](MaterialSettings& m) { m.ClearCoat.NormalTexture.Contrast = 1.0f; },
       {Slot::ClearCoatNormal},
       [](const MaterialSettings& m) { return m.ClearCoat.NormalTexture.Contrast == 1.0f; }},
      {"height",
       [](MaterialSettings& m) { m.BumpMap.Texture.Brightness = 1.0f; },
       {Slot::Height},
       [](const MaterialSettings& m) { return m.BumpMap.Texture.Brightness == 1.0f; }},
      {"displacement",
       [](MaterialSettings& m) { m.Displacement.Texture.Brightness = 1.0f; },
       {Slot::Displacement},
       [](const MaterialSettings& m) { return m.Displacement.Texture.Brightness == 1.0f; }},
      {"environment",
       [](MaterialSettings& m) { m.Environment.Exposure = 4.0f; },
       {},
       [](const MaterialSettings& m) { return m.Environment.Exposure == 4.0f; }},
      {"subsurface",
       [](MaterialSettings& m) { m.SubSurface.Translucency.WrapLighting = 0.9f; },
       {},
       [](const MaterialSettings& m) { return m.SubSurface.Translucency.WrapLighting == 0.9f; }},
      {"id colour",
       [](MaterialSettings& m) { m.MatIdColor = glm::vec3(1, 0, 0); },
       {},
       [](const MaterialSettings& m) { return m.MatIdColor == glm::vec3(1, 0, 0); }},
      {"name",
       [](MaterialSettings& m) { m.Name = "Renamed"; },
       {},
       [](const MaterialSettings& m) { return m.Name == "Renamed"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row starts from an empty cache, because the previous row left version 2 images under
    // the same names.
    m_images.clear();
    ImageResourceManager::getInstance().clear();
    const MaterialSettings start = fullMaterial();
    Material material(start);
    // Runs after the material has loaded version 1 and before update. The loop variable is a
    // reference, so m_images now holds the new versions and keeps them in the cache for slots that
    // reload.
    for (auto& image : m_images) {
      image = test::makeImage(image->name, 2);
      static_cast<void>(ImageResourceManager::getInstance().addImage(image));
    }
    MaterialSettings changed = start;
    c.change(changed);
    material.update(changed);
    for (std::size_t s = 0; s < Material::kSlotCount; ++s) {
      const auto which = static_cast<Slot>(s);
      // For the row "opacity and blurriness" those two slots must report hash 2 and all others
      // hash 1. A needless reload therefore fails the test just as a missed one does.
      const bool isReloaded = std::find(c.reloaded.begin(), c.reloaded.end(), which) != c.reloaded.end();
      ASSERT_NE(material.getTextureHandle(which), nullptr);
      EXPECT_EQ(material.getTextureHandle(which)->getImageHash(), isReloaded ? 2u : 1u) << "slot " << s;
    }
    EXPECT_TRUE(c.isCopied(material.getSettings()));
    EXPECT_EQ(material.getName(), changed.Name);
  }
}

// Without a cache a mode falls back to a shared sampler: 0 and 1 give the linear one, 2 and 3 the
// anisotropic one. With a cache each of these modes has its own description, and the unknown mode
// 9 is treated like mode 1.
TEST_F(MaterialGLTest, SamplersBySamplerMode) {
  const struct {
    std::int32_t mode;
    const char* description;
    const quillo::gl::SamplerState* shared;
  } cases[] = {
      {0, "ClampToEdgeNearestPointSampler", Material::getSharedLinearSampler()},
      {1, "ClampToEdgeLinearSampler", Material::getSharedLinearSampler()},
      {2, "ClampToEdgeTrilinearSampler", Material::getSharedAnisotropicSampler()},
      {3, "ClampToEdgeAnisotropySampler", Material::getSharedAnisotropicSampler()},
      {9, "ClampToEdgeLinearSampler", Material::getSharedLinearSampler()},
  };
  SamplerCache cache;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const TextureSetting setting = slot("x", 0, c.mode);
    ASSERT_NE(c.shared, nullptr);
    EXPECT_EQ(Material::getSampler(nullptr, setting), c.shared);
    const auto* cached = Material::getSampler(&cache, setting);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->getDesc().name, c.description);
    // Asking the cache directly with the mode's description must return the same object, so equal
    // descriptions share one sampler.
    EXPECT_EQ(cached, cache.getSampler(Material::getSamplerDescription(c.mode)));
    const auto& desc = Material::getSamplerDescription(c.mode);
    EXPECT_EQ(desc.wrapS, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(desc.wrapT, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(desc.wrapR, GL_CLAMP_TO_EDGE);
  }
  // The values are read back from GL, so the checks cover the state of the sampler objects and not
  // just their descriptions. The variable also receives the wrap mode.
  GLint filter = 0;
  glGetSamplerParameteriv(Material::getSharedPointSampler()->getSamplerId(), GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(filter, GL_NEAREST);
  glGetSamplerParameteriv(Material::getSharedRepeatSampler()->getSamplerId(), GL_TEXTURE_WRAP_S, &filter);
  EXPECT_EQ(filter, GL_REPEAT);
  glGetSamplerParameteriv(Material::getSharedAnisotropicSampler()->getSamplerId(), GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR);
  // Releasing must leave null pointers behind. TearDown releases once more, so a second call has
  // to be accepted.
  Material::releaseSharedSamplers();
  EXPECT_EQ(Material::getSharedLinearSampler(), nullptr);
}

TEST_F(MaterialGLTest, Predicates) {
  // The record gathers changes from here to the end of the test, and each temporary Material is
  // built from its state at that moment. The order of the edits therefore matters.
  MaterialSettings m(3);
  Material plain(m);
  EXPECT_FALSE(plain.isOpaqueCaster());  // neither diffuse nor reflectance
  EXPECT_TRUE(plain.castsShadow());
  m.Diffuse.Enabled = true;
  m.Reflectance.Glossiness = 0.5f;
  m.Transparency.Blurriness = 0.25f;
  m.Transparency.IndexOfRefraction = 1.33f;
  EXPECT_TRUE(Material(m).isOpaqueCaster());
  // Glossiness is squeezed from 0..1 into 0.02..0.98. The input 0.5 is the midpoint and maps to
  // itself: 0.48 + 0.02 = 0.5.
  EXPECT_FLOAT_EQ(Material(m).getShaderGlossiness(), 0.5f * 0.96f + 0.02f);
  // Collimation is the complement of blurriness: 1 - 0.25 = 0.75.
  EXPECT_FLOAT_EQ(Material(m).getCollimation(), 0.75f);
  EXPECT_FLOAT_EQ(Material(m).getIndexOfRefraction(), 1.33f);
  m.Transparency.Enabled = true;
  m.Transparency.CastShadow = false;
  EXPECT_TRUE(Material(m).isTransparent());
  EXPECT_FALSE(Material(m).castsShadow());
  EXPECT_FALSE(Material(m).isOpaqueCaster());
  // Three conditions are shown one at a time: the environment must be enabled, reflectance must be
  // enabled too, and the material must use the global environment. Losing the last one turns the
  // answer back to false.
  m.Environment.Enabled = true;
  EXPECT_FALSE(Material(m).usesEnvironmentTexture());
  m.Reflectance.Enabled = true;
  EXPECT_TRUE(Material(m).usesEnvironmentTexture());
  m.Environment.UseGlobal = false;
  EXPECT_FALSE(Material(m).usesEnvironmentTexture());

  upload("shader://d", 1);
  // A displacement texture alone is not enough; the type must be non-zero as well.
  m.Displacement.Texture = slot("shader://d");
  EXPECT_FALSE(Material(m).hasDisplacement());  // type 0
  m.Displacement.Type = 1;
  EXPECT_TRUE(Material(m).hasDisplacement());
}

}  // namespace
}  // namespace pryden
