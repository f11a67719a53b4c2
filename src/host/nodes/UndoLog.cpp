/*
 * Keeps undo steps in groups, next to a flat log of calls. A depth counter tracks nesting, and
 * while it is above zero the last group is the open one that add fills. An undo takes a closed
 * group out for good, so nothing here can redo it.
 */
#include "host/nodes/UndoLog.h"

#include "host/nodes/BaseList2D.h"
#include "logging/Log.h"

namespace kvhost {

struct UndoLog::Step {
  Int32 type = 0;
  BaseLink node;
  std::unique_ptr<BaseList2D> snapshot;
};

struct UndoLog::Group {
  std::vector<Step> steps;
};

UndoLog::UndoLog() = default;

// Defined here because destroying the groups needs the complete Group type, which the header only
// declares.
UndoLog::~UndoLog() = default;

void UndoLog::record(UndoRecord::Call call, Int32 type, BaseList2D* node) {
  UndoRecord entry;
  entry.call = call;
  entry.type = type;
  if (node != nullptr) {
    entry.node.SetLink(node);
    entry.nodeType = node->GetType();
    entry.nodeName = node->GetName();
  }
  m_records.push_back(std::move(entry));
}

Bool UndoLog::start() {
  // Start, start, end, end takes the depth through 1, 2, 1, 0 and creates a single group, which
  // stays even if no step is added.
  if (m_depth++ == 0) {
    m_groups.push_back(std::make_unique<Group>());
  }
  record(UndoRecord::Call::Start, 0, nullptr);
  return true;
}

Bool UndoLog::add(Int32 type, BaseList2D* node) {
  if (m_depth == 0) {
    LOG(WARNING) << "[Host] AddUndo(" << type << "): no undo group is open";
    return false;
  }
  if (node == nullptr) {
    LOG(WARNING) << "[Host] AddUndo(" << type << "): no node";
    return false;
  }
  Step step;
  step.type = type;
  step.node.SetLink(node);
  // The state is copied at this moment, so a change step added after the edit would restore the
  // edited state.
  if (type == kUndoChange) {
    step.snapshot = BaseList2D::snapshotOf(*node);
  }
  m_groups.back()->steps.push_back(std::move(step));
  record(UndoRecord::Call::Add, type, node);
  return true;
}

Bool UndoLog::end() {
  if (m_depth == 0) {
    LOG(WARNING) << "[Host] EndUndo: no undo group is open";
    return false;
  }
  --m_depth;
  record(UndoRecord::Call::End, 0, nullptr);
  return true;
}

Int32 UndoLog::groupCount() const {
  // An open group is stored but cannot be undone yet: three groups with the last one open count as
  // 2.
  return static_cast<Int32>(m_groups.size()) - (m_depth > 0 ? 1 : 0);
}

Bool UndoLog::undo() {
  if (groupCount() <= 0) {
    return false;
  }
  // The open group, if any, is the last; the one to undo is the last closed one.
  const auto at = m_groups.end() - (m_depth > 0 ? 2 : 1);
  // The count check above guarantees that this position exists. The group is moved out first
  // because erase destroys the slot; an open group behind it moves up and stays last.
  std::unique_ptr<Group> group = std::move(*at);
  m_groups.erase(at);
  // If a node was added and then changed, going backwards restores it while it still exists and
  // frees it afterwards. With two changes to one node, the older snapshot is applied last and
  // wins.
  for (auto step = group->steps.rbegin(); step != group->steps.rend(); ++step) {
    ILinkTarget* target = step->node.target();
    if (target == nullptr) {
      continue;
    }
    BaseList2D* node = target->linkNode();
    if (step->type == kUndoChange && step->snapshot) {
      step->snapshot->restoreOnto(*node);
    } else if (step->type == kUndoNew) {
      node->Remove();
      delete node;
    }
  }
  record(UndoRecord::Call::Undo, 0, nullptr);
  return true;
}

}  // namespace kvhost
