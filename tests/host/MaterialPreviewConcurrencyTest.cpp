/*
 * Checks how the host renders a material's preview: it asks the material for its wishes, copies it
 * into a separate preview document and has that copy draw into a bitmap. A test material records
 * each message it receives, and the tests compare that record with the report the host returns.
 * The record and the switches for the material's behaviour are static, so the scene material and
 * its copy share them, and the fixture resets them before each test. Other tests cover stopping a
 * preview, the dirty count of the preview value and the material's icon.
 */
#include "host/scenario/MaterialPreview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detail/HostTest.h"
#include "host/draw/BaseBitmap.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/MaterialPreviewData.h"
#include "host/nodes/RenderData.h"
#include "host/nodes/TextureTag.h"
#include "host/plugins/MaterialData.h"
#include "host/plugins/Registration.h"
#include "host/render/RenderDriver.h"
#include "host/threads/BaseThread.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

constexpr Int32 kOwnMaterial = 2734593;
constexpr Int32 kPreviewParameter = 12000;

// What a material saw of one message.
struct Seen {
  // Fields that a message does not carry keep these defaults, so a null document or bitmap means
  // the message had none.
  Int32 id = 0;
  const GeListNode* node = nullptr;
  std::string thread;
  const BaseDocument* document = nullptr;
  const BaseList2D* link = nullptr;
  const BaseBitmap* bitmap = nullptr;
  // Taken before the material draws, so it shows what the host passed in and not the material's
  // answer.
  Int32 result = 0;
};

// A material that keeps its preview value in 12000 through the host's preview functions, draws its
// preview in one colour and says what it saw.
struct PreviewMaterial : MaterialData {
  // One list for all instances: the first messages of a preview reach the scene material and the
  // later ones its copy, and their common order has to be kept.
  static inline std::vector<Seen> seen;
  static inline bool draws = true;
  // When set, the material makes the stop calls of a picture-viewer render and then of a material
  // preview while it draws, and keeps what its preview thread's break test answered after each.
  static inline bool stopsItself = false;
  static inline std::vector<bool> breaksAfterStops;
  static NodeData* alloc() { return new PreviewMaterial(); }
  // Counts the writes to this instance through SetDParameter, whatever the parameter, and is
  // handed out as the dirty count when the preview value is read.
  Int32 updateCount = 0;
  const GeListNode* copiedFrom = nullptr;

  Bool Init(GeListNode* node) override {
    static_cast<BaseList2D*>(node)->GetDataInstance()->SetData(kPreviewParameter, GeData::MakeDefault(kCustomMaterialPreview));
    return true;
  }
  // Called to fill the destination, so the source is noted there and not in this object.
  Bool CopyTo(NodeData* destination, GeListNode* source, GeListNode*, Int32, AliasTrans*) override {
    static_cast<PreviewMaterial*>(destination)->copiedFrom = source;
    return true;
  }
  // Any other parameter returns true with the value and flags untouched.
  Bool GetDParameter(GeListNode* node, const DescID& id, GeData& value, Int32& flags) override {
    return id.GetFirstLevelId() == kPreviewParameter
               ? MaterialPreviewData::HandleGetDParameter(node, id, value, flags, updateCount)
               : true;
  }
  Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& value, Int32& flags) override {
    // Raised before the value is looked at, so a write that is refused counts as well.
    ++updateCount;
    return id.GetFirstLevelId() == kPreviewParameter ? MaterialPreviewData::HandleSetDParameter(node, id, value, flags)
                                                     : true;
  }
  Bool Message(GeListNode* node, Int32 id, void* data) override {
    // The id, node and thread name are taken first, the switch adds what the message carries, and
    // the record is stored at the end. Without a current thread the name stays empty.
    Seen s{id, node, GeGetCurrentThread() ? GeGetCurrentThread()->name().utf8() : ""};
    switch (id) {
      case MATPREVIEW_GET_OBJECT_INFO: {
        auto* info = static_cast<MatPreviewObjectInfo*>(data);
        // The third wish, noStandardScene, is left alone, and the ordering test expects to find it
        // false.
        info->handlesPreview = info->needsOwnScene = true;
        info->flags = 0;
        break;
      }
      case MATPREVIEW_GET_PREVIEW_ID: static_cast<MatPreviewGetPreviewId*>(data)->id = DescID(kPreviewParameter); break;
      case MATPREVIEW_PREPARE_SCENE:
        s.document = static_cast<MatPreviewPrepareScene*>(data)->document;
        s.link = static_cast<MatPreviewPrepareScene*>(data)->link;
        break;
      case MATPREVIEW_MODIFY_CACHE_SCENE: s.document = static_cast<MatPreviewModifyCacheScene*>(data)->document; break;
      case MATPREVIEW_GENERATE_IMAGE: {
        auto* request = static_cast<MatPreviewGenerateImage*>(data);
        s.document = request->document;
        s.bitmap = request->bitmap;
        s.result = request->result;
        // The preview document as the material finds it: the copy on a sphere, a light, render data.
        const BaseObject* sphere = request->document->GetFirstObject();
        // These checks run inside a function that returns a value, where the fatal ASSERT macros
        // of GoogleTest do not compile, so EXPECT is used.
        EXPECT_EQ(sphere->GetType(), kObjectSphere);
        EXPECT_EQ(sphere->GetNext()->GetType(), kObjectLight);
        // The texture tag must hold the node that receives this message, which is the copy and not
        // the material in the scene.
        EXPECT_EQ(static_cast<const TextureTag*>(sphere->GetTag(kTagTexture))->GetMaterial(), node);
        EXPECT_NE(request->document->GetActiveRenderData(), nullptr);
        EXPECT_EQ(request->thread, GeGetCurrentThread());
        if (stopsItself) {
          // The picture-viewer stop comes first, so its answer cannot be the effect of the preview
          // stop.
          StopRendering(kStopRenderingMessage, kStopPictureViewer, 0);
          breaksAfterStops.push_back(request->thread->TestBreak());
          StopRendering(kStopRenderingMessage, kStopMaterialPreview, 0);
          breaksAfterStops.push_back(request->thread->TestBreak());
        }
        // When drawing is off, the result keeps the value the host set before sending the message.
        if (draws) {
          request->bitmap->Clear(200, 100, 50);
          request->result = kMatPreviewResultDrawn;
        }
        break;
      }
      case MSG_GETCUSTOMICON: static_cast<GetCustomIconData*>(data)->filled = true; break;
      default: break;
    }
    // Messages the switch does not handle are stored too, so the tests' exact counts would show an
    // unexpected one.
    seen.push_back(s);
    return true;
  }
};

class MaterialPreviewTest : public test::ScenarioTest {
protected:
  void SetUp() override {
    // Static members outlive a test, so whatever an earlier one left in them is cleared before the
    // material is registered.
    PreviewMaterial::seen.clear();
    PreviewMaterial::draws = true;
    PreviewMaterial::stopsItself = false;
    PreviewMaterial::breaksAfterStops.clear();
    ASSERT_TRUE(RegisterMaterial(kOwnMaterial, "Own", 33, PreviewMaterial::alloc, "Mown", 0));
    document = host.newDocument("Scene");
    material = BaseMaterial::Alloc(kOwnMaterial);
    ASSERT_NE(material, nullptr);
    material->SetName("Brass");
    document->InsertMaterial(material);
  }
  BaseDocument* document = nullptr;
  BaseMaterial* material = nullptr;
};

TEST_F(MaterialPreviewTest, APreviewSendsItsMessagesInOrderOnThePreviewThread) {
  BaseObject* second = BaseObject::Alloc(kObjectLight);
  MaterialPreviewRun run = host.renderMaterialPreview(material, 90, second);
  ASSERT_TRUE(run.ran);
  const std::vector<Int32> order = {MATPREVIEW_GET_OBJECT_INFO, MATPREVIEW_GET_PREVIEW_ID, MATPREVIEW_PREPARE_SCENE,
                                    MATPREVIEW_MODIFY_CACHE_SCENE, MATPREVIEW_GENERATE_IMAGE};
  ASSERT_EQ(run.messages.size(), order.size());
  ASSERT_EQ(PreviewMaterial::seen.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(run.messages[i].id, order[i]);
    // The first two messages go to the scene material, the last three to the copy: index 1 asks
    // for the preview id, index 2 already prepares the copy's scene.
    EXPECT_EQ(run.messages[i].toCopy, i >= 2);
    EXPECT_EQ(run.messages[i].thread, "Material Preview");
    EXPECT_EQ(PreviewMaterial::seen[i].id, order[i]);
    EXPECT_EQ(PreviewMaterial::seen[i].thread, "Material Preview");
    EXPECT_EQ(PreviewMaterial::seen[i].node == material, i < 2);
  }
  // The copy was made through the copy callback, in the one preview document the three messages name.
  const auto* copy = static_cast<const BaseList2D*>(PreviewMaterial::seen[2].node);
  EXPECT_EQ(PreviewMaterial::seen[3].node, copy);
  const BaseDocument* preview = PreviewMaterial::seen[2].document;
  ASSERT_NE(preview, nullptr);
  EXPECT_NE(preview, document);
  EXPECT_EQ(PreviewMaterial::seen[3].document, preview);
  EXPECT_EQ(PreviewMaterial::seen[4].document, preview);
  EXPECT_EQ(PreviewMaterial::seen[2].link, second);
  // The host starts from "not drawn", so a material that ignores the request is told apart from
  // one that drew.
  EXPECT_EQ(PreviewMaterial::seen[4].result, kMatPreviewResultNotDrawn);
  EXPECT_EQ(PreviewMaterial::seen[4].bitmap, run.bitmap.get());
  EXPECT_TRUE(run.objectInfo.handlesPreview);
  EXPECT_TRUE(run.objectInfo.needsOwnScene);
  EXPECT_FALSE(run.objectInfo.noStandardScene);
  EXPECT_EQ(run.previewId, DescID(kPreviewParameter));

  // Back: the drawn bitmap and the result field; the material keeps a copy as its preview.
  EXPECT_EQ(run.result, kMatPreviewResultDrawn);
  ASSERT_NE(run.bitmap, nullptr);
  EXPECT_EQ(run.bitmap->GetWidth(), 90);
  UInt16 r = 0, g = 0, b = 0;
  // Position 89 is the last column and row of a 90-pixel square, so the colour must have reached
  // the far corner.
  run.bitmap->GetPixel(89, 89, &r, &g, &b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{200, 100, 50}));
  ASSERT_NE(material->GetPreview(), nullptr);
  // A different address shows that the material's preview is separate from the bitmap in the
  // report.
  EXPECT_NE(material->GetPreview(), run.bitmap.get());
  EXPECT_EQ(material->GetPreview()->GetWidth(), 90);
  // Only the two questions reached the scene material, since the other three messages went to the
  // copy.
  EXPECT_EQ(material->receivedMessages().size(), 2u);
  // The object is only lent to the preview, so the test frees it.
  BaseObject::Free(second);
}

TEST_F(MaterialPreviewTest, OnlyTheStopCallOfMaterialPreviewsBreaksAPreview) {
  PreviewMaterial::stopsItself = true;
  const MaterialPreviewRun run = host.renderMaterialPreview(material, 16);
  // A preview that was told to stop while drawing still counts as having run.
  ASSERT_TRUE(run.ran);
  EXPECT_EQ(PreviewMaterial::breaksAfterStops, (std::vector<bool>{false, true}));
  // Once the preview has ended, its stop call finds nothing to break.
  PreviewMaterial::stopsItself = false;
  StopRendering(kStopRenderingMessage, kStopMaterialPreview, 0);
  EXPECT_TRUE(host.renderMaterialPreview(material, 16).ran);
}

TEST_F(MaterialPreviewTest, UpdateRunsAPreviewAndAnUndrawnOneKeepsThePreviousImage) {
  material->Update(true, false);
  ASSERT_NE(material->GetPreview(), nullptr);
  EXPECT_EQ(material->GetPreview()->GetWidth(), BaseMaterial::kPreviewSize);
  // Update sends the same five messages as a preview asked for directly.
  EXPECT_EQ(PreviewMaterial::seen.size(), 5u);

  PreviewMaterial::draws = false;
  MaterialPreviewRun run = host.renderMaterialPreview(material, 32);
  EXPECT_TRUE(run.ran);
  EXPECT_EQ(run.result, kMatPreviewResultNotDrawn);
  // The undrawn run asked for 32 pixels, yet the image from Update stays with its own width.
  EXPECT_EQ(material->GetPreview()->GetWidth(), BaseMaterial::kPreviewSize);

  kalvo::test::LogCapture log;
  EXPECT_FALSE(host.renderMaterialPreview(nullptr, 32).ran);
  // A size of 0 is refused just as a missing material is.
  EXPECT_FALSE(host.renderMaterialPreview(material, 0).ran);
  EXPECT_TRUE(log.contains("[Host] material preview: no material")) << log.text();
}

TEST_F(MaterialPreviewTest, ThePreviewValueCarriesTheDirtyCountOfTheRead) {
  GeData value;
  ASSERT_TRUE(material->GetParameter(DescID(kPreviewParameter), value));
  const auto* preview = value.GetCustomData<MaterialPreviewData>();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->dirtyCount(), 0);
  // The argument is the count a caller last rendered: -1 differs from 0 and asks for a render,
  // while 2 against a count of 2 below does not.
  EXPECT_TRUE(preview->needsRender(-1));
  // Two writes through the parameter path raise the material's count; the next read hands it over.
  ASSERT_TRUE(material->SetParameter(DescID(1), GeData(3)));
  // The write to parameter 1 made the count 1 and this one makes it 2. The value in hand still
  // holds 0 until it is read again.
  ASSERT_TRUE(material->SetParameter(DescID(kPreviewParameter), value));
  ASSERT_TRUE(material->GetParameter(DescID(kPreviewParameter), value));
  EXPECT_EQ(value.GetCustomData<MaterialPreviewData>()->dirtyCount(), 2);
  EXPECT_FALSE(value.GetCustomData<MaterialPreviewData>()->needsRender(2));

  // The write takes only a preview value.
  kalvo::test::LogCapture log;
  EXPECT_FALSE(material->SetParameter(DescID(kPreviewParameter), GeData(7)));
  EXPECT_TRUE(log.contains("[Host] MaterialPreviewData::HandleSetDParameter: not a preview value for parameter 12000"))
      << log.text();
  Int32 flags = 0;
  // Without a node the read fails instead of giving a value.
  EXPECT_FALSE(MaterialPreviewData::HandleGetDParameter(nullptr, DescID(kPreviewParameter), value, flags, 0));
}

TEST_F(MaterialPreviewTest, TheMaterialManagerAsksForTheIcon) {
  BaseBitmap* icon = BaseBitmap::Alloc();
  ASSERT_EQ(icon->Init(16, 16, 24), kImageResultOk);
  EXPECT_TRUE(host.drawMaterialIcon(material, icon));
  // The icon takes a single message, sent on the main thread, and none of the preview messages.
  ASSERT_EQ(PreviewMaterial::seen.size(), 1u);
  EXPECT_EQ(PreviewMaterial::seen[0].id, MSG_GETCUSTOMICON);
  EXPECT_EQ(PreviewMaterial::seen[0].thread, "main");
  EXPECT_FALSE(host.drawMaterialIcon(nullptr, icon));
  BaseBitmap::Free(icon);
}

}  // namespace
}  // namespace kvhost
