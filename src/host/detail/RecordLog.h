#pragma once

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace kvhost::detail {

// What the host records for tests (console lines, events, messages, command runs): appended from
// any thread, read as a copy, cleared by a reset.
template <typename Record>
class RecordLog {
public:
  // Appends; answers the record's index.
  std::size_t add(Record record) {
    std::lock_guard lock(m_mutex);
    m_records.push_back(std::move(record));
    return m_records.size() - 1;
  }
  // Changes the record at `index` (nothing when it is gone).
  template <typename Change>
  void update(std::size_t index, Change change) {
    std::lock_guard lock(m_mutex);
    if (index < m_records.size()) {
      change(m_records[index]);
    }
  }
  std::vector<Record> all() const {
    std::lock_guard lock(m_mutex);
    return m_records;
  }
  void clear() {
    std::lock_guard lock(m_mutex);
    m_records.clear();
  }

private:
  mutable std::mutex m_mutex;
  std::vector<Record> m_records;
};

}  // namespace kvhost::detail
