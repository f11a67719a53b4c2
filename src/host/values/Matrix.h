#pragma once

#include "host/values/Vector.h"

namespace kvhost {

// The host's matrix: an offset and three axes. A point p maps to off + v1·p.x + v2·p.y + v3·p.z;
// a·b applies b first. The default is the identity.
struct Matrix {
  Vector off{0.0, 0.0, 0.0};
  Vector v1{1.0, 0.0, 0.0};
  Vector v2{0.0, 1.0, 0.0};
  Vector v3{0.0, 0.0, 1.0};

  constexpr Matrix() = default;
  constexpr Matrix(const Vector& off_, const Vector& v1_, const Vector& v2_, const Vector& v3_)
      : off(off_), v1(v1_), v2(v2_), v3(v3_) {}

  constexpr bool operator==(const Matrix&) const = default;

  // The point p transformed (offset included).
  constexpr Vector operator*(const Vector& p) const { return off + v1 * p.x + v2 * p.y + v3 * p.z; }
  // The direction d transformed (offset left out).
  constexpr Vector TransformVector(const Vector& d) const { return v1 * d.x + v2 * d.y + v3 * d.z; }
  constexpr Matrix operator*(const Matrix& b) const {
    return {*this * b.off, TransformVector(b.v1), TransformVector(b.v2), TransformVector(b.v3)};
  }
};

// The inverse; a matrix whose axes have no inverse (determinant 0) gives the identity.
Matrix Invert(const Matrix& m);

}  // namespace kvhost
