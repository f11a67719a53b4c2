#pragma once

#include "base/data/Identifier.h"
#include "plugin/parsing/PrydenData.h"

namespace kvhost {
class BaseList2D;
}

// Reading and writing the object ids kept on host nodes: application data 2734592 holding a
// PrydenData, except for host standard materials (5703), which keep the id as a 64-bit integer
// under 2734592 of their own container. Stateless; the caller's thread, which may change the node.
namespace pryden::PrydenIdUtils {

// The node's id: 0 (with the WARNING "Object is nullptr.") for no node; the invalid id when the
// node keeps none (no record, a record of another length, kind 0, an invalid value).
quillo::data::Identifier getId(const kvhost::BaseList2D* node);
// Stores the id as a kind-1 record (standard materials: in their container). False when the host
// refuses the record (logged) or there is no node.
[[nodiscard]] bool setId(kvhost::BaseList2D* node, quillo::data::Identifier id);
// Stores 0, which reads back as not assigned.
[[nodiscard]] bool clearId(kvhost::BaseList2D* node);
// Attaches the record; false for no node, and with a WARNING naming the node when the host refuses.
[[nodiscard]] bool addPrydenData(kvhost::BaseList2D* node, const PrydenData& data);

}  // namespace pryden::PrydenIdUtils
