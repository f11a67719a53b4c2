#pragma once

#include "base/data/Identifier.h"

namespace pryden::shared {

// Base of every scene record that carries an id. Records are shared and treated as immutable once
// handed to a repository: an update stores a new record instead of changing the stored one.
struct Object {
  virtual ~Object() = default;

  quillo::data::Identifier id;
};

}  // namespace pryden::shared
