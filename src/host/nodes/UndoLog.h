#pragma once

#include <memory>
#include <vector>

#include "host/values/BaseLink.h"
#include "host/values/String.h"

namespace kvhost {

class BaseList2D;

// Undo step types that this layer undoes (the host's numbers); steps of other types are recorded
// and left alone by an undo.
inline constexpr Int32 kUndoChange = 40;  // recorded before a node changes
inline constexpr Int32 kUndoNew = 44;     // recorded after a node was inserted

// One call as the log keeps it: what was called, the step type and the node (by link, so the record
// stays readable after the node is freed), with the node's type and name at the time of the call.
struct UndoRecord {
  enum class Call { Start, Add, End, Undo };

  Call call = Call::Start;
  Int32 type = 0;
  BaseLink node;
  Int32 nodeType = 0;
  String nodeName;
};

// The undo steps of one document.
// - StartUndo opens a group; nested starts are counted and the group closes with the outermost
//   EndUndo. AddUndo outside an open group, with a null node, and an EndUndo without a group are
//   refused (false, logged).
// - A change step (40) keeps a snapshot of the node's own state (name, container, bits, matrix,
//   modes, point and polygon data; not its children, tags or caches). A new-node step (44) keeps the
//   node.
// - DoUndo undoes the last closed group, its steps from the last to the first: a change step puts
//   the snapshot's state back onto the node, a new-node step removes the node from where it was
//   inserted and frees it. Steps whose node is gone by then are skipped. False when there is no
//   group to undo.
// Every call, refused ones excepted, is appended to the log in order.
class UndoLog {
public:
  UndoLog();
  ~UndoLog();
  UndoLog(const UndoLog&) = delete;
  UndoLog& operator=(const UndoLog&) = delete;

  Bool start();
  Bool add(Int32 type, BaseList2D* node);
  Bool end();
  Bool undo();

  const std::vector<UndoRecord>& records() const { return m_records; }
  // Groups that an undo could still take back.
  Int32 groupCount() const;
  bool isGroupOpen() const { return m_depth > 0; }

private:
  struct Step;
  struct Group;

  void record(UndoRecord::Call call, Int32 type, BaseList2D* node);

  std::vector<UndoRecord> m_records;
  std::vector<std::unique_ptr<Group>> m_groups;
  int m_depth = 0;
};

}  // namespace kvhost
