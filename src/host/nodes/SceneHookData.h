#pragma once

#include "host/nodes/NodeData.h"

namespace kvhost {

class BaseDocument;
class BaseDraw;
class BaseSceneHook;
class BaseThread;
class PriorityList;

// Execution flags of an evaluation (the host's numbers; what Execute is handed).
inline constexpr Int32 EXECUTIONFLAGS_ANIMATION = 0x2;
inline constexpr Int32 EXECUTIONFLAGS_EXPRESSIONS = 0x4;
inline constexpr Int32 EXECUTIONFLAGS_CACHEBUILDING = 0x8;
inline constexpr Int32 EXECUTIONFLAGS_CAMERAONLY = 0x10;
inline constexpr Int32 EXECUTIONFLAGS_INDRAG = 0x20;
inline constexpr Int32 EXECUTIONFLAGS_INMOVE = 0x40;
inline constexpr Int32 EXECUTIONFLAGS_RENDER = 0x80;

// Answers of Execute (0 is the host's success).
inline constexpr Int32 EXECUTIONRESULT_OK = 0;
inline constexpr Int32 EXECUTIONRESULT_USERBREAK = 1;
inline constexpr Int32 EXECUTIONRESULT_OUTOFMEMORY = 2;

// The plug-in data of a scene hook (RegisterSceneHook). Every document has one hook node per
// registered hook, made through the registration's allocator (then Init) with the document and freed
// with it; a copy of the document gets its own hooks, handed the source hook's CopyTo. Messages of
// the document (MSG_DOCUMENTINFO, MSG_MULTI_DOCUMENTIMPORTED) reach it through NodeData::Message.
//
// One evaluation of the document (BaseDocument::ExecutePasses, the test host's evaluate), on the
// thread that evaluates it: InitSceneHook of every hook, then AddToExecution of every hook that
// initialised, then Execute of each entry of the priority list in ascending priority (entries of one
// priority in the order they were added), then FreeSceneHook of every hook that initialised. A hook
// whose AddToExecution adds nothing is not executed (the base adds nothing). Drawing a view calls
// Draw of every hook of the view's document.
class SceneHookData : public NodeData {
public:
  ~SceneHookData() override;
  // The hook's initialisation before an evaluation; false leaves it out of this evaluation.
  virtual Bool InitSceneHook(BaseSceneHook* /*node*/, BaseDocument* /*document*/, BaseThread* /*thread*/) {
    return true;
  }
  // The hook's release after an evaluation.
  virtual void FreeSceneHook(BaseSceneHook* /*node*/, BaseDocument* /*document*/) {}
  virtual Int32 Execute(BaseSceneHook* /*node*/, BaseDocument* /*document*/, BaseThread* /*thread*/,
                        Int32 /*priority*/, Int32 /*flags*/) {
    return EXECUTIONRESULT_OK;
  }
  virtual Bool AddToExecution(BaseSceneHook* /*node*/, PriorityList* /*list*/) { return false; }
  virtual Bool Draw(BaseSceneHook* /*node*/, BaseDocument* /*document*/, BaseDraw* /*view*/, Int32 /*flags*/) {
    return true;
  }
};

}  // namespace kvhost
