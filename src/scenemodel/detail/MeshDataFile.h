#pragma once

// The geometry array files of a JSON scene folder: a little-endian unsigned 32-bit byte count N,
// then N bytes of packed elements (three floats per position or normal, two per texture coordinate,
// one unsigned 32-bit value per index). Bytes after the N announced ones are ignored.

#include <filesystem>
#include <memory>

#include "base/cg/Geometry.h"

namespace pryden::shared::detail {

// A new array, or a null pointer with a logged reason when the file cannot be opened, ends inside
// its byte count, announces more bytes than it holds, or announces a count that is not a whole
// number of elements. Nothing beyond the announced array is read. N = 0 gives an empty array.
std::shared_ptr<quillo::cg::Geometry::Vec3Array> readVec3MeshData(const std::filesystem::path& path);
std::shared_ptr<quillo::cg::Geometry::Vec2Array> readVec2MeshData(const std::filesystem::path& path);
std::shared_ptr<quillo::cg::Geometry::IndexArray> readIndexMeshData(const std::filesystem::path& path);

}  // namespace pryden::shared::detail
