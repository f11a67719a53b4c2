/*
 * Tests the document node and what hangs below it: objects, materials, tags, layers, render data
 * and scene hooks. The first group builds small documents with DocumentBuilder and checks
 * insertion order, selection, refusal of foreign nodes and what happens to the active pointers
 * when a node is removed or freed. The second group runs longer scenarios: cloning a linked scene,
 * handling several open documents, collecting polygon objects and replacing generators by their
 * caches. Many checks compare node addresses, because a copy that still points into its source
 * would have the right names and values but the wrong nodes.
 */
#include "host/nodes/BaseDocument.h"

#include <gtest/gtest.h>

#include "detail/HostTest.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/AtomArray.h"
#include "host/nodes/BaseShader.h"
#include "host/nodes/LayerObject.h"
#include "host/nodes/Material.h"
#include "host/nodes/RenderData.h"
#include "host/nodes/TextureTag.h"
#include "host/fixtures/Geometry.h"
#include "host/nodes/PolygonObject.h"
#include "host/values/ColorProfile.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

using BaseDocumentTest = test::HostTest;
using namespace fixtures;

// Node data of the test's own, so the hook test can compare addresses and see that the hook
// returns the very object it was given.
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
  EXPECT_EQ(document->GetTime(), BaseTime());
  // A rate is set from the start, so times can be turned into frames before anyone calls SetFps.
  EXPECT_EQ(document->GetFps(), 30);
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
  // The order is now b, a, c. "Mat" and "Mat.1" are both taken, so the name check arrives at
  // "Mat.2"; the node being inserted is renamed, while a keeps its name.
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
  // The value needs more than 32 bits, so a detour through a 32-bit integer would lose it.
  EXPECT_EQ(a->GetDataInstance()->GetInt64(2734592), Int64{1} << 40);
  // Each material has its own container: b never got the entry and reads the default 0.
  EXPECT_EQ(b->GetDataInstance()->GetInt64(2734592), 0);

  DocumentBuilder other;
  BaseMaterial* foreign = other.addMaterial(kMaterialStandard, "Foreign");
  BaseMaterial* d = BaseMaterial::Alloc(kMaterialStandard);
  // A predecessor must belong to the same document. The refused material was not taken over, so
  // the test still owns d and frees it.
  EXPECT_FALSE(document->InsertMaterial(d, foreign));
  BaseMaterial::Free(d);
}

TEST_F(BaseDocumentTest, ActiveAndSelectedNodes) {
  DocumentBuilder doc;
  BaseDocument* document = doc.document();
  BaseObject* a = doc.addObject(5118, "A");
  // b becomes a child of a, which matters for the two ways of collecting the selection below.
  BaseObject* b = doc.addObject(kObjectPolygon, "B", a);
  BaseObject* c = doc.addObject(kObjectPolygon, "C");
  BaseMaterial* m1 = doc.addMaterial(kMaterialStandard, "M1");
  BaseMaterial* m2 = doc.addMaterial(kMaterialStandard, "M2");
  BaseTag* tag = doc.addTag(*c, kTagPhong);

  document->SetActiveObject(b);
  EXPECT_EQ(document->GetActiveObject(), b);
  document->SetActiveObject(a, kSelectionAdd);
  document->SetActiveObject(c, kSelectionAdd);
  // The object added last is the active one, while a and b stay selected.
  EXPECT_EQ(document->GetActiveObject(), c);
  AtomArray selected;
  document->GetActiveObjects(selected, kActiveObjectsChildren);
  ASSERT_EQ(selected.GetCount(), 3);
  EXPECT_EQ(selected.GetIndex(0), a);  // document order
  EXPECT_EQ(selected.GetIndex(1), b);
  EXPECT_EQ(selected.GetIndex(2), c);
  // An index equal to the count is already outside and gives null.
  EXPECT_EQ(selected.GetIndex(3), nullptr);
  // Without the children flag an object is left out when its parent is selected too: of a, b and c
  // only a and c remain.
  document->GetActiveObjects(selected, 0);  // b lies below a selected object
  EXPECT_EQ(selected.GetCount(), 2);
  EXPECT_EQ(selected.Find(b), -1);

  document->SetActiveObject(c, kSelectionRemove);
  // Taking the active object out of the selection leaves none active; the role does not fall back
  // to a or b.
  EXPECT_EQ(document->GetActiveObject(), nullptr);
  document->SetActiveObject(c);  // a new selection: only c
  document->GetActiveObjects(selected, kActiveObjectsChildren);
  EXPECT_EQ(selected.GetCount(), 1);
  document->SetActiveObject(nullptr);
  // The array is refilled on each call, not appended to: the same one went from 3 entries to 2,
  // then 1, and now 0.
  document->GetActiveObjects(selected, kActiveObjectsChildren);
  EXPECT_EQ(selected.GetCount(), 0);

  document->SetActiveMaterial(m1, kSelectionNew);
  document->SetActiveMaterial(m2, kSelectionAdd);
  EXPECT_EQ(document->GetActiveMaterial(), m2);
  document->GetActiveMaterials(selected);
  // Adding m2 moves the active role to it but keeps m1 selected, as with objects.
  EXPECT_EQ(selected.GetCount(), 2);
  document->SetActiveTag(tag);
  EXPECT_EQ(document->GetActiveTag(), tag);

  // The active object goes with the object.
  BaseObject::Free(c);
  // The tag sits on c and goes with it, so the document must forget its active tag as well or it
  // would hold a dangling pointer.
  EXPECT_EQ(document->GetActiveTag(), nullptr);
  document->SetActiveObject(a);
  // Taking the object out of the tree is enough to clear the active object. The node itself lives
  // on without a document, and the test has to free it.
  a->Remove();
  EXPECT_EQ(document->GetActiveObject(), nullptr);
  BaseObject::Free(a);

  // Nodes of another document are refused.
  DocumentBuilder other;
  // The capture has to exist before the call whose message it is meant to hold.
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
  // A second GetDataInstance call sees the values written through the first, so it gives access to
  // the document's own container and not to a copy. The edit mode for polygons is stored as the
  // number 7.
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
  // Freeing the active settings leaves none active, although "First" is still in the list.
  EXPECT_EQ(document->GetActiveRenderData(), nullptr);

  auto data17 = std::make_unique<HookData>();
  // The raw pointer is taken before the move, because data17 is null afterwards.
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
  // The active document is shared by the whole process, so this holds only if no earlier test left
  // one set.
  EXPECT_EQ(GetActiveDocument(), nullptr);
  BaseDocument* document = BaseDocument::Alloc();
  SetActiveDocument(document);
  EXPECT_EQ(GetActiveDocument(), document);
  // Freeing has to reset the process-wide pointer, or the next GetActiveDocument would return a
  // dead document.
  BaseDocument::Free(document);
  EXPECT_EQ(GetActiveDocument(), nullptr);  // a freed document is no longer active
}

TEST_F(BaseDocumentTest, RenderDataListsOfVideoPostsAndMultipasses) {
  DocumentBuilder doc;
  RenderData* renderData = doc.addRenderData("Render");
  renderData->GetDataInstance()->SetInt32(kRenderDataXResolution, 640);
  renderData->GetDataInstance()->SetBool(kRenderDataMultipassEnabled, true);
  // The profile goes in as a generic value, yet the container reports the profile's own type for
  // it.
  renderData->GetDataInstance()->SetData(kRenderDataColorProfile, GeData(ColorProfile::GetDefaultLinearRGB()));
  EXPECT_EQ(renderData->GetDataInstance()->GetType(kRenderDataColorProfile), kCustomColorProfile);

  EXPECT_EQ(BaseVideoPost::Alloc(2734592), nullptr);  // nobody registered the video post
  // This type is made by a fixture helper, since Alloc gives null for an unregistered video post.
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
  // With a predecessor the new pass goes right behind it, so the list reads objectBuffer, depth.
  ASSERT_TRUE(renderData->InsertMultipass(depth, objectBuffer));
  EXPECT_EQ(renderData->GetFirstMultipass(), objectBuffer);
  EXPECT_EQ(objectBuffer->GetNext(), depth);
  // Unlinked first, then freed: the list closes up and depth becomes its head.
  objectBuffer->Remove();
  MultipassObject::Free(objectBuffer);
  EXPECT_EQ(renderData->GetFirstMultipass(), depth);
  EXPECT_EQ(depth->GetDataInstance()->GetInt32(kMultipassPassType), 100);

  // GetClone returns a base type, hence the cast, and the caller owns the result. The copy brings
  // its own video posts and multipasses as well as the container values.
  std::unique_ptr<RenderData> copy(static_cast<RenderData*>(renderData->GetClone(0)));
  ASSERT_NE(copy->GetFirstVideoPost(), nullptr);
  EXPECT_EQ(copy->GetFirstVideoPost()->GetType(), 2734592);
  ASSERT_NE(copy->GetFirstMultipass(), nullptr);
  EXPECT_EQ(copy->GetDataInstance()->GetInt32(kRenderDataXResolution), 640);
}

}  // namespace
}  // namespace kvhost

namespace kvhost {
namespace {

using fixtures::DocumentBuilder;

using BaseDocumentScenarioTest = test::ScenarioTest;

// Builds a source with one link of each kind, clones it, and checks that each link in the clone
// ends at the clone's own node. At the end the source is destroyed, which would expose a link that
// still led there.
TEST_F(BaseDocumentScenarioTest, ACloneResolvesItsObjectsMaterialsShadersIdsAndLinksInsideItself) {
  DocumentBuilder doc("Source");
  BaseDocument* source = doc.document();
  LayerObject* layer = doc.addLayer("Props");
  Material* wood = static_cast<Material*>(doc.addMaterial(kMaterialStandard, "Wood"));
  BaseShader* colour = BaseShader::Alloc(kShaderColor);
  ASSERT_TRUE(wood->InsertShader(colour));
  wood->GetDataInstance()->SetLink(kMaterialColorShader, colour);
  const char id[24] = {7, 7, 7};
  // The id is binary and has zero bytes after the first three, so its length of 24 must be passed
  // along; treated as a C string it would end after 3.
  ASSERT_TRUE(wood->AddUniqueID(2734592, id, sizeof(id)));
  BaseObject* cube = doc.addObject(kObjectPolygon, "Cube");
  BaseObject* target = doc.addObject(kObjectSphere, "Target", cube);
  doc.addTextureTag(*cube, wood);
  // A plain link in the object's container, from Cube to its own child, which the clone has to
  // redirect as well.
  cube->GetDataInstance()->SetLink(5000, target);
  cube->SetLayerObject(layer);
  RenderData* settings = doc.addRenderData("Final");
  source->SetActiveObject(cube);
  source->SetActiveMaterial(wood);
  // Numerator and denominator: 48 / 24 is a time of 2 seconds.
  source->SetTime(BaseTime(48.0, 24.0));
  source->SetFps(24);

  std::unique_ptr<BaseDocument> clone(static_cast<BaseDocument*>(source->GetClone(32801)));
  ASSERT_NE(clone, nullptr);
  // The source, not the clone, records the flags, with one entry for the single GetClone call.
  EXPECT_EQ(source->cloneFlags(), std::vector<Int32>{32801});
  EXPECT_EQ(clone->GetName().utf8(), "Source");
  EXPECT_EQ(clone->GetTime(), BaseTime(48.0, 24.0));
  EXPECT_EQ(clone->GetFps(), 24);

  // New nodes of the same shape, all in the clone.
  BaseObject* cubeCopy = clone->GetFirstObject();
  auto* woodCopy = static_cast<Material*>(clone->GetFirstMaterial());
  ASSERT_NE(cubeCopy, nullptr);
  ASSERT_NE(woodCopy, nullptr);
  EXPECT_NE(cubeCopy, cube);
  EXPECT_NE(woodCopy, wood);
  EXPECT_EQ(cubeCopy->GetName().utf8(), "Cube");
  EXPECT_EQ(cubeCopy->GetDocument(), clone.get());
  // Target was made as a child of Cube, so its copy has to be found below the copy of Cube.
  ASSERT_NE(cubeCopy->GetDown(), nullptr);
  EXPECT_EQ(woodCopy->GetFirstShader()->GetDocument(), clone.get());

  // Links: texture tag, container link, layer, shader link, active and selected nodes.
  auto* tagCopy = static_cast<TextureTag*>(cubeCopy->GetTag(kTagTexture));
  ASSERT_NE(tagCopy, nullptr);
  EXPECT_EQ(tagCopy->GetMaterial(), woodCopy);
  // The link is resolved against the clone and has to arrive at the copy of Target, not at the
  // source's node.
  EXPECT_EQ(cubeCopy->GetDataInstance()->GetLink(5000, clone.get()), cubeCopy->GetDown());
  EXPECT_EQ(cubeCopy->GetLayerObject(clone.get()), clone->GetLayerObjectRoot()->GetFirst());
  // The channel look-up goes through the shader link in the material's container, so it shows that
  // this link was redirected too.
  EXPECT_EQ(woodCopy->GetChannelShader(kChannelColor), woodCopy->GetFirstShader());
  EXPECT_EQ(clone->GetActiveObject(), cubeCopy);
  EXPECT_EQ(clone->GetActiveMaterial(), woodCopy);
  EXPECT_EQ(clone->GetActiveRenderData(), clone->GetFirstRenderData());
  EXPECT_NE(clone->GetActiveRenderData(), settings);
  AtomArray selected;
  clone->GetActiveMaterials(selected);
  // The selection is carried over along with the active material, not just the single pointer.
  ASSERT_EQ(selected.GetCount(), 1);
  EXPECT_EQ(selected.GetIndex(0), woodCopy);

  // The unique id travels with the material: a look-up by it in the clone finds the clone's.
  const char* bytes = nullptr;
  Int count = 0;
  ASSERT_TRUE(woodCopy->FindUniqueID(2734592, bytes, count));
  // All 24 bytes arrive, zero bytes included.
  EXPECT_EQ(count, 24);
  EXPECT_EQ(bytes[0], 7);

  // The source is untouched and the clone stands alone once the source is gone.
  EXPECT_EQ(static_cast<TextureTag*>(cube->GetTag(kTagTexture))->GetMaterial(), wood);
  // release() makes the builder give up the document, so the temporary pointer deletes it once and
  // the builder does not do so again. From here on source, cube, wood, layer and settings dangle;
  // the checks below use only nodes of the clone.
  std::unique_ptr<BaseDocument>(doc.release()).reset();
  EXPECT_EQ(tagCopy->GetMaterial(), woodCopy);
  EXPECT_EQ(woodCopy->GetChannelShader(kChannelColor), woodCopy->GetFirstShader());
  EXPECT_EQ(clone->GetActiveObject(), cubeCopy);
}

TEST_F(BaseDocumentScenarioTest, SeveralOpenDocumentsTheActiveOneAndTheDocumentParameters) {
  EXPECT_EQ(GetFirstDocument(), nullptr);
  BaseDocument* a = host.newDocument("A");
  BaseDocument* b = host.newDocument("B", false);
  BaseDocument* c = host.newDocument("C", false);
  EXPECT_EQ(GetFirstDocument(), a);
  EXPECT_EQ(a->GetNext(), b);
  EXPECT_EQ(b->GetNext(), c);
  EXPECT_EQ(c->GetNext(), nullptr);
  // B and C were opened without taking over the active role, so A still has it.
  EXPECT_EQ(GetActiveDocument(), a);
  host.setActiveDocument(c);
  EXPECT_EQ(GetActiveDocument(), c);
  // C is both the active and the last document, so closing it has to choose a new active one and
  // also end the chain at B.
  ASSERT_TRUE(host.closeDocument(c));
  EXPECT_EQ(GetActiveDocument(), a) << "the first open document takes over";
  EXPECT_EQ(b->GetNext(), nullptr);
  std::unique_ptr<BaseDocument> loose(BaseDocument::Alloc());
  EXPECT_EQ(loose->GetNext(), nullptr) << "a document that is not open";

  // Time and name as parameters; edit mode and tool from the container.
  b->SetFps(25);
  b->SetTime(BaseTime(50.0, 25.0));
  GeData value;
  ASSERT_TRUE(b->GetParameter(DescID(kDocumentTime), value));
  EXPECT_EQ(value.GetType(), kDataTime);
  EXPECT_EQ(value.GetTime(), BaseTime(50.0, 25.0));
  // 50 / 25 is 2 seconds, and 2 seconds at 25 frames per second is frame 50.
  EXPECT_EQ(value.GetTime().GetFrame(b->GetFps()), 50);
  ASSERT_TRUE(b->SetParameter(DescID(kDocumentTime), GeData(BaseTime(3.0))));
  // A single argument is a time in seconds: 3 seconds at 25 frames per second is frame 75.
  EXPECT_EQ(b->GetTime().GetFrame(b->GetFps()), 75);
  // The time parameter takes a time value only; an integer is refused rather than read as seconds
  // or frames.
  EXPECT_FALSE(b->SetParameter(DescID(kDocumentTime), GeData(Int32{3})));
  ASSERT_TRUE(b->GetParameter(DescID(kDocumentName), value));
  EXPECT_EQ(value.GetString().utf8(), "B");
  ASSERT_TRUE(b->SetParameter(DescID(kDocumentName), GeData(String("Renamed"))));
  EXPECT_EQ(b->GetName().utf8(), "Renamed");
  b->GetDataInstance()->SetInt32(kDocumentEditMode, kEditModePolygons);
  b->GetDataInstance()->SetInt32(kDocumentActiveTool, 200000089);
  // Edit mode and tool were written to the container, and GetParameter finds them there under the
  // same ids.
  ASSERT_TRUE(b->GetParameter(DescID(kDocumentEditMode), value));
  EXPECT_EQ(value.GetInt32(), 7);
  ASSERT_TRUE(b->GetParameter(DescID(kDocumentActiveTool), value));
  EXPECT_EQ(value.GetInt32(), 200000089);
  kalvo::test::LogCapture log;
  b->SetFps(0);
  // The refused call leaves the earlier rate in place.
  EXPECT_EQ(b->GetFps(), 25);
  EXPECT_TRUE(log.contains("[Host] SetFps: a frame rate of 0 is refused"));

  // The two-integer call is recorded.
  b->HostCall(1, 1);
  ASSERT_EQ(b->hostCalls().size(), 1u);
  EXPECT_EQ(b->hostCalls()[0].first, 1);
  EXPECT_EQ(b->hostCalls()[0].second, 1);
}

TEST_F(BaseDocumentScenarioTest, ActivePolygonObjectsWithAndWithoutChildren) {
  DocumentBuilder doc;
  BaseDocument* document = doc.document();
  // The group is no polygon object itself; it is there to be a selected parent.
  BaseObject* group = doc.addObject(5140, "Group");
  BaseObject* inner = doc.addPolygonObject("Inner", fixtures::cubePoints(), fixtures::cubePolygons(), group);
  BaseObject* outer = doc.addPolygonObject("Outer", fixtures::cubePoints(), fixtures::cubePolygons());
  document->SetActiveObject(group);
  document->SetActiveObject(inner, kSelectionAdd);
  document->SetActiveObject(outer, kSelectionAdd);
  AtomArray objects;
  document->GetActivePolygonObjects(objects, true);
  // Three objects are selected, but Group is filtered out by type, leaving Inner and Outer in
  // document order.
  ASSERT_EQ(objects.GetCount(), 2);
  EXPECT_EQ(objects.GetIndex(0), inner);
  EXPECT_EQ(objects.GetIndex(1), outer);
  // Inner now drops out because its parent is selected, even though that parent is not in the
  // result either.
  document->GetActivePolygonObjects(objects, false);
  ASSERT_EQ(objects.GetCount(), 1) << "Inner lies below the selected group";
  EXPECT_EQ(objects.GetIndex(0), outer);
  document->GetActiveObjects(objects, kActiveObjectsChildren);
  // The general query does not filter by type, so Group counts here.
  EXPECT_EQ(objects.GetCount(), 3);
}

// Sets up a generator with a polygon cache, an input child, an ordinary child and a following
// light, then checks which of them reach the flattened copy and in what form.
TEST_F(BaseDocumentScenarioTest, PolygonizeReplacesGeneratorsByTheirCaches) {
  DocumentBuilder doc("Scene");
  BaseMaterial* wood = doc.addMaterial(kMaterialStandard, "Wood");
  BaseObject* generator = doc.addObject(5118, "Extrude");
  // The first vector is the offset and the other three are the axes, here unrotated: the generator
  // is simply moved by 10 along x.
  generator->SetMl(Matrix(Vector(10, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
  doc.addTextureTag(*generator, wood);
  PolygonObject* cache =
      doc.setPolygonCache(*generator, "Extrude cache", fixtures::cubePoints(), fixtures::cubePolygons());
  // The cache has its own offset of 5 along y, relative to the generator.
  cache->SetMl(Matrix(Vector(0, 5, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
  BaseObject* input = doc.addObject(5100, "Profile", generator);
  // This bit marks the profile as input used up by the generator; the other child does not have it
  // and survives.
  input->SetBit(kBitControlObject);
  doc.addObject(kObjectSphere, "Kept child", generator);
  doc.addObject(kObjectLight, "Light");

  std::unique_ptr<BaseDocument> flat(doc.document()->Polygonize(false));
  ASSERT_NE(flat, nullptr);
  BaseObject* made = flat->GetFirstObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsInstanceOf(kObjectPolygon));
  // The new object takes the generator's name, not "Extrude cache".
  EXPECT_EQ(made->GetName().utf8(), "Extrude");
  EXPECT_EQ(made->GetCache(), nullptr);
  EXPECT_EQ(static_cast<PolygonObject*>(made)->GetPointCount(), 8);
  // Both matrices are combined. As neither has a rotation, the offsets add up: (10, 0, 0) and (0,
  // 5, 0) give (10, 5, 0).
  EXPECT_EQ(made->GetMl().off, Vector(10, 5, 0));
  auto* tag = static_cast<TextureTag*>(made->GetTag(kTagTexture));
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetMaterial(), flat->GetFirstMaterial()) << "the tag names the copy's material";
  ASSERT_NE(made->GetDown(), nullptr);
  EXPECT_EQ(made->GetDown()->GetName().utf8(), "Kept child");
  EXPECT_EQ(made->GetDown()->GetNext(), nullptr) << "the generator's input is gone";
  // The light has no cache to be replaced by and stays the next sibling, so the order at the top
  // level is kept.
  EXPECT_EQ(made->GetNext()->GetName().utf8(), "Light");
  // The source keeps its generator.
  EXPECT_EQ(doc.document()->GetFirstObject(), generator);
  // Polygonize works on a copy, so the source generator must still have its cache afterwards.
  EXPECT_NE(generator->GetCache(), nullptr);
}

}  // namespace
}  // namespace kvhost
