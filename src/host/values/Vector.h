/*
 * Small value types for coordinates, with the arithmetic defined inline and usable in constant
 * expressions except for the length, which needs a square root. Operators return new values and
 * leave their operands alone; only += changes its object.
 */
#pragma once

#include <cmath>

#include "host/values/HostTypes.h"

namespace kvhost {

// The host's vector of three doubles.
struct Vector {
  Float x = 0.0;
  Float y = 0.0;
  Float z = 0.0;

  constexpr Vector() = default;
  constexpr Vector(Float x_, Float y_, Float z_) : x(x_), y(y_), z(z_) {}
  // Explicit, so a plain number never turns into a vector with three equal components unnoticed.
  constexpr explicit Vector(Float v) : x(v), y(v), z(v) {}

  // Exact comparison per component, without tolerance: 0.0 equals -0.0, and a NaN component makes
  // a vector unequal even to itself.
  constexpr bool operator==(const Vector&) const = default;
  constexpr Vector operator+(const Vector& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector operator-(const Vector& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector operator-() const { return {-x, -y, -z}; }
  constexpr Vector operator*(Float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector& operator+=(const Vector& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }

  Float GetLength() const { return std::sqrt(x * x + y * y + z * z); }
};

constexpr Float Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vector Cross(const Vector& a, const Vector& b) {
  // The order of operands matters: (1,0,0) with (0,1,0) gives (0,0,1), and swapping them gives
  // (0,0,-1).
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Three single-precision floats, as the host hands out per-corner normals.
struct Vector32 {
  Float32 x = 0.0f;
  Float32 y = 0.0f;
  Float32 z = 0.0f;

  constexpr bool operator==(const Vector32&) const = default;
};

}  // namespace kvhost
