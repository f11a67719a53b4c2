#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/IUrlOpener.h"

namespace quillo::platform {

// Installed as the process's URL opener while it lives: records each address and answers as told
// (true at first). Starts nothing. Any thread.
class RecordingUrlOpener final : public IUrlOpener {
public:
  RecordingUrlOpener();
  ~RecordingUrlOpener() override;
  RecordingUrlOpener(const RecordingUrlOpener&) = delete;
  RecordingUrlOpener& operator=(const RecordingUrlOpener&) = delete;

  bool openUrl(const std::string& url) override;

  void setAnswer(bool answer);
  std::vector<std::string> addresses() const;

private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_addresses;
  bool m_answer = true;
  IUrlOpener* m_previous = nullptr;
};

}  // namespace quillo::platform
