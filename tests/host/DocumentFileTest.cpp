/*
 * Tests the JSON form of documents and preferences: what is written must read back as the same
 * scene, and a faulty file must be refused with the path of its first fault. everyKind builds a
 * document with as many node and value kinds as possible, and the round trip compares its text
 * before and after loading. Further tests take a hand-written file, several documents in one file,
 * material channels, browser items, views and plug-in nodes. Browser items and global texture
 * paths live in the host and not in the document, so reading a file changes shared state.
 */
#include "host/scenario/DocumentFile.h"

#include <gtest/gtest.h>

#include <cpprest/json.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "detail/HostTest.h"
#include "detail/MalformedDocuments.h"
#include "host/draw/BaseDraw.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/fixtures/Geometry.h"
#include "host/nodes/CameraObject.h"
#include "host/nodes/Material.h"
#include "host/plugins/Registration.h"
#include "host/services/ContentBrowser.h"
#include "host/plugins/TagData.h"
#include "host/values/ColorProfile.h"
#include "host/values/Gradient.h"
#include "host/values/SplineData.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace kvhost {
namespace {

using DocumentFileTest = test::ScenarioTest;
using namespace fixtures;

// A plug-in tag type whose Init gives a default, so the file form of plug-in nodes is seen.
struct DefaultingTag : TagData {
  static NodeData* alloc() { return new DefaultingTag(); }
  // The 3 under id 1 serves as a trace: a node that still has it kept its Init data, and one
  // without it had its container replaced.
  Bool Init(GeListNode* node) override {
    static_cast<BaseList2D*>(node)->GetDataInstance()->SetInt32(1, 3);
    return true;
  }
};
constexpr Int32 kPluginTag = 8001;

// A container holding a value of every type the file knows.
BaseContainer everyValue(BaseList2D* linkTarget) {
  BaseContainer values(77);
  // An entry holding an empty value. It differs from entry 23 below, which has no value object
  // whatsoever, and the file has to keep the two apart.
  values.InsertData(1, GeData());
  GeData pointer;
  pointer.SetVoid(nullptr);
  values.InsertData(2, pointer);
  values.SetInt32(3, -7);
  // 2 to the power of 40 is 1099511627776, too large for 32 bits, so a reader that narrows the
  // value would be noticed.
  values.SetInt64(4, Int64{1} << 40);
  values.SetFloat(5, 0.1);
  // JSON has no number for NaN or infinity, so these two entries need a form of their own in the
  // file. NaN also differs from itself, which is why the test later checks it with isnan.
  values.SetFloat(6, std::numeric_limits<Float>::quiet_NaN());
  values.SetFloat(7, -std::numeric_limits<Float>::infinity());
  values.SetTime(8, BaseTime(25, 50));
  values.SetVector(9, Vector(1, -2.5, 1e-7));
  values.SetMatrix(10, Matrix(Vector(1, 2, 3), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 2)));
  GeData bytes;
  bytes.SetByteArray({0, 0xff, 0x10});
  values.SetData(11, bytes);
  // The name mixes UTF-8 bytes, quotes and a line break, so both encoding and escaping must hold
  // up.
  values.SetString(12, "K\xc3\xa4lvo \"quoted\"\n");
  values.SetFilename(13, Filename("C:\\textures\\wood.png"));
  BaseContainer inner(5);
  inner.SetInt32(1, 1);
  // A link inside a nested container, so links have to be resolved at depth and not just in the
  // outer container.
  inner.SetLink(2, linkTarget);
  values.SetContainer(14, inner);
  values.SetLink(15, linkTarget);
  // A link to nothing, which must come back as an empty link and not as a missing entry or a
  // fault.
  values.SetData(16, GeData(BaseLink()));
  GeData marker;
  marker.SetMarker(GeMarker({1, 2, 3}));
  values.SetData(17, marker);
  GeData unset;
  unset.SetMarker(GeMarker());
  values.SetData(18, unset);
  GeData uuid;
  uuid.SetUuid({0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 0, 1, 2, 3, 4, 5, 6, 7});
  values.SetData(19, uuid);
  Gradient gradient;
  gradient.InsertKnot({0.0, Vector(0, 0, 0)});
  gradient.InsertKnot({0.5, Vector(1, 0.5, 0)});
  values.SetData(20, GeData(gradient));
  ColorProfile profile = ColorProfile::GetDefaultLinearRGB();
  profile.SetInfo(kProfileInfoVendor, "Vendor");
  values.SetData(21, GeData(profile));
  GeData raw;
  raw.SetRaw(kDataMissingPlugin, {9, 8});
  values.SetData(22, raw);
  values.InsertEntryWithoutValue(23);
  values.InsertData(3, GeData(Int32{8}));  // an id given twice
  SplineData curve;
  // The knots go in out of order on purpose. The curve keeps them sorted by position, so the one
  // at 0.5 ends up at index 1, as the hand-written file's test checks.
  curve.InsertKnot(1.0, 0.75);
  curve.InsertKnot(0.0, 0.25);
  curve.InsertKnot(0.5, 1.0);
  values.SetData(24, GeData(curve));
  return values;
}

// Every node kind, value type, cache, tag, link and render data.
BaseDocument* everyKind() {
  // The builder owns the document until release at the end, after which the caller must free it.
  // Several nodes are linked to others made earlier, so the order of the blocks matters.
  DocumentBuilder doc("Every kind");
  BaseDocument* document = doc.document();
  document->SetDocumentPath(Filename("/scenes/every.c4d"));
  document->GetDataInstance()->SetInt32(kDocumentEditMode, kEditModePolygons);

  LayerObject* layer = doc.addLayer("Layer", LayerData{false, true, false, true, false, true, true, true, true, Vector(1, 0, 0)});
  LayerObject* sublayer = makeLayer("Sub");
  sublayer->InsertUnderLast(layer);

  BaseMaterial* material = doc.addMaterial(kMaterialStandard, "Wood");
  BaseShader* shader = makeShader(5833, "Bitmap");
  material->InsertShader(shader);
  // A shader below a shader, so that nested shader lists are covered too.
  shader->InsertShader(makeShader(1011128, "Filter"));
  material->setMarker(GeMarker(std::vector<UChar>()));  // set, without bytes
  doc.addMaterial(2734593, "Unregistered material");

  PolygonObject* cube = doc.addPolygonObject("Cube", cubePoints(), cubePolygons());
  cube->SetMl(Matrix(Vector(10, 20, 30), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
  cube->SetRenderMode(kModeOff);
  cube->SetEditorMode(kModeOn);
  cube->SetUniqueIP(5);
  cube->SetAllBits(kBitControlObject);
  cube->setGuid(0x8000000000000001ull);
  // The value is 2 to the power of 63 plus 1. It fits neither a signed 64-bit integer nor a double
  // exactly, so a GUID passed through either would come back changed.
  cube->setMarker(GeMarker({0xab}));
  const char record[] = {1, 2, 3};
  cube->AddUniqueID(2734592, record, 3);
  cube->SetLayerObject(sublayer);
  cube->GetPolygonS()->SelectRange(1, 3);
  BaseSelect edges;
  edges.Select(4);
  cube->setPhongBreak(edges);
  // One normal for each corner: 6 polygons with 4 corners give 24 entries.
  cube->setPhongNormals(std::vector<Vector32>(6 * 4, Vector32{0, 1, 0}));
  cube->SetData(everyValue(material), false);
  TextureTag* texture = doc.addTextureTag(*cube, material, "Front");
  doc.addSelectionTag(*cube, "Front", {0, 2});
  UVWTag* uvw = static_cast<UVWTag*>(doc.addTag(*cube, kTagUVW));
  uvw->Resize(2);
  uvw->SetEntry(1, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)});
  auto* normals = static_cast<VariableTag*>(doc.addTag(*cube, kTagNormal));
  normals->Resize(1);
  static_cast<Float32*>(normals->GetDataAddressW())[4] = 0.25f;
  doc.addTag(*cube, kTagPhong)->GetDataInstance()->SetFloat(1001, 0.5);
  // No such type is registered, so the file has to carry the extra type number for the loaded tag
  // to count as compositing again.
  doc.addTag(*cube, 2734596, {5637});  // an unregistered plug-in tag counting as compositing
  doc.addTag(*cube, kPluginTag);

  BaseObject* generator = doc.addObject(5118, "Generator");
  // The generator gets a cache with a child of its own and, separately, an ordinary child with a
  // deform cache, so the file has to keep the different kinds of children apart.
  BaseObject* cacheRoot = doc.setCache(*generator, 5100, "Cache root");
  static_cast<PolygonObject*>(cacheRoot)->ResizeObject(3, 1);
  doc.addObject(kObjectLight, "Cache light", cacheRoot);
  BaseObject* deformed = doc.addObject(kObjectSphere, "Deformed", generator);
  doc.setDeformCache(*deformed, 5100, "Deform cache");
  deformed->SetDeformMode(false);
  deformed->setGeneratorVisible(false);

  auto* instance = static_cast<InstanceObject*>(doc.addObject(kObjectInstance, "Instance"));
  instance->GetDataInstance()->SetLink(kInstanceLink, cube);
  instance->GetDataInstance()->SetInt32(kInstanceMode, 2);
  // Only the second copy is moved, by 5 along x, so the check on matrix 1 after loading also shows
  // that the order of copies is kept.
  instance->setInstanceCopies({{Matrix(), Vector(1, 0, 0)}, {Matrix(Vector(5, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)), Vector(0, 1, 0)}});
  doc.addObject(kObjectCamera, "Camera");
  doc.addObject(2753266, "Volume", nullptr, {5102});
  auto* empty = static_cast<PolygonObject*>(doc.addObject(kObjectPolygon, "No data"));
  // The data is removed, not resized to zero. An object without point data and one with zero
  // points are different states, and the file must tell them apart.
  empty->removePointData();
  empty->removePolygonData();

  RenderData* renderData = doc.addRenderData("Final");
  renderData->GetDataInstance()->SetInt32(kRenderDataXResolution, 1920);
  renderData->InsertVideoPost(makeVideoPost(2734592));
  renderData->InsertMultipass(makeMultipass(110));
  MultipassObject* switchedOff = makeMultipass(100);
  switchedOff->SetEnabled(false);
  // The second argument puts the disabled pass behind the first, so after loading the enabled pass
  // comes first and the disabled one second.
  renderData->InsertMultipass(switchedOff, renderData->GetFirstMultipass());
  RenderData* child = makeRenderData("Child");
  child->InsertUnderLast(renderData);
  doc.addRenderData("Preview", false);

  document->SetActiveObject(cube, kSelectionNew);
  // Adding makes the instance the active object while the cube stays selected. Both facts are
  // checked after loading, since a single active entry would lose the cube's selection.
  document->SetActiveObject(instance, kSelectionAdd);
  document->SetActiveTag(texture);
  document->SetActiveMaterial(material);
  document->SetActiveRenderData(renderData);
  return doc.release();
}

// Comparing parsed values instead of text leaves spacing and the order of fields out of the
// comparison.
web::json::value json(const std::string& text) { return web::json::value::parse(text); }

TEST_F(DocumentFileTest, EveryKindWrittenReadBackAndWrittenAgainIsTheSame) {
  // Registration comes before everyKind, because the document contains a tag of this type and its
  // node data is made by the registered allocator.
  ASSERT_TRUE(RegisterTag(kPluginTag, "Defaulting", 1, &DefaultingTag::alloc, "", nullptr, 0));
  std::unique_ptr<BaseDocument> original(everyKind());
  const std::string written = DocumentFile::write(*original);
  DocumentFileError error;
  std::unique_ptr<BaseDocument> loaded = DocumentFile::read(written, error);
  ASSERT_NE(loaded, nullptr) << error.text() << "\n" << written;
  // Comparing text covers everything the writer puts out, but not what it might leave out or what
  // a pointer leads to. The checks below fill that gap.
  EXPECT_EQ(DocumentFile::write(*loaded), written);

  // What the text cannot show by itself: the links lead to the loaded nodes.
  auto* cube = static_cast<PolygonObject*>(loaded->GetFirstObject());
  BaseMaterial* wood = loaded->GetFirstMaterial();
  EXPECT_EQ(cube->GetName().utf8(), "Cube");
  EXPECT_EQ(cube->GetGUID(), 0x8000000000000001ull);
  EXPECT_EQ(cube->GetDataInstance()->GetLink(15, loaded.get()), wood);
  EXPECT_EQ(cube->GetDataInstance()->GetContainerInstance(14)->GetLink(2, loaded.get()), wood);
  EXPECT_EQ(static_cast<TextureTag*>(cube->GetTag(kTagTexture))->GetMaterial(), wood);
  EXPECT_EQ(cube->GetLayerObject(loaded.get())->GetName().utf8(), "Sub");
  EXPECT_EQ(cube->GetPointCount(), 8);
  EXPECT_EQ(cube->GetPolygonR()[5], cubePolygons()[5]);
  EXPECT_TRUE(std::isnan(cube->GetDataInstance()->GetFloat(6)));
  // Entries 1 and 23 look alike to a careless reader: the first holds a value of type none, while
  // the second has no data to point to.
  EXPECT_EQ(cube->GetDataInstance()->GetType(1), kDataNone);
  EXPECT_EQ(cube->GetDataInstance()->GetIndexData(cube->GetDataInstance()->FindIndex(23)), nullptr);
  BaseObject* generator = cube->GetNext();
  ASSERT_NE(generator->GetCache(), nullptr);
  // The light inside the cache must lead back to the generator of the loaded document, so the
  // parent links have to be rebuilt while reading.
  EXPECT_EQ(generator->GetCache()->GetDown()->GetCacheParent(), generator);
  EXPECT_EQ(generator->GetDown()->GetDeformCache()->GetName().utf8(), "Deform cache");
  auto* instance = static_cast<InstanceObject*>(generator->GetNext());
  EXPECT_EQ(instance->GetDataInstance()->GetLink(kInstanceLink, loaded.get()), cube);
  EXPECT_EQ(instance->GetInstanceMatrix(1).off, Vector(5, 0, 0));
  // Objects keep their order, so the camera follows the instance and the volume comes after it.
  BaseObject* volume = instance->GetNext()->GetNext();
  EXPECT_TRUE(volume->IsInstanceOf(5102));
  // Reading does not need the plug-in: a node of an unknown type is still made, keeps its base
  // types and is marked as unregistered.
  EXPECT_FALSE(volume->typeInfo().registered);
  BaseTag* pluginTag = cube->GetTag(kPluginTag);
  ASSERT_NE(pluginTag, nullptr);
  EXPECT_NE(pluginTag->GetNodeData(), nullptr);  // made through its allocator
  auto* noData = static_cast<PolygonObject*>(volume->GetNext());
  EXPECT_FALSE(noData->HasPointData());
  EXPECT_EQ(loaded->GetActiveObject(), instance);
  EXPECT_TRUE(cube->isSelected());
  EXPECT_EQ(loaded->GetActiveTag(), cube->GetTag(kTagTexture));
  EXPECT_EQ(loaded->GetActiveRenderData(), loaded->GetFirstRenderData());
  EXPECT_EQ(loaded->GetFirstRenderData()->GetFirstMultipass()->GetDataInstance()->GetInt32(kMultipassPassType), 110);
  EXPECT_TRUE(loaded->GetFirstRenderData()->GetFirstMultipass()->IsEnabled());
  ASSERT_NE(loaded->GetFirstRenderData()->GetFirstMultipass()->GetNext(), nullptr);
  EXPECT_FALSE(loaded->GetFirstRenderData()->GetFirstMultipass()->GetNext()->IsEnabled());
  EXPECT_EQ(loaded->GetFirstMaterial()->GetFirstShader()->GetFirstShader()->GetName().utf8(), "Filter");
}

TEST_F(DocumentFileTest, AHandWrittenFileReadsAndWritesBackInItsOwnForm) {
  std::ifstream in(std::string(KVHOST_TEST_DATA) + "/every-kind.kvdoc.json");
  std::stringstream text;
  text << in.rdbuf();
  // A file that cannot be opened gives an empty text, so a wrong data folder stops the test here
  // instead of appearing as a parse fault.
  ASSERT_FALSE(text.str().empty());
  ASSERT_TRUE(RegisterTag(kPluginTag, "Defaulting", 1, &DefaultingTag::alloc, "", nullptr, 0));
  DocumentFileError error;
  std::unique_ptr<BaseDocument> document = DocumentFile::read(text.str(), error);
  ASSERT_NE(document, nullptr) << error.text();
  // The file is written by hand, so this fixes the format itself. The round trip above would still
  // pass if reader and writer changed together.
  EXPECT_EQ(json(DocumentFile::write(*document)), json(text.str())) << DocumentFile::write(*document);
  // What the file says is what the document holds.
  BaseObject* cube = document->GetFirstObject();
  EXPECT_EQ(cube->GetMl().off, Vector(10, 20, 30));
  EXPECT_EQ(cube->GetDataInstance()->GetString(12).utf8(), "K\xc3\xa4lvo \"quoted\"\n");
  EXPECT_EQ(cube->GetDataInstance()->GetVector(9), Vector(1, -2.5, 1e-7));
  EXPECT_NE(cube->GetDataInstance()->GetCustomDataType(20, kCustomGradient), nullptr);
  const auto* curve = static_cast<const SplineData*>(cube->GetDataInstance()->GetCustomDataType(24, kCustomSpline));
  ASSERT_NE(curve, nullptr);
  ASSERT_EQ(curve->GetKnotCount(), 3);
  EXPECT_EQ(curve->GetKnot(1), (SplinePoint{0.5, 1.0}));
  EXPECT_EQ(document->GetFirstMaterial()->GetGUID(), 0x112ull);
  const MultipassObject* pass = document->GetFirstRenderData()->GetFirstMultipass();
  ASSERT_NE(pass->GetNext(), nullptr);
  EXPECT_TRUE(pass->IsEnabled());
  EXPECT_FALSE(pass->GetNext()->IsEnabled());
  // The enabled state is stored as a bit on the node, so the disabled pass must have exactly this
  // one bit and nothing else.
  EXPECT_EQ(pass->GetNext()->GetAllBits(), kBitMultipassDisabled);
  EXPECT_EQ(document->GetActiveObject()->GetName().utf8(), "Instance");
}

TEST_F(DocumentFileTest, FilesThatCannotBeUsedAreRefusedWithTheirFirstFault) {
  for (const test::MalformedDocument& c : test::kMalformedDocuments) {
    SCOPED_TRACE(c.name);
    const std::string text = test::malformedFile(c);
    DocumentFileError error;
    // Error and log are made anew for each case, so a message from an earlier file cannot satisfy
    // a later check.
    kalvo::test::LogCapture log;
    EXPECT_EQ(DocumentFile::read(text, error), nullptr);
    EXPECT_EQ(error.path, c.path) << error.reason;
    // rfind with start 0 tests for a prefix, so a case needs to give only the beginning of the
    // reason and the rest may hold details.
    EXPECT_EQ(error.reason.rfind(c.reason, 0), 0u) << error.reason;
    EXPECT_TRUE(log.contains("document file refused: " + error.text())) << log.text();
  }
  // The top level.
  const std::pair<const char*, const char*> tops[] = {
      {"{\"format\": \"other\", \"version\": 1, \"document\": {}}", "$.format"},
      {"{\"format\": \"kvhost-document\", \"version\": 2, \"document\": {}}", "$.version"},
      {"{\"format\": \"kvhost-document\", \"version\": 1}", "$.document"},
      {"{\"format\": \"kvhost-document\", \"version\": 1, \"document\": {}, \"documents\": [{}]}", "$.documents"},
      {"{\"format\": \"kvhost-document\", \"version\": 1, \"documents\": []}", "$.documents"},
      {"{\"format\": \"kvhost-document\", \"version\": 1, \"documents\": [{}, {}], \"active\": 2}", "$.active"},
      {"{\"format\": \"kvhost-document\", \"version\": 1, \"document\": {}, \"active\": 0}", "$.active"},
      {"{\"format\": \"kvhost-document\", \"version\": 1, \"documents\": [{}, {\"fps\": -1}]}", "$.documents[1].fps"},
      {"[1, 2]", "$"},
      {"{\"format\": \"kvhost-document\", \"version\": 1, \"document\": {}, \"contentBrowser\": [{\"path\": \"/a.png\"}]}",
       "$.contentBrowser[0].path"},
      {"{\"format\": \"kvhost-document\", \"version\": 1, \"document\": {}, \"contentBrowser\": [{\"path\": \"preset://a\", "
       "\"modified\": [2026, 13, 1, 0, 0, 0]}]}",
       "$.contentBrowser[0].modified[1]"},
      {"{\"format\": \"kvhost-document\", \"version\": 1, \"document\": {}, \"contentBrowser\": [{\"path\": \"preset://a\"}, "
       "{\"path\": \"preset://a\"}]}",
       "$.contentBrowser[1].path"},
  };
  // The path counts from zero. With two documents the valid active indexes are 0 and 1, so 2 is
  // refused; month 13 sits at modified[1]; and a negative fps in the second document is reported
  // under documents[1]. An active index next to a single document is refused as well, as is giving
  // both document forms at once.
  for (const auto& [text, path] : tops) {
    SCOPED_TRACE(text);
    DocumentFileError error;
    EXPECT_EQ(DocumentFile::read(text, error), nullptr);
    EXPECT_EQ(error.path, path);
  }
}

TEST_F(DocumentFileTest, SeveralDocumentsTheActiveOneAndTheirTimesReadAndWriteBack) {
  // The two documents differ in time and frame rate. The second keeps its defaults, so values
  // leaking from one document to the next would show.
  DocumentBuilder first("First");
  BaseObject* cube = first.addObject(kObjectPolygon, "Cube");
  first.document()->SetActiveObject(cube);
  first.document()->SetTime(BaseTime(12.0, 24.0));
  first.document()->SetFps(24);
  DocumentBuilder second("Second");
  BaseObject* camera = second.addObject(kObjectCamera, "Cube");  // the same name: references are per document
  second.document()->SetActiveObject(camera);
  // The list form takes the documents in order and the index of the active one, so 1 means the
  // second.
  const std::string text = DocumentFile::write({first.document(), second.document()}, 1);

  DocumentFileError error;
  auto read = DocumentFile::readDocuments(text, error);
  ASSERT_TRUE(read) << error.text();
  ASSERT_EQ(read->documents.size(), 2u);
  EXPECT_EQ(read->active, 1u);
  const BaseDocument& a = *read->documents[0];
  const BaseDocument& b = *read->documents[1];
  EXPECT_EQ(a.GetName().utf8(), "First");
  EXPECT_EQ(a.GetTime(), BaseTime(12.0, 24.0));
  EXPECT_EQ(a.GetFps(), 24);
  // Nothing was set on the second document, so it must have a new document's time and 30 frames
  // per second, not the first one's 24.
  EXPECT_EQ(b.GetTime(), BaseTime());
  EXPECT_EQ(b.GetFps(), 30);
  ASSERT_NE(a.GetActiveObject(), nullptr);
  // Both objects are called "Cube", so the type shows that each document's active reference led to
  // its own object.
  EXPECT_EQ(a.GetActiveObject()->GetType(), kObjectPolygon);
  ASSERT_NE(b.GetActiveObject(), nullptr);
  EXPECT_EQ(b.GetActiveObject()->GetType(), kObjectCamera);
  EXPECT_EQ(DocumentFile::write({&a, &b}, 1), text);
  // One document alone keeps the one-document form.
  EXPECT_EQ(DocumentFile::write(a).find("\"documents\""), std::string::npos);
  // Read as one document, a file of several gives its active one.
  auto active = DocumentFile::read(text, error);
  // The active document is the second in the list, so this would fail if a reader simply took the
  // first.
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->GetName().utf8(), "Second");

  // The test host opens them all and makes the file's active one active.
  kalvo::test::ScratchFolder scratch;
  std::string failure;
  BaseDocument* loaded = host.loadDocument(scratch.write("two.json", text).string(), failure);
  ASSERT_NE(loaded, nullptr) << failure;
  // The return value and the active document must be the same node, while the list keeps the
  // file's order with the inactive document in front.
  EXPECT_EQ(GetActiveDocument(), loaded);
  EXPECT_EQ(loaded->GetName().utf8(), "Second");
  ASSERT_NE(GetFirstDocument(), nullptr);
  EXPECT_EQ(GetFirstDocument()->GetName().utf8(), "First");
  EXPECT_EQ(GetFirstDocument()->GetNext(), loaded);
}

TEST_F(DocumentFileTest, StandardMaterialChannelsAndReflectanceLayersAreWrittenAndReadBack) {
  DocumentBuilder doc("Materials");
  auto* changed = static_cast<Material*>(doc.addMaterial(kMaterialStandard, "Changed"));
  // Channel states are changed in both directions, one off and two on, so that a file listing just
  // the switched-on channels still has to bring back the one switched off.
  changed->SetChannelState(kChannelColor, false);
  changed->SetChannelState(kChannelBump, true);
  changed->SetChannelState(kChannelNormal, true);
  changed->AddReflectionLayer()->SetFlags(3);
  changed->GetDataInstance()->SetFloat(reflectionLayerParameter(1, 32), 0.25);
  doc.addMaterial(kMaterialStandard, "Plain");
  const std::string text = DocumentFile::write(*doc.document());
  DocumentFileError error;
  auto read = DocumentFile::read(text, error);
  ASSERT_NE(read, nullptr) << error.text();
  auto* first = static_cast<Material*>(read->GetFirstMaterial());
  EXPECT_FALSE(first->GetChannelState(kChannelColor));
  EXPECT_TRUE(first->GetChannelState(kChannelBump));
  EXPECT_TRUE(first->GetChannelState(kChannelNormal));
  // The test does not switch this channel on itself; it is on in a new material. A written channel
  // list therefore has to include unchanged channels too, or reading it would turn this one off.
  EXPECT_TRUE(first->GetChannelState(kChannelReflection));
  EXPECT_EQ(first->reflectionLayers(), changed->reflectionLayers());
  EXPECT_DOUBLE_EQ(first->GetDataInstance()->GetFloat(reflectionLayerParameter(1, 32)), 0.25);
  EXPECT_EQ(DocumentFile::write(*read), text);
  // What a new material has is left out.
  const auto json = web::json::value::parse(text);
  const auto& plain = json.at("document").at("materials").at(1);
  // Without these fields a reader must fall back to the state of a new material, so the writer may
  // leave them out only when nothing differs.
  EXPECT_FALSE(plain.has_field("channels"));
  EXPECT_FALSE(plain.has_field("reflectanceLayers"));
  // Once one channel differs, the whole set of active channels is written: the three found
  // switched on above, without the colour channel.
  EXPECT_EQ(json.at("document").at("materials").at(0).at("channels").serialize(), "[3,6,13]");
}

TEST_F(DocumentFileTest, ContentBrowserItemsAreRegisteredWhenTheFileIsReadAndWrittenBack) {
  const std::string text =
      "{\"format\": \"kvhost-document\", \"version\": 1, \"document\": {\"name\": \"Scene\"}, \"contentBrowser\": ["
      "{\"path\": \"preset://tex/a.png\", \"modified\": [2026, 12, 24, 18, 30, 5], \"bytes\": \"0102ff\"},"
      "{\"path\": \"preset://tex/b.png\"}]}";
  DocumentFileError error;
  // Reading has a side effect here: the items go into the shared ContentBrowser, where they are
  // looked up next, and not into the returned document.
  auto document = DocumentFile::read(text, error);
  ASSERT_NE(document, nullptr) << error.text();
  const auto a = ContentBrowser::FindItem(BrowserPath(Filename("preset://tex/a.png")));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetModificationDate(), (DateTime{2026, 12, 24, 18, 30, 5}));
  EXPECT_EQ(a->bytes(), (std::vector<unsigned char>{1, 2, 0xff}));
  const auto b = ContentBrowser::FindItem(BrowserPath(Filename("preset://tex/b.png")));
  ASSERT_NE(b, nullptr);
  // Item b gives neither date nor bytes, so it gets the default date and no content. Both are
  // written out in full afterwards, with the date as 2000, 1, 1, 0, 0, 0.
  EXPECT_EQ(b->GetModificationDate(), DateTime());
  const std::string written = DocumentFile::write(*document);
  const auto json = web::json::value::parse(written);
  EXPECT_EQ(json.at("contentBrowser").serialize(),
            "[{\"bytes\":\"0102ff\",\"modified\":[2026,12,24,18,30,5],\"path\":\"preset://tex/a.png\"},"
            "{\"bytes\":\"\",\"modified\":[2000,1,1,0,0,0],\"path\":\"preset://tex/b.png\"}]");
  // A refused file registers nothing.
  ContentBrowser::reset();
  // Cutting the last two characters removes the closing bracket and brace, so that a third item
  // can be added before they are closed again. The new item has no browser path and is therefore
  // the first fault.
  const std::string refused = text.substr(0, text.size() - 2) + ", {\"path\": \"/c.png\"}]}";
  EXPECT_EQ(DocumentFile::read(refused, error), nullptr);
  EXPECT_EQ(error.path, "$.contentBrowser[2].path");
  // The two items before the faulty one were valid, so an empty list shows that registration waits
  // until the whole file has been accepted. The reset above is needed for this, since the first
  // read had registered them already.
  EXPECT_TRUE(ContentBrowser::items().empty());
}

TEST_F(DocumentFileTest, ViewsAndTheGlobalTexturePathsAreWrittenAndReadBack) {
  BaseDocument* document = host.newDocument("Views");
  CameraObject* camera = CameraObject::Alloc();
  camera->SetName("Shot");
  ASSERT_TRUE(document->InsertObject(camera, nullptr, nullptr));
  // The two flags choose the slot: this view becomes the document's active view, and the one added
  // further down becomes its render view.
  BaseDraw* active = host.addView(document, true, false);
  active->setSceneCamera(camera);
  active->setFrameSize(1921, 1081);
  active->GetDataInstance()->SetFloat(kViewHudBoxOpacity, 0.75);
  // The parameter is marked so that reading it fails. This state must be saved too, so
  // GetParameter is expected to answer false after loading.
  active->setParameterUnreadable(kViewHudHighlightTextColor, true);
  BaseDraw* render = host.addView(document, false, true);
  render->GetEditorCamera()->SetMl(Matrix(Vector(1.0, 2.0, 3.0), Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0),
                                          Vector(0.0, 0.0, 1.0)));
  render->setFrame(8, 4, 328, 244);
  render->setUsable(false);
  render->GetDataInstance()->SetInt32(kViewShowHud, 0);
  render->setContextOrder(-1);  // kvhost makes the render view's context first
  const std::vector<TexturePath> paths = {{Filename("/textures/wood"), true}, {Filename("/old textures"), false}};
  host.setGlobalTexturePaths(paths);
  const std::string text = DocumentFile::write(*document);
  // The list is emptied after writing, so finding the paths again further down shows that reading
  // the file restored them.
  host.setGlobalTexturePaths({});
  DocumentFileError error;
  auto loaded = DocumentFile::read(text, error);
  ASSERT_NE(loaded, nullptr) << error.text();
  EXPECT_EQ(DocumentFile::write(*loaded), text);
  EXPECT_EQ(GetGlobalTexturePaths(), paths);
  BaseDraw* view = loaded->GetActiveBaseDraw();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->GetSceneCamera(loaded.get()), nullptr);
  // The camera must be the object in the loaded document, not a copy made for the view.
  EXPECT_EQ(view->GetSceneCamera(loaded.get()), loaded->GetFirstObject());
  Int32 left = 0, top = 0, right = 0, bottom = 0;
  view->GetFrame(left, top, right, bottom);
  EXPECT_EQ(right, 1921);
  EXPECT_EQ(bottom, 1081);
  GeData value;
  EXPECT_TRUE(view->GetParameter(DescID(kViewHudBoxOpacity), value));
  EXPECT_EQ(value.GetFloat(), 0.75);
  EXPECT_FALSE(view->GetParameter(DescID(kViewHudHighlightTextColor), value));
  ASSERT_NE(loaded->GetRenderBaseDraw(), nullptr);
  EXPECT_NE(loaded->GetRenderBaseDraw(), view);
  EXPECT_EQ(loaded->GetRenderBaseDraw()->GetEditorCamera()->GetMl().off, Vector(1.0, 2.0, 3.0));
  loaded->GetRenderBaseDraw()->GetFrame(left, top, right, bottom);
  // The frame starts at 8, 4 rather than at the origin, so all four edges have to be stored and
  // not just a size.
  EXPECT_EQ(std::vector<Int32>({left, top, right, bottom}), std::vector<Int32>({8, 4, 328, 244}));
  EXPECT_FALSE(loaded->GetRenderBaseDraw()->IsUsableFor(loaded.get()));
  EXPECT_TRUE(view->IsUsableFor(loaded.get()));
  EXPECT_TRUE(loaded->GetRenderBaseDraw()->GetParameter(DescID(kViewShowHud), value));
  EXPECT_EQ(value.GetInt32(), 0);
  // The render view has order -1 and so comes before the active view, although it was added
  // second.
  EXPECT_EQ(ViewsInContextOrder(*loaded), (std::vector<BaseDraw*>{loaded->GetRenderBaseDraw(), view}));
  EXPECT_NE(text.find("\"contextOrder\": [\"render\", \"active\"]"), std::string::npos) << text;

  // One view in both slots is written once and comes back as one view.
  document->setRenderBaseDraw(document->activeView());
  auto shared = DocumentFile::read(DocumentFile::write(*document), error);
  ASSERT_NE(shared, nullptr) << error.text();
  EXPECT_EQ(shared->GetRenderBaseDraw(), shared->GetActiveBaseDraw());
  EXPECT_NE(DocumentFile::write(*document).find("\"render\": \"active\""), std::string::npos);

  // Texture paths that cannot be used refuse the file and leave the host's list alone.
  const std::pair<const char*, const char*> faults[] = {
      {"[{\"enabled\": true}]", "$.globalTexturePaths[0].path"},
      {"[{\"path\": \"/t\", \"enabled\": 1}]", "$.globalTexturePaths[0].enabled"},
      {"[{\"path\": \"/t\", \"on\": true}]", "$.globalTexturePaths[0].on"},
      {"{\"path\": \"/t\"}", "$.globalTexturePaths"},
  };
  for (const auto& [list, path] : faults) {
    SCOPED_TRACE(list);
    const std::string file =
        std::string("{\"format\": \"kvhost-document\", \"version\": 1, \"document\": {}, \"globalTexturePaths\": ") +
        list + "}";
    EXPECT_EQ(DocumentFile::read(file, error), nullptr);
    EXPECT_EQ(error.path, path);
    // The list still holds what the accepted file set. A refused file must not clear it or replace
    // part of it, whichever entry was at fault.
    EXPECT_EQ(GetGlobalTexturePaths(), paths);
  }
}

TEST_F(DocumentFileTest, PluginNodesAreMadeThroughTheirAllocator) {
  struct Refusing : TagData {
    static NodeData* alloc() { return new Refusing(); }
    // Init returning false makes the node unusable, so the reader cannot go on with the tag.
    Bool Init(GeListNode*) override { return false; }
  };
  ASSERT_TRUE(RegisterTag(kPluginTag, "Defaulting", 1, &DefaultingTag::alloc, "", nullptr, 0));
  ASSERT_TRUE(RegisterTag(8002, "Refusing", 1, &Refusing::alloc, "", nullptr, 0));
  DocumentFileError error;
  // Without a container the node keeps what its Init gave it; a container given replaces that.
  auto document = DocumentFile::read(R"({"format": "kvhost-document", "version": 1, "document": {"objects": [
      {"type": 5100, "tags": [{"type": 8001}, {"type": 8001, "container": {"entries": [{"id": 2, "type": "int32", "value": 5}]}}]}]}})",
                                     error);
  ASSERT_NE(document, nullptr) << error.text();
  BaseTag* first = document->GetFirstObject()->GetFirstTag();
  // The first tag names no container, so the 3 from Init is still there. The second gives one with
  // just id 2, and id 1 is then gone: the container replaces the defaults and is not merged into
  // them.
  EXPECT_EQ(first->GetDataInstance()->GetInt32(1), 3);
  EXPECT_EQ(first->GetNext()->GetDataInstance()->GetType(1), kDataNone);
  EXPECT_EQ(first->GetNext()->GetDataInstance()->GetInt32(2), 5);
  EXPECT_EQ(DocumentFile::read(R"({"format": "kvhost-document", "version": 1, "document":
                                   {"objects": [{"type": 5100, "tags": [{"type": 8002}]}]}})",
                               error),
            nullptr);
  // One tag that cannot be made refuses the whole file, and the path points to the type that asked
  // for it.
  EXPECT_EQ(error.path, "$.document.objects[0].tags[0].type");
}

TEST_F(DocumentFileTest, PreferencesAreAContainerInTheFilesForm) {
  BaseContainer preferences;
  // Each page is a container inside the preferences, stored under the same number it has as its
  // own id, so nesting and ids both have to survive.
  BaseContainer page(2739621);
  page.SetInt32(11001, 61056);
  page.SetFilename(11003, Filename("/opt/kalvo/Kalvo"));
  preferences.SetContainer(2739621, page);
  preferences.SetBool(1008, true);
  const std::string text = DocumentFile::writePreferences(preferences);
  DocumentFileError error;
  const auto read = DocumentFile::readPreferences(text, error);
  ASSERT_TRUE(read.has_value()) << error.text();
  EXPECT_EQ(*read, preferences);
  // Preferences name no nodes: a link is refused.
  EXPECT_FALSE(DocumentFile::readPreferences(
      R"({"format": "kvhost-preferences", "version": 1, "container": {"entries": [{"id": 1, "type": "link", "value": "x"}]}})",
      error));
  EXPECT_EQ(error.path, "$.container.entries[0].value");
  // The container itself would be acceptable. The document format name alone is enough for a
  // refusal, so the two kinds of file cannot be mixed up.
  EXPECT_FALSE(DocumentFile::readPreferences(R"({"format": "kvhost-document", "version": 1, "container": {}})", error));
  EXPECT_EQ(error.path, "$.format");
}

}  // namespace
}  // namespace kvhost
