/*
 * Loads geometry arrays from length-prefixed binary files. The three public readers share one
 * template and differ in the element type. It checks the announced byte count against the file
 * size and the element size before allocating, then reads the payload straight into the array.
 * Each failure it detects logs a warning and returns null, so a partly filled array is not handed
 * out.
 */
#include "scenemodel/detail/MeshDataFile.h"

#include <bit>
#include <cstdint>
#include <fstream>
#include <system_error>

#include "logging/Log.h"

namespace pryden::shared::detail {
namespace {

// The payload is read without swapping bytes, so the host must be little-endian like the file;
// only the header is assembled byte by byte.
static_assert(std::endian::native == std::endian::little, "mesh data files are read in place");

template <typename Array>
std::shared_ptr<Array> readMeshData(const std::filesystem::path& path) {
  using Element = typename Array::value_type;
  std::error_code error;
  // This overload reports failure through error instead of throwing; fileSize is then meaningless,
  // so error is tested before the size is used.
  const std::uintmax_t fileSize = std::filesystem::file_size(path, error);
  std::ifstream file(path, std::ios::binary);
  if (error || !file) {
    LOG(WARNING) << "[JsonSceneLoader] Could not open mesh data file: " << path.string();
    return nullptr;
  }
  unsigned char header[4];
  // The size test also keeps the later fileSize - sizeof(header) from wrapping around to a huge
  // unsigned value.
  if (fileSize < sizeof(header) || !file.read(reinterpret_cast<char*>(header), sizeof(header))) {
    LOG(WARNING) << "[JsonSceneLoader] Mesh data file ends inside its byte count (" << fileSize
                 << " bytes): " << path.string();
    return nullptr;
  }
  // The first byte is the lowest: 24, 1, 0, 0 gives 24 + 256 = 280.
  const std::uint32_t byteCount = std::uint32_t{header[0]} | std::uint32_t{header[1]} << 8 |
                                  std::uint32_t{header[2]} << 16 | std::uint32_t{header[3]} << 24;
  // Checked against the file's size before anything is allocated, so a damaged count cannot ask
  // for gigabytes.
  if (byteCount > fileSize - sizeof(header)) {
    LOG(WARNING) << "[JsonSceneLoader] Mesh data file announces " << byteCount << " bytes but holds "
                 << fileSize - sizeof(header) << ": " << path.string();
    return nullptr;
  }
  // For three-float elements 24 bytes make two, while 28 would leave 4 bytes over and are refused.
  if (byteCount % sizeof(Element) != 0) {
    LOG(WARNING) << "[JsonSceneLoader] Mesh data file announces " << byteCount
                 << " bytes, not a multiple of the element size " << sizeof(Element) << ": " << path.string();
    return nullptr;
  }
  // Not zero-filled: the file's bytes overwrite it, or it is dropped.
  auto array = std::make_shared<Array>(byteCount / sizeof(Element));
  if (byteCount > 0 && !file.read(reinterpret_cast<char*>(array->data()), byteCount)) {
    LOG(WARNING) << "[JsonSceneLoader] Could not read the " << byteCount << " bytes of mesh data file: "
                 << path.string();
    return nullptr;
  }
  return array;
}

}  // namespace

std::shared_ptr<quillo::cg::Geometry::Vec3Array> readVec3MeshData(const std::filesystem::path& path) {
  // Elements are filled as raw memory, so padding inside glm::vec3 would misplace the values after
  // the first element; this stops the build instead.
  static_assert(sizeof(glm::vec3) == 12);
  return readMeshData<quillo::cg::Geometry::Vec3Array>(path);
}

std::shared_ptr<quillo::cg::Geometry::Vec2Array> readVec2MeshData(const std::filesystem::path& path) {
  static_assert(sizeof(glm::vec2) == 8);
  return readMeshData<quillo::cg::Geometry::Vec2Array>(path);
}

std::shared_ptr<quillo::cg::Geometry::IndexArray> readIndexMeshData(const std::filesystem::path& path) {
  return readMeshData<quillo::cg::Geometry::IndexArray>(path);
}

}  // namespace pryden::shared::detail
