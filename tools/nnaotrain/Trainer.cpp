/*
 * Trains the small occlusion network on the CPU with hand-written gradients and the Adam
 * optimiser. train() measures the mean and deviation of features and occlusion, turns the samples
 * into normalised inputs, and then runs forward and backward over shuffled batches. All the
 * weights live in one flat vector whose layout the offset enum fixes, so gradients and Adam's
 * moments share the same indices. At the end the vector is unpacked into an NnaoNetwork, together
 * with the statistics that its inputs and output depend on.
 */
#include "Trainer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>

namespace nnaotrain {

namespace {

using pryden::NnaoNetwork;

constexpr int kH = NnaoNetwork::kHidden;
constexpr int kF = NnaoNetwork::kFeatures;
constexpr int kT = NnaoNetwork::kTaps;
constexpr int kFilterParams = kF * NnaoNetwork::kFilterTexels * kH;
// The filters are trained as G = F / kFilterScale so that Adam's steps suit their size: a first
// layer sums about 64 area-weighted terms of weight near 50.
constexpr float kFilterScale = 1.0f / 376.0f;

// Offsets of the parameters in the flat vector Adam updates.
enum : int {
  // Each offset is the previous one plus the size of that block, so a new block must be chained in
  // here and also be initialised and exported in train(). The filters start at 0, which lets the
  // decay test in train() be a simple i < kFilterParams.
  kBias1 = kFilterParams,
  kAlpha1 = kBias1 + kH,
  kBeta1 = kAlpha1 + kH,
  kW2 = kBeta1 + kH,
  kBias2 = kW2 + kH * kH,
  kAlpha2 = kBias2 + kH,
  kBeta2 = kAlpha2 + kH,
  kW3 = kBeta2 + kH,
  kBias3 = kW3 + kH * kH,
  kAlpha3 = kBias3 + kH,
  kBeta3 = kAlpha3 + kH,
  kW4 = kBeta3 + kH,
  kBias4 = kW4 + kH,
  kParams = kBias4 + 1,
};

// A sample with its normalised, area-weighted inputs.
struct Input {
  // The filter texel that each tap falls on; it selects the weights that multiply that tap's kF
  // features.
  std::array<int, kT> texels{};
  std::array<float, kT * kF> x{};
  float target = 0.0f;
};

// The values h before and a after each activation. backward needs both: h to choose the slope, a
// as the input of the next layer.
struct Activations {
  std::array<float, kH> h1{}, a1{}, h2{}, a2{}, h3{}, a3{};
  float y = 0.0f;
};

// Both slopes are learned, the one for positive inputs as well. Zero takes the alpha branch, and
// backward makes the same choice.
float prelu(float x, float alpha, float beta) { return x > 0.0f ? beta * x : alpha * x; }

// Evaluates the network for one sample and leaves the intermediate values in `act` for backward.
// The result act.y is in normalised units, not an occlusion.
void forward(const std::vector<float>& p, const Input& in, Activations& act) {
  for (int j = 0; j < kH; ++j) {
    act.h1[static_cast<std::size_t>(j)] = p[static_cast<std::size_t>(kBias1 + j)];
  }
  for (int k = 0; k < kT; ++k) {
    for (int i = 0; i < kF; ++i) {
      const float x = in.x[static_cast<std::size_t>(k * kF + i)] * kFilterScale;
      // Filter weights are ordered by feature, then texel, then hidden unit. A tap therefore
      // touches one run of kH neighbouring weights per feature, and the sparse first layer costs
      // kT * kF * kH products instead of a pass over whole filters.
      const float* g = &p[static_cast<std::size_t>((i * NnaoNetwork::kFilterTexels + in.texels[static_cast<std::size_t>(k)]) * kH)];
      for (int j = 0; j < kH; ++j) {
        act.h1[static_cast<std::size_t>(j)] += g[j] * x;
      }
    }
  }
  for (int j = 0; j < kH; ++j) {
    act.a1[static_cast<std::size_t>(j)] = prelu(act.h1[static_cast<std::size_t>(j)], p[static_cast<std::size_t>(kAlpha1 + j)],
                                                p[static_cast<std::size_t>(kBeta1 + j)]);
  }
  // A fully connected layer with weights stored row by row: the weight from input i to output o is
  // at w + o * kH + i. backward and the export rely on the same order.
  const auto dense = [&p](int w, int b, int alpha, int beta, const std::array<float, kH>& in, std::array<float, kH>& h,
                          std::array<float, kH>& a) {
    for (int o = 0; o < kH; ++o) {
      float sum = p[static_cast<std::size_t>(b + o)];
      for (int i = 0; i < kH; ++i) {
        sum += p[static_cast<std::size_t>(w + o * kH + i)] * in[static_cast<std::size_t>(i)];
      }
      h[static_cast<std::size_t>(o)] = sum;
      a[static_cast<std::size_t>(o)] = prelu(sum, p[static_cast<std::size_t>(alpha + o)], p[static_cast<std::size_t>(beta + o)]);
    }
  };
  dense(kW2, kBias2, kAlpha2, kBeta2, act.a1, act.h2, act.a2);
  dense(kW3, kBias3, kAlpha3, kBeta3, act.a2, act.h3, act.a3);
  // The output layer is a plain weighted sum without activation, so it can reach normalised
  // targets of either sign.
  act.y = p[kBias4];
  for (int i = 0; i < kH; ++i) {
    act.y += p[static_cast<std::size_t>(kW4 + i)] * act.a3[static_cast<std::size_t>(i)];
  }
}

// Adds the gradient of scale * (y - target)^2 to `grad`.
void backward(const std::vector<float>& p, const Input& in, const Activations& act, float scale, std::vector<float>& grad) {
  // Derivative of the scaled squared error with respect to y. The gradients below are added to
  // `grad`, so the caller has to clear it before each batch.
  const float dy = 2.0f * (act.y - in.target) * scale;
  grad[kBias4] += dy;
  std::array<float, kH> da{};
  for (int i = 0; i < kH; ++i) {
    grad[static_cast<std::size_t>(kW4 + i)] += dy * act.a3[static_cast<std::size_t>(i)];
    da[static_cast<std::size_t>(i)] = dy * p[static_cast<std::size_t>(kW4 + i)];
  }
  // Back through one PReLU-activated dense layer; returns the gradient of its input.
  const auto back = [&](int w, int b, int alpha, int beta, const std::array<float, kH>& input, const std::array<float, kH>& h,
                        const std::array<float, kH>& daOut) {
    std::array<float, kH> daIn{};
    for (int o = 0; o < kH; ++o) {
      const float hv = h[static_cast<std::size_t>(o)];
      const float g = daOut[static_cast<std::size_t>(o)];
      // The output changes with alpha only where h is negative, and then by h itself; beta does
      // the same on the positive side. For h = -2 alpha receives -2g and beta nothing.
      grad[static_cast<std::size_t>(alpha + o)] += g * std::min(hv, 0.0f);
      grad[static_cast<std::size_t>(beta + o)] += g * std::max(hv, 0.0f);
      const float dh = g * (hv > 0.0f ? p[static_cast<std::size_t>(beta + o)] : p[static_cast<std::size_t>(alpha + o)]);
      grad[static_cast<std::size_t>(b + o)] += dh;
      for (int i = 0; i < kH; ++i) {
        grad[static_cast<std::size_t>(w + o * kH + i)] += dh * input[static_cast<std::size_t>(i)];
        daIn[static_cast<std::size_t>(i)] += dh * p[static_cast<std::size_t>(w + o * kH + i)];
      }
    }
    return daIn;
  };
  // The layers are walked from last to first, each call taking the gradient of its output and
  // returning that of its input. `act` must come from a forward pass over the same sample and
  // parameters.
  da = back(kW3, kBias3, kAlpha3, kBeta3, act.a2, act.h3, da);
  da = back(kW2, kBias2, kAlpha2, kBeta2, act.a1, act.h2, da);
  // The first layer is handled apart because its inputs are the sparse taps, which need no
  // gradient of their own.
  std::array<float, kH> dh1{};
  for (int j = 0; j < kH; ++j) {
    const float hv = act.h1[static_cast<std::size_t>(j)];
    const float g = da[static_cast<std::size_t>(j)];
    grad[static_cast<std::size_t>(kAlpha1 + j)] += g * std::min(hv, 0.0f);
    grad[static_cast<std::size_t>(kBeta1 + j)] += g * std::max(hv, 0.0f);
    dh1[static_cast<std::size_t>(j)] =
        g * (hv > 0.0f ? p[static_cast<std::size_t>(kBeta1 + j)] : p[static_cast<std::size_t>(kAlpha1 + j)]);
    grad[static_cast<std::size_t>(kBias1 + j)] += dh1[static_cast<std::size_t>(j)];
  }
  for (int k = 0; k < kT; ++k) {
    for (int i = 0; i < kF; ++i) {
      // Must use the same scaling and indexing as forward, or the gradient would belong to a
      // different function.
      const float x = in.x[static_cast<std::size_t>(k * kF + i)] * kFilterScale;
      float* g = &grad[static_cast<std::size_t>((i * NnaoNetwork::kFilterTexels + in.texels[static_cast<std::size_t>(k)]) * kH)];
      for (int j = 0; j < kH; ++j) {
        g[j] += dh1[static_cast<std::size_t>(j)] * x;
      }
    }
  }
}

// Gradient of smoothness / 2 * the sum of squared differences between horizontally and vertically
// neighbouring filter texels.
void addSmoothness(const std::vector<float>& p, float smoothness, std::vector<float>& grad) {
  constexpr int n = NnaoNetwork::kFilterSize;
  for (int i = 0; i < kF; ++i) {
    const std::size_t base = static_cast<std::size_t>(i * NnaoNetwork::kFilterTexels * kH);
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        const std::size_t at = base + static_cast<std::size_t>((y * n + x) * kH);
        // Looking just at the neighbours at x + 1 and y + 1 counts each pair once.
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
          if (x + dx >= n || y + dy >= n) {
            continue;
          }
          const std::size_t other = base + static_cast<std::size_t>(((y + dy) * n + x + dx) * kH);
          for (int j = 0; j < kH; ++j) {
            // The gradient pulls both weights together. With smoothness 0.1 and weights 0.5 and
            // 0.2, d is 0.03: it is added to the larger one's gradient and taken from the smaller
            // one's, so a descent step narrows the gap.
            const float d = smoothness * (p[at + static_cast<std::size_t>(j)] - p[other + static_cast<std::size_t>(j)]);
            grad[at + static_cast<std::size_t>(j)] += d;
            grad[other + static_cast<std::size_t>(j)] -= d;
          }
        }
      }
    }
  }
}

}  // namespace

// `samples` must not be empty and the batch size must be at least 1, since both serve as divisors.
NnaoNetwork train(const std::vector<Sample>& samples, const TrainingOptions& options) {
  NnaoNetwork network;
  // Statistics of the features over every tap and of the occlusion.
  std::array<double, kF> sum{}, squares{};
  // Sums are kept in double because many small terms are added and the variance is a difference of
  // two similar numbers.
  double ySum = 0.0, ySquares = 0.0;
  for (const Sample& s : samples) {
    for (const pryden::NnaoTap& tap : s.taps) {
      for (int i = 0; i < kF; ++i) {
        sum[static_cast<std::size_t>(i)] += tap.features[static_cast<std::size_t>(i)];
        squares[static_cast<std::size_t>(i)] += static_cast<double>(tap.features[static_cast<std::size_t>(i)]) * tap.features[static_cast<std::size_t>(i)];
      }
    }
    ySum += s.occlusion;
    ySquares += static_cast<double>(s.occlusion) * s.occlusion;
  }
  const double tapCount = static_cast<double>(samples.size()) * kT;
  for (int i = 0; i < kF; ++i) {
    // Variance as the mean of the squares minus the square of the mean. The floor of 1e-8 keeps
    // the deviation at 1e-4 or more, so a feature that does not vary cannot cause a division by
    // zero.
    const double mean = sum[static_cast<std::size_t>(i)] / tapCount;
    network.featureMean[static_cast<std::size_t>(i)] = static_cast<float>(mean);
    network.featureDeviation[static_cast<std::size_t>(i)] =
        static_cast<float>(std::sqrt(std::max(squares[static_cast<std::size_t>(i)] / tapCount - mean * mean, 1e-8)));
  }
  const double yMean = ySum / static_cast<double>(samples.size());
  network.outputMean = static_cast<float>(yMean);
  network.outputDeviation =
      static_cast<float>(std::sqrt(std::max(ySquares / static_cast<double>(samples.size()) - yMean * yMean, 1e-8)));

  std::vector<Input> inputs(samples.size());
  for (std::size_t s = 0; s < samples.size(); ++s) {
    for (int k = 0; k < kT; ++k) {
      const pryden::NnaoTap& tap = samples[s].taps[static_cast<std::size_t>(k)];
      inputs[s].texels[static_cast<std::size_t>(k)] = tap.texel;
      for (int i = 0; i < kF; ++i) {
        // The feature is normalised before the tap weight is applied. An evaluation of the network
        // has to follow the same order with the stored mean and deviation.
        inputs[s].x[static_cast<std::size_t>(k * kF + i)] =
            tap.weight * (tap.features[static_cast<std::size_t>(i)] - network.featureMean[static_cast<std::size_t>(i)]) /
            network.featureDeviation[static_cast<std::size_t>(i)];
      }
    }
    inputs[s].target = (samples[s].occlusion - network.outputMean) / network.outputDeviation;
  }

  // One generator serves both the initial weights and the shuffles, so changing the number or
  // order of draws changes the whole run for a given seed.
  std::mt19937 random(options.seed);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  std::vector<float> p(kParams, 0.0f);
  for (int i = 0; i < kFilterParams; ++i) {
    p[static_cast<std::size_t>(i)] = 0.1f * normal(random);
  }
  // The activations start out leaky, with slope 0.25 below zero and 1 above. Biases stay at their
  // initial zero.
  for (int j = 0; j < kH; ++j) {
    p[static_cast<std::size_t>(kAlpha1 + j)] = p[static_cast<std::size_t>(kAlpha2 + j)] = p[static_cast<std::size_t>(kAlpha3 + j)] = 0.25f;
    p[static_cast<std::size_t>(kBeta1 + j)] = p[static_cast<std::size_t>(kBeta2 + j)] = p[static_cast<std::size_t>(kBeta3 + j)] = 1.0f;
  }
  for (int i = 0; i < kH * kH; ++i) {
    p[static_cast<std::size_t>(kW2 + i)] = 0.5f * normal(random);
    p[static_cast<std::size_t>(kW3 + i)] = 0.5f * normal(random);
  }
  for (int i = 0; i < kH; ++i) {
    p[static_cast<std::size_t>(kW4 + i)] = 0.5f * normal(random);
  }

  std::vector<float> m(kParams, 0.0f), v(kParams, 0.0f), grad(kParams, 0.0f);
  std::vector<std::size_t> order(samples.size());
  std::iota(order.begin(), order.end(), 0);
  // Rounds up so that the remainder forms a last, smaller batch: 1000 samples in batches of 256
  // give 4, the last with 232.
  const int batches = static_cast<int>((samples.size() + static_cast<std::size_t>(options.batchSize) - 1) /
                                       static_cast<std::size_t>(options.batchSize));
  const float beta1 = 0.9f, beta2 = 0.999f;
  long step = 0;
  Activations act;
  for (int epoch = 0; epoch < options.epochs; ++epoch) {
    std::shuffle(order.begin(), order.end(), random);
    // Cosine decay to a tenth of the rate.
    const float progress = static_cast<float>(epoch) / static_cast<float>(std::max(options.epochs - 1, 1));
    // The factor goes from 0.1 + 0.45 * 2 = 1 in the first epoch through 0.55 halfway to 0.1 in
    // the last. A single epoch runs at the full rate.
    const float rate = options.learningRate * (0.1f + 0.45f * (1.0f + std::cos(3.14159265f * progress)));
    double loss = 0.0;
    for (int b = 0; b < batches; ++b) {
      const std::size_t begin = static_cast<std::size_t>(b) * static_cast<std::size_t>(options.batchSize);
      const std::size_t end = std::min(begin + static_cast<std::size_t>(options.batchSize), samples.size());
      std::fill(grad.begin(), grad.end(), 0.0f);
      // Divides by the real size of the batch, so the short last batch also yields a mean
      // gradient.
      const float scale = 1.0f / static_cast<float>(end - begin);
      for (std::size_t s = begin; s < end; ++s) {
        const Input& in = inputs[order[s]];
        forward(p, in, act);
        // Taken before the batch's update while the weights keep changing, so the printed value is
        // a running training error rather than that of the final weights. Predicting the mean for
        // each sample would score about 1.
        loss += static_cast<double>(act.y - in.target) * (act.y - in.target);
        backward(p, in, act, scale, grad);
      }
      // Smooth filters: a sparse evaluation reads one texel per tap, and neighbouring taps of
      // neighbouring pixels should see nearly the same weight, or the image turns to noise.
      addSmoothness(p, options.filterSmoothness, grad);
      ++step;
      // The moments start at zero and would be too small at first. In step 1 c1 is 0.1 and c2 is
      // 0.001, which restores g and g * g, so the first update is close to `rate` in size whatever
      // the gradient's scale. `step` must therefore count on across epochs.
      const float c1 = 1.0f - std::pow(beta1, static_cast<float>(step));
      const float c2 = 1.0f - std::pow(beta2, static_cast<float>(step));
      for (int i = 0; i < kParams; ++i) {
        float g = grad[static_cast<std::size_t>(i)];
        // Decay applies to the filters alone. It is added to the gradient and so passes through
        // Adam's moments too.
        if (i < kFilterParams) {
          g += options.filterDecay * p[static_cast<std::size_t>(i)];
        }
        float& mi = m[static_cast<std::size_t>(i)];
        float& vi = v[static_cast<std::size_t>(i)];
        mi = beta1 * mi + (1.0f - beta1) * g;
        vi = beta2 * vi + (1.0f - beta2) * g * g;
        p[static_cast<std::size_t>(i)] -= rate * (mi / c1) / (std::sqrt(vi / c2) + 1e-8f);
      }
    }
    std::printf("epoch %2d  rate %.5f  normalised mse %.4f\n", epoch, rate, loss / static_cast<double>(samples.size()));
    std::fflush(stdout);
  }

  // Moves the scale from the input into the weights: G * (x * kFilterScale) equals (G *
  // kFilterScale) * x. The exported filters thus work on inputs without that factor.
  for (int i = 0; i < kF; ++i) {
    for (int t = 0; t < NnaoNetwork::kFilterTexels * kH; ++t) {
      network.filters[static_cast<std::size_t>(i)][static_cast<std::size_t>(t)] =
          p[static_cast<std::size_t>(i * NnaoNetwork::kFilterTexels * kH + t)] * kFilterScale;
    }
  }
  for (int j = 0; j < kH; ++j) {
    network.bias1[static_cast<std::size_t>(j)] = p[static_cast<std::size_t>(kBias1 + j)];
    network.alpha1[static_cast<std::size_t>(j)] = p[static_cast<std::size_t>(kAlpha1 + j)];
    network.beta1[static_cast<std::size_t>(j)] = p[static_cast<std::size_t>(kBeta1 + j)];
    network.bias2[static_cast<std::size_t>(j)] = p[static_cast<std::size_t>(kBias2 + j)];
    network.alpha2[static_cast<std::size_t>(j)] = p[static_cast<std::size_t>(kAlpha2 + j)];
    network.beta2[static_cast<std::size_t>(j)] = p[static_cast<std::size_t>(kBeta2 + j)];
    network.bias3[static_cast<std::size_t>(j)] = p[static_cast<std::size_t>(kBias3 + j)];
    network.alpha3[static_cast<std::size_t>(j)] = p[static_cast<std::size_t>(kAlpha3 + j)];
    network.beta3[static_cast<std::size_t>(j)] = p[static_cast<std::size_t>(kBeta3 + j)];
    network.weights4[static_cast<std::size_t>(j)] = p[static_cast<std::size_t>(kW4 + j)];
  }
  for (int i = 0; i < kH * kH; ++i) {
    network.weights2[static_cast<std::size_t>(i)] = p[static_cast<std::size_t>(kW2 + i)];
    network.weights3[static_cast<std::size_t>(i)] = p[static_cast<std::size_t>(kW3 + i)];
  }
  // The network still answers in normalised units; multiplying by outputDeviation and adding
  // outputMean gives the occlusion.
  network.bias4 = p[kBias4];
  return network;
}

}  // namespace nnaotrain
