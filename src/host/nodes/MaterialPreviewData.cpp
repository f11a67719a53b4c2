/*
 * Registers the material-preview value type and answers parameter reads and writes for it against
 * a node's container. The stored dirty count is updated by reads alone: a read stamps the caller's
 * count on the value, and a write keeps the count already held.
 */
#include "host/nodes/MaterialPreviewData.h"

#include "host/nodes/BaseList2D.h"
#include "host/nodes/NodeData.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

// The variable exists for its initializer, which registers the type during static initialization.
[[maybe_unused]] const bool g_registered = [] {
  CustomDataTypeRegistry::registerType(kCustomMaterialPreview, [] { return std::make_unique<MaterialPreviewData>(); });
  return true;
}();

}  // namespace

bool MaterialPreviewData::isEqual(const CustomDataType& other) const {
  // The dirty count is the only state compared; a value of another type is unequal.
  const auto* preview = dynamic_cast<const MaterialPreviewData*>(&other);
  return preview != nullptr && preview->m_dirtyCount == m_dirtyCount;
}

Bool MaterialPreviewData::HandleGetDParameter(const GeListNode* node, const DescID& id, GeData& data, Int32& flags,
                                              Int32 dirtyCount) {
  const auto* list = dynamic_cast<const BaseList2D*>(node);
  if (list == nullptr) {
    LOG(WARNING) << "[Host] MaterialPreviewData::HandleGetDParameter: no node";
    return false;
  }
  // The const is cast away because a read may have to store the new count in the container.
  auto* container = const_cast<BaseContainer*>(list->GetDataInstance());
  MaterialPreviewData value;
  if (const GeData* held = container->GetDataPointer(id.GetFirstLevelId())) {
    if (const auto* preview = held->GetCustomData<MaterialPreviewData>()) {
      value = *preview;
    }
  }
  // The container is written only when the count differs. If nothing is held, value starts at -1,
  // so a first read with count 0 stores a new entry.
  if (value.m_dirtyCount != dirtyCount) {
    value.m_dirtyCount = dirtyCount;
    container->SetData(id.GetFirstLevelId(), GeData(value));
  }
  data = GeData(value);
  flags |= kParameterRead;
  return true;
}

Bool MaterialPreviewData::HandleSetDParameter(GeListNode* node, const DescID& id, const GeData& data, Int32& flags) {
  auto* list = dynamic_cast<BaseList2D*>(node);
  const auto* given = data.GetCustomData<MaterialPreviewData>();
  if (list == nullptr || given == nullptr) {
    LOG(WARNING) << "[Host] MaterialPreviewData::HandleSetDParameter: " << (list == nullptr ? "no node" : "not a preview value")
                 << " for parameter " << id.GetFirstLevelId();
    return false;
  }
  BaseContainer* container = list->GetDataInstance();
  MaterialPreviewData value = *given;
  if (const GeData* held = container->GetDataPointer(id.GetFirstLevelId())) {
    if (const auto* preview = held->GetCustomData<MaterialPreviewData>()) {
      // The held count wins over the given one: with 5 stored, writing a value that carries 9
      // stores 5. With no preview held, the given count stays.
      value.m_dirtyCount = preview->m_dirtyCount;
    }
  }
  container->SetData(id.GetFirstLevelId(), GeData(value));
  flags |= kParameterSet;
  return true;
}

}  // namespace kvhost
