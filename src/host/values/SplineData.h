#pragma once

#include <vector>

#include "host/values/CustomDataType.h"
#include "host/values/DataTypes.h"

namespace kvhost {

// One point of a curve: where it lies along the curve (x) and its value there (y).
struct SplinePoint {
  Float x = 0.0;
  Float y = 0.0;

  bool operator==(const SplinePoint&) const = default;
};

// The host's curve (custom data type 1009060), as its curve parameters (a colour-grading curve, a
// volume's density gradient) hold it: points kept in ascending x. Curves are evaluated through the
// spline library (SplineLibrary.h). A new parameter's default curve is the line y = x through
// (0, 0) and (1, 1) (identity, what GeData::MakeDefault makes); a curve made here has no points.
class SplineData : public CustomDataType {
public:
  static constexpr Int32 kTypeId = kCustomSpline;

  // The host's default curve, y = x.
  static SplineData identity();

  Int32 GetKnotCount() const { return static_cast<Int32>(m_points.size()); }
  // Point `index`; a point at (0, 0) for an index outside the curve.
  SplinePoint GetKnot(Int32 index) const;
  // Inserts after every point at the same or a lower x; answers its index. A point with a
  // coordinate that is not a number is refused (-1).
  Int32 InsertKnot(Float x, Float y);
  Bool DeleteKnot(Int32 index);
  void DeleteAllKnots() { m_points.clear(); }

  Int32 GetTypeId() const override { return kTypeId; }
  std::unique_ptr<CustomDataType> clone() const override { return std::make_unique<SplineData>(*this); }
  bool isEqual(const CustomDataType& other) const override;

private:
  std::vector<SplinePoint> m_points;
};

}  // namespace kvhost
