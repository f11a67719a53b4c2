/*
 * Turns the exception thrown when the pool already exists into a logged false, so the caller can
 * carry on with the pool as it is.
 */
#include "rest/HttpLibraryThreads.h"

#include <utility>

#include <pplx/threadpool.h>

#include "logging/Log.h"

namespace pryden::shared {

bool configureHttpLibraryThreads(std::size_t threads) {
  try {
    crossplat::threadpool::initialize_with_threads(threads);
    return true;
  } catch (const std::exception& error) {
    LOG(WARNING) << "[REST] the HTTP library's threads are already running: " << error.what();
    return false;
  }
}

}  // namespace pryden::shared
