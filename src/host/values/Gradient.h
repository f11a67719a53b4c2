#pragma once

#include <vector>

#include "host/values/CustomDataType.h"
#include "host/values/DataTypes.h"
#include "host/values/Vector.h"

namespace kvhost {

struct GradientKnot {
  Float position = 0.0;  // 0 to 1
  Vector color;

  bool operator==(const GradientKnot&) const = default;
};

// The host's colour gradient (custom data type 1000481): knots kept in ascending position.
// Sampling (ours): between two knots the colour is interpolated linearly; before the first knot it
// is the first knot's colour, after the last the last one's; a gradient without knots and a
// position that is not a number give black. At a position shared by two knots the later knot's
// colour holds from there on, so two knots at one position make a hard step.
class Gradient : public CustomDataType {
public:
  static constexpr Int32 kTypeId = kCustomGradient;

  Int32 GetKnotCount() const { return static_cast<Int32>(m_knots.size()); }
  // Knot `index`; an index outside the gradient gives a knot at 0 with black.
  GradientKnot GetKnot(Int32 index) const;
  // Inserts after every knot at the same or a lower position; answers its index. A position outside
  // 0 to 1 is clamped into it, one that is not a number is refused (-1).
  Int32 InsertKnot(const GradientKnot& knot);
  Bool RemoveKnot(Int32 index);
  Vector Sample(Float position) const;

  Int32 GetTypeId() const override { return kTypeId; }
  std::unique_ptr<CustomDataType> clone() const override { return std::make_unique<Gradient>(*this); }
  bool isEqual(const CustomDataType& other) const override;

private:
  std::vector<GradientKnot> m_knots;
};

}  // namespace kvhost
