/*
 * Projects each polygon corner flat onto the texture's XY plane and stores the results in a new
 * UVW tag, one entry per polygon in polygon order.
 */
#include "host/nodes/PolygonObject.h"
#include "host/nodes/TextureTag.h"
#include "host/nodes/VariableTag.h"

namespace kvhost {

UVWTag* GenerateUVW(const BaseObject* object, const Matrix& objectMg, const TextureTag* tag,
                    const Matrix& tagObjectMg, BaseDraw* /*view*/) {
  if (object == nullptr || tag == nullptr || !object->IsInstanceOf(kObjectPolygon)) {
    return nullptr;
  }
  const auto* polygons = static_cast<const PolygonObject*>(object);
  if (!polygons->HasPointData() || !polygons->HasPolygonData()) {
    return nullptr;
  }
  const BaseContainer& data = *tag->GetDataInstance();
  const Vector position = data.GetVector(kTexturePosition);
  // The default covers a size that is not stored and the loop a stored 0; either would otherwise
  // lead to a division by zero in project.
  Vector size = data.GetVector(kTextureSize, Vector(1.0));
  for (Float* component : {&size.x, &size.y, &size.z}) {
    if (*component == 0.0) {
      *component = 1.0;
    }
  }
  const Matrix toTexture = Invert(tagObjectMg) * objectMg;
  const Vector* points = polygons->GetPointR();
  const Int32 pointCount = polygons->GetPointCount();
  const auto project = [&](Int32 index) {
    // Polygons may hold indices outside the point array, so such a corner gets (0, 0, 0) instead
    // of reading past the points.
    if (index < 0 || index >= pointCount) {
      return Vector();
    }
    const Vector p = toTexture * points[index] - position;
    // With size 2, a relative point (1, 1) gives u = 0.5 + 0.5 = 1 and v = 0.5 - 0.5 = 0.
    return Vector(0.5 + p.x / size.x, 0.5 - p.y / size.y, 0.0);
  };
  UVWTag* uvw = UVWTag::Alloc(polygons->GetPolygonCount());
  const CPolygon* polys = polygons->GetPolygonR();
  for (Int32 k = 0; k < polygons->GetPolygonCount(); ++k) {
    uvw->SetEntry(k, {project(polys[k].a), project(polys[k].b), project(polys[k].c), project(polys[k].d)});
  }
  return uvw;
}

}  // namespace kvhost
