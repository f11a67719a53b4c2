#pragma once

#include <vector>

#include "host/nodes/BaseTag.h"
#include "host/values/Vector.h"

namespace kvhost {

// One polygon: four point indices; a triangle has c equal to d. Indices are stored as given, also
// when they lie outside the object's points.
struct CPolygon {
  Int32 a = 0;
  Int32 b = 0;
  Int32 c = 0;
  Int32 d = 0;

  constexpr CPolygon() = default;
  constexpr CPolygon(Int32 a_, Int32 b_, Int32 c_) : a(a_), b(b_), c(c_), d(c_) {}
  constexpr CPolygon(Int32 a_, Int32 b_, Int32 c_, Int32 d_) : a(a_), b(b_), c(c_), d(d_) {}
  constexpr bool operator==(const CPolygon&) const = default;
};

// Texture coordinates of one polygon: corners a, b, c, d, each (u, v, w).
struct UVWStruct {
  Vector a;
  Vector b;
  Vector c;
  Vector d;

  bool operator==(const UVWStruct&) const = default;
};

// Normals of one polygon, corners a, b, c, d (ours: single-precision vectors).
struct NormalStruct {
  Vector32 a;
  Vector32 b;
  Vector32 c;
  Vector32 d;

  bool operator==(const NormalStruct&) const = default;
};

// A tag that holds one element per point or polygon: point data 5600 (a Vector, 24 bytes), polygon
// data 5604 (a CPolygon, 16 bytes), UVW 5671 (a UVWStruct, 96 bytes), normals 5711 (a NormalStruct,
// 48 bytes). The raw view is the elements' bytes in order.
class VariableTag : public BaseTag {
public:
  // A tag of one of the four types with `count` zeroed elements; none for another type, a negative
  // count or one the memory cannot hold.
  static VariableTag* Alloc(Int32 type, Int32 count);

  Int32 GetDataCount() const { return m_count; }
  // Bytes per element.
  Int32 GetDataSize() const { return m_elementSize; }
  const void* GetDataAddressR() const { return m_count ? m_storage.data() : nullptr; }
  // Write access; counts as a data change (of the object itself for point and polygon data, which
  // are the object's own data; of the tag for the others).
  void* GetDataAddressW();
  // Keeps the first elements, zeroes new ones; false (nothing changed, logged) for a negative count
  // or one the memory cannot hold. This host holds at most kMaxDataBytes per tag.
  static constexpr std::size_t kMaxDataBytes = std::size_t{4} << 30;
  Bool Resize(Int32 count);

  // Bytes per element of a variable tag type, 0 for any other type.
  static Int32 elementSizeOf(Int32 type);

protected:
  friend class NodeFactory;
  explicit VariableTag(std::shared_ptr<const NodeTypeInfo> type);
  void copyOwnStateTo(BaseList2D& copy, Int32 flags) const override;

  template <typename T>
  const T* elements() const {
    return static_cast<const T*>(GetDataAddressR());
  }
  template <typename T>
  T* elementsForWriting() {
    return static_cast<T*>(GetDataAddressW());
  }

private:
  void dataChanged();

  Int32 m_elementSize = 0;
  Int32 m_count = 0;
  // Doubles keep every element type aligned; the elements are trivially copyable.
  std::vector<double> m_storage;
};

// The UVW tag with typed access to its entries.
class UVWTag : public VariableTag {
public:
  static UVWTag* Alloc(Int32 count);
  // Entry k; all zero for k outside the tag.
  UVWStruct GetEntry(Int32 k) const;
  Bool SetEntry(Int32 k, const UVWStruct& entry);

protected:
  friend class NodeFactory;
  using VariableTag::VariableTag;
};

class BaseDraw;
class TextureTag;

// Generates texture coordinates for a polygon object from a texture tag's projection (ours): every
// corner point p is taken to global space with `objectMg`, into the texture's space with the
// inverse of `tagObjectMg`, then relative to the tag's position (parameter 1011) and scaled by its
// size (1012, 1 where a component is 0): u = 0.5 + x, v = 0.5 - y, w = 0. A flat projection, whatever
// the projection code. The view is not used. The caller owns the new tag (not inserted); none for an
// object without point or polygon data, or without a tag.
UVWTag* GenerateUVW(const BaseObject* object, const Matrix& objectMg, const TextureTag* tag,
                    const Matrix& tagObjectMg, BaseDraw* view);

}  // namespace kvhost
