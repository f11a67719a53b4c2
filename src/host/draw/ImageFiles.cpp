/*
 * Holds the process-wide settings for loading image files, namely the installed reader and the
 * forced results, and recognises file types by their leading bytes. The settings sit in one state
 * object behind one mutex, taken by each method that touches them. Recognition uses no shared
 * state and takes no lock.
 */
#include "host/draw/ImageFiles.h"

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

namespace kvhost {
namespace {

struct State {
  std::mutex mutex;
  std::shared_ptr<IImageFileReader> reader;
  std::optional<Int32> forcedForAll;
  std::map<String, Int32> forcedByPath;
};

State& state() {
  // Allocated once and never destroyed, so it can still be used while other static objects are
  // torn down at exit.
  static State* held = new State();
  return *held;
}

bool startsWith(const char* bytes, std::size_t count, const char* magic, std::size_t magicCount) {
  return count >= magicCount && std::memcmp(bytes, magic, magicCount) == 0;
}

}  // namespace

void ImageFiles::install(std::shared_ptr<IImageFileReader> reader) {
  std::lock_guard lock(state().mutex);
  state().reader = std::move(reader);
}

std::shared_ptr<IImageFileReader> ImageFiles::reader() {
  std::lock_guard lock(state().mutex);
  // Hands out a shared pointer, so a caller can go on reading without the lock, even if another
  // reader is installed meanwhile.
  return state().reader;
}

void ImageFiles::forceResult(std::optional<Int32> result) {
  std::lock_guard lock(state().mutex);
  state().forcedForAll = result;
}

void ImageFiles::forceResultFor(const Filename& path, std::optional<Int32> result) {
  std::lock_guard lock(state().mutex);
  if (result) {
    // Setting a path again replaces its earlier result.
    state().forcedByPath[path.GetString()] = *result;
  } else {
    state().forcedByPath.erase(path.GetString());
  }
}

std::optional<Int32> ImageFiles::forcedResult(const Filename& path) {
  std::lock_guard lock(state().mutex);
  // A result for the path wins over the one for all files. With -4 forced for all and 1 for one
  // path, that path answers 1.
  const auto found = state().forcedByPath.find(path.GetString());
  if (found != state().forcedByPath.end()) {
    return found->second;
  }
  return state().forcedForAll;
}

std::string ImageFiles::recognise(const std::string& path) {
  char head[16] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(head, sizeof head);
  // A short file fills only part of the buffer, and one that cannot be opened gives 0, so no
  // signature matches.
  const auto count = static_cast<std::size_t>(in.gcount());
  if (startsWith(head, count, "\x89PNG\r\n\x1a\n", 8)) return "png";
  if (startsWith(head, count, "\xff\xd8\xff", 3)) return "jpeg";
  // The lengths are passed explicitly because these signatures contain a zero byte. II marks
  // little-endian and MM big-endian files, which is why the zero changes sides; * is classic TIFF
  // and + is BigTIFF.
  if (startsWith(head, count, "II*\0", 4) || startsWith(head, count, "MM\0*", 4) ||
      startsWith(head, count, "II+\0", 4) || startsWith(head, count, "MM\0+", 4)) {
    return "tiff";
  }
  if (startsWith(head, count, "\x76\x2f\x31\x01", 4)) return "exr";
  if (startsWith(head, count, "#?RADIANCE", 10) || startsWith(head, count, "#?RGBE", 6)) return "hdr";
  return {};
}

void ImageFiles::reset() {
  std::lock_guard lock(state().mutex);
  // Clears both kinds of forced result under one lock, so no caller sees only one of them gone.
  state().forcedForAll.reset();
  state().forcedByPath.clear();
}

String GetImageResultText(Int32 result) {
  switch (result) {
    case kImageResultOk: return "OK";
    case kImageResultNoSuchFile: return "File not found";
    case kImageResultWrongType: return "Unknown file format";
    case kImageResultOutOfMemory: return "Not enough memory";
    case kImageResultFileError: return "File error";
    case kImageResultFileStructure: return "Damaged file structure";
    case kImageResultUnknown: return "Unknown error";
    case kImageResultParameterError: return "Wrong parameter";
    case kImageResultThreadCancelled: return "Cancelled";
    default: return String("Unknown result ") + String::IntToString(result);
  }
}

}  // namespace kvhost
