#pragma once

#include <array>
#include <memory>
#include <variant>
#include <vector>

#include "host/values/BaseLink.h"
#include "host/values/BaseTime.h"
#include "host/values/CustomDataType.h"
#include "host/values/DataTypes.h"
#include "host/values/Filename.h"
#include "host/values/GeMarker.h"
#include "host/values/Matrix.h"
#include "host/values/String.h"

namespace kvhost {

class BaseContainer;

using Uuid = std::array<UChar, 16>;

// The host's variant value. Its type code (GetType) is one of the codes of DataTypes.h: 0 when
// empty, the custom type id for custom data. A value of a code this host has no class for (missing
// plug-in data 257, the end marker 1000001, a custom type nobody registered, any other code) is
// kept as raw bytes under its code, so it survives copies and comparisons.
//
// Typed reads follow the stored type. Numbers convert between the integer and floating-point
// types (15, 19, 26): a floating-point value read as an integer is truncated toward zero and clamped
// to the integer's range, not-a-number reading as 0; a 64-bit integer read as a 32-bit one is
// clamped to its range. A boolean is a 32-bit integer (1 or 0) and reads as true when that integer is
// not 0. A read of any other type gives the reader's neutral value: 0, an empty text, the zero
// vector, the identity matrix, the zero time, none.
class GeData {
public:
  GeData();
  ~GeData();
  GeData(const GeData& other);
  GeData(GeData&& other) noexcept;
  GeData& operator=(const GeData& other);
  GeData& operator=(GeData&& other) noexcept;

  GeData(Int32 value);  // NOLINT: values are passed as plain numbers
  GeData(Int64 value);  // NOLINT
  GeData(Float value);  // NOLINT
  GeData(const Vector& value);  // NOLINT
  GeData(const Matrix& value);  // NOLINT
  GeData(const BaseTime& value);  // NOLINT
  GeData(const String& value);  // NOLINT
  GeData(const char* value);  // NOLINT
  GeData(const Filename& value);  // NOLINT
  GeData(const BaseLink& value);  // NOLINT
  explicit GeData(const BaseContainer& value);
  explicit GeData(const CustomDataType& value);

  // The neutral value of a type code: 0, the empty text, a default custom value (raw bytes for an
  // unregistered custom id), and so on. Code 0 gives the empty value.
  static GeData MakeDefault(Int32 type);

  Int32 GetType() const { return m_type; }
  // Back to the empty value.
  void Free();

  void SetInt32(Int32 value);
  void SetInt64(Int64 value);
  void SetFloat(Float value);
  void SetBool(Bool value) { SetInt32(value ? 1 : 0); }
  void SetTime(const BaseTime& value);
  void SetVector(const Vector& value);
  void SetMatrix(const Matrix& value);
  void SetString(const String& value);
  void SetFilename(const Filename& value);
  void SetContainer(const BaseContainer& value);
  void SetBaseLink(const BaseLink& value);
  // A link to `node` (none for null).
  void SetLink(ILinkTarget* node);
  void SetVoid(void* value);
  void SetByteArray(std::vector<UChar> bytes);
  void SetMarker(const GeMarker& value);
  void SetUuid(const Uuid& value);
  void SetCustomDataType(const CustomDataType& value);
  // A value of any code this host keeps as raw bytes (see above). Codes that have their own payload
  // (15, 19, 23 ...) are refused: the value is left unchanged and false is answered.
  Bool SetRaw(Int32 type, std::vector<UChar> bytes);

  Int32 GetInt32() const;
  Int64 GetInt64() const;
  Float GetFloat() const;
  Bool GetBool() const { return GetInt32() != 0; }
  BaseTime GetTime() const;
  Vector GetVector() const;
  Matrix GetMatrix() const;
  String GetString() const;
  Filename GetFilename() const;
  // The container held (none for another type). The non-const one lets a holder change it in place.
  const BaseContainer* GetContainer() const;
  BaseContainer* GetContainer();
  const BaseLink* GetBaseLink() const;
  // The linked node resolved in `document` (BaseLink::GetLink); none for another type.
  BaseList2D* GetLink(const BaseDocument* document, Int32 instanceOf = 0) const;
  void* GetVoid() const;
  const std::vector<UChar>* GetByteArray() const;
  const GeMarker* GetMarker() const;
  const Uuid* GetUuid() const;
  // The custom value when this holds custom data of `typeId` (none otherwise).
  const CustomDataType* GetCustomDataType(Int32 typeId) const;
  CustomDataType* GetCustomDataType(Int32 typeId);
  template <typename T>
  const T* GetCustomData() const {
    return dynamic_cast<const T*>(GetCustomDataType(T::kTypeId));
  }
  // The bytes of a raw value (none for another kind).
  const std::vector<UChar>* GetRaw() const;

  // Equal type and equal payload: containers and custom data by content, links by target,
  // pointers by address.
  bool operator==(const GeData& other) const;

private:
  struct Raw {
    std::vector<UChar> bytes;
    bool operator==(const Raw&) const = default;
  };
  using Payload = std::variant<std::monostate, void*, Int32, Float, BaseTime, Vector, Matrix, Int64,
                               std::vector<UChar>, String, Filename, std::unique_ptr<BaseContainer>,
                               BaseLink, GeMarker, Uuid, std::unique_ptr<CustomDataType>, Raw>;

  static Payload copyPayload(const Payload& payload);
  template <typename T>
  void store(Int32 type, T&& value) {
    m_payload = std::forward<T>(value);
    m_type = type;
  }

  Int32 m_type = kDataNone;
  Payload m_payload;
};

}  // namespace kvhost
