/*
 * Checks the link between texture tags and materials from both ends, and the UVW coordinates made
 * from a tag's projection. The link is resolved within the tag's document, and a material finds
 * its tags through the same links, so changing the tag changes what the material lists.
 * Coordinates are generated from an object and a tag into a new UVW tag, which the caller owns.
 */
#include "host/nodes/TextureTag.h"

#include <gtest/gtest.h>

#include "detail/HostTest.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/fixtures/Geometry.h"

namespace kvhost {
namespace {

using TextureTagTest = test::HostTest;
using namespace fixtures;

TEST_F(TextureTagTest, MaterialLinkAndTheTagsThatUseAMaterial) {
  DocumentBuilder doc;
  BaseMaterial* material = doc.addMaterial(kMaterialStandard, "Wood");
  BaseMaterial* other = doc.addMaterial(kMaterialStandard, "Steel");
  BaseObject* a = doc.addObject(kObjectPolygon, "A");
  BaseObject* b = doc.addObject(kObjectPolygon, "B", a);
  TextureTag* onA = doc.addTextureTag(*a, material);
  TextureTag* onB = doc.addTextureTag(*b, material);
  doc.addTextureTag(*b, other);
  EXPECT_EQ(onA->GetMaterial(), material);
  EXPECT_EQ(material->GetTextureTags(), (std::vector<TextureTag*>{onA, onB}));
  EXPECT_EQ(other->GetTextureTags().size(), 1u);

  // Clearing the link on the tag is enough: the material's list is not updated separately.
  onB->SetMaterial(nullptr);
  EXPECT_EQ(onB->GetMaterial(), nullptr);
  EXPECT_EQ(material->GetTextureTags().size(), 1u);

  // A material of another document does not resolve.
  DocumentBuilder second;
  BaseMaterial* foreign = second.addMaterial(kMaterialStandard, "Foreign");
  onA->SetMaterial(foreign);
  EXPECT_EQ(onA->GetMaterial(), nullptr);
  // The link fails from the other end too, so the foreign material does not list the tag.
  EXPECT_TRUE(foreign->GetTextureTags().empty());
}

TEST_F(TextureTagTest, GeneratesUvwFromTheProjection) {
  std::unique_ptr<PolygonObject> quad(makePolygonObject("Quad", quadPoints(0.5), quadPolygons()));
  std::unique_ptr<TextureTag> tag(TextureTag::Alloc());
  std::unique_ptr<UVWTag> uvw(GenerateUVW(quad.get(), Matrix(), tag.get(), Matrix(), nullptr));
  ASSERT_NE(uvw, nullptr);
  ASSERT_EQ(uvw->GetDataCount(), 1);
  // One polygon takes four corner vectors of three 8-byte numbers, which makes 96 bytes.
  EXPECT_EQ(uvw->GetDataSize(), 96);
  const UVWStruct corners = uvw->GetEntry(0);
  // The quad runs from -0.5 to 0.5 and v counts downwards, so the lowest y gives v 1 and the
  // highest gives 0.
  EXPECT_EQ(corners.a, Vector(0.0, 1.0, 0.0));  // (-0.5, -0.5) is the bottom left
  EXPECT_EQ(corners.c, Vector(1.0, 0.0, 0.0));

  // Moving the projection moves the coordinates, so a nudge makes new ones.
  tag->GetDataInstance()->SetVector(kTexturePosition, Vector(0.25, 0.0, 0.0));
  std::unique_ptr<UVWTag> moved(GenerateUVW(quad.get(), Matrix(), tag.get(), Matrix(), nullptr));
  // The projection moved right by 0.25, so the left corner's u falls from 0 to -0.25. It is
  // neither clamped nor wrapped.
  EXPECT_EQ(moved->GetEntry(0).a, Vector(-0.25, 1.0, 0.0));
  EXPECT_EQ(moved->GetEntry(5), UVWStruct());  // outside the tag: zeros

  std::unique_ptr<BaseObject> light(BaseObject::Alloc(kObjectLight));
  // An object of another kind, or a missing tag, yields no UVW tag.
  EXPECT_EQ(GenerateUVW(light.get(), Matrix(), tag.get(), Matrix(), nullptr), nullptr);
  EXPECT_EQ(GenerateUVW(quad.get(), Matrix(), nullptr, Matrix(), nullptr), nullptr);
}

}  // namespace
}  // namespace kvhost
