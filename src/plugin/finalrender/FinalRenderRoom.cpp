#include "plugin/finalrender/FinalRenderRoom.h"

#include <memory>

#include "plugin/finalrender/C4dFinalRenderQueries.h"
#include "plugin/parsing/IFinalRenderQueries.h"

namespace pryden::FinalRenderRoom {

void start() {
  FinalRenderQueries::install(std::make_shared<C4dFinalRenderQueries>());
}

void end() {
  FinalRenderQueries::install(nullptr);
}

}  // namespace pryden::FinalRenderRoom
