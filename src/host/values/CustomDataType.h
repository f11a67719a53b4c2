#pragma once

#include <functional>
#include <memory>

#include "host/values/HostTypes.h"

namespace kvhost {

// A value of one of the host's custom data types, held by a GeData under its type id.
class CustomDataType {
public:
  virtual ~CustomDataType() = default;
  virtual Int32 GetTypeId() const = 0;
  virtual std::unique_ptr<CustomDataType> clone() const = 0;
  virtual bool isEqual(const CustomDataType& other) const = 0;
};

// The custom data types this host can make a default value of (GeData::MakeDefault); this layer
// registers the gradient, the curve and the colour profile, later layers their own. A type id nobody registered
// is still held by a GeData, as raw bytes.
class CustomDataTypeRegistry {
public:
  using Factory = std::function<std::unique_ptr<CustomDataType>()>;
  static void registerType(Int32 typeId, Factory factory);
  // A new default value, or none for an id nobody registered.
  static std::unique_ptr<CustomDataType> makeDefault(Int32 typeId);
};

}  // namespace kvhost
