#pragma once

#include <array>
#include <functional>

namespace pryden::ltcfit {

// Downhill simplex minimisation of a function of up to four parameters.
struct NelderMeadResult {
  std::array<double, 4> point{};
  double value = 0.0;
  int evaluations = 0;
};

// Starts from the simplex around start with the given step per parameter and stops when the
// values over the simplex differ by less than relativeTolerance of their size, or after
// maxEvaluations calls. Deterministic for a deterministic function.
NelderMeadResult minimizeNelderMead(const std::function<double(const std::array<double, 4>&)>& function,
                                    int dimension, const std::array<double, 4>& start,
                                    const std::array<double, 4>& step, double relativeTolerance,
                                    int maxEvaluations);

}  // namespace pryden::ltcfit
