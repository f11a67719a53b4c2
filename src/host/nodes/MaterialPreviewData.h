#pragma once

#include "host/values/CustomDataType.h"
#include "host/values/DescID.h"
#include "host/values/GeData.h"

namespace kvhost {

class GeListNode;

inline constexpr Int32 kCustomMaterialPreview = 1011153;

// The host's material-preview value (custom data type 1011153): what a material keeps in its preview
// parameter. It remembers the dirty count it was last read with; the host renders the preview anew
// when the count a read hands over differs (needsRender). Registered with the custom data types, so
// GeData::MakeDefault(1011153) makes one.
class MaterialPreviewData : public CustomDataType {
public:
  static constexpr Int32 kTypeId = kCustomMaterialPreview;

  Int32 GetTypeId() const override { return kTypeId; }
  std::unique_ptr<CustomDataType> clone() const override { return std::make_unique<MaterialPreviewData>(*this); }
  bool isEqual(const CustomDataType& other) const override;

  // The host's side of a material's parameter read and write for its preview parameter, for a
  // plug-in's GetDParameter and SetDParameter:
  // - the read hands the value held in the node's container at `id` out in `data`, after giving it
  //   `dirtyCount`; a node without one there gets a new value;
  // - the write stores `data` when it holds a material-preview value, keeping the dirty count the
  //   stored one had.
  // Both set kParameterRead / kParameterSet in `flags` and answer true; false (logged) for a null
  // node or, for the write, a value of another type.
  static Bool HandleGetDParameter(const GeListNode* node, const DescID& id, GeData& data, Int32& flags, Int32 dirtyCount);
  static Bool HandleSetDParameter(GeListNode* node, const DescID& id, const GeData& data, Int32& flags);

  // Ours.
  Int32 dirtyCount() const { return m_dirtyCount; }
  void setDirtyCount(Int32 count) { m_dirtyCount = count; }
  // Whether a preview made at `renderedCount` is out of date.
  bool needsRender(Int32 renderedCount) const { return m_dirtyCount != renderedCount; }

private:
  Int32 m_dirtyCount = -1;
};

}  // namespace kvhost
