/*
 * Plays the host's side of rendering a material: one path runs the full render sequence, the other
 * asks the material to fill an editor texture. A plug-in material notes the calls and arguments it
 * receives, and the tests compare these with what they requested. The notes are static and
 * therefore shared between tests, so each test clears the call list first. A standard material is
 * run through both paths for contrast, as it has no plug-in data.
 */
#include "host/render/HostRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detail/HostTest.h"
#include "host/draw/BaseBitmap.h"
#include "host/nodes/Material.h"
#include "host/plugins/MaterialData.h"
#include "host/plugins/Registration.h"
#include "host/render/InitRenderStruct.h"
#include "host/render/VolumeData.h"
#include "host/threads/BaseThread.h"

namespace kvhost {
namespace {

using HostRendererTest = test::ScenarioTest;
constexpr Int32 kOwnMaterial = 2734593;

// A material that says what the host asked of it.
struct RecordingMaterial : MaterialData {
  // Static because alloc is a plain function that makes the instance, so the test has no pointer
  // to it. The values outlive a test, and only the call list is cleared between runs.
  static inline std::vector<std::string> calls;
  static inline Int32 flags = -1;
  static inline Filename path;
  static inline BaseTime time;
  static inline Int32 fps = 0;
  static inline std::string thread;
  static inline Int32 colorSpace = -1;
  static inline bool linear = false;
  static NodeData* alloc() { return new RecordingMaterial(); }

  Int32 GetRenderInfo(BaseMaterial*) override {
    calls.push_back("GetRenderInfo");
    return 0x4000000;
  }
  // Stores the arguments before deciding on the result, so a refused render can still be
  // inspected. A missing document is what makes it refuse.
  Int32 InitRender(BaseMaterial*, const InitRenderStruct& render) override {
    calls.push_back("InitRender");
    flags = render.flags;
    path = render.docpath;
    time = render.time;
    fps = render.fps;
    // The current thread may be null, in which case the name is left empty.
    thread = GeGetCurrentThread() ? GeGetCurrentThread()->name().utf8() : "";
    return render.doc == nullptr ? kInitRenderResultFailed : kInitRenderResultOk;
  }
  void CalcSurface(BaseMaterial*, VolumeData* volume) override {
    calls.push_back("CalcSurface");
    // Builds the colour from the sample's own coordinates, so each result can be matched to its
    // sample.
    volume->col = Vector(volume->uvw.x, volume->uvw.y, 0.5);
  }
  void FreeRender(BaseMaterial*) override { calls.push_back("FreeRender"); }
  Bool InitGLImage(BaseMaterial*, BaseDocument*, BaseThread* on, BaseBitmap* bitmap, Int32 space, Bool isLinear) override {
    calls.push_back("InitGLImage");
    thread = on ? on->name().utf8() : "";
    colorSpace = space;
    linear = isLinear;
    bitmap->Clear(10, 20, 30);
    // Marks the bitmap dirty once after filling it; the editor test counts on exactly one such
    // mark.
    bitmap->SetDirty();
    return true;
  }
};

TEST_F(HostRendererTest, RendersThroughInitRenderEachSampleAndFreeRender) {
  RecordingMaterial::calls.clear();
  ASSERT_TRUE(RegisterMaterial(kOwnMaterial, "Own", 33, RecordingMaterial::alloc, "Mown", 0));
  BaseDocument* document = host.newDocument("Scene");
  document->SetDocumentPath(Filename("/projects/scene"));
  // Frame 12 at 24 frames per second is 0.5 seconds, the time checked below.
  document->SetTime(BaseTime(12, 24));
  BaseMaterial* material = BaseMaterial::Alloc(kOwnMaterial);
  ASSERT_NE(material, nullptr);
  document->InsertMaterial(material);

  HostRenderRequest request;
  request.document = document;
  request.flags = kInitRenderFlagDocumentSettingsPath | kInitRenderFlagEditor;
  // The second sample lies outside 0 to 1 on both axes, to show that coordinates reach the
  // material without being wrapped or limited.
  request.samples = {Vector(0.25, 0.5, 0), Vector(1.5, -0.5, 0), Vector(0, 0, 0)};
  const HostRenderRun run = host.renderWithHostRenderer(material, request);
  EXPECT_EQ(run.renderInfo, 0x4000000);
  EXPECT_EQ(run.initResult, kInitRenderResultOk);
  ASSERT_EQ(run.colours.size(), 3u);
  EXPECT_EQ(run.colours[1], Vector(1.5, -0.5, 0.5));
  // Shading is asked for once per sample, between one InitRender and one FreeRender.
  EXPECT_EQ(RecordingMaterial::calls, (std::vector<std::string>{"GetRenderInfo", "InitRender", "CalcSurface",
                                                                "CalcSurface", "CalcSurface", "FreeRender"}));
  // Both requested flags arrive combined in one value.
  EXPECT_EQ(RecordingMaterial::flags, 0x18);
  EXPECT_EQ(RecordingMaterial::path, Filename("/projects/scene"));
  EXPECT_EQ(RecordingMaterial::thread, "Render");
  EXPECT_EQ(RecordingMaterial::time.Get(), 0.5);
  EXPECT_EQ(RecordingMaterial::fps, document->GetFps());

  // Without a document the material refuses: no sample is shaded and nothing is released.
  RecordingMaterial::calls.clear();
  request.document = nullptr;
  // With no document to take a path from, the material receives the one given in the request.
  request.documentPath = Filename("/elsewhere");
  const HostRenderRun refused = host.renderWithHostRenderer(material, request);
  EXPECT_EQ(refused.initResult, kInitRenderResultFailed);
  EXPECT_TRUE(refused.colours.empty());
  EXPECT_EQ(RecordingMaterial::calls, (std::vector<std::string>{"GetRenderInfo", "InitRender"}));
  EXPECT_EQ(RecordingMaterial::path, Filename("/elsewhere"));

  // A standard material shades its colour.
  Material* standard = Material::Alloc();
  standard->GetDataInstance()->SetVector(kMaterialColorColor, Vector(1, 0.5, 0));
  standard->GetDataInstance()->SetFloat(kMaterialColorBrightness, 0.5);
  document->InsertMaterial(standard);
  request.samples = {Vector()};
  // Brightness scales the colour: 0.5 * (1, 0.5, 0) = (0.5, 0.25, 0). The request still has no
  // document, which does not stop a standard material.
  EXPECT_EQ(host.renderWithHostRenderer(standard, request).colours, (std::vector<Vector>{Vector(0.5, 0.25, 0)}));
}

TEST_F(HostRendererTest, TheEditorTextureRequestHandsOverColourSpaceAndLinearWorkflow) {
  RecordingMaterial::calls.clear();
  ASSERT_TRUE(RegisterMaterial(kOwnMaterial, "Own", 33, RecordingMaterial::alloc, "Mown", 0));
  BaseDocument* document = host.newDocument("Scene");
  BaseMaterial* material = BaseMaterial::Alloc(kOwnMaterial);
  document->InsertMaterial(material);
  struct Case {
    Int32 colorSpace;
    bool linear;
  };
  // The two cases differ in both values, so a value left over from the first pass would fail the
  // second.
  for (const Case& c : {Case{0, true}, Case{1, false}}) {
    SCOPED_TRACE(c.colorSpace);
    BaseBitmap* bitmap = BaseBitmap::Alloc();
    ASSERT_EQ(bitmap->Init(8, 4, 24), kImageResultOk);
    EXPECT_TRUE(host.requestEditorTexture(material, document, bitmap, c.colorSpace, c.linear));
    EXPECT_EQ(RecordingMaterial::colorSpace, c.colorSpace);
    EXPECT_EQ(RecordingMaterial::linear, c.linear);
    EXPECT_EQ(RecordingMaterial::thread, "main");
    EXPECT_EQ(bitmap->dirtyCount(), 1) << "one host call on the filled bitmap";
    UInt16 r = 0;
    // The last pixel of the 8 by 4 bitmap shows that the fill reached the far corner; the null
    // pointers skip the channels that are not wanted.
    bitmap->GetPixel(7, 3, &r, nullptr, nullptr);
    EXPECT_EQ(r, 10);
    BaseBitmap::Free(bitmap);
  }
  EXPECT_FALSE(host.requestEditorTexture(material, document, nullptr, 0, true));
  Material* standard = Material::Alloc();
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  bitmap->Init(2, 2, 24);
  EXPECT_FALSE(host.requestEditorTexture(standard, document, bitmap, 0, true)) << "no plug-in data, no texture";
  BaseBitmap::Free(bitmap);
  // This material was never inserted into a document, so the test releases it itself.
  BaseMaterial* freeing = standard;
  BaseMaterial::Free(freeing);
}

}  // namespace
}  // namespace kvhost
