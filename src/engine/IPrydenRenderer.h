#pragma once

// What the engine loop needs of the renderer. Engine thread only, with the context current.

#include <cstdint>
#include <functional>

namespace quillo::cg {
struct BoundingBox;
}

namespace pryden {

class IPrydenRenderer {
public:
  // Answers whether an object with these world bounds is drawn.
  using VisibilityPredicate = std::function<bool(const quillo::cg::BoundingBox& worldBounds)>;

  virtual ~IPrydenRenderer() = default;
  [[nodiscard]] virtual bool initialize(std::int32_t width, std::int32_t height) = 0;
  virtual void cleanup() = 0;
  virtual void reloadShaders() = 0;
  virtual bool isReverseZ() const = 0;
  virtual void setReverseZ(bool reverseZ) = 0;
  virtual bool isCompressedNormals() const = 0;
  virtual void setCompressedNormals(bool compressedNormals) = 0;
  virtual void setVisibilityPredicate(VisibilityPredicate predicate) = 0;
  virtual std::int32_t getFramebufferWidth() const = 0;
  virtual std::int32_t getFramebufferHeight() const = 0;
};

}  // namespace pryden
