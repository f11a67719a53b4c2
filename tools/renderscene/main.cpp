// Renders a JSON scene folder through the renderer's own frame without a window and writes the
// linear image (tone mapping off, everything else as the scene says) as an EXR file, to be
// measured against a reference with refcompare. A PNG output gets the sRGB curve over [0, 1], as
// the window shows the default output profile: with --tone-mapped that is the picture the window
// shows (the README's picture is made so). With --material-ids it also writes the frame's
// "Material Id" export (each material's id colour, black where no object is) and beside it, with
// the extension .txt, one line "<r> <g> <b> <name>" per material: the region image and labels
// refcompare --regions reads. Needs an X display for its hidden context: run it under
// tools/with-xvfb.sh with Mesa's llvmpipe, as the tests are.
//
//   renderscene --output anchor.exr|anchor.png [--scene data/scenes/anchor] [--width 1280] [--height 720]
//               [--samples 16] [--only-light <id>] [--no-shadows] [--no-bloom]
//               [--reverse-depth on|off] [--tone-mapped] [--frames 2] [--material-ids ids.exr]
//
// Relative scene paths start at the source tree. Exit status 0 when the image was written, 1 when
// the frame or the file failed, 2 for a wrong command line.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ImageComparison.h"
#include "base/data/Folders.h"
#include "base/imageio/OpenImageLoader.h"
#include "engine/OfflineFrame.h"
#include "engine/StandardOutSink.h"
#include "settings/SettingsManager.h"
#include "settings/SettingsRegistry.h"
#include "logging/LogWorker.h"
#include "scenemodel/Light.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/VersionInformation.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: renderscene --output <file.exr|file.png> [--scene <folder>] [--width <px>] [--height <px>]\n"
               "                   [--samples <n>] [--only-light <id>] [--no-shadows] [--no-bloom]\n"
               "                   [--reverse-depth on|off] [--tone-mapped] [--frames <n>] [--material-ids <file.exr>]\n"
               "  defaults: the example scene data/scenes/anchor at 1280 x 720 with its own samples\n");
  return 2;
}

std::optional<int> parseInt(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 1 << 20) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

// RGBA rows of the frame's size (bottom first) as the RGB rows of an image, top first.
kalvo::refcompare::LinearImage topRowFirstRgb(const pryden::OfflineFrame& frame, const std::vector<float>& rgba) {
  kalvo::refcompare::LinearImage image;
  image.width = frame.width;
  image.height = frame.height;
  image.rgb.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 3);
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const std::size_t from = (static_cast<std::size_t>(frame.height - 1 - y) * frame.width + x) * 4;
      const std::size_t to = (static_cast<std::size_t>(y) * frame.width + x) * 3;
      for (int c = 0; c < 3; ++c) {
        image.rgb[to + c] = rgba[from + c];
      }
    }
  }
  return image;
}

// The material-id image and its labels beside it (the extension .txt).
bool writeMaterialIds(const pryden::OfflineFrame& frame, const std::filesystem::path& path) {
  std::string error;
  if (frame.materialIds.empty()) {
    std::fprintf(stderr, "renderscene: the frame has no material-id export (see the log)\n");
    return false;
  }
  if (!kalvo::refcompare::writeLinearImage(path.string(), topRowFirstRgb(frame, frame.materialIds), &error)) {
    std::fprintf(stderr, "renderscene: cannot write %s: %s\n", path.string().c_str(), error.c_str());
    return false;
  }
  const std::filesystem::path labelsPath = std::filesystem::path(path).replace_extension(".txt");
  std::FILE* labels = std::fopen(labelsPath.string().c_str(), "w");
  if (labels == nullptr) {
    std::fprintf(stderr, "renderscene: cannot write %s\n", labelsPath.string().c_str());
    return false;
  }
  std::fprintf(labels, "# <r> <g> <b> <name>: each material's colour in %s\n", path.filename().string().c_str());
  for (const auto& material : frame.materialColours) {
    std::fprintf(labels, "%.6f %.6f %.6f %s\n", material.colour[0], material.colour[1], material.colour[2],
                 material.name.empty() ? "(unnamed)" : material.name.c_str());
  }
  std::fprintf(labels, "0 0 0 (no object)\n");
  const bool isWritten = std::fclose(labels) == 0;
  if (isWritten) {
    std::printf("wrote %s and %s\n", path.string().c_str(), labelsPath.string().c_str());
  }
  return isWritten;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path sourceTree(KALVO_SOURCE_DIR);
  pryden::OfflineFrameRequest request;
  request.width = 1280;
  request.height = 720;
  std::filesystem::path scene = "data/scenes/anchor";
  std::string output;
  std::string materialIdsPath;
  std::optional<int> onlyLight;
  bool hasBloom = true;
  bool hasShadows = true;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    std::optional<int> number;
    if (argument == "--output" && hasValue) {
      output = argv[++i];
    } else if (argument == "--scene" && hasValue) {
      scene = argv[++i];
    } else if ((argument == "--width" || argument == "--height" || argument == "--samples" ||
                argument == "--only-light" || argument == "--frames") &&
               hasValue) {
      number = parseInt(argv[++i]);
      if (!number) {
        return usage();
      }
      if (argument == "--width") {
        request.width = *number;
      } else if (argument == "--height") {
        request.height = *number;
      } else if (argument == "--samples") {
        request.samples = *number;
      } else if (argument == "--frames") {
        request.frames = *number;
      } else {
        onlyLight = *number;
      }
    } else if (argument == "--material-ids" && hasValue) {
      materialIdsPath = argv[++i];
      request.withMaterialIds = true;
    } else if (argument == "--no-shadows") {
      hasShadows = false;
    } else if (argument == "--no-bloom") {
      hasBloom = false;
    } else if (argument == "--tone-mapped") {
      request.isLinear = false;
    } else if (argument == "--reverse-depth" && hasValue) {
      const std::string value = argv[++i];
      if (value != "on" && value != "off") {
        return usage();
      }
      request.isReverseDepth = value == "on";
    } else {
      return usage();
    }
  }
  if (output.empty()) {
    return usage();
  }
  request.sceneFolder = (scene.is_absolute() ? scene : sourceTree / scene).string();
  if (!hasBloom) {
    request.editSettings = [](pryden::shared::RenderSettings& settings) { settings.bloomEnabled = false; };
  }
  request.editLight = [onlyLight, hasShadows](pryden::shared::Light& light) {
    if (onlyLight) {
      light.enabled = light.id == quillo::data::Identifier(static_cast<std::uint64_t>(*onlyLight));
    }
    if (!hasShadows) {
      light.shadow.type = 0;
    }
  };
  // Warnings and errors of the renderer (refused records, shaders that fail) go to the console.
  quillo::logging::LogWorker::start().addSink(std::make_shared<pryden::StandardOutSink>());
  (void)pryden::StandardOutSink::setLogLevel("warn");
  if (!pryden::makeHiddenGlContext("renderscene")) {
    std::fprintf(stderr, "renderscene: no OpenGL 4.5 core context (run it under tools/with-xvfb.sh)\n");
    return 1;
  }
  quillo::data::setDataRoot(sourceTree);
  pryden::SettingsRegistry::instance().registerEngineDefaults(pryden::SettingsManager(),
                                                              pryden::shared::VersionInformation(), 3);
  const auto frame = pryden::renderOfflineFrame(request);
  pryden::SettingsRegistry::instance().reset();
  if (!frame) {
    std::fprintf(stderr, "renderscene: the frame of %s failed (see the log)\n", request.sceneFolder.c_str());
    return 1;
  }
  for (const auto& step : frame->unavailableSteps) {
    std::fprintf(stderr, "renderscene: step not available: %s\n", step.c_str());
  }
  if (std::filesystem::path(output).extension() == ".png") {
    std::string error;
    if (!kalvo::refcompare::writeLinearImage(output, topRowFirstRgb(*frame, frame->rgba), &error)) {
      std::fprintf(stderr, "renderscene: cannot write %s: %s\n", output.c_str(), error.c_str());
      return 1;
    }
  } else if (!quillo::imageio::OpenImageLoader::saveImage(output, frame->rgba.data(), frame->width, frame->height, 4,
                                                          true, false, true)) {
    std::fprintf(stderr, "renderscene: cannot write %s\n", output.c_str());
    return 1;
  }
  std::printf("wrote %s (%d x %d)\n", output.c_str(), frame->width, frame->height);
  if (!materialIdsPath.empty() && !writeMaterialIds(*frame, materialIdsPath)) {
    return 1;
  }
  quillo::logging::LogWorker::shutdown();
  return 0;
}
