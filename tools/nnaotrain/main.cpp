// Trains the neural-network AO filters data/nnao_f0.tga to data/nnao_f3.tga (layout in
// src/renderer/passes/NnaoNetwork.h). G-buffers of generated scenes (boxes, a corner of two walls,
// spheres, steps, a mix) and of the example scene folder are ray-cast on the CPU with a reference
// AO per pixel: cosine-weighted rays against the scene itself, a hit within the AO radius
// occluding. The network is fitted on pixels of the training G-buffers, quantised into the images,
// read back and measured on held-out G-buffers beside CPU mirrors of the GTAO V2 and hemisphere
// SSAO shaders. Every pixel row has its own random stream and training runs on one thread, so the
// output is the same for any thread count.
//
//   nnaotrain [--output DIR] [--threads N] [--train N] [--test N] [--epochs N] [--samples N]
//             [--scene DIR] [--smoothness S] [--dump DIR]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "Baselines.h"
#include "Scene.h"
#include "Trainer.h"
#include "renderer/passes/NnaoNetwork.h"

namespace {

using nnaotrain::GBuffer;
using pryden::NnaoNetwork;

constexpr float kPi = 3.14159265358979323846f;
const char* const kKinds[] = {"boxes", "corner", "spheres", "steps", "mixed"};

// Image size, ray count and the two example-scene view counts have no flag, so these defaults are
// the only place to change them. At the defaults, 120 generated and 12 scene views of at most 2500
// pixels each give up to 330000 training samples.
struct Options {
  std::filesystem::path output = "data";
  int threads = 8;
  int trainImages = 120;
  int testImages = 20;
  int epochs = 30;
  int samplesPerImage = 2500;
  int width = 128;
  int height = 96;
  int rays = 256;
  std::string sceneFolder = "data/scenes/anchor";  // empty: generated scenes only
  int sceneTrainViews = 12;
  int sceneTestViews = 4;
  // Handed to training as filterSmoothness, where it replaces the 1e-3 that TrainingOptions would
  // otherwise use.
  float smoothness = 1e-2f;
  std::filesystem::path dump;  // empty: no pictures
};

// A grey PGM of values in [0, 1], top row first as viewers expect.
void writePgm(const std::filesystem::path& path, const std::vector<float>& values, int width, int height) {
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << width << " " << height << "\n255\n";
  // Row 0 of the values is the bottom of the picture while a PGM starts at the top, hence the walk
  // from the last row down.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const float v = std::clamp(values[static_cast<std::size_t>(y * width + x)], 0.0f, 1.0f);
      out.put(static_cast<char>(std::lround(v * 255.0f)));
    }
  }
}

// Derives scene, camera and AO radius from the index, seedBase and options alone, so a view does
// not depend on which views were made before it. One generator serves all the draws, makeScene's
// included, so adding or moving a draw shifts the values drawn after it.
GBuffer makeView(int index, std::uint32_t seedBase, const Options& options) {
  std::mt19937 random(seedBase + static_cast<std::uint32_t>(index) * 104729u);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // The kinds take turns by index: index 7 gives 7 % 5 = 2, spheres. Counts that are multiples of
  // five, such as 120 and 20, therefore hold equally many views of each kind.
  const std::string kind = kKinds[index % 5];
  const nnaotrain::Scene scene = nnaotrain::makeScene(kind, random);
  float yaw = unit(random) * 2.0f * kPi;
  // A zero viewFrom leaves the yaw free over the full circle. Otherwise the camera stays within
  // half a radian of the direction the scene asks for.
  if (glm::length(scene.viewFrom) > 0.0f) {
    yaw = std::atan2(scene.viewFrom.z, scene.viewFrom.x) + (unit(random) - 0.5f) * 1.0f;
  }
  const float distance = 3.0f + 5.0f * unit(random);
  const glm::vec3 target = scene.viewCentre + glm::vec3(0.0f, 0.2f + 0.8f * unit(random), 0.0f);
  // The distance of 3 to 8 is horizontal only; the eye sits a further 0.8 to 4.3 above the target,
  // so the camera looks down.
  const glm::vec3 eye = target + glm::vec3(std::cos(yaw) * distance, 0.8f + 3.5f * unit(random), std::sin(yaw) * distance);
  const float fieldOfView = (50.0f + 25.0f * unit(random)) * kPi / 180.0f;
  const float radius = 0.4f + 1.1f * unit(random);
  return nnaotrain::renderGBuffer(scene, glm::lookAt(eye, target, glm::vec3(0.0f, 1.0f, 0.0f)), fieldOfView,
                                  options.width, options.height, radius, options.rays, options.threads,
                                  seedBase + static_cast<std::uint32_t>(index));
}

// A view of the loaded example scene: its own camera for index 0, else an orbit around its box at
// a radius about the scene's own.
GBuffer makeSceneView(const nnaotrain::LoadedScene& loaded, int index, std::uint32_t seedBase, const Options& options) {
  // The generator is seeded even for index 0, but that view draws nothing from it and keeps the
  // loaded camera, field of view and radius as they are.
  std::mt19937 random(seedBase + static_cast<std::uint32_t>(index) * 7919u);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  glm::mat4 view = loaded.cameraView;
  float fieldOfView = loaded.cameraFieldOfViewY;
  float radius = loaded.radius;
  if (index > 0) {
    const float yaw = unit(random) * 2.0f * kPi;
    // A pitch of 10 to 50 degrees keeps the eye above its target.
    const float pitch = (10.0f + 40.0f * unit(random)) * kPi / 180.0f;
    // Around the scene camera's distance: the box also holds the large ground.
    const float cameraDistance = glm::length(glm::vec3(glm::inverse(loaded.cameraView)[3]) - loaded.centre);
    // The orbit runs from 0.4 to 1.3 times the scene camera's own distance, so a camera 10 units
    // away gives orbits of 4 to 13 units.
    const float distance = cameraDistance * (0.4f + 0.9f * unit(random));
    // Each axis moves by at most a tenth of the camera distance: for 10 units the factor is 2 and
    // the offset lies between -1 and 1.
    const glm::vec3 target = loaded.centre + glm::vec3(unit(random) - 0.5f, unit(random) - 0.5f, unit(random) - 0.5f) *
                                                 (0.2f * cameraDistance);
    const glm::vec3 eye = target + distance * glm::vec3(std::cos(pitch) * std::cos(yaw), std::sin(pitch),
                                                        std::cos(pitch) * std::sin(yaw));
    view = glm::lookAt(eye, target, glm::vec3(0.0f, 1.0f, 0.0f));
    fieldOfView = (40.0f + 30.0f * unit(random)) * kPi / 180.0f;
    radius = loaded.radius * (0.5f + unit(random));
  }
  GBuffer g = nnaotrain::renderGBuffer(loaded.scene, view, fieldOfView, options.width, options.height, radius,
                                       options.rays, options.threads, seedBase + static_cast<std::uint32_t>(index),
                                       4.0f * loaded.size);
  // The label becomes the row name in the error table and part of the dumped picture's file name.
  g.label = loaded.scene.kind;
  return g;
}

// Borrows the G-buffer's arrays without copying them, so g must outlive the view and its vectors
// must not be resized meanwhile. Sampling, measuring and dumping all gather taps through it, which
// keeps the network's input the same in each.
pryden::NnaoGBufferView viewOf(const GBuffer& g) {
  pryden::NnaoGBufferView view;
  view.width = g.width;
  view.height = g.height;
  view.positions = g.positions.data();
  view.normals = g.normals.data();
  view.isSurface = g.isSurface.data();
  view.radius = g.radius;
  view.pixelScale = g.pixelScale();
  return view;
}

// Uncompressed 32-bit TGA, bottom row first, with the version-2 extension area declaring the alpha
// pre-multiplied, so that readers hand back the stored bytes unchanged (a reader that takes alpha
// as straight would multiply it into the colour channels, which here hold weights).
bool writeTga(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgba, int width, int height) {
  // A failed open is not tested here: the stream stays in its failed state, the writes do nothing
  // and the final conversion to bool returns false.
  std::ofstream out(path, std::ios::binary);
  std::uint8_t header[18] = {};
  header[2] = 2;
  // TGA stores 16-bit sizes low byte first: a width of 300 becomes 44 and 1, since 44 + 1 * 256 =
  // 300.
  header[12] = static_cast<std::uint8_t>(width & 0xff);
  header[13] = static_cast<std::uint8_t>(width >> 8);
  header[14] = static_cast<std::uint8_t>(height & 0xff);
  header[15] = static_cast<std::uint8_t>(height >> 8);
  header[16] = 32;
  header[17] = 8;  // eight attribute bits, origin bottom left
  out.write(reinterpret_cast<const char*>(header), sizeof(header));
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    // TGA keeps colour as blue, green, red, so red and blue trade places while alpha stays last.
    const char bgra[4] = {static_cast<char>(rgba[i + 2]), static_cast<char>(rgba[i + 1]), static_cast<char>(rgba[i]),
                          static_cast<char>(rgba[i + 3])};
    out.write(bgra, 4);
  }
  // The footer needs the file position of the extension area, which starts right after the pixels.
  // With an 18-byte header and no colour map, a 64 x 64 image puts it at 18 + 16384 = 16402.
  const auto extensionOffset = static_cast<std::uint32_t>(out.tellp());
  std::vector<char> extension(495, 0);
  // The area opens with its own length, low byte first: 495 is 239 + 1 * 256.
  extension[0] = static_cast<char>(495 & 0xff);
  extension[1] = static_cast<char>(495 >> 8);
  extension[494] = 4;  // attributes type: pre-multiplied alpha
  out.write(extension.data(), static_cast<std::streamsize>(extension.size()));
  char footer[26] = {};
  for (int b = 0; b < 4; ++b) {
    footer[b] = static_cast<char>((extensionOffset >> (8 * b)) & 0xff);
  }
  // The 18 bytes are the 17 characters and their terminating zero, which fill the footer exactly
  // from byte 8 to 25. Bytes 4 to 7 stay zero, meaning no developer area.
  std::memcpy(footer + 8, "TRUEVISION-XFILE.", 18);
  out.write(footer, sizeof(footer));
  return static_cast<bool>(out);
}

// Holds sums, not means, so that views can be added together and each pixel weighs the same. Sums
// of 5 over 100 pixels and 3 over 300 give 8 / 400 = 0.02, where averaging the two means would
// give 0.03.
struct Errors {
  double nnao = 0.0, gtao = 0.0, ssao = 0.0;
  long pixels = 0;
};

Errors measure(const NnaoNetwork& network, const GBuffer& g) {
  Errors errors;
  const pryden::NnaoGBufferView view = viewOf(g);
  std::array<pryden::NnaoTap, NnaoNetwork::kTaps> taps;
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(x);
      // Background pixels are left out of both the sums and the count, so empty sky cannot dilute
      // the error.
      if (g.isSurface[i] == 0) {
        continue;
      }
      (void)pryden::gatherNnaoTaps(view, x, y, taps);
      const float reference = g.referenceAo[i];
      // The network yields occlusion while the reference and both baselines are visibility, hence
      // the 1 minus.
      errors.nnao += std::fabs(1.0f - pryden::evaluateNnao(network, taps) - reference);
      errors.gtao += std::fabs(nnaotrain::gtaoVisibility(g, x, y) - reference);
      errors.ssao += std::fabs(nnaotrain::ssaoVisibility(g, x, y) - reference);
      ++errors.pixels;
    }
  }
  return errors;
}

}  // namespace

// Runs in a fixed order: gather samples, train, write the filters, decode them, then measure.
// Returns 2 for a bad command line, 1 when there is nothing to train on or the filters cannot be
// written or decoded, and 0 otherwise.
int main(int argc, char** argv) {
  Options options;
  try {
    // Arguments are read as flag and value pairs. A last flag without a value is not visited by
    // the loop; it makes argc even, which the check below turns into the usage text.
    for (int a = 1; a + 1 < argc; a += 2) {
      const std::string flag = argv[a];
      const std::string value = argv[a + 1];
      if (flag == "--output") {
        options.output = value;
      } else if (flag == "--threads") {
        options.threads = std::stoi(value);
      } else if (flag == "--train") {
        options.trainImages = std::stoi(value);
      } else if (flag == "--test") {
        options.testImages = std::stoi(value);
      } else if (flag == "--epochs") {
        options.epochs = std::stoi(value);
      } else if (flag == "--scene") {
        options.sceneFolder = value;
      } else if (flag == "--smoothness") {
        options.smoothness = std::stof(value);
      } else if (flag == "--dump") {
        options.dump = value;
      } else if (flag == "--samples") {
        options.samplesPerImage = std::stoi(value);
      } else {
        std::fprintf(stderr, "unknown option %s\n", flag.c_str());
        return 2;
      }
    }
  } catch (const std::exception&) {
    std::fprintf(stderr, "an option value is not a number\n");
    return 2;
  }
  // Zero generated views are allowed for either set, since the example scene can supply views by
  // itself.
  if (argc % 2 == 0 || options.trainImages < 0 || options.testImages < 0 || options.epochs < 1 ||
      options.samplesPerImage < 1 || options.threads < 1) {
    std::fprintf(stderr, "usage: nnaotrain [--output DIR] [--threads N] [--train N] [--test N] [--epochs N] [--samples N] [--scene DIR] [--smoothness S] [--dump DIR]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const auto seconds = [&start]() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };

  nnaotrain::LoadedScene loaded;
  // An empty folder name skips loading altogether, and a folder that fails to load does not end
  // the run: both view counts below become 0 and generated views are used alone.
  const bool hasScene = !options.sceneFolder.empty() && nnaotrain::loadSceneFolder(options.sceneFolder, loaded);
  if (hasScene) {
    std::printf("scene %s: %zu triangles, box centre (%.1f, %.1f, %.1f), diagonal %.1f, AO radius %.1f (%.1f s)\n",
                options.sceneFolder.c_str(), loaded.scene.triangles.size() / 3, loaded.centre.x, loaded.centre.y,
                loaded.centre.z, loaded.size, loaded.radius, seconds());
  }
  const int sceneTrain = hasScene ? options.sceneTrainViews : 0;
  const int sceneTest = hasScene ? options.sceneTestViews : 0;
  // Generated views first, then the example scene's; its own camera (view 0) is held out.
  const auto trainingView = [&](int i) {
    // With 120 generated views, i = 120 maps to scene view 1 and i = 131 to view 12, so view 0
    // never enters training.
    return i < options.trainImages ? makeView(i, 1000u, options) : makeSceneView(loaded, 1 + i - options.trainImages, 5000u, options);
  };
  const auto heldOutView = [&](int i) {
    // With 20 generated views, i = 20 maps to scene view 0, the scene's own camera.
    return i < options.testImages ? makeView(i, 900000u, options) : makeSceneView(loaded, i - options.testImages, 950000u, options);
  };

  std::vector<nnaotrain::Sample> samples;
  std::mt19937 picker(7u);
  // Each G-buffer lives for one pass only; what stays in memory is the samples taken from it. The
  // picker carries on from view to view, so the choice of pixels depends on the order of the
  // views.
  for (int i = 0; i < options.trainImages + sceneTrain; ++i) {
    const GBuffer g = trainingView(i);
    const pryden::NnaoGBufferView view = viewOf(g);
    std::vector<int> surface;
    for (int p = 0; p < g.width * g.height; ++p) {
      if (g.isSurface[static_cast<std::size_t>(p)] != 0) {
        surface.push_back(p);
      }
    }
    std::shuffle(surface.begin(), surface.end(), picker);
    // Cutting the shuffled list gives a random choice without repeats. The minimum matters because
    // a larger size would make resize append zeros, adding pixel 0 over and over whether or not it
    // shows a surface.
    surface.resize(std::min(surface.size(), static_cast<std::size_t>(options.samplesPerImage)));
    for (int p : surface) {
      nnaotrain::Sample sample;
      (void)pryden::gatherNnaoTaps(view, p % g.width, p / g.width, sample.taps);
      sample.occlusion = 1.0f - g.referenceAo[static_cast<std::size_t>(p)];
      samples.push_back(sample);
    }
  }
  std::printf("training set: %d generated and %d example-scene G-buffers of %d x %d, %zu pixels (%.1f s)\n",
              options.trainImages, sceneTrain, options.width, options.height, samples.size(), seconds());

  if (samples.empty()) {
    std::fprintf(stderr, "the training views show no surface\n");
    return 1;
  }

  // Batch size, learning rate, filter decay and seed keep the defaults of TrainingOptions.
  nnaotrain::TrainingOptions training;
  training.epochs = options.epochs;
  training.filterSmoothness = options.smoothness;
  const NnaoNetwork trained = nnaotrain::train(samples, training);
  std::printf("trained (%.1f s)\n", seconds());

  const auto images = trained.encodeImages();
  // These pointers refer into images, which must stay alive and unchanged until the decoding below
  // is done.
  std::array<const std::uint8_t*, 4> bytes{};
  std::array<std::size_t, 4> sizes{};
  for (int i = 0; i < 4; ++i) {
    const auto path = options.output / ("nnao_f" + std::to_string(i) + ".tga");
    if (!writeTga(path, images[static_cast<std::size_t>(i)], NnaoNetwork::kImageWidth, NnaoNetwork::kImageHeight)) {
      std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
      return 1;
    }
    bytes[static_cast<std::size_t>(i)] = images[static_cast<std::size_t>(i)].data();
    sizes[static_cast<std::size_t>(i)] = images[static_cast<std::size_t>(i)].size();
  }
  std::string error;
  // Decodes the very bytes handed to writeTga, so the errors measured below include the loss from
  // quantising the weights.
  const auto stored = NnaoNetwork::decodeImages(bytes, sizes, error);
  if (!stored) {
    std::fprintf(stderr, "the written filters do not decode: %s\n", error.c_str());
    return 1;
  }

  // The held-out G-buffers come from other seeds: other scenes, cameras and radii.
  std::map<std::string, Errors> byKind;
  Errors all;
  for (int i = 0; i < options.testImages + sceneTest; ++i) {
    const GBuffer g = heldOutView(i);
    const Errors e = measure(*stored, g);
    if (!options.dump.empty()) {
      // Reference, NNAO, GTAO V2 and SSAO side by side.
      const int w = g.width;
      // Starting from white leaves background pixels white in the three panels to the right; the
      // reference panel is copied for every pixel.
      std::vector<float> strip(static_cast<std::size_t>(4 * w * g.height), 1.0f);
      const pryden::NnaoGBufferView view = viewOf(g);
      std::array<pryden::NnaoTap, NnaoNetwork::kTaps> taps;
      for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < w; ++x) {
          const std::size_t p = static_cast<std::size_t>(y * w + x);
          // Index into a row four pictures wide: with w = 128, x = 5 and y = 2 it is 2 * 512 + 5 =
          // 1029, and the NNAO panel's pixel lies 128 further on.
          const std::size_t o = static_cast<std::size_t>(y * 4 * w + x);
          strip[o] = g.referenceAo[p];
          if (g.isSurface[p] != 0) {
            (void)pryden::gatherNnaoTaps(view, x, y, taps);
            strip[o + static_cast<std::size_t>(w)] = 1.0f - pryden::evaluateNnao(*stored, taps);
            strip[o + static_cast<std::size_t>(2 * w)] = nnaotrain::gtaoVisibility(g, x, y);
            strip[o + static_cast<std::size_t>(3 * w)] = nnaotrain::ssaoVisibility(g, x, y);
          }
        }
      }
      writePgm(options.dump / ("heldout_" + std::to_string(i) + "_" + g.label + ".pgm"), strip, 4 * w, g.height);
    }
    // The first view of a label creates its entry with zero sums. Each view then counts once for
    // its label and once for the total.
    Errors& k = byKind[g.label];
    for (Errors* target : {&k, &all}) {
      target->nnao += e.nnao;
      target->gtao += e.gtao;
      target->ssao += e.ssao;
      target->pixels += e.pixels;
    }
  }
  std::printf("\nmean absolute AO error against the ray-cast reference, held-out set (%d G-buffers)\n",
              options.testImages + sceneTest);
  std::printf("%-10s %9s %8s %8s %8s\n", "scenes", "pixels", "NNAO", "GTAO V2", "SSAO");
  const auto row = [](const std::string& name, const Errors& e) {
    // At least 1, so a set without surface pixels prints zeros instead of dividing by zero.
    const double n = static_cast<double>(std::max(e.pixels, 1L));
    std::printf("%-10s %9ld %8.4f %8.4f %8.4f\n", name.c_str(), e.pixels, e.nnao / n, e.gtao / n, e.ssao / n);
  };
  // The map hands out the labels in alphabetical order, whatever order the views were measured in.
  for (const auto& [name, e] : byKind) {
    row(name, e);
  }
  row("all", all);
  std::printf("(%.1f s)\n", seconds());
  return 0;
}
