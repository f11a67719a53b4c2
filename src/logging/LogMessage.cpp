#include "logging/LogMessage.h"

#include <ctime>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

namespace quillo::logging {

const char* levelName(Level level) {
  switch (level) {
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Warning: return "WARNING";
    case Level::Fatal: return "FATAL";
  }
  return "UNKNOWN";
}

std::string qualifiedFunctionName(std::string_view signature) {
  // The parameter list opens at the first '(' outside angle brackets, except the one of "operator()".
  int depth = 0;
  std::size_t open = std::string_view::npos;
  for (std::size_t i = 0; i < signature.size(); ++i) {
    const char c = signature[i];
    if (c == '<') {
      ++depth;
    } else if (c == '>' && depth > 0) {
      --depth;
    } else if (c == '(' && depth == 0) {
      if (signature.substr(0, i).ends_with("operator") && signature.substr(i).starts_with("()")) {
        ++i;
        continue;
      }
      open = i;
      break;
    }
  }
  if (open == std::string_view::npos) {
    return std::string(signature);
  }
  const std::string_view head = signature.substr(0, open);
  // The return type and keywords end at the last blank outside angle brackets.
  depth = 0;
  std::size_t start = 0;
  for (std::size_t i = head.size(); i-- > 0;) {
    const char c = head[i];
    if (c == '>') {
      ++depth;
    } else if (c == '<' && depth > 0) {
      --depth;
    } else if (c == ' ' && depth == 0) {
      // "operator new", "operator bool" and the like keep their blank.
      if (head.substr(0, i).ends_with("operator")) {
        continue;
      }
      start = i + 1;
      break;
    }
  }
  return std::string(head.substr(start));
}

const char* internedFunctionName(const char* signature) {
  if (signature == nullptr) {
    return "";
  }
  // Never destroyed: statements may still log while static objects are torn down at exit.
  static auto* mutex = new std::mutex;
  static auto* names = new std::unordered_map<const char*, std::string>;
  std::lock_guard lock(*mutex);
  auto [found, isNew] = names->try_emplace(signature);
  if (isNew) {
    found->second = qualifiedFunctionName(signature);
  }
  return found->second.c_str();
}

std::string LogMessage::toString() const {
  const auto seconds = std::chrono::system_clock::to_time_t(time);
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count() % 1000000;
  std::tm local{};
  localtime_r(&seconds, &local);
  return fmt::format("{:04}/{:02}/{:02} {:02}:{:02}:{:02}.{:06} {} [{}:{} {}] {}", local.tm_year + 1900,
                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, micros,
                     levelName(level), file, line, function, text);
}

}  // namespace quillo::logging
