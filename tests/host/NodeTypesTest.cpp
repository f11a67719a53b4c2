/*
 * Checks which type ids count as instances of which bases, which ids the Alloc functions accept,
 * and which class and name come out. Built-in ids allocate directly, while a plug-in id must be
 * registered under its kind first. The fixture helpers can also make nodes of an unregistered id,
 * standing for objects whose plug-in is absent. Registrations are shared by all nodes and can be
 * dropped, but a node made earlier keeps its description.
 */
#include "host/nodes/NodeTypes.h"

#include <gtest/gtest.h>

#include "detail/HostTest.h"
#include "host/fixtures/DocumentBuilder.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

using NodeTypesTest = test::HostTest;

TEST_F(NodeTypesTest, TypeHierarchy) {
  struct Case {
    Int32 type;
    NodeKind kind;
    Int32 instanceOf;
    bool expected;
  };
  // The rows cover a type's own id, the base of its kind, the common list base and sibling types.
  // A polygon counts as kObjectBase and kTypeBaseList but not as a light, while tags and materials
  // share only the list base with objects.
  const Case cases[] = {
      {kObjectPolygon, NodeKind::Object, kObjectBase, true},
      {kObjectLight, NodeKind::Object, kObjectBase, true},
      {kObjectInstance, NodeKind::Object, kObjectBase, true},
      {kObjectCamera, NodeKind::Object, kObjectBase, true},
      {5118, NodeKind::Object, kObjectBase, true},
      {kObjectPolygon, NodeKind::Object, kTypeBaseList, true},
      {kObjectPolygon, NodeKind::Object, kObjectPolygon, true},
      {kObjectPolygon, NodeKind::Object, kObjectLight, false},
      {kObjectLight, NodeKind::Object, kObjectPolygon, false},
      {kTagTexture, NodeKind::Tag, kObjectBase, false},
      {kTagTexture, NodeKind::Tag, kTypeBaseList, true},
      {kMaterialStandard, NodeKind::Material, kObjectBase, false},
      {kMaterialStandard, NodeKind::Material, kTypeBaseList, true},
      {kTypeDocument, NodeKind::Document, kTypeBaseList, true},
      {2739858, NodeKind::Object, kObjectBase, true},  // unregistered plug-in object
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " instance of " << c.instanceOf);
    // Made by the fixture helper because BaseObject::Alloc turns down the unregistered id in the
    // last row.
    std::unique_ptr<BaseList2D> node(fixtures::makeNode(c.kind, c.type));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetType(), c.type);
    EXPECT_EQ(node->IsInstanceOf(c.instanceOf), c.expected);
  }
}

TEST_F(NodeTypesTest, UnregisteredTypesCarryTheirBasesAndAName) {
  // A plug-in type that counts as a light as well, as a skipped type may.
  std::unique_ptr<BaseObject> skipped(fixtures::makeObject(2739858, "Skip", {kObjectLight}));
  // The extra base comes on top of the type's own id and the object base and does not replace
  // either.
  EXPECT_TRUE(skipped->IsInstanceOf(2739858));
  EXPECT_TRUE(skipped->IsInstanceOf(kObjectLight));
  EXPECT_TRUE(skipped->IsInstanceOf(kObjectBase));
  // Without a registration the type name is built from the number, while the node's own name stays
  // the one it was given.
  EXPECT_EQ(skipped->GetTypeName().utf8(), "Unregistered 2739858");
  EXPECT_EQ(skipped->GetName().utf8(), "Skip");

  // The host itself allocates only what it knows.
  kalvo::test::LogCapture log;
  EXPECT_EQ(BaseObject::Alloc(2739858), nullptr);
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "[Host] BaseObject::Alloc: 2739858 is no object type"));
  // Being a known id is not enough: each Alloc also checks the kind, so a tag id fails for objects
  // and an object id fails for tags.
  EXPECT_EQ(BaseObject::Alloc(kTagTexture), nullptr);  // a tag type is no object type
  EXPECT_EQ(BaseTag::Alloc(kObjectPolygon), nullptr);
  EXPECT_EQ(BaseMaterial::Alloc(2734593), nullptr);

  // The same id was refused just above; registering it as a material is what makes the next Alloc
  // succeed.
  ASSERT_TRUE(NodeTypes::registerType(2734593, NodeKind::Material, "Kalvo Material"));
  std::unique_ptr<BaseMaterial> material(BaseMaterial::Alloc(2734593));
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetTypeName().utf8(), "Kalvo Material");
  // A built-in id cannot be taken over by a plug-in, and 0 is not accepted as a type id.
  EXPECT_FALSE(NodeTypes::registerType(kObjectPolygon, NodeKind::Object, "Mine"));
  EXPECT_FALSE(NodeTypes::registerType(0, NodeKind::Object, "None"));

  // The material made above is deliberately still alive here, so the checks below can tell new
  // allocations, which fail again, from an existing node.
  NodeTypes::resetRegistrations();
  EXPECT_EQ(BaseMaterial::Alloc(2734593), nullptr);
  // A node made while the type was registered keeps its description.
  EXPECT_EQ(material->GetTypeName().utf8(), "Kalvo Material");
}

TEST_F(NodeTypesTest, BuiltInTypesAllocateTheirClasses) {
  std::unique_ptr<BaseObject> polygon(BaseObject::Alloc(kObjectPolygon));
  // The cast proves that the id leads to the derived class. A plain BaseObject with the right type
  // number would pass a check of GetType alone.
  EXPECT_NE(dynamic_cast<PolygonObject*>(polygon.get()), nullptr);
  EXPECT_EQ(polygon->GetTypeName().utf8(), "Polygon");
  std::unique_ptr<CameraObject> camera(CameraObject::Alloc());
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->GetProjection(), 0);
  EXPECT_EQ(camera->GetZoom(), 1.0);
  EXPECT_EQ(camera->GetAperture(), 36.0);
  EXPECT_EQ(camera->GetFocus(), 36.0);
  GeData value;
  EXPECT_TRUE(camera->GetParameter(DescID(kCameraAperture), value));
  // The same 36.0 as from GetAperture, so the typed getter and the generic parameter have to agree
  // on one default.
  EXPECT_EQ(value.GetFloat(), 36.0);
  EXPECT_FALSE(camera->GetParameter(DescID(1010), value));  // the rest is unset
  std::unique_ptr<BaseTag> texture(BaseTag::Alloc(kTagTexture));
  EXPECT_NE(dynamic_cast<TextureTag*>(texture.get()), nullptr);
  std::unique_ptr<BaseTag> selection(BaseTag::Alloc(kTagPolygonSelection));
  EXPECT_NE(dynamic_cast<SelectionTag*>(selection.get()), nullptr);
  std::unique_ptr<BaseTag> uvw(BaseTag::Alloc(kTagUVW));
  EXPECT_NE(dynamic_cast<UVWTag*>(uvw.get()), nullptr);
  std::unique_ptr<MultipassObject> multipass(MultipassObject::Alloc());
  EXPECT_EQ(multipass->GetType(), kMultipass);
  // The temporary smart pointer frees the material at the end of this statement.
  EXPECT_NE(std::unique_ptr<BaseMaterial>(BaseMaterial::Alloc(kMaterialStandard)), nullptr);
}

}  // namespace
}  // namespace kvhost
