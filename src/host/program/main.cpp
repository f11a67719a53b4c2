// kvhost: the test host program. It loads a plug-in module, runs its lifecycle and what the
// options ask for, and writes what the host captured.
//
//   kvhost [--plugin <module>] [--document <file>] [--command <id>[:<sub-id>]]... [--timers <ms>]
//          [--host-version <n>] [--interface-version <n>] [--version-type <n>] [--program <name>]
//          [--host-arg <text>]... [--prefs <file>] [--plugin-folder <folder>]
//          [--host-folder <kind>=<folder>]... [--threads <n>] [--view-contexts] [--capture <file>|-]
//          [--render <image> [--frames <first>:<last>]] [--viewport <image>]
//
// The order of a run (HostScenario's, written down there): the host facts and the world
// preferences (--prefs, a container in the document file's "kvhost-preferences" form) are set
// first; then the module starts (action 1, message 0, message 1, message 1002 with the --host-arg
// texts, action 2, message 1001188); then --document is loaded and made active, the --command
// runs are made in the order given, the timers run for --timers milliseconds of the host's fake
// clock (polled every millisecond); then message 1001084 and action 3. With --view-contexts the
// document's views get their OpenGL contexts right after the document is loaded, before any
// command, timer or draw runs: hidden GLFW windows in the order the document file gives, the first
// the share root unless the API version (--interface-version) is 24000 or more (ViewGlContexts).
// X11 is made thread-safe (XInitThreads) before anything else, because the plug-in's engine thread
// creates windows and polls events while this main thread makes contexts current; after the views'
// contexts exist, the main thread makes no other GLFW call. The special events posted so
// far are pumped to the message plug-ins after the start, the document, each command and each
// timer poll. After the timers, --render renders the document's active render data through the
// render driver (a picture-viewer render; --frames in place of its frame range) and prints the
// result ("render result <code> <name>") on standard output; when it is OK it writes each frame's
// buffers (RenderImages): the RGBA buffer at the path, every other buffer beside it as
// "<stem>.<type>-<id><suffix>", and with several frames the frame number after the stem
// ("<stem>.0012.png", "<stem>.0012.100-0.png"). The image is a .png (an 8-bit buffer unchanged, a
// 16- or 32-bit one as a 16-bit PNG) or an .exr (32-bit floats). --viewport then draws the active
// view once (a draw pass; its context is made here when --view-contexts did not make it) and
// writes its read-back, top row first, as an 8-bit PNG or an EXR. The capture (HostScenario's
// "kvhost-capture" form, with the host's log lines under "log") is written last, also after a
// failure.
//
// Exit codes: 0 success; 1 the options cannot be used; 2 the module cannot be loaded or has no
// c4d_main; 3 the module refuses to initialise or to start; 4 the document file is refused; 5 the
// preference file is refused; 6 the capture cannot be written; 7 the views' OpenGL contexts cannot
// be made; 8 the render cannot start or its result is not OK; 9 an image cannot be written; 10 the
// view cannot be drawn. A failure prints one line naming the cause to standard error.

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/draw/BaseDraw.h"
#include "host/draw/DrawPass.h"
#include "host/gl/ViewGlContexts.h"
#include "host/nodes/BaseDocument.h"
#include "host/scenario/RenderImages.h"
#include "host/scenario/DocumentFile.h"
#include "host/scenario/HostScenario.h"
#include "logging/CaptureSink.h"
#include "logging/LogWorker.h"

// Xlib's declaration; its header's macros (Bool among them) would clash with the host's types.
extern "C" int XInitThreads();

namespace {

using kvhost::Int32;
using kvhost::Int64;

struct CommandRequest {
  Int32 id = 0;
  std::optional<Int32> subId;
};

struct Options {
  std::string plugin;
  std::string document;
  std::vector<CommandRequest> commands;
  Int64 timers = 0;
  std::optional<Int32> hostVersion;
  std::optional<Int32> interfaceVersion;
  std::optional<Int32> versionType;
  std::optional<std::string> program;
  std::vector<std::string> hostArguments;
  std::string prefs;
  std::optional<std::string> pluginFolder;
  std::vector<std::pair<Int32, std::string>> hostFolders;
  std::optional<Int32> threads;
  std::string capture;
  bool viewContexts = false;
  std::string render;
  std::optional<std::pair<Int32, Int32>> frames;
  std::string viewport;
  bool help = false;
};

constexpr const char* kUsage =
    "usage: kvhost [--plugin <module>] [--document <file>] [--command <id>[:<sub-id>]]... [--timers <ms>]\n"
    "              [--host-version <n>] [--interface-version <n>] [--version-type <n>] [--program <name>]\n"
    "              [--host-arg <text>]... [--prefs <file>] [--plugin-folder <folder>]\n"
    "              [--host-folder <kind>=<folder>]... [--threads <n>] [--view-contexts] [--capture <file>|-]\n";

template <typename Number>
bool readNumber(std::string_view text, Number& value) {
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && status == std::errc() && end == text.data() + text.size();
}

// The options; false with the reason.
bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help") {
      options.help = true;
      continue;
    }
    if (option == "--view-contexts") {
      options.viewContexts = true;
      continue;
    }
    if (i + 1 >= argc) {
      error = "the option " + std::string(option) + " needs a value (or is unknown)";
      return false;
    }
    const std::string_view value = argv[++i];
    const auto number = [&](auto& target) {
      if (!readNumber(value, target)) {
        error = "the option " + std::string(option) + " takes a number, not '" + std::string(value) + "'";
        return false;
      }
      return true;
    };
    const auto optionalNumber = [&](std::optional<Int32>& target) {
      Int32 n = 0;
      if (!number(n)) {
        return false;
      }
      target = n;
      return true;
    };
    if (option == "--plugin") {
      options.plugin = value;
    } else if (option == "--document") {
      options.document = value;
    } else if (option == "--command") {
      CommandRequest request;
      const auto colon = value.find(':');
      Int32 subId = 0;
      if (!readNumber(value.substr(0, colon), request.id) ||
          (colon != std::string_view::npos && !readNumber(value.substr(colon + 1), subId))) {
        error = "--command takes <id> or <id>:<sub-id>, not '" + std::string(value) + "'";
        return false;
      }
      if (colon != std::string_view::npos) {
        request.subId = subId;
      }
      options.commands.push_back(request);
    } else if (option == "--timers") {
      if (!number(options.timers)) {
        return false;
      }
      if (options.timers < 0) {
        error = "--timers takes milliseconds of 0 or more";
        return false;
      }
    } else if (option == "--host-version") {
      if (!optionalNumber(options.hostVersion)) {
        return false;
      }
    } else if (option == "--interface-version") {
      if (!optionalNumber(options.interfaceVersion)) {
        return false;
      }
    } else if (option == "--version-type") {
      if (!optionalNumber(options.versionType)) {
        return false;
      }
    } else if (option == "--program") {
      options.program = std::string(value);
    } else if (option == "--host-arg") {
      options.hostArguments.emplace_back(value);
    } else if (option == "--prefs") {
      options.prefs = value;
    } else if (option == "--plugin-folder") {
      options.pluginFolder = std::string(value);
    } else if (option == "--host-folder") {
      const auto equals = value.find('=');
      Int32 kind = 0;
      if (equals == std::string_view::npos || !readNumber(value.substr(0, equals), kind)) {
        error = "--host-folder takes <kind>=<folder>, not '" + std::string(value) + "'";
        return false;
      }
      options.hostFolders.emplace_back(kind, std::string(value.substr(equals + 1)));
    } else if (option == "--threads") {
      if (!optionalNumber(options.threads)) {
        return false;
      }
    } else if (option == "--capture") {
      options.capture = value;
    } else if (option == "--render" || option == "--viewport") {
      if (!kvhost::isRenderImagePath(std::string(value))) {
        error = std::string(option) + " takes a .png or .exr file, not '" + std::string(value) + "'";
        return false;
      }
      (option == "--render" ? options.render : options.viewport) = value;
    } else if (option == "--frames") {
      const auto colon = value.find(':');
      Int32 first = 0, last = 0;
      if (colon == std::string_view::npos || !readNumber(value.substr(0, colon), first) ||
          !readNumber(value.substr(colon + 1), last)) {
        error = "--frames takes <first>:<last>, not '" + std::string(value) + "'";
        return false;
      }
      if (last < first) {
        error = "--frames " + std::string(value) + ": the last frame lies before the first";
        return false;
      }
      options.frames = std::make_pair(first, last);
    } else {
      error = "unknown option " + std::string(option);
      return false;
    }
  }
  if (options.frames && options.render.empty()) {
    error = "--frames needs --render";
    return false;
  }
  if ((!options.render.empty() || !options.viewport.empty()) && options.document.empty()) {
    error = "--render and --viewport need --document";
    return false;
  }
  return true;
}

int fail(int code, const std::string& cause) {
  std::fprintf(stderr, "kvhost: %s\n", cause.c_str());
  return code;
}

const char* renderResultName(Int32 result) {
  switch (result) {
    case kvhost::kRenderResultOk: return "OK";
    case kvhost::kRenderResultAssetMissing: return "ASSETMISSING";
    case kvhost::kRenderResultUserBreak: return "USERBREAK";
    case kvhost::kRenderNotStarted: return "NOTSTARTED";
    default: return "FAILED";
  }
}

// --render: the exit code, with the cause of a failure.
int renderFinal(kvhost::HostScenario& host, kvhost::BaseDocument& document, const Options& options, std::string& cause) {
  kvhost::RenderRequest request;
  request.document = &document;
  request.frames = options.frames;
  const kvhost::RenderRun run = host.renderFinal(request);
  std::printf("render result %d %s\n", static_cast<int>(run.result), renderResultName(run.result));
  std::fflush(stdout);
  if (run.result == kvhost::kRenderNotStarted) {
    cause = "the render of " + options.document + " cannot start: " + run.refusal;
    return 8;
  }
  if (run.result != kvhost::kRenderResultOk) {
    cause = "the render of " + options.document + " ended with result " + std::to_string(run.result) + " (" +
            renderResultName(run.result) + ")";
    return 8;
  }
  for (const kvhost::RenderImageFile& file : kvhost::renderImageFiles(run, options.render)) {
    std::string error;
    if (!kvhost::writeRenderBuffer(*file.buffer, file.path, error)) {
      cause = "the image " + file.path + " cannot be written: " + error;
      return 9;
    }
  }
  return 0;
}

// --viewport: the exit code, with the cause of a failure.
int drawViewport(kvhost::HostScenario& host, kvhost::ViewGlContexts& contexts, kvhost::BaseDocument& document,
                 const Options& options, std::string& cause) {
  kvhost::BaseDraw* view = document.GetActiveBaseDraw();
  if (view == nullptr) {
    cause = "the document " + options.document + " has no active view to draw";
    return 10;
  }
  if (view->glContext() == nullptr && !contexts.create(document, host.hostInterface().sharesGlContexts())) {
    cause = "the OpenGL contexts of the views of " + options.document + " cannot be made";
    return 7;
  }
  if (!kvhost::RunDrawPass(document, *view) || !view->makeGlContextCurrent()) {
    cause = "the active view of " + options.document + " cannot be drawn";
    return 10;
  }
  const std::vector<std::uint8_t> pixels = view->glContext()->readPixels();
  view->glContext()->release();
  const Int32 width = view->frameWidth();
  const Int32 height = view->frameHeight();
  if (width < 1 || height < 1 || pixels.size() != static_cast<std::size_t>(width) * height * 4) {
    cause = "the active view of " + options.document + " read back no pixels";
    return 10;
  }
  kvhost::VPBuffer image(width, height, kvhost::kVPBufferRgba, 8);
  for (Int32 y = 0; y < height; ++y) {
    image.SetLine(0, y, width, pixels.data() + static_cast<std::size_t>(y) * width * 4, 8, false);
  }
  std::string error;
  if (!kvhost::writeRenderBuffer(image, options.viewport, error)) {
    cause = "the image " + options.viewport + " cannot be written: " + error;
    return 9;
  }
  return 0;
}

// Runs the host; the exit code, with the cause of a failure.
int run(kvhost::HostScenario& host, kvhost::ViewGlContexts& contexts, const Options& options, std::string& cause) {
  if (options.hostVersion) host.setHostVersion(*options.hostVersion);
  if (options.interfaceVersion) host.setInterfaceVersion(*options.interfaceVersion);
  if (options.versionType) host.setVersionType(*options.versionType);
  if (options.program) host.setExecutablePath(kvhost::Filename(kvhost::String(*options.program)));
  if (options.pluginFolder) host.setPluginFolder(kvhost::Filename(kvhost::String(*options.pluginFolder)));
  for (const auto& [kind, folder] : options.hostFolders) {
    host.setHostFolder(kind, kvhost::Filename(kvhost::String(folder)));
  }
  if (options.threads) host.setHardwareThreadCount(*options.threads);
  host.setHostArguments(options.hostArguments);
  host.useFakeClock();
  if (!options.prefs.empty()) {
    kvhost::DocumentFileError error;
    auto preferences = kvhost::DocumentFile::loadPreferences(options.prefs, error);
    if (!preferences) {
      cause = "the preference file " + options.prefs + " is refused: " + error.text();
      return 5;
    }
    host.worldPreferences() = *preferences;
  }
  if (!options.plugin.empty()) {
    if (!host.loadModule(options.plugin, cause)) {
      return 2;
    }
    if (!host.startModule(cause)) {
      cause = options.plugin + ": " + cause;
      return 3;
    }
    host.pumpEvents();
  }
  kvhost::BaseDocument* document = nullptr;
  if (!options.document.empty()) {
    std::string error;
    document = host.loadDocument(options.document, error);
    if (document == nullptr) {
      cause = "the document " + options.document + " is refused: " + error;
      return 4;
    }
    if (options.viewContexts && !contexts.create(*document, host.hostInterface().sharesGlContexts())) {
      cause = "the OpenGL contexts of the views of " + options.document + " cannot be made";
      return 7;
    }
    host.pumpEvents();
  }
  for (const CommandRequest& command : options.commands) {
    host.runCommand(command.id, command.subId);
    host.pumpEvents();
  }
  if (options.timers > 0) {
    host.runTimers(options.timers);
  }
  if (!options.render.empty()) {
    if (const int code = renderFinal(host, *document, options, cause); code != 0) {
      return code;
    }
  }
  if (!options.viewport.empty()) {
    return drawViewport(host, contexts, *document, options, cause);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  XInitThreads();
  Options options;
  std::string error;
  if (!parseOptions(argc, argv, options, error)) {
    std::fputs(kUsage, stderr);
    return fail(1, error);
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // What the host logs goes into the capture, not onto the terminal.
  auto log = std::make_shared<quillo::logging::CaptureSink>();
  quillo::logging::LogWorker::start().addSink(log);

  std::string cause;
  int code = 0;
  std::string capture;
  {
    kvhost::HostScenario host;
    // Destroyed before the host: the views' contexts go after the module has ended.
    kvhost::ViewGlContexts contexts;
    code = run(host, contexts, options, cause);
    host.endModule();
    quillo::logging::LogWorker::instance()->flush();
    std::vector<std::string> lines;
    for (const auto& message : log->messages()) {
      lines.push_back(std::string(quillo::logging::levelName(message.level)) + " " + message.text);
    }
    capture = host.capture(lines);
  }
  quillo::logging::LogWorker::shutdown();
  if (!options.capture.empty()) {
    if (options.capture == "-") {
      std::fwrite(capture.data(), 1, capture.size(), stdout);
    } else {
      std::ofstream out(options.capture, std::ios::binary | std::ios::trunc);
      out << capture;
      out.close();
      if (!out && code == 0) {
        return fail(6, "the capture cannot be written to " + options.capture);
      }
    }
  }
  return code == 0 ? 0 : fail(code, cause);
}
