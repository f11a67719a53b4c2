#pragma once

#include <memory>

#include "host/values/String.h"

namespace kvhost {
class BaseObject;
class BaseTag;
}  // namespace kvhost

namespace pryden {

// A texture tag that applies to an object, with its restriction (a selection name; empty for the
// whole object). The tag and its object belong to the document.
struct TextureTagEntry {
  kvhost::BaseObject* object = nullptr;
  kvhost::BaseTag* tag = nullptr;
  std::shared_ptr<const kvhost::String> restriction;
};

}  // namespace pryden
