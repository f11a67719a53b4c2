#pragma once

#include <memory>
#include <string>

#include "base/cg/Geometry.h"

namespace pryden {

// The triangle arrays of one submesh of a host polygon object, in the renderer's frame: positions
// and normals (x, y, -z), texture coordinates (u, 1 - v), one normal and texture coordinate per
// position, three indices per triangle (none for an unindexed list). A new one has an empty name and
// four new, empty arrays; the arrays are shared with whoever takes them.
struct MeshBuffers {
  std::string name;  // UTF-8
  std::shared_ptr<quillo::cg::Geometry::Vec3Array> positions = std::make_shared<quillo::cg::Geometry::Vec3Array>();
  std::shared_ptr<quillo::cg::Geometry::Vec3Array> normals = std::make_shared<quillo::cg::Geometry::Vec3Array>();
  std::shared_ptr<quillo::cg::Geometry::Vec2Array> texcoords = std::make_shared<quillo::cg::Geometry::Vec2Array>();
  std::shared_ptr<quillo::cg::Geometry::IndexArray> indices = std::make_shared<quillo::cg::Geometry::IndexArray>();
};

}  // namespace pryden
