/*
 * Checks how a polygon object stores its geometry. Points and polygons sit in variable tags and
 * can be read as typed values through the object or as raw bytes through the tag. The tests cover
 * resizing, the difference between no data and data of length zero, normals and phong breaks
 * supplied from outside, and the change counts. Asking for writable memory is enough to raise a
 * change count, whether or not anything is written.
 */
#include "host/nodes/PolygonObject.h"

#include <cstring>

#include <gtest/gtest.h>

#include "detail/HostTest.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/fixtures/Geometry.h"

namespace kvhost {
namespace {

using PolygonObjectTest = test::HostTest;
using namespace fixtures;

TEST_F(PolygonObjectTest, PointsPolygonsAndTheirRawBytes) {
  std::unique_ptr<PolygonObject> cube(makePolygonObject("Cube", cubePoints(1.0), cubePolygons()));
  ASSERT_EQ(cube->GetPointCount(), 8);
  ASSERT_EQ(cube->GetPolygonCount(), 6);
  EXPECT_EQ(cube->GetPointR()[7], Vector(1, 1, 1));
  EXPECT_EQ(cube->GetPolygonR()[0], CPolygon(0, 2, 3, 1));

  const auto* points = static_cast<const VariableTag*>(cube->GetTag(kTagPoint));
  const auto* polygons = static_cast<const VariableTag*>(cube->GetTag(kTagPolygon));
  ASSERT_NE(points, nullptr);
  ASSERT_NE(polygons, nullptr);
  // The size is that of one entry, not of the tag: the eight points take 8 * 24 = 192 bytes
  // together.
  EXPECT_EQ(points->GetDataSize(), 24);
  EXPECT_EQ(polygons->GetDataSize(), 16);
  EXPECT_EQ(points->GetDataCount(), 8);
  // The raw view is three doubles per point and four 32-bit indices per polygon.
  double first[3];
  // Copying the bytes out reads them as doubles without accessing a Vector through a pointer of
  // another type.
  std::memcpy(first, points->GetDataAddressR(), sizeof(first));
  EXPECT_EQ(first[0], -1.0);
  std::int32_t indices[4];
  // The offset of 16 bytes skips polygon 0, so the indices are those of polygon 1.
  std::memcpy(indices, static_cast<const char*>(polygons->GetDataAddressR()) + 16, sizeof(indices));
  EXPECT_EQ(indices[0], 4);
  EXPECT_EQ(indices[3], 6);

  // A triangle has c equal to d; indices outside the points are kept as given.
  CPolygon* writable = cube->GetPolygonW();
  writable[1] = CPolygon(0, 1, 99);
  EXPECT_EQ(cube->GetPolygonR()[1].d, 99);

  // Shrinking keeps the entries at the front: point 1 still has its old coordinates afterwards.
  EXPECT_TRUE(cube->ResizeObject(2, 1));
  EXPECT_EQ(cube->GetPointCount(), 2);
  EXPECT_EQ(cube->GetPointR()[1], Vector(1, -1, -1));
  EXPECT_FALSE(cube->ResizeObject(-1, 1));
  // A size beyond what the host holds is refused, not thrown: about 206 GB of UVW entries.
  EXPECT_EQ(UVWTag::Alloc(0x7FFFFFFF), nullptr);
  // Fails only if the resize reports success and the full count is there too, which would take
  // 2147483647 * 16 bytes, about 34 GB. The point count of 2 is the same before and after,
  // whichever way the request ends.
  EXPECT_FALSE(cube->ResizeObject(2, 0x7FFFFFFF) && cube->GetPolygonCount() == 0x7FFFFFFF);
  EXPECT_EQ(cube->GetPointCount(), 2);
}

TEST_F(PolygonObjectTest, NoDataDiffersFromEmptyData) {
  std::unique_ptr<BaseObject> bare(BaseObject::Alloc(kObjectPolygon));
  // A borrowed view of the object; bare stays the owner.
  auto* object = static_cast<PolygonObject*>(bare.get());
  EXPECT_FALSE(object->HasPointData());
  EXPECT_FALSE(object->HasPolygonData());
  EXPECT_EQ(object->GetPointR(), nullptr);
  EXPECT_EQ(object->GetPointW(), nullptr);
  EXPECT_EQ(object->GetPolygonCount(), 0);

  std::unique_ptr<PolygonObject> empty(PolygonObject::Alloc(0, 0));
  EXPECT_TRUE(empty->HasPointData());
  EXPECT_TRUE(empty->HasPolygonData());
  // The pointer is null here just as it is without any data, so a null pointer cannot tell the two
  // apart. HasPointData can.
  EXPECT_EQ(empty->GetPointR(), nullptr);
  EXPECT_EQ(empty->GetPointCount(), 0);
  EXPECT_EQ(PolygonObject::Alloc(-1, 0), nullptr);

  std::unique_ptr<PolygonObject> cube(makePolygonObject("Cube", cubePoints(), cubePolygons()));
  // Points and polygons are removed separately, and taking the polygons away leaves the points in
  // place.
  cube->removePolygonData();
  EXPECT_TRUE(cube->HasPointData());
  EXPECT_FALSE(cube->HasPolygonData());
  cube->removePointData();
  EXPECT_FALSE(cube->HasPointData());
}

TEST_F(PolygonObjectTest, SelectionAndPhongNormals) {
  std::unique_ptr<PolygonObject> cube(makePolygonObject("Cube", cubePoints(), cubePolygons()));
  cube->GetPolygonS()->Select(2);
  cube->GetPolygonS()->Select(4);
  EXPECT_EQ(cube->GetPolygonS()->GetCount(), 2);

  EXPECT_EQ(cube->CreatePhongNormals(), nullptr);  // the host has none
  EXPECT_EQ(cube->GetPhongBreak(), nullptr);
  // Six polygons with four corners make 24 normals. Entry 5 differs from the others to show that
  // the order is kept.
  std::vector<Vector32> normals(24, Vector32{0.0f, 0.0f, 1.0f});
  normals[5] = {1.0f, 0.0f, 0.0f};
  cube->setPhongNormals(normals);
  const auto created = cube->CreatePhongNormals();
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created[5], (Vector32{1.0f, 0.0f, 0.0f}));
  // Normals that no longer match the polygons are none.
  cube->ResizeObject(8, 5);
  EXPECT_EQ(cube->CreatePhongNormals(), nullptr);

  BaseSelect edges;
  edges.Select(3);
  cube->setPhongBreak(edges);
  ASSERT_NE(cube->GetPhongBreak(), nullptr);
  EXPECT_TRUE(cube->GetPhongBreak()->IsSelected(3));
}

TEST_F(PolygonObjectTest, DataTagsCountTheirChanges) {
  std::unique_ptr<PolygonObject> cube(makePolygonObject("Cube", cubePoints(), cubePolygons()));
  VariableTag* normals = VariableTag::Alloc(kTagNormal, 6);
  ASSERT_NE(normals, nullptr);
  ASSERT_TRUE(cube->InsertTag(normals, cube->GetLastTag()));
  // Four corners of three 4-byte floats make 48 bytes.
  EXPECT_EQ(normals->GetDataSize(), 48);
  // The normal tag's data-change count is its own; point data count as the object's.
  const UInt32 tagCount = normals->GetDirty(kDirtyData);
  const UInt32 objectCount = cube->GetDirty(kDirtyData);
  static_cast<NormalStruct*>(normals->GetDataAddressW())[0].a = {0.0f, 1.0f, 0.0f};
  EXPECT_EQ(normals->GetDirty(kDirtyData), tagCount + 1);
  EXPECT_EQ(cube->GetDirty(kDirtyData), objectCount);
  // The pointer is not used: the request alone counts as a change of the object's points.
  cube->GetPointW();
  EXPECT_EQ(cube->GetDirty(kDirtyData), objectCount + 1);
  EXPECT_EQ(normals->GetDirty(kDirtyData), tagCount + 1);

  UVWTag* uvw = UVWTag::Alloc(2);
  ASSERT_TRUE(cube->InsertTag(uvw));
  EXPECT_TRUE(uvw->SetEntry(1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
  // With two entries the valid indices are 0 and 1, so 2 is refused.
  EXPECT_FALSE(uvw->SetEntry(2, UVWStruct()));
  EXPECT_EQ(uvw->GetEntry(1).c, Vector(1, 1, 0));
  // An entry has four vectors of three doubles, 96 bytes, and there are two of them.
  EXPECT_EQ(uvw->GetDataSize() * uvw->GetDataCount(), 192);
  // A tag type without variable data is refused even though the count is valid.
  EXPECT_EQ(VariableTag::Alloc(kTagPhong, 1), nullptr);
  EXPECT_EQ(VariableTag::Alloc(kTagUVW, -1), nullptr);
}

}  // namespace
}  // namespace kvhost
