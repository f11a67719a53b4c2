#include "base/data/TimelineLogger.h"

#include "platform/Thread.h"

namespace quillo::data {

std::unique_ptr<ProfilerScope> TimelineLogger::beginEntry(const std::string& name, const std::string& category,
                                                          const std::string& remark) {
  auto entry = std::make_shared<ProfilerEntry>();
  entry->name = name;
  entry->category = category;
  entry->remark = remark;
  entry->threadName = getThreadName();
  entry->start();
  std::unique_ptr<ProfilerScope> scope(new ProfilerScope(entry));
  std::lock_guard lock(m_entryMutex);
  m_entries.push_back(std::move(entry));
  return scope;
}

ProfilerEntryList TimelineLogger::getEntries() const {
  std::lock_guard lock(m_entryMutex);
  ProfilerEntryList copy;
  copy.reserve(m_entries.size());
  for (const auto& entry : m_entries) {
    if (entry && !entry->excluded) {
      copy.push_back(entry);
    }
  }
  return copy;
}

void TimelineLogger::clear() {
  std::lock_guard lock(m_entryMutex);
  m_entries.clear();
}

std::string TimelineLogger::getThreadName() const {
  const std::uint32_t id = quillo::platform::currentThreadId();
  {
    std::lock_guard lock(m_threadNameMutex);
    if (const auto found = m_threadNames.find(id); found != m_threadNames.end()) {
      return found->second;
    }
  }
  return std::to_string(id);
}

void TimelineLogger::setThreadName(const std::string& name) {
  const std::uint32_t id = quillo::platform::currentThreadId();
  std::lock_guard lock(m_threadNameMutex);
  m_threadNames[id] = name;
}

}  // namespace quillo::data
