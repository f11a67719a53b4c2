/*
 * Checks the host's material nodes: channel switches and the shaders linked to them, the list of
 * reflection layers with its parameter ids, RGB to HSV conversion, and preview images. Most tests
 * write through one route, such as the node's container or a setter, and read back through
 * another, so a wrong id mapping shows up as a mismatch. Nodes are held by smart pointers that
 * release them through the host's own Free. The preview test also installs a renderer through a
 * static hook, which has to be uninstalled before the renderer goes out of scope.
 */
#include "host/nodes/Material.h"

#include <gtest/gtest.h>

#include "detail/HostTest.h"
#include "host/draw/BaseBitmap.h"
#include "host/nodes/BaseShader.h"
#include "host/values/ColorSpace.h"

namespace kvhost {
namespace {

using MaterialTest = test::ScenarioTest;

// Taking the base pointer lets one deleter serve owners of Material and of BaseMaterial.
struct MaterialDeleter {
  void operator()(BaseMaterial* material) const { BaseMaterial::Free(material); }
};
using Owned = std::unique_ptr<Material, MaterialDeleter>;

TEST_F(MaterialTest, ChannelStatesAndTheirShaders) {
  Owned material(Material::Alloc());
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetDataInstance()->GetVector(kMaterialColorColor), Vector(0.8, 0.8, 0.8));
  EXPECT_EQ(material->GetDataInstance()->GetFloat(kMaterialColorBrightness), 1.0);
  EXPECT_EQ(material->GetDirty(kDirtyData), 0u) << "defaults are no change";
  // Runs from -1 to kChannelCount inclusive, so an index on either side of the valid range must
  // answer false rather than fail.
  for (Int32 channel = -1; channel <= kChannelCount; ++channel) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(material->GetChannelState(channel), channel == kChannelColor || channel == kChannelReflection);
  }
  // Sampled so that the check below counts changes only: bump goes on and colour goes off, while
  // the call with kChannelCount must not count, which gives before + 2.
  const UInt32 before = material->GetDirty(kDirtyData);
  material->SetChannelState(kChannelBump, true);
  material->SetChannelState(kChannelColor, false);
  material->SetChannelState(kChannelCount, true);  // no such channel
  EXPECT_TRUE(material->GetChannelState(kChannelBump));
  EXPECT_FALSE(material->GetChannelState(kChannelColor));
  EXPECT_FALSE(material->GetChannelState(kChannelCount));
  EXPECT_EQ(material->GetDirty(kDirtyData), before + 2);

  struct Case {
    Int32 channel;
    Int32 link;
  };
  // A link of 0 marks a channel that has no shader parameter. Reflection is that case, so the loop
  // checks only that its shader is null and moves on.
  const Case cases[] = {{kChannelColor, 8000},        {kChannelLuminance, 8002}, {kChannelTransparency, 8003},
                        {kChannelEnvironment, 8004},  {kChannelBump, 8006},      {kChannelAlpha, 8007},
                        {kChannelDisplacement, 8009}, {kChannelNormal, 8012},    {kChannelReflection, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    EXPECT_EQ(Material::channelShaderParameter(c.channel), c.link);
    EXPECT_EQ(material->GetChannelShader(c.channel), nullptr);
    if (c.link == 0) {
      continue;
    }
    BaseShader* shader = BaseShader::Alloc(kShaderColor);
    // The shader goes into the material before the link names it. The test never frees it
    // afterwards, so the material is expected to own it from here on.
    ASSERT_TRUE(material->InsertShader(shader));
    material->GetDataInstance()->SetLink(c.link, shader);
    EXPECT_EQ(material->GetChannelShader(c.channel), shader);
  }

  // A copy takes the states, the layers and the shaders, its links naming its own shaders.
  material->AddReflectionLayer()->SetName("Coat");
  Owned copy(static_cast<Material*>(material->GetClone(0)));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->GetChannelState(kChannelBump));
  EXPECT_FALSE(copy->GetChannelState(kChannelColor));
  EXPECT_EQ(copy->reflectionLayers(), material->reflectionLayers());
  ASSERT_NE(copy->GetChannelShader(kChannelBump), nullptr);
  // A copied link that still named the original's shader would pass the null check above; only the
  // differing pointers show that it was redirected to the copy's own shader.
  EXPECT_NE(copy->GetChannelShader(kChannelBump), material->GetChannelShader(kChannelBump));
  EXPECT_EQ(copy->GetChannelShader(kChannelBump)->GetUp(), nullptr);
}

TEST_F(MaterialTest, ReflectanceLayerParametersOfTwoLayers) {
  Owned material(Material::Alloc());
  ASSERT_EQ(material->GetReflectionLayerCount(), 1);
  ReflectionLayer* first = material->GetReflectionLayerIndex(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetDataID(), 0);
  EXPECT_EQ(first->GetName().utf8(), "Default Reflection");
  ReflectionLayer* second = material->AddReflectionLayer();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetDataID(), 1);
  EXPECT_EQ(second->GetName().utf8(), "Layer 2");
  // Set through the returned pointer and read back below by id, which shows that
  // AddReflectionLayer hands out the stored layer itself.
  second->SetFlags(5);
  EXPECT_EQ(material->GetReflectionLayerCount(), 2);
  // Lookup by index and lookup by id are separate: with two layers, index 2 is past the end, and
  // id 7 belongs to no layer. Both answer null.
  EXPECT_EQ(material->GetReflectionLayerIndex(2), nullptr);
  EXPECT_EQ(material->GetReflectionLayerID(1)->GetFlags(), 5);
  EXPECT_EQ(material->GetReflectionLayerID(7), nullptr);

  // (id + 1024) × 512 + n: layer 0 from 524288, layer 1 from 524800.
  struct Case {
    Int32 layer;
    Int32 n;
    Int32 id;
  };
  // For example, layer 1 with n = 152 gives (1 + 1024) × 512 + 152 = 524952.
  const Case cases[] = {{0, 16, 524304}, {0, 150, 524438}, {1, 32, 524832}, {1, 65, 524865}, {1, 152, 524952}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(reflectionLayerParameter(c.layer, c.n), c.id);
    // Each id gets its own value, such as 1.152 for layer 1 and n = 152. All are written before
    // the first is read, so two ids sharing a slot would be noticed.
    material->GetDataInstance()->SetFloat(c.id, c.layer + c.n / 1000.0);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    GeData value;
    ASSERT_TRUE(material->GetParameter(DescID(reflectionLayerParameter(c.layer, c.n)), value));
    EXPECT_DOUBLE_EQ(value.GetFloat(), c.layer + c.n / 1000.0);
  }
  // A third layer takes the next free id.
  material->setReflectionLayers({ReflectionLayer(4, "Far", 0)});
  // The list holds a layer with id 4, so the new one gets 5: ids follow the ids in use and not the
  // number of layers.
  EXPECT_EQ(material->AddReflectionLayer()->GetDataID(), 5);
}

TEST_F(MaterialTest, RgbToHsv) {
  struct Case {
    Vector rgb;
    Vector hsv;
  };
  // Hue is a fraction of the full circle, so green is 1/3 rather than 120 degrees, and value is
  // not capped at 1. For (0.5, 0.25, 0.25) the saturation is (0.5 - 0.25) / 0.5 = 0.5. For (0.5,
  // 0.5, 0.4996) it is 0.0008, which falls under the threshold. All-negative input gives zeros.
  const Case cases[] = {
      {Vector(1, 0, 0), Vector(0, 1, 1)},
      {Vector(0, 0.5, 0), Vector(1.0 / 3.0, 1, 0.5)},
      {Vector(0, 0, 2), Vector(2.0 / 3.0, 1, 2)},
      {Vector(1, 0, 1), Vector(5.0 / 6.0, 1, 1)},
      {Vector(0.5, 0.25, 0.25), Vector(0, 0.5, 0.5)},
      {Vector(0.4, 0.4, 0.4), Vector(0, 0, 0.4)},
      // Below 0.001 saturation the value is the smallest component.
      {Vector(0.5, 0.5, 0.4996), Vector(0, 0, 0.4996)},
      {Vector(0, 0, 0), Vector(0, 0, 0)},
      {Vector(-1, -0.5, -2), Vector(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rgb.x << " " << c.rgb.y << " " << c.rgb.z);
    const Vector hsv = RGBToHSV(c.rgb);
    EXPECT_NEAR(hsv.x, c.hsv.x, 1e-12);
    EXPECT_NEAR(hsv.y, c.hsv.y, 1e-12);
    EXPECT_NEAR(hsv.z, c.hsv.z, 1e-12);
  }
}

// Counts its calls and delivers a bitmap 2 pixels wide, so the width of the preview shows later
// that it came from here.
class RecordingPreviewRenderer : public IMaterialPreviewRenderer {
public:
  void renderPreview(BaseMaterial& material) override {
    ++calls;
    BaseBitmap* bitmap = BaseBitmap::Alloc();
    bitmap->Init(2, 2, 24);
    bitmap->Clear(1, 2, 3);
    material.setPreview(bitmap);
    // Freed straight after the hand-over, yet the test reads the preview afterwards, so the
    // material must not depend on this object once setPreview has returned.
    BaseBitmap::Free(bitmap);
  }
  int calls = 0;
};

TEST_F(MaterialTest, UpdateMakesThePreviewAndIsRecorded) {
  Owned material(Material::Alloc());
  EXPECT_EQ(material->GetPreview(), nullptr);
  material->GetDataInstance()->SetVector(kMaterialColorColor, Vector(1.0, 0.5, 0.0));
  material->GetDataInstance()->SetFloat(kMaterialColorBrightness, 0.5);
  // The first argument asks for a preview and the second marks render time. This call is recorded
  // but must leave the preview empty.
  material->Update(false, true);
  EXPECT_EQ(material->GetPreview(), nullptr);
  material->Update(true, false);
  const BaseBitmap* preview = material->GetPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->GetWidth(), BaseMaterial::kPreviewSize);
  UInt16 r = 0, g = 0, b = 0;
  preview->GetPixel(5, 9, &r, &g, &b);
  // Colour times brightness on an 8-bit scale: 1.0 × 0.5 × 255 = 127.5 rounds to 128, and 0.5 ×
  // 0.5 × 255 = 63.75 rounds to 64.
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{128, 64, 0}));
  ASSERT_EQ(material->updateCalls().size(), 2u);
  EXPECT_TRUE(material->updateCalls()[0].renderTime);
  EXPECT_TRUE(material->updateCalls()[1].preview);

  // A plug-in material's preview comes from the installed renderer.
  NodeTypes::registerType(2734593, NodeKind::Material, "Own");
  std::unique_ptr<BaseMaterial, MaterialDeleter> own(BaseMaterial::Alloc(2734593));
  // With no renderer installed yet, the update has nothing to draw with and the preview stays
  // null.
  own->Update(true, false);
  EXPECT_EQ(own->GetPreview(), nullptr);
  RecordingPreviewRenderer renderer;
  BaseMaterial::installPreviewRenderer(&renderer);
  own->Update(true, false);
  // The hook holds a plain pointer to a local object, so it is cleared as soon as the update is
  // done. The preview already made stays with the material.
  BaseMaterial::installPreviewRenderer(nullptr);
  EXPECT_EQ(renderer.calls, 1);
  ASSERT_NE(own->GetPreview(), nullptr);
  EXPECT_EQ(own->GetPreview()->GetWidth(), 2);
  std::unique_ptr<BaseMaterial, MaterialDeleter> copy(static_cast<BaseMaterial*>(own->GetClone(0)));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetPreview(), nullptr) << "a copy has no preview";
}

}  // namespace
}  // namespace kvhost
