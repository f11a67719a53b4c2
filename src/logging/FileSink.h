#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "logging/ILogSink.h"

namespace quillo::logging {

// Writes records as text lines into "<prefix>.<yyyyMMdd-HHmmss>.log" in a folder (created when missing).
class FileSink : public ILogSink {
public:
  FileSink(const std::string& prefix, const std::filesystem::path& folder);

  // False when the file could not be created; the sink then drops what it receives.
  bool isOpen() const { return m_file.is_open(); }
  const std::filesystem::path& path() const { return m_path; }

  void receive(const LogMessage& message) override;
  void flush() override;

private:
  std::filesystem::path m_path;
  std::ofstream m_file;
};

}  // namespace quillo::logging
