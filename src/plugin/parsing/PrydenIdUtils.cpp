/*
 * Hides the two places an id can live behind one pair of calls: standard materials use an integer
 * in their container, other nodes a PrydenData record. getId and setId must choose by the same
 * node type, or an id written by one would not be found by the other.
 */
#include "plugin/parsing/PrydenIdUtils.h"

#include <cstdint>
#include <sstream>

#include "host/nodes/BaseList2D.h"
#include "host/nodes/NodeTypes.h"
#include "logging/Log.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/core/StringHelper.h"

namespace pryden::PrydenIdUtils {

using quillo::data::Identifier;

namespace {

constexpr kvhost::Int32 kStandardMaterial = 5703;

}  // namespace

Identifier getId(const kvhost::BaseList2D* node) {
  if (node == nullptr) {
    LOG(WARNING) << "Object is nullptr.";
    return quillo::data::nullIdentifier;
  }
  if (node->GetType() == kStandardMaterial) {
    // A material that never got an id reads as 0 here, not as the invalid id, so callers test
    // isAssigned() to cover both.
    return Identifier(static_cast<std::uint64_t>(node->GetDataInstance()->GetInt64(kRendererVideoPostId, 0)));
  }
  const char* bytes = nullptr;
  kvhost::Int size = 0;
  // A negative size has to be caught before the cast, which would turn it into a huge unsigned
  // length.
  if (!node->FindUniqueID(kRendererVideoPostId, bytes, size) || size < 0) {
    return quillo::data::invalidIdentifier;
  }
  const auto data = PrydenData::fromBytes(bytes, static_cast<std::size_t>(size));
  return data ? data->identifier() : quillo::data::invalidIdentifier;
}

bool setId(kvhost::BaseList2D* node, Identifier id) {
  if (node != nullptr && node->GetType() == kStandardMaterial) {
    node->GetDataInstance()->SetInt64(kRendererVideoPostId, static_cast<kvhost::Int64>(id.value));
    return true;
  }
  // A null node also ends up here and is turned away by addPrydenData.
  return addPrydenData(node, PrydenData::ofIdentifier(id));
}

bool clearId(kvhost::BaseList2D* node) { return setId(node, quillo::data::nullIdentifier); }

bool addPrydenData(kvhost::BaseList2D* node, const PrydenData& data) {
  if (node == nullptr) {
    return false;
  }
  const auto bytes = data.toBytes();
  if (node->AddUniqueID(kRendererVideoPostId, bytes.data(), static_cast<kvhost::Int>(bytes.size()))) {
    return true;
  }
  // The address gets a stream of its own, so the hex format does not reach the log stream.
  std::ostringstream address;
  address << std::hex << reinterpret_cast<std::uintptr_t>(node);
  LOG(WARNING) << "Could not add Pryden Data to <" << StringHelper::toStdString(node->GetTypeName()) << ">: '"
               << StringHelper::toStdString(node->GetName()) << "' [0x" << address.str() << "]";
  return false;
}

}  // namespace pryden::PrydenIdUtils
