#pragma once

#include <cstddef>
#include <memory>

// The render-abort threads of the process: C4dRenderUtils::abortRendering keeps no handle to a
// thread it started, so this list holds each until it can be freed. A thread is freed once its Main
// has returned (when the next one is kept, or at the plug-in's end, which waits for those still
// running), so none leaks and none is used after it was freed. Safe on any thread.
namespace pryden {

class RenderAbortExecutorThread;

namespace RenderAbortThreads {

// Holds a started thread; frees the held ones that have finished.
void keep(std::unique_ptr<RenderAbortExecutorThread> thread);
// Frees the held threads that have finished.
void freeFinished();
// Waits for every held thread to finish and frees it (the final-render room's end).
void endAll();
// How many threads are held.
std::size_t heldCount();

}  // namespace RenderAbortThreads
}  // namespace pryden
