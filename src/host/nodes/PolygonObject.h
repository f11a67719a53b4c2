#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "host/nodes/BaseObject.h"
#include "host/nodes/VariableTag.h"
#include "host/values/BaseSelect.h"

namespace kvhost {

// The host's polygon object. Its points live in a point-data tag (5600) and its polygons in a
// polygon-data tag (5604) among its tags; without such a tag the object has no point data or no
// polygon data, which differs from having none of them (a count of 0). The current polygon
// selection and the phong-break edge selection belong to the object. Per-corner phong normals exist
// only when a fixture gave them (four per polygon); otherwise the host has none to hand out.
class PolygonObject : public BaseObject {
public:
  // A polygon object with point and polygon data of these sizes (zeroed); none for negative sizes or
  // sizes the memory cannot hold.
  static PolygonObject* Alloc(Int32 pointCount, Int32 polygonCount);

  ~PolygonObject() override;

  // None without point data (or with 0 points).
  const Vector* GetPointR() const;
  // Write access; counts as a data change. None without point data.
  Vector* GetPointW();
  Int32 GetPointCount() const;
  const CPolygon* GetPolygonR() const;
  CPolygon* GetPolygonW();
  Int32 GetPolygonCount() const;
  // Sets both sizes, making the data tags that are missing; keeps the first elements. False for a
  // size that is negative or that the memory cannot hold (the other size may have changed).
  Bool ResizeObject(Int32 pointCount, Int32 polygonCount);
  Bool HasPointData() const { return pointTag() != nullptr; }
  Bool HasPolygonData() const { return polygonTag() != nullptr; }

  BaseSelect* GetPolygonS() { return &m_polygonSelection; }
  const BaseSelect* GetPolygonS() const { return &m_polygonSelection; }
  // The phong-break edge selection; none when the object has none.
  const BaseSelect* GetPhongBreak() const { return m_phongBreak ? &*m_phongBreak : nullptr; }

  // Four normals per polygon (corners a, b, c, d); none when the host has none for the object or
  // they no longer match its polygon count. The caller owns the array.
  std::unique_ptr<Vector32[]> CreatePhongNormals() const;

  // Ours.
  void setPhongNormals(std::vector<Vector32> normals);
  void setPhongBreak(std::optional<BaseSelect> edges);
  // Drops the point or polygon data tag (the "no data" states).
  void removePointData();
  void removePolygonData();

protected:
  friend class NodeFactory;
  explicit PolygonObject(std::shared_ptr<const NodeTypeInfo> type);

  void copyOwnStateTo(BaseList2D& copy, Int32 flags) const override;
  void copyUndoDataTo(BaseList2D& target) const override;
  bool isDataTag(Int32 type) const override { return type == kTagPoint || type == kTagPolygon; }

private:
  VariableTag* pointTag() const;
  VariableTag* polygonTag() const;
  VariableTag* ensureDataTag(Int32 type);

  ChangeForwarder m_observer{*this};
  BaseSelect m_polygonSelection;
  std::optional<BaseSelect> m_phongBreak;
  std::vector<Vector32> m_phongNormals;
};

}  // namespace kvhost
