#include "host/nodes/BaseDocument.h"

#include <gtest/gtest.h>

#include "detail/HostTest.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/AtomArray.h"
#include "host/values/ColorProfile.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

using BaseDocumentTest = test::HostTest;
using namespace fixtures;

struct HookData : NodeData {
  int value = 17;
};

TEST_F(BaseDocumentTest, ANewDocumentIsEmpty) {
  std::unique_ptr<BaseDocument> document(BaseDocument::Alloc());
  EXPECT_EQ(document->GetFirstObject(), nullptr);
  EXPECT_EQ(document->GetFirstMaterial(), nullptr);
  EXPECT_EQ(document->GetFirstRenderData(), nullptr);
  EXPECT_EQ(document->GetActiveRenderData(), nullptr);
  EXPECT_EQ(document->GetLayerObjectRoot()->GetFirst(), nullptr);
  EXPECT_EQ(document->GetActiveBaseDraw(), nullptr);
  EXPECT_EQ(document->GetRenderBaseDraw(), nullptr);
  EXPECT_EQ(document->FindSceneHook(2736791), nullptr);
  EXPECT_EQ(document->GetDocument(), document.get());
  EXPECT_TRUE(document->IsInstanceOf(kTypeBaseList));
  // Documents are not copied by this layer yet.
  kalvo::test::LogCapture log;
  EXPECT_EQ(document->GetClone(0), nullptr);
  EXPECT_TRUE(log.contains("documents are not copied"));
}

TEST_F(BaseDocumentTest, MaterialsInOrderWithNameCheck) {
  DocumentBuilder doc;
  BaseDocument* document = doc.document();
  BaseMaterial* a = BaseMaterial::Alloc(kMaterialStandard);
  a->SetName("Mat");
  BaseMaterial* b = BaseMaterial::Alloc(kMaterialStandard);
  b->SetName("Mat");
  BaseMaterial* c = BaseMaterial::Alloc(kMaterialStandard);
  c->SetName("Mat");
  ASSERT_TRUE(document->InsertMaterial(a));
  ASSERT_TRUE(document->InsertMaterial(b, nullptr, true));  // first, renamed
  ASSERT_TRUE(document->InsertMaterial(c, a, true));
  EXPECT_EQ(document->GetFirstMaterial(), b);
  EXPECT_EQ(b->GetNext(), a);
  EXPECT_EQ(a->GetNext(), c);
  EXPECT_EQ(b->GetName().utf8(), "Mat.1");
  EXPECT_EQ(c->GetName().utf8(), "Mat.2");
  EXPECT_EQ(a->GetName().utf8(), "Mat");
  EXPECT_FALSE(document->InsertMaterial(a));  // already inserted
  // A standard material keeps the plug-in's id as a 64-bit integer in its own container.
  a->GetDataInstance()->SetInt64(2734592, Int64{1} << 40);
  EXPECT_EQ(a->GetDataInstance()->GetInt64(2734592), Int64{1} << 40);
  EXPECT_EQ(b->GetDataInstance()->GetInt64(2734592), 0);

  DocumentBuilder other;
  BaseMaterial* foreign = other.addMaterial(kMaterialStandard, "Foreign");
  BaseMaterial* d = BaseMaterial::Alloc(kMaterialStandard);
  EXPECT_FALSE(document->InsertMaterial(d, foreign));
  BaseMaterial::Free(d);
}

TEST_F(BaseDocumentTest, ActiveAndSelectedNodes) {
  DocumentBuilder doc;
  BaseDocument* document = doc.document();
  BaseObject* a = doc.addObject(5118, "A");
  BaseObject* b = doc.addObject(kObjectPolygon, "B", a);
  BaseObject* c = doc.addObject(kObjectPolygon, "C");
  BaseMaterial* m1 = doc.addMaterial(kMaterialStandard, "M1");
  BaseMaterial* m2 = doc.addMaterial(kMaterialStandard, "M2");
  BaseTag* tag = doc.addTag(*c, kTagPhong);

  document->SetActiveObject(b);
  EXPECT_EQ(document->GetActiveObject(), b);
  document->SetActiveObject(a, kSelectionAdd);
  document->SetActiveObject(c, kSelectionAdd);
  EXPECT_EQ(document->GetActiveObject(), c);
  AtomArray selected;
  document->GetActiveObjects(selected, kActiveObjectsChildren);
  ASSERT_EQ(selected.GetCount(), 3);
  EXPECT_EQ(selected.GetIndex(0), a);  // document order
  EXPECT_EQ(selected.GetIndex(1), b);
  EXPECT_EQ(selected.GetIndex(2), c);
  EXPECT_EQ(selected.GetIndex(3), nullptr);
  document->GetActiveObjects(selected, 0);  // b lies below a selected object
  EXPECT_EQ(selected.GetCount(), 2);
  EXPECT_EQ(selected.Find(b), -1);

  document->SetActiveObject(c, kSelectionRemove);
  EXPECT_EQ(document->GetActiveObject(), nullptr);
  document->SetActiveObject(c);  // a new selection: only c
  document->GetActiveObjects(selected, kActiveObjectsChildren);
  EXPECT_EQ(selected.GetCount(), 1);
  document->SetActiveObject(nullptr);
  document->GetActiveObjects(selected, kActiveObjectsChildren);
  EXPECT_EQ(selected.GetCount(), 0);

  document->SetActiveMaterial(m1, kSelectionNew);
  document->SetActiveMaterial(m2, kSelectionAdd);
  EXPECT_EQ(document->GetActiveMaterial(), m2);
  document->GetActiveMaterials(selected);
  EXPECT_EQ(selected.GetCount(), 2);
  document->SetActiveTag(tag);
  EXPECT_EQ(document->GetActiveTag(), tag);

  // The active object goes with the object.
  BaseObject::Free(c);
  EXPECT_EQ(document->GetActiveTag(), nullptr);
  document->SetActiveObject(a);
  a->Remove();
  EXPECT_EQ(document->GetActiveObject(), nullptr);
  BaseObject::Free(a);

  // Nodes of another document are refused.
  DocumentBuilder other;
  kalvo::test::LogCapture log;
  document->SetActiveObject(other.addObject(5118, "Foreign"));
  EXPECT_TRUE(log.contains("[Host] a Generator 5118 of another document cannot be selected here"));
}

TEST_F(BaseDocumentTest, ContainerNamePathRenderDataAndHooks) {
  DocumentBuilder doc("Scene");
  BaseDocument* document = doc.document();
  BaseContainer* data = document->GetDataInstance();
  data->SetInt32(kDocumentEditMode, kEditModePolygons);
  data->SetInt32(kDocumentLinearWorkflow, 1);
  data->SetContainer(2751203, BaseContainer(2751203));
  data->SetString(2734592, "1b4e28ba-2fa1-11d2-883f-0016d3cca427");
  EXPECT_EQ(document->GetDataInstance()->GetInt32(kDocumentEditMode), 7);
  EXPECT_NE(document->GetDataInstance()->GetContainerInstance(2751203), nullptr);
  EXPECT_EQ(document->GetDocumentName().GetString().utf8(), "Scene");
  document->SetDocumentPath(Filename("/projects/kalvo"));
  EXPECT_EQ(document->GetDocumentPath().GetString().utf8(), "/projects/kalvo");

  RenderData* first = doc.addRenderData("First", false);
  RenderData* second = doc.addRenderData("Second");
  EXPECT_EQ(document->GetFirstRenderData(), first);
  EXPECT_EQ(first->GetNext(), second);
  EXPECT_EQ(document->GetActiveRenderData(), second);
  RenderData::Free(second);
  EXPECT_EQ(document->GetActiveRenderData(), nullptr);

  auto data17 = std::make_unique<HookData>();
  HookData* hookData = data17.get();
  BaseSceneHook* hook = doc.attachSceneHook(2736791, std::move(data17));
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(document->FindSceneHook(2736791), hook);
  EXPECT_EQ(hook->GetNodeData(), hookData);
  EXPECT_EQ(hook->GetDocument(), document);
  EXPECT_EQ(doc.attachSceneHook(2736791), nullptr);  // one per id
  EXPECT_EQ(document->FindSceneHook(1), nullptr);
}

TEST_F(BaseDocumentTest, TheActiveDocumentIsProcessWide) {
  EXPECT_EQ(GetActiveDocument(), nullptr);
  BaseDocument* document = BaseDocument::Alloc();
  SetActiveDocument(document);
  EXPECT_EQ(GetActiveDocument(), document);
  BaseDocument::Free(document);
  EXPECT_EQ(GetActiveDocument(), nullptr);  // a freed document is no longer active
}

TEST_F(BaseDocumentTest, RenderDataListsOfVideoPostsAndMultipasses) {
  DocumentBuilder doc;
  RenderData* renderData = doc.addRenderData("Render");
  renderData->GetDataInstance()->SetInt32(kRenderDataXResolution, 640);
  renderData->GetDataInstance()->SetBool(kRenderDataMultipassEnabled, true);
  renderData->GetDataInstance()->SetData(kRenderDataColorProfile, GeData(ColorProfile::GetDefaultLinearRGB()));
  EXPECT_EQ(renderData->GetDataInstance()->GetType(kRenderDataColorProfile), kCustomColorProfile);

  EXPECT_EQ(BaseVideoPost::Alloc(2734592), nullptr);  // nobody registered the video post
  BaseVideoPost* first = makeVideoPost(1000);
  BaseVideoPost* head = makeVideoPost(2734592);
  ASSERT_TRUE(renderData->InsertVideoPost(first));
  ASSERT_TRUE(renderData->InsertVideoPost(head));  // no predecessor: at the head
  EXPECT_EQ(renderData->GetFirstVideoPost(), head);
  EXPECT_EQ(head->GetNext(), first);
  EXPECT_EQ(head->GetType(), 2734592);
  EXPECT_EQ(first->GetDocument(), doc.document());

  MultipassObject* objectBuffer = MultipassObject::Alloc();
  objectBuffer->GetDataInstance()->SetInt32(kMultipassPassType, 110);
  MultipassObject* depth = makeMultipass(100);
  ASSERT_TRUE(renderData->InsertMultipass(objectBuffer));
  ASSERT_TRUE(renderData->InsertMultipass(depth, objectBuffer));
  EXPECT_EQ(renderData->GetFirstMultipass(), objectBuffer);
  EXPECT_EQ(objectBuffer->GetNext(), depth);
  objectBuffer->Remove();
  MultipassObject::Free(objectBuffer);
  EXPECT_EQ(renderData->GetFirstMultipass(), depth);
  EXPECT_EQ(depth->GetDataInstance()->GetInt32(kMultipassPassType), 100);

  std::unique_ptr<RenderData> copy(static_cast<RenderData*>(renderData->GetClone(0)));
  ASSERT_NE(copy->GetFirstVideoPost(), nullptr);
  EXPECT_EQ(copy->GetFirstVideoPost()->GetType(), 2734592);
  ASSERT_NE(copy->GetFirstMultipass(), nullptr);
  EXPECT_EQ(copy->GetDataInstance()->GetInt32(kRenderDataXResolution), 640);
}

}  // namespace
}  // namespace kvhost
