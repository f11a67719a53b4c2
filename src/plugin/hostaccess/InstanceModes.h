#pragma once

namespace kvhost {
class BaseObject;
}

namespace pryden {

// Host instance objects (type 5126) whose container value 1002 asks for a render instance.
// `isRenderInstance`: 1002 read as a truth value (default false) is true. `isInstanceMode2`: the
// same, and 1002 read as an integer is 2 (a multi-instance). False for a null object.
bool isRenderInstance(const kvhost::BaseObject* object);
bool isInstanceMode2(const kvhost::BaseObject* object);

}  // namespace pryden
