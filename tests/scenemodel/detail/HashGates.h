#pragma once

#include <cstddef>
#include <functional>

#include <gtest/gtest.h>

namespace pryden::shared::test {

// A row of a content-hash table: `change` applied to a copy of a record prepared with `base`, and
// whether the two hashes stay equal.
template <typename Record>
struct HashGateCase {
  const char* name;
  std::function<void(Record&)> base;
  std::function<void(Record&)> change;
  bool equal;
};

// Each row starts from a record with id 1.
template <typename Record, std::size_t N>
void expectHashGates(const HashGateCase<Record> (&cases)[N]) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Record a(1);
    c.base(a);
    Record b = a;
    c.change(b);
    EXPECT_EQ(a.computeHash() == b.computeHash(), c.equal);
  }
}

}  // namespace pryden::shared::test
