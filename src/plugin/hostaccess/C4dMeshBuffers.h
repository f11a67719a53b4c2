#pragma once

#include <array>
#include <span>
#include <vector>

#include "host/values/Vector.h"
#include "plugin/hostaccess/MaterialGroup.h"
#include "plugin/hostaccess/MeshBuffers.h"

namespace kvhost {
class BaseObject;
class TextureTag;
class UVWTag;
}  // namespace kvhost

// The triangle arrays of host polygon objects, their bounds, and the host's texture coordinates
// made anew from a texture tag. getMeshBuffers and getObjectBounds only read the document (the
// parse's thread); forceRefreshUVWCoordinates changes it (the main thread).
namespace pryden::C4dHelper {

// One MeshBuffers per submesh in one pass over the polygons: buffer 0 for the polygons no group's
// selection holds (named "<object>: Single buffer" without groups, else "<object>: Default buffer"),
// buffer i for group i - 1's ("<object>: <group name>"; a polygon in two selections goes into both).
// Texture coordinates come from the UVW tag of the object or of the nearest object above it
// ((0, 0) without one, and for polygons beyond its entries); normals from `phongNormals` (four per
// polygon, corners a to d) when it holds four for every polygon, else the face normal. With
// `notMirrored` the host's winding is reversed. Empty for a null object or one without point or
// polygon data. A polygon with a point index outside the points is left out; the first such polygon
// of a call logs one WARNING naming the object and how many were left out, as does a phong-normal
// array too short for the polygons (the face normals then stand in).
std::vector<MeshBuffers> getMeshBuffers(const kvhost::BaseObject* object, bool deduplicate,
                                        std::span<const kvhost::Vector32> phongNormals,
                                        const std::vector<MaterialGroup>& groups, bool notMirrored);

// Minimum x, y, z and maximum x, y, z of the corners of the object's polygons as (x, y, -z) floats:
// +inf and -inf for a null object, all 0 without point or polygon data. Corners outside the points
// are left out.
std::array<float, 6> getObjectBounds(const kvhost::BaseObject* object);

// Lets the host generate a UVW tag for the object from the texture tag's projection and inserts it
// on the object right after the texture tag: the new tag (owned by the object), or none for a tag
// already mapped by UVW (projection 6, nothing changed) or when the host makes none. Projection 4,
// which needs a view the generation does not have, is switched to 0 for the generation; it and the
// nudged rotation (which makes the host compute the projection again) are put back before the call
// returns.
kvhost::UVWTag* forceRefreshUVWCoordinates(kvhost::BaseObject* object, kvhost::TextureTag* textureTag);

}  // namespace pryden::C4dHelper
