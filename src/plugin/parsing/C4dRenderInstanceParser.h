#pragma once

#include <cstdint>

namespace kvhost {
class BaseObject;
}

namespace pryden {

// The change checksum of an object with the generators around it: the chain from the object up
// through parents and cache parents, cut from the top to the outermost generator whose cache (or
// deform cache) holds the rest. A polygon object adds the low half of its address, its GUID and its
// data changes; any other object its hierarchical changes, of every kind once an instance object
// was met on the way up (that one included) or for the generator types of kCacheModeObjectTypes,
// else of its matrices. 0 for no object.
std::uint64_t renderInstanceChecksum(const kvhost::BaseObject* object);

}  // namespace pryden
