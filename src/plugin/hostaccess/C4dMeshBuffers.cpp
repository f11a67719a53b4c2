/*
 * Turns the host's polygon objects into vertex and index buffers, measures their bounds and
 * regenerates texture coordinates for projected materials. The buffer path checks each polygon,
 * gathers its normals and texture coordinates, and hands the corners to one MeshBufferBuilder per
 * material group that selects it, or to the default builder when none does. The bounds path walks
 * the same polygons but mirrors z itself. The texture path is the one that edits the scene: it
 * changes a texture tag for the moment of generation and then puts its values back.
 */
#include "plugin/hostaccess/C4dMeshBuffers.h"

#include <algorithm>
#include <limits>

#include "base/data/Profiler.h"
#include "base/data/ProfilerScope.h"
#include "base/data/TimelineLogger.h"
#include "host/nodes/BaseTag.h"
#include "host/nodes/NodeTypes.h"
#include "host/nodes/PolygonObject.h"
#include "host/nodes/TextureTag.h"
#include "host/nodes/VariableTag.h"
#include "host/values/BaseSelect.h"
#include "host/values/DescID.h"
#include "host/values/GeData.h"
#include "logging/Log.h"
#include "plugin/core/StringHelper.h"
#include "plugin/hostaccess/C4dHelper.h"
#include "plugin/hostaccess/C4dObjectPaths.h"
#include "plugin/hostaccess/MeshBufferBuilder.h"

namespace pryden::C4dHelper {

namespace {

using kvhost::Int32;

constexpr Int32 kProjectionFrontal = 4;
constexpr Int32 kProjectionSpherical = 0;
// How far the rotation is nudged so that the host computes the projection again.
constexpr double kNudge = 1e-4;

const kvhost::PolygonObject* asPolygonObject(const kvhost::BaseObject* object) {
  return object != nullptr && object->IsInstanceOf(kvhost::kObjectPolygon)
             ? static_cast<const kvhost::PolygonObject*>(object)
             : nullptr;
}

// The host stores a triangle by repeating its third index, so (5, 6, 7, 7) is a triangle and (5,
// 6, 7, 8) a quadrangle.
bool isQuadrangle(const kvhost::CPolygon& polygon) { return polygon.c != polygon.d; }

// Testing d is harmless for a triangle, where it equals c. getMeshBuffers relies on this check
// before it indexes the point array, also inside faceNormal.
bool indicesInside(const kvhost::CPolygon& polygon, Int32 pointCount) {
  const auto inside = [pointCount](Int32 index) { return index >= 0 && index < pointCount; };
  return inside(polygon.a) && inside(polygon.b) && inside(polygon.c) && inside(polygon.d);
}

// A quadrangle uses the cross product of its diagonals, b - d and c - a, so all four corners count
// even when it is not flat. For the unit square (0,0,0), (1,0,0), (1,1,0), (0,1,0) that is
// (1,-1,0) x (1,1,0) = (0,0,2), normalised to (0,0,1), the same side a triangle of its first three
// corners gives. A polygon without area returns a default vector instead of dividing by zero. The
// indices must already be checked.
kvhost::Vector32 faceNormal(const kvhost::Vector* points, const kvhost::CPolygon& polygon) {
  const kvhost::Vector& a = points[polygon.a];
  const kvhost::Vector& b = points[polygon.b];
  const kvhost::Vector& c = points[polygon.c];
  const kvhost::Vector first = isQuadrangle(polygon) ? b - points[polygon.d] : b - a;
  const kvhost::Vector normal = kvhost::Cross(first, c - a);
  const double length = normal.GetLength();
  if (length == 0.0) {
    return {};
  }
  return {static_cast<float>(normal.x / length), static_cast<float>(normal.y / length),
          static_cast<float>(normal.z / length)};
}

// Turns v upside down, so 0.25 becomes 0.75, and drops the third coordinate.
kvhost::Vector flipped(const kvhost::Vector& uvw) { return {uvw.x, 1.0 - uvw.y, 0.0}; }

}  // namespace

// The result has one buffer more than there are groups: buffer 0 takes polygons no group selects,
// buffer i + 1 belongs to groups[i]. Buffers that receive nothing stay in place, so callers can
// rely on these positions. A polygon selected by several groups is written to each of them. An
// object without points or polygons gives an empty vector, not one empty buffer.
std::vector<MeshBuffers> getMeshBuffers(const kvhost::BaseObject* object, bool deduplicate,
                                        std::span<const kvhost::Vector32> phongNormals,
                                        const std::vector<MaterialGroup>& groups, bool notMirrored) {
  const auto entry = quillo::data::Profiler::instance().getDefaultTimelineLogger().beginEntry("mesh-buffers", "parsing");
  const kvhost::PolygonObject* polygonObject = asPolygonObject(object);
  if (polygonObject == nullptr || !polygonObject->HasPointData() || !polygonObject->HasPolygonData()) {
    return {};
  }
  const Int32 pointCount = polygonObject->GetPointCount();
  const Int32 polygonCount = polygonObject->GetPolygonCount();
  const kvhost::Vector* points = polygonObject->GetPointR();
  const kvhost::CPolygon* polygons = polygonObject->GetPolygonR();

  const auto* uvwTag = static_cast<const kvhost::UVWTag*>(findTagUpwards(object, kvhost::kTagUVW));
  // The tag's entry count need not match the polygon count, which is why the loop compares k with
  // it before reading an entry.
  const Int32 uvwCount = uvwTag != nullptr ? uvwTag->GetDataCount() : 0;
  const std::string objectName = StringHelper::toStdString(object->GetName());
  // Four normals are expected per polygon, triangles included, so 100 polygons need 400. A shorter
  // list is dropped as a whole, since the copy in the loop would run past its end; a longer one is
  // accepted.
  if (!phongNormals.empty() && phongNormals.size() < 4 * static_cast<std::size_t>(polygonCount)) {
    LOG(WARNING) << "[Mesh] " << objectName << ": " << phongNormals.size() << " phong normals for " << polygonCount
                 << " polygons; the face normals stand in";
    phongNormals = {};
  }

  // Sized once, before the builders are bound to its elements. Growing it later would move the
  // buffers away from under them.
  std::vector<MeshBuffers> buffers(groups.size() + 1);
  std::vector<MeshBufferBuilder> builders;
  builders.reserve(buffers.size());
  const auto reserve = [](MeshBuffers& buffer, std::size_t polygonsInBuffer) {
    // Six is the corner count of a quadrangle split into two triangles, so 1000 polygons reserve
    // 6000 entries. It is a capacity hint, not a limit.
    buffer.positions->reserve(6 * polygonsInBuffer);
    buffer.normals->reserve(6 * polygonsInBuffer);
    buffer.texcoords->reserve(6 * polygonsInBuffer);
  };
  if (groups.empty()) {
    buffers[0].name = objectName + ": Single buffer";
    reserve(buffers[0], static_cast<std::size_t>(polygonCount));
  } else {
    // Nothing is reserved for the default buffer here, because how many polygons are left over is
    // known only after the selections were tested.
    buffers[0].name = objectName + ": Default buffer";
    for (std::size_t i = 0; i < groups.size(); ++i) {
      buffers[i + 1].name = objectName + ": " + groups[i].getName();
      const kvhost::BaseSelect* selection = groups[i].getSelection();
      // A group without a selection reserves nothing and later matches no polygon, but its buffer
      // still holds the slot for index i + 1.
      reserve(buffers[i + 1], selection != nullptr ? static_cast<std::size_t>(selection->GetCount()) : 0);
    }
  }
  for (MeshBuffers& buffer : buffers) {
    builders.emplace_back(buffer, deduplicate);
  }

  std::vector<MeshBufferBuilder*> targets;
  Int32 skipped = 0;
  for (Int32 k = 0; k < polygonCount; ++k) {
    const kvhost::CPolygon& polygon = polygons[k];
    if (!indicesInside(polygon, pointCount)) {
      // Skipping does not shift anything: normals, texture coordinates and selections are all
      // looked up by the polygon's original index k.
      ++skipped;
      continue;
    }
    const bool quadrangle = isQuadrangle(polygon);
    const Int32 corners[4] = {polygon.a, polygon.b, polygon.c, polygon.d};
    kvhost::Vector32 normals[4];
    if (!phongNormals.empty()) {
      // Polygon k owns entries 4k to 4k + 3, so polygon 3 reads 12 to 15. For a triangle the
      // fourth is copied but never used.
      std::copy_n(phongNormals.begin() + 4 * static_cast<std::size_t>(k), 4, normals);
    } else {
      std::fill_n(normals, 4, faceNormal(points, polygon));
    }
    // Polygons beyond the tag's entries, or all of them without a tag, keep these default values.
    kvhost::Vector texcoords[4];
    if (k < uvwCount) {
      const kvhost::UVWStruct uvw = uvwTag->GetEntry(k);
      texcoords[0] = flipped(uvw.a);
      texcoords[1] = flipped(uvw.b);
      texcoords[2] = flipped(uvw.c);
      texcoords[3] = flipped(uvw.d);
    }

    targets.clear();
    for (std::size_t i = 0; i < groups.size(); ++i) {
      const kvhost::BaseSelect* selection = groups[i].getSelection();
      if (selection != nullptr && selection->IsSelected(k)) {
        targets.push_back(&builders[i + 1]);
      }
    }
    if (targets.empty()) {
      targets.push_back(&builders[0]);
    }
    for (MeshBufferBuilder* builder : targets) {
      builder->beginPolygon();
      std::uint32_t index[4];
      for (int j = 0; j < (quadrangle ? 4 : 3); ++j) {
        // The returned index is kept because the two triangles of a quadrangle share the corners a
        // and c.
        index[j] = builder->addVertex(points[corners[j]], normals[j], texcoords[j]);
      }
      const auto triangle = [builder](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
        builder->addIndex(x);
        builder->addIndex(y);
        builder->addIndex(z);
      };
      // Both branches split along the diagonal from a to c and differ only in winding. With
      // indices 10, 11, 12, 13 this one emits (10, 12, 11) and (10, 13, 12), the other (10, 11,
      // 12) and (10, 12, 13).
      if (notMirrored) {
        triangle(index[0], index[2], index[1]);
        if (quadrangle) {
          triangle(index[0], index[3], index[2]);
        }
      } else {
        triangle(index[0], index[1], index[2]);
        if (quadrangle) {
          triangle(index[0], index[2], index[3]);
        }
      }
    }
  }
  LOG_IF(WARNING, skipped > 0) << "[Mesh] " << objectName << ": " << skipped
                               << " polygons left out, each with a point index outside the " << pointCount
                               << " points";
  return buffers;
}

// Returns the three minima followed by the three maxima, in the object's own coordinates with z
// mirrored. Only points used by a polygon count, so stray points do not widen the box. A null
// object gives an inverted, infinite box that any real box replaces when merged; an object without
// polygon data gives zeros. Polygons without one valid index also leave the box inverted.
std::array<float, 6> getObjectBounds(const kvhost::BaseObject* object) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  if (object == nullptr) {
    return {kInfinity, kInfinity, kInfinity, -kInfinity, -kInfinity, -kInfinity};
  }
  const kvhost::PolygonObject* polygonObject = asPolygonObject(object);
  if (polygonObject == nullptr || !polygonObject->HasPointData() || !polygonObject->HasPolygonData()) {
    return {0, 0, 0, 0, 0, 0};
  }
  std::array<float, 6> bounds{kInfinity, kInfinity, kInfinity, -kInfinity, -kInfinity, -kInfinity};
  const kvhost::Vector* points = polygonObject->GetPointR();
  const Int32 pointCount = polygonObject->GetPointCount();
  const auto take = [&](Int32 index) {
    if (index < 0 || index >= pointCount) {
      return;
    }
    const kvhost::Vector& p = points[index];
    // z is negated before the comparison, not afterwards, so that minimum and maximum keep their
    // order: host depths 2 and 5 become the range -5 to -2.
    const float corner[3] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(-p.z)};
    for (int axis = 0; axis < 3; ++axis) {
      bounds[axis] = std::min(bounds[axis], corner[axis]);
      bounds[axis + 3] = std::max(bounds[axis + 3], corner[axis]);
    }
  };
  const kvhost::CPolygon* polygons = polygonObject->GetPolygonR();
  for (Int32 k = 0; k < polygonObject->GetPolygonCount(); ++k) {
    take(polygons[k].a);
    take(polygons[k].b);
    take(polygons[k].c);
    if (isQuadrangle(polygons[k])) {
      take(polygons[k].d);
    }
  }
  return bounds;
}

// Returns the new tag, already inserted on the object and so owned by it, or null when the tag
// already uses UVW projection or when generating or inserting failed. The texture tag is altered
// in between, so nothing may return between the first SetParameter and the restoring calls at the
// end.
kvhost::UVWTag* forceRefreshUVWCoordinates(kvhost::BaseObject* object, kvhost::TextureTag* textureTag) {
  if (object == nullptr || textureTag == nullptr) {
    return nullptr;
  }
  const kvhost::DescID projectionId(kvhost::kTextureProjection);
  const kvhost::DescID rotationId(kvhost::kTextureRotation);
  const std::int32_t projection = getInt(textureTag, projectionId);
  if (projection == kvhost::kProjectionUVW) {
    return nullptr;
  }
  // Frontal projection is exchanged for spherical while the coordinates are generated.
  if (projection == kProjectionFrontal) {
    textureTag->SetParameter(projectionId, kvhost::GeData(kProjectionSpherical));
  }
  const std::optional<kvhost::Vector> rotation = readVector(textureTag, rotationId);
  if (rotation) {
    textureTag->SetParameter(rotationId, kvhost::GeData(*rotation + kvhost::Vector(kNudge)));
  }
  const kvhost::BaseObject* tagObject = textureTag->GetObject();
  // The projection is placed by the matrix of the object that carries the texture tag, which may
  // be another than the one receiving coordinates. Without such an object the receiver's own
  // matrix is used.
  kvhost::UVWTag* generated = kvhost::GenerateUVW(object, object->GetMg(), textureTag,
                                                  tagObject != nullptr ? tagObject->GetMg() : object->GetMg(), nullptr);
  if (generated != nullptr) {
    LOG(DEBUG) << "Regenerating UVW coordinates";
    if (!object->InsertTag(generated, textureTag)) {
      LOG(WARNING) << "[Mesh] the generated UVW tag could not be put on " << StringHelper::nodeName(object);
      // A tag that was not inserted has no owner, so it is freed here, and null is returned rather
      // than a dangling pointer.
      kvhost::BaseTag* unplaced = generated;
      kvhost::BaseTag::Free(unplaced);
      generated = nullptr;
    }
  }
  // Restoring runs after failed generation too. The rotation is written back from the value read
  // earlier, not by subtracting the nudge, so no rounding error builds up over repeated calls; one
  // that could not be read was never changed.
  if (projection == kProjectionFrontal) {
    textureTag->SetParameter(projectionId, kvhost::GeData(kProjectionFrontal));
  }
  if (rotation) {
    textureTag->SetParameter(rotationId, kvhost::GeData(*rotation));
  }
  return generated;
}

}  // namespace pryden::C4dHelper
