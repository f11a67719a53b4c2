/*
 * Appends log records to a file whose name is fixed once, at construction, from the local time.
 */
#include "logging/FileSink.h"

#include <ctime>

#include <fmt/format.h>

namespace quillo::logging {

FileSink::FileSink(const std::string& prefix, const std::filesystem::path& folder) {
  // Taking the error code keeps a failed folder creation from throwing.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  m_path = folder / fmt::format("{}.{:04}{:02}{:02}-{:02}{:02}{:02}.log", prefix, local.tm_year + 1900,
                                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  // Append mode keeps existing content when two sinks get the same name within one second.
  m_file.open(m_path, std::ios::out | std::ios::app);
}

void FileSink::receive(const LogMessage& message) {
  if (m_file.is_open()) {
    m_file << message.toString() << '\n';
  }
}

void FileSink::flush() {
  if (m_file.is_open()) {
    m_file.flush();
  }
}

}  // namespace quillo::logging
