/*
 * Minimises a function of one to four parameters by moving a simplex of dimension + 1 points, from
 * function values alone. Each pass ranks the points and replaces the worst by a reflected,
 * expanded or contracted one, or failing that shrinks the simplex towards the best. Points and
 * values change together, so the lowest value found so far stays in the simplex.
 */
#include "NelderMead.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pryden::ltcfit {

NelderMeadResult minimizeNelderMead(const std::function<double(const std::array<double, 4>&)>& function,
                                    int dimension, const std::array<double, 4>& start,
                                    const std::array<double, 4>& step, double relativeTolerance,
                                    int maxEvaluations) {
  if (dimension < 1 || dimension > 4) {
    throw std::invalid_argument("Nelder-Mead dimension must be 1 to 4");
  }
  using Point = std::array<double, 4>;
  const int count = dimension + 1;
  std::array<Point, 5> simplex{};
  std::array<double, 5> values{};
  int evaluations = 0;
  auto evaluate = [&](const Point& p) {
    ++evaluations;
    return function(p);
  };
  for (int i = 0; i < count; ++i) {
    simplex[i] = start;
    if (i > 0) {
      simplex[i][i - 1] += step[i - 1];
    }
    values[i] = evaluate(simplex[i]);
  }

  // The point at t on the line from a (t = 0) to b (t = 1); a negative t lies beyond a, away from
  // b.
  auto combine = [&](const Point& a, const Point& b, double t) {
    Point p = a;
    for (int k = 0; k < dimension; ++k) {
      p[k] = a[k] + t * (b[k] - a[k]);
    }
    return p;
  };

  // The budget is tested once per pass, so with four parameters a pass that ends in a shrink can
  // overrun it by up to five calls.
  while (evaluations < maxEvaluations) {
    std::array<int, 5> order{0, 1, 2, 3, 4};
    std::sort(order.begin(), order.begin() + count, [&](int a, int b) { return values[a] < values[b]; });
    const int best = order[0];
    const int worst = order[count - 1];
    const int secondWorst = order[count - 2];

    const double spread = std::abs(values[worst] - values[best]);
    if (spread <= relativeTolerance * (std::abs(values[worst]) + std::abs(values[best])) + 1e-300) {
      break;
    }

    Point centroid{};
    for (int i = 0; i < count; ++i) {
      if (i == worst) {
        continue;
      }
      for (int k = 0; k < dimension; ++k) {
        centroid[k] += simplex[i][k] / dimension;
      }
    }

    // The worst point mirrored through the centroid of the others: in one dimension, best 0 and
    // worst 1 give a trial at -1, and the expansion goes to -2.
    const Point reflected = combine(centroid, simplex[worst], -1.0);
    const double reflectedValue = evaluate(reflected);
    if (reflectedValue < values[best]) {
      const Point expanded = combine(centroid, simplex[worst], -2.0);
      const double expandedValue = evaluate(expanded);
      if (expandedValue < reflectedValue) {
        simplex[worst] = expanded;
        values[worst] = expandedValue;
      } else {
        simplex[worst] = reflected;
        values[worst] = reflectedValue;
      }
      continue;
    }
    if (reflectedValue < values[secondWorst]) {
      simplex[worst] = reflected;
      values[worst] = reflectedValue;
      continue;
    }
    // Contracts towards the better of the reflected and the worst point, and must beat that point
    // to be kept.
    const bool isOutside = reflectedValue < values[worst];
    const Point contracted = combine(centroid, isOutside ? reflected : simplex[worst], 0.5);
    const double contractedValue = evaluate(contracted);
    if (contractedValue < (isOutside ? reflectedValue : values[worst])) {
      simplex[worst] = contracted;
      values[worst] = contractedValue;
      continue;
    }
    for (int i = 0; i < count; ++i) {
      if (i == best) {
        continue;
      }
      simplex[i] = combine(simplex[best], simplex[i], 0.5);
      values[i] = evaluate(simplex[i]);
    }
  }

  // The loop's ranking predates its last replacement, so the best is sought afresh.
  int best = 0;
  for (int i = 1; i < count; ++i) {
    if (values[i] < values[best]) {
      best = i;
    }
  }
  return NelderMeadResult{simplex[best], values[best], evaluations};
}

}  // namespace pryden::ltcfit
