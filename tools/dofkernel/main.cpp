// Bakes the depth-of-field gather kernel: one row of kTaps texels across the aperture diameter,
// texel i at the normalised offset t = -1 + (2i + 1) / kTaps from the lens centre. Each channel is
// the aperture's chord length perpendicular to the gather axis at t, relative to the chord through
// the centre: the weight a one-dimensional pass needs so that its tap row integrates the aperture's
// area. Red: a circular aperture (sqrt(1 - t^2)). Green: a six-blade aperture with a vertex on the
// gather axis. Blue: a slit (1 everywhere), the box blur. Written as Radiance RGBE.
//
//   dofkernel data/depthOfField-kernel-baked.hdr

#include <OpenImageIO/imageio.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kTaps = 256;
constexpr int kBlades = 6;
constexpr int kChordSteps = 8192;
constexpr double kPi = 3.14159265358979323846;

// Inside the regular polygon of unit circumradius with a vertex at angle 0.
bool insidePolygon(double x, double y) {
  const double apothem = std::cos(kPi / kBlades);
  for (int k = 0; k < kBlades; ++k) {
    const double normalAngle = (2.0 * k + 1.0) * kPi / kBlades;
    if (x * std::cos(normalAngle) + y * std::sin(normalAngle) > apothem) {
      return false;
    }
  }
  return true;
}

// Length of the polygon's chord at x = t, by midpoint sampling of y in [-1, 1].
double polygonChord(double t) {
  int inside = 0;
  for (int s = 0; s < kChordSteps; ++s) {
    const double y = -1.0 + (2.0 * s + 1.0) / kChordSteps;
    inside += insidePolygon(t, y) ? 1 : 0;
  }
  return 2.0 * inside / kChordSteps;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dofkernel <output.hdr>\n");
    return 2;
  }
  const double centreChord = polygonChord(0.0);
  std::vector<float> texels(static_cast<std::size_t>(kTaps) * 3);
  for (int i = 0; i < kTaps; ++i) {
    const double t = -1.0 + (2.0 * i + 1.0) / kTaps;
    texels[i * 3 + 0] = static_cast<float>(std::sqrt(std::max(0.0, 1.0 - t * t)));
    texels[i * 3 + 1] = static_cast<float>(polygonChord(t) / centreChord);
    texels[i * 3 + 2] = 1.0f;
  }
  auto out = OIIO::ImageOutput::create(argv[1]);
  if (!out) {
    std::fprintf(stderr, "dofkernel: cannot write %s: %s\n", argv[1], OIIO::geterror().c_str());
    return 1;
  }
  const OIIO::ImageSpec spec(kTaps, 1, 3, OIIO::TypeDesc::FLOAT);
  if (!out->open(argv[1], spec) || !out->write_image(OIIO::TypeDesc::FLOAT, texels.data()) || !out->close()) {
    std::fprintf(stderr, "dofkernel: cannot write %s: %s\n", argv[1], out->geterror().c_str());
    return 1;
  }
  return 0;
}
