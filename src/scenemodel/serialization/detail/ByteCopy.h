#pragma once

#include <cstddef>

namespace pryden::shared::detail {

// memcpy for payload bodies: `count` bytes from `from` to `to` (not overlapping), at the C
// library's speed also where its string move would crawl (see ByteCopy.cpp).
void copyBytes(char* to, const char* from, std::size_t count);

}  // namespace pryden::shared::detail
