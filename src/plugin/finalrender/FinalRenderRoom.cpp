/*
 * Connects the final render's answers to the parse at the start; the end withdraws them first and
 * then ends the abort threads.
 */
#include "plugin/finalrender/FinalRenderRoom.h"

#include <memory>

#include "plugin/finalrender/C4dFinalRenderQueries.h"
#include "plugin/finalrender/RenderAbortThreads.h"
#include "plugin/parsing/IFinalRenderQueries.h"

namespace pryden::FinalRenderRoom {

void start() {
  FinalRenderQueries::install(std::make_shared<C4dFinalRenderQueries>());
}

void end() {
  FinalRenderQueries::install(nullptr);
  RenderAbortThreads::endAll();
}

}  // namespace pryden::FinalRenderRoom
