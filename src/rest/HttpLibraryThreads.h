#pragma once

#include <cstddef>

namespace pryden::shared {

// Sizes the HTTP library's process-wide thread pool, on which it receives every request and
// answers those without a body. Its default of 40 threads hands each received piece of a body to
// another sleeping thread; 4 threads receive large bodies about twice as fast. Only possible
// before the first HTTP object of the process exists: false (and nothing changed) afterwards.
[[nodiscard]] bool configureHttpLibraryThreads(std::size_t threads);

}  // namespace pryden::shared
