/*
 * Answers the per-view check from a table that a scenario fills through ObjectViewChecks, and
 * records each check with the answer it got. Table and record sit in one shared instance created
 * on first use; the mutex guards the table.
 */
#include "host/plugins/ObjectData.h"

#include <map>
#include <mutex>
#include <utility>

#include "host/detail/RecordLog.h"

namespace kvhost {

namespace {

struct Checks {
  std::mutex mutex;
  std::map<std::pair<const BaseObject*, const BaseDraw*>, Int32> answers;
  detail::RecordLog<ObjectViewChecks::Call> calls;
};

Checks& checks() {
  static Checks instance;
  return instance;
}

}  // namespace

Int32 CheckObjectView(BaseObject* object, Int32 value, BaseDraw* view, BaseDrawHelp* help) {
  Checks& c = checks();
  Int32 answer = 0;
  {
    std::lock_guard lock(c.mutex);
    // The exact view wins over the null-view entry: with 1 set for null and 0 for view A, A gets 0
    // and other views get 1.
    auto found = c.answers.find({object, view});
    if (found == c.answers.end()) {
      found = c.answers.find({object, nullptr});
    }
    if (found != c.answers.end()) {
      answer = found->second;
    }
  }
  c.calls.add({object, value, view, help, answer});
  return answer;
}

void ObjectViewChecks::setAnswer(const BaseObject* object, const BaseDraw* view, Int32 answer) {
  Checks& c = checks();
  std::lock_guard lock(c.mutex);
  c.answers[{object, view}] = answer;
}

std::vector<ObjectViewChecks::Call> ObjectViewChecks::calls() { return checks().calls.all(); }

void ObjectViewChecks::reset() {
  Checks& c = checks();
  {
    std::lock_guard lock(c.mutex);
    c.answers.clear();
  }
  c.calls.clear();
}

}  // namespace kvhost
