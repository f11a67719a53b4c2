/*
 * Works out default values for preferences, checks a standalone program path before it is
 * accepted, and converts dates to and from text. The validator reports through its returned text,
 * where empty means accepted. Dates are formatted and parsed with the same pair of patterns, which
 * must stay shared for stored text to be read back.
 */
#include "plugin/constants/PreferenceDefaults.h"

#include <filesystem>
#include <fstream>

#include "host/services/HostFacts.h"
#include "host/values/BaseContainer.h"
#include "logging/Log.h"
#include "platform/ProgramFiles.h"
#include "plugin/core/StringHelper.h"

namespace pryden {

namespace {

#ifdef _WIN32
constexpr const char* kStandaloneFileName = "Kalvo.exe";
#else
constexpr const char* kStandaloneFileName = "Kalvo";
#endif

constexpr const char* kDatePattern = "DD.MM.YYYY";
constexpr const char* kTimePattern = "HH::MM:SS";

}  // namespace

kvhost::Filename defaultStandalonePath() {
  const std::filesystem::path folder = quillo::platform::programFolder();
  // An empty folder would make the path below relative, and so dependent on the working directory.
  if (folder.empty()) {
    return {};
  }
  const std::filesystem::path program = folder / "KALVO" / kStandaloneFileName;
  std::error_code error;
  // The error_code overload turns a file system error into false instead of an exception. Opening
  // the file also rules out a program this user cannot read.
  if (!std::filesystem::is_regular_file(program, error) || !std::ifstream(program, std::ios::binary).is_open()) {
    return {};
  }
  return kvhost::Filename(kvhost::String(program.string()));
}

std::string validateStandalonePath(const kvhost::GeData& value) {
  if (value.GetType() != kvhost::kDataFilename) {
    return kStandalonePathTypeMessage;
  }
  const kvhost::Filename name = value.GetFilename();
  // An empty path is accepted: it means no program is chosen.
  if (name.IsEmpty()) {
    return {};
  }
  if (const std::string problem = quillo::platform::programFileProblem(StringHelper::toStdString(name));
      !problem.empty()) {
    // The detailed reason goes to the log only; the caller gets the fixed message.
    LOG(WARNING) << "[Preferences] The standalone program is refused: " << problem;
    return kStandalonePathProgramMessage;
  }
  return {};
}

kvhost::Int32 defaultShaderRenderThreadCount() {
  const kvhost::Int32 threads = kvhost::GetHardwareThreadCount();
  if (threads < 2) {
    return 1;
  }
  // Leaves some threads free: one up to 6, two from 7 to 10, four above that. So 6 gives 5, 8
  // gives 6, 10 gives 8, and 11 drops to 7.
  const kvhost::Int32 count = threads > 10 ? threads - 4 : threads - 1 - (threads > 6 ? 1 : 0);
  return count < 1 ? 1 : count;
}

bool threadCountChoices(kvhost::BaseContainer& choices) {
  choices.SetString(1, "1");
  const kvhost::Int32 threads = kvhost::GetHardwareThreadCount();
  // Each entry's id is the thread count itself. After 1 come the even counts only, so 8 threads
  // offer 1, 2, 4, 6 and 8, and 7 threads stop at 6.
  for (kvhost::Int32 count = 2; count <= threads; count += 2) {
    choices.SetString(count, kvhost::String::IntToString(count));
  }
  return true;
}

// The match is exact and case-sensitive; any other word, an empty one included, gives 4.
kvhost::Int32 defaultUpdateChannel(std::string_view channelWord) { return channelWord == "Preview" ? 2 : 4; }

kvhost::String formatPreferenceDate(const kvhost::DateTime& value) {
  kvhost::DateTimeFormatter formatter;
  formatter.SetFormat(kDatePattern, kTimePattern);
  return formatter.Format(value);
}

kvhost::DateTime parsePreferenceDate(const kvhost::String& text) {
  kvhost::DateTimeParser parser;
  parser.SetFormat(kDatePattern, kTimePattern);
  kvhost::DateTime value;
  // A text read in part would give a date nobody stored: take none of it.
  return parser.Parse(text, value) ? value : kvhost::DateTime{};
}

}  // namespace pryden
