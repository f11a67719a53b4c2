#include "host/values/Matrix.h"

namespace kvhost {

Matrix Invert(const Matrix& m) {
  const Float det = Dot(m.v1, Cross(m.v2, m.v3));
  if (det == 0.0 || !std::isfinite(det)) {
    return Matrix{};
  }
  // Rows of the inverse of the axis matrix are the cross products of the columns over det.
  const Vector r1 = Cross(m.v2, m.v3) * (1.0 / det);
  const Vector r2 = Cross(m.v3, m.v1) * (1.0 / det);
  const Vector r3 = Cross(m.v1, m.v2) * (1.0 / det);
  Matrix inverse;
  inverse.v1 = {r1.x, r2.x, r3.x};
  inverse.v2 = {r1.y, r2.y, r3.y};
  inverse.v3 = {r1.z, r2.z, r3.z};
  inverse.off = -inverse.TransformVector(m.off);
  return inverse;
}

}  // namespace kvhost
