#pragma once

#include "host/values/HostTypes.h"

namespace kvhost {

// The host's time: a numerator and a denominator, both doubles.
class BaseTime {
public:
  constexpr BaseTime() = default;
  constexpr BaseTime(Float numerator, Float denominator) : m_numerator(numerator), m_denominator(denominator) {}
  constexpr explicit BaseTime(Float seconds) : m_numerator(seconds), m_denominator(1.0) {}

  constexpr Float GetNumerator() const { return m_numerator; }
  constexpr Float GetDenominator() const { return m_denominator; }
  // Seconds; 0 when the denominator is 0.
  constexpr Float Get() const { return m_denominator == 0.0 ? 0.0 : m_numerator / m_denominator; }

  // The frame at `fps` frames per second: the whole frames that have passed (a time a hair below a
  // frame boundary, from rounding, counts as that frame).
  Int32 GetFrame(Float fps) const {
    const Float frames = Get() * fps;
    const Float whole = static_cast<Float>(static_cast<Int64>(frames));
    return static_cast<Int32>(frames - whole > 1.0 - 1e-9 ? whole + 1.0 : whole);
  }

  constexpr bool operator==(const BaseTime&) const = default;

private:
  Float m_numerator = 0.0;
  Float m_denominator = 1.0;
};

}  // namespace kvhost
