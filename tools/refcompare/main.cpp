// Measures an image against a reference: linear mean absolute error, root mean square error and
// mean bias per channel and over RGB, optionally after box-downsampling the larger image to the
// size of the smaller; writes the signed difference (image - reference) when asked, and the
// downsampled copy of the larger image; with a region image (a mask, or the material-id image that
// renderscene --material-ids writes) the figures of each of its colours as well.
//
//   refcompare <image> <reference> [--difference diff.exr] [--downsample] [--write-downsampled out.exr]
//              [--preview image.png] [--probe x,y]... [--region x0,y0,x1,y1] [--worst n] [--clip]
//              [--size WxH] [--write-downsampled-reference ref.exr] [--regions ids.exr [--region-labels ids.txt]]
//
// Exit status 0 when the figures were printed, 1 when an image could not be read or written, 2
// for a wrong command line or sizes that do not match.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ImageComparison.h"

namespace {

using namespace kalvo::refcompare;

// Returns 2, the exit status for a wrong command line, so that main can refuse an argument with a
// plain return of this call.
int usage() {
  std::fprintf(stderr,
               "usage: refcompare <image> <reference> [--downsample] [--difference <file>] "
               "[--write-downsampled <file>] [--preview <file.png>] [--probe <x>,<y>]...\n"
               "                  [--region <x0>,<y0>,<x1>,<y1>] [--worst <n>] [--clip] [--size <w>x<h>]\n"
               "                  [--write-downsampled-reference <file>] [--regions <image> [--region-labels <file>]]\n"
               "  --downsample          box-downsample the larger image to the size of the smaller\n"
               "                        (its size must be a whole multiple of the smaller's)\n"
               "  --difference <file>   write image - reference (EXR keeps the sign)\n"
               "  --size <w>x<h>        box-downsample both images to that size (a whole fraction of each)\n"
               "  --write-downsampled <file>  write the downsampled copy of the larger image (with --size:\n"
               "                        of the image)\n"
               "  --write-downsampled-reference <file>  with --size: write the downsampled reference\n"
               "  --preview <file.png>  write the image (after downsampling) clipped to [0, 1], sRGB-encoded\n"
               "  --probe <x>,<y>       print both images' values at the pixel (top row 0), after downsampling\n"
               "  --region <x0>,<y0>,<x1>,<y1>  the figures over that rectangle only (x1, y1 excluded)\n"
               "  --worst <n>           print the n pixels of the largest absolute error (summed over RGB)\n"
               "  --clip                compare the values clamped to [0, 1] (after downsampling)\n"
               "  --regions <image>     also the figures of each colour of that image (a mask or a material-id\n"
               "                        image of the compared size), the largest share of the error first\n"
               "  --region-labels <file>  names of the region colours, lines \"<r> <g> <b> <name>\"\n");
  return 2;
}

// The pixels of [x0, x1) x [y0, y1), clamped to the image.
LinearImage crop(const LinearImage& image, const std::array<int, 4>& r) {
  const int x0 = std::clamp(r[0], 0, image.width);
  const int y0 = std::clamp(r[1], 0, image.height);
  const int x1 = std::clamp(r[2], x0, image.width);
  const int y1 = std::clamp(r[3], y0, image.height);
  LinearImage result;
  result.width = x1 - x0;
  result.height = y1 - y0;
  // Row by row with three channels per pixel, the layout that LinearImage::at computes its index
  // from.
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      for (int c = 0; c < 3; ++c) {
        result.rgb.push_back(image.at(x, y, c));
      }
    }
  }
  return result;
}

}  // namespace

// Works in a fixed order: parse, read, downsample, clip, print the figures, then regions, worst
// pixels, probes and the remaining files. Each step sees the images as the earlier ones left them.
// The figures are printed before the later steps run, so a status of 1 or 2 can still follow
// printed output.
int main(int argc, char** argv) {
  // For every path here, an empty string means that it was not given.
  std::string imagePath;
  std::string referencePath;
  std::string differencePath;
  std::string downsampledPath;
  std::string downsampledReferencePath;
  std::optional<std::pair<int, int>> size;
  std::string previewPath;
  std::string regionsPath;
  std::string regionLabelsPath;
  std::vector<std::pair<int, int>> probes;
  std::optional<std::array<int, 4>> region;
  int worst = 0;
  bool isClipped = false;
  bool downsample = false;
  // An option that takes a value matches only when another argument follows, and ++i consumes that
  // argument. As the last argument it falls through to the test for a leading '-' and ends in the
  // usage text. Repeating --probe adds a pixel, while repeating another option with a value
  // replaces the earlier one.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--downsample") {
      downsample = true;
    } else if (argument == "--difference" && i + 1 < argc) {
      differencePath = argv[++i];
    } else if (argument == "--clip") {
      isClipped = true;
    } else if (argument == "--worst" && i + 1 < argc) {
      // Text that is not a number gives 0, which leaves the list of worst pixels off, as a
      // negative count does.
      worst = std::atoi(argv[++i]);
    } else if (argument == "--region" && i + 1 < argc) {
      std::array<int, 4> r{};
      if (std::sscanf(argv[++i], "%d,%d,%d,%d", &r[0], &r[1], &r[2], &r[3]) != 4) {
        return usage();
      }
      region = r;
    } else if (argument == "--probe" && i + 1 < argc) {
      int x = 0;
      int y = 0;
      if (std::sscanf(argv[++i], "%d,%d", &x, &y) != 2) {
        return usage();
      }
      probes.emplace_back(x, y);
    } else if (argument == "--regions" && i + 1 < argc) {
      regionsPath = argv[++i];
    } else if (argument == "--region-labels" && i + 1 < argc) {
      regionLabelsPath = argv[++i];
    } else if (argument == "--preview" && i + 1 < argc) {
      previewPath = argv[++i];
    } else if (argument == "--size" && i + 1 < argc) {
      int width = 0;
      int height = 0;
      // Zero and negative sizes are refused here, so boxDownsample is only asked for a positive
      // size.
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
        return usage();
      }
      size = std::pair{width, height};
    } else if (argument == "--write-downsampled-reference" && i + 1 < argc) {
      downsampledReferencePath = argv[++i];
    } else if (argument == "--write-downsampled" && i + 1 < argc) {
      downsampledPath = argv[++i];
    } else if (!argument.empty() && argument[0] == '-') {
      return usage();
    } else if (imagePath.empty()) {
      imagePath = argument;
    } else if (referencePath.empty()) {
      referencePath = argument;
    } else {
      return usage();
    }
  }
  // Labels mean nothing without a region image. --region is refused together with --regions
  // because compareRegions gets the uncropped images, so its shares would refer to other pixels
  // than the figures printed above them.
  if (imagePath.empty() || referencePath.empty() || (!regionLabelsPath.empty() && regionsPath.empty()) ||
      (region && !regionsPath.empty())) {
    return usage();
  }
  std::string error;
  LinearImage image = readLinearImage(imagePath, &error);
  if (image.isEmpty()) {
    std::fprintf(stderr, "refcompare: %s\n", error.c_str());
    return 1;
  }
  LinearImage reference = readLinearImage(referencePath, &error);
  if (reference.isEmpty()) {
    std::fprintf(stderr, "refcompare: %s\n", error.c_str());
    return 1;
  }
  if (size) {
    // Pointers let one loop replace both images in place. Each may shrink by its own factor: with
    // --size 640x360, a 1280 x 720 image is halved and a 2560 x 1440 reference is quartered.
    // --downsample has no effect in this branch.
    const std::pair<LinearImage*, const std::string*> targets[] = {{&image, &downsampledPath},
                                                                    {&reference, &downsampledReferencePath}};
    for (const auto& [target, path] : targets) {
      // Held apart from the target until it is known to be valid, since the message below still
      // needs the target's original size.
      LinearImage reduced = boxDownsample(*target, size->first, size->second);
      if (reduced.isEmpty()) {
        std::fprintf(stderr, "refcompare: %d x %d is not a whole multiple of %d x %d\n", target->width, target->height,
                     size->first, size->second);
        return 2;
      }
      *target = std::move(reduced);
      if (!path->empty() && !writeLinearImage(*path, *target, &error)) {
        std::fprintf(stderr, "refcompare: %s\n", error.c_str());
        return 1;
      }
    }
  } else if (downsample && (image.width != reference.width || image.height != reference.height)) {
    // Reached only when the sizes differ, so with equal sizes no downsampled copy is written. The
    // width decides which image is reduced; the references make the result replace that image for
    // all later steps.
    const bool isImageLarger = image.width > reference.width;
    LinearImage& larger = isImageLarger ? image : reference;
    const LinearImage& smaller = isImageLarger ? reference : image;
    LinearImage reduced = boxDownsample(larger, smaller.width, smaller.height);
    if (reduced.isEmpty()) {
      std::fprintf(stderr, "refcompare: %d x %d is not a whole multiple of %d x %d\n", larger.width, larger.height,
                   smaller.width, smaller.height);
      return 2;
    }
    larger = std::move(reduced);
    if (!downsampledPath.empty() && !writeLinearImage(downsampledPath, larger, &error)) {
      std::fprintf(stderr, "refcompare: %s\n", error.c_str());
      return 1;
    }
  }
  // Clipping follows the averaging because the order changes the result: a block of 4, 0, 0, 0
  // averages to 1, but clipped first it would average to 0.25. The downsampled files are already
  // written and keep their unclipped values; everything below works on the clipped ones.
  if (isClipped) {
    image = clipped(image);
    reference = clipped(reference);
  }
  // Must come before cropping: crops of differently sized images can have the same size and yet
  // show different parts of the picture, which compareImages could not notice.
  if (region && (image.width != reference.width || image.height != reference.height)) {
    std::fprintf(stderr, "refcompare: --region needs images of one size (--downsample reduces the larger)\n");
    return 2;
  }
  // Only the figures are cropped. The images stay whole, so probes, worst pixels and written files
  // keep the coordinates of the full image.
  const auto figures = region ? compareImages(crop(image, *region), crop(reference, *region))
                              : compareImages(image, reference);
  // Past this point both images have the same size and are not empty, which the indexing below
  // relies on.
  if (!figures) {
    std::fprintf(stderr, "refcompare: the image is %d x %d, the reference %d x %d (--downsample reduces the larger)\n",
                 image.width, image.height, reference.width, reference.height);
    return 2;
  }
  std::printf("%s", formatFigures(*figures).c_str());
  if (!regionsPath.empty()) {
    // The region image is not downsampled, so it must already have the size the compared images
    // have now.
    const LinearImage regions = readLinearImage(regionsPath, &error);
    if (regions.isEmpty()) {
      std::fprintf(stderr, "refcompare: %s\n", error.c_str());
      return 1;
    }
    std::vector<RegionLabel> labels;
    if (!regionLabelsPath.empty()) {
      auto read = readRegionLabels(regionLabelsPath, &error);
      if (!read) {
        std::fprintf(stderr, "refcompare: %s\n", error.c_str());
        return 1;
      }
      labels = std::move(*read);
    }
    const auto table = compareRegions(image, reference, regions, labels);
    // The compared images are known to match and all three are non-empty, so a missing table means
    // the region image has another size.
    if (!table) {
      std::fprintf(stderr, "refcompare: the region image is %d x %d, the compared images %d x %d\n", regions.width,
                   regions.height, image.width, image.height);
      return 2;
    }
    std::printf("%s", formatRegionTable(*table).c_str());
  }
  if (worst > 0) {
    std::vector<std::pair<float, int>> errors;
    for (int p = 0; p < image.width * image.height; ++p) {
      float sum = 0.0f;
      for (int c = 0; c < 3; ++c) {
        sum += std::abs(image.rgb[static_cast<std::size_t>(p) * 3 + static_cast<std::size_t>(c)] -
                        reference.rgb[static_cast<std::size_t>(p) * 3 + static_cast<std::size_t>(c)]);
      }
      // A NaN would break the ordering that the sort needs, so a non-finite sum becomes a huge
      // finite one. Such pixels head the list, although the figures count non-finite values as 0.
      errors.emplace_back(std::isfinite(sum) ? sum : 1e30f, p);
    }
    // Keeps the middle iterator of the sort within the list when more pixels are asked for than
    // exist.
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(worst), errors.size());
    std::partial_sort(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(count), errors.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < count; ++i) {
      // Turns the row-major index back into a position: at width 1280, index 2565 is x 5, y 2.
      // These follow the probes from the command line and are printed by the same loop.
      probes.emplace_back(errors[i].second % image.width, errors[i].second / image.width);
    }
  }
  for (const auto& [x, y] : probes) {
    // Checked only now because the final size is known after downsampling. A probe outside ends
    // the run before the preview and the difference are written.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
      std::fprintf(stderr, "refcompare: probe %d,%d lies outside the image\n", x, y);
      return 2;
    }
    std::printf("probe %d,%d image %.5f %.5f %.5f reference %.5f %.5f %.5f\n", x, y, image.at(x, y, 0),
                image.at(x, y, 1), image.at(x, y, 2), reference.at(x, y, 0), reference.at(x, y, 1),
                reference.at(x, y, 2));
  }
  if (!previewPath.empty() && !writeLinearImage(previewPath, image, &error)) {
    std::fprintf(stderr, "refcompare: %s\n", error.c_str());
    return 1;
  }
  // The sizes are equal here, so the difference is not empty; with --clip it is taken between the
  // clipped values.
  if (!differencePath.empty() && !writeLinearImage(differencePath, signedDifference(image, reference), &error)) {
    std::fprintf(stderr, "refcompare: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
