/*
 * Holds one value as a type code plus a variant payload. The setters end in store, which replaces
 * payload and code together; the readers ask the variant for the alternative they need and fall
 * back to a neutral value, with conversions between the number types. Containers and custom data
 * sit behind owning pointers, so copying and comparing have to look through them. Codes without a
 * payload kind of their own are kept as raw bytes.
 */
#include "host/values/GeData.h"

#include <cmath>
#include <limits>

#include "host/values/BaseContainer.h"

namespace kvhost {
namespace {

template <typename Integer>
Integer truncated(Float value) {
  // Not-a-number fails both range comparisons below and would reach the cast, which is undefined
  // for it.
  if (std::isnan(value)) {
    return 0;
  }
  const Float t = std::trunc(value);
  if (t <= static_cast<Float>(std::numeric_limits<Integer>::min())) {
    return std::numeric_limits<Integer>::min();
  }
  // The bounds are tested before the cast because casting an out-of-range double is undefined. The
  // Int64 maximum, 2^63 - 1, becomes 2^63 as a double, so >= is needed to catch 2^63 itself. With
  // Int32, 3e9 gives 2147483647 and -2.7 gives -2.
  if (t >= static_cast<Float>(std::numeric_limits<Integer>::max())) {
    return std::numeric_limits<Integer>::max();
  }
  return static_cast<Integer>(t);
}

// Codes whose payload is not raw bytes.
bool hasOwnPayload(Int32 type) {
  switch (type) {
    case kDataNone:
    case kDataVoid:
    case kDataInt32:
    case kDataFloat:
    case kDataTime:
    case kDataVector:
    case kDataMatrix:
    case kDataInt64:
    case kDataByteArray:
    case kDataString:
    case kDataFilename:
    case kDataContainer:
    case kDataLink:
    case kDataMarker:
    case kDataUuid:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Defined here rather than in the header, which only forward-declares BaseContainer: destroying
// the unique_ptr to it needs the complete type.
GeData::GeData() = default;
GeData::~GeData() = default;
GeData::GeData(Int32 value) { SetInt32(value); }
GeData::GeData(Int64 value) { SetInt64(value); }
GeData::GeData(Float value) { SetFloat(value); }
GeData::GeData(const Vector& value) { SetVector(value); }
GeData::GeData(const Matrix& value) { SetMatrix(value); }
GeData::GeData(const BaseTime& value) { SetTime(value); }
GeData::GeData(const String& value) { SetString(value); }
GeData::GeData(const char* value) { SetString(String(value)); }
GeData::GeData(const Filename& value) { SetFilename(value); }
GeData::GeData(const BaseLink& value) { SetBaseLink(value); }
GeData::GeData(const CustomDataType& value) { SetCustomDataType(value); }

// The owning pointers cannot be copied, so copyPayload gives the new value its own container or
// custom object.
GeData::GeData(const GeData& other) : m_type(other.m_type), m_payload(copyPayload(other.m_payload)) {}

GeData::GeData(GeData&& other) noexcept : m_type(other.m_type), m_payload(std::move(other.m_payload)) {
  // A moved-from variant keeps its alternative, with a null pointer for containers and custom
  // data. Resetting both members makes the source an ordinary empty value whose code and payload
  // agree.
  other.m_type = kDataNone;
  other.m_payload = std::monostate{};
}

GeData& GeData::operator=(const GeData& other) {
  if (this != &other) {
    // The copy is complete before either member changes, so an exception thrown while copying
    // leaves this value as it was.
    m_payload = copyPayload(other.m_payload);
    m_type = other.m_type;
  }
  return *this;
}

GeData& GeData::operator=(GeData&& other) noexcept {
  // Without this check, moving a value onto itself would end with the resets below emptying it.
  if (this != &other) {
    m_payload = std::move(other.m_payload);
    m_type = other.m_type;
    other.m_type = kDataNone;
    other.m_payload = std::monostate{};
  }
  return *this;
}

GeData::GeData(const BaseContainer& value) { SetContainer(value); }

GeData::Payload GeData::copyPayload(const Payload& payload) {
  return std::visit(
      [](const auto& value) -> Payload {
        using T = std::decay_t<decltype(value)>;
        // The branch is chosen at compile time for each alternative; the two pointer kinds need
        // their own because unique_ptr has no copy constructor. A null pointer is copied as a null
        // of the same alternative, so the payload's index is kept.
        if constexpr (std::is_same_v<T, std::unique_ptr<BaseContainer>>) {
          return value ? std::make_unique<BaseContainer>(*value) : nullptr;
        } else if constexpr (std::is_same_v<T, std::unique_ptr<CustomDataType>>) {
          return value ? value->clone() : nullptr;
        } else {
          return value;
        }
      },
      payload);
}

GeData GeData::MakeDefault(Int32 type) {
  GeData data;
  switch (type) {
    case kDataNone: break;
    // A null pointer under its own code, which is not the same as the empty value of kDataNone.
    case kDataVoid: data.SetVoid(nullptr); break;
    case kDataInt32: data.SetInt32(0); break;
    case kDataFloat: data.SetFloat(0.0); break;
    case kDataTime: data.SetTime(BaseTime()); break;
    case kDataVector: data.SetVector(Vector()); break;
    case kDataMatrix: data.SetMatrix(Matrix()); break;
    case kDataInt64: data.SetInt64(0); break;
    case kDataByteArray: data.SetByteArray({}); break;
    case kDataString: data.SetString(String()); break;
    case kDataFilename: data.SetFilename(Filename()); break;
    case kDataContainer: data.SetContainer(BaseContainer()); break;
    case kDataLink: data.SetBaseLink(BaseLink()); break;
    case kDataMarker: data.SetMarker(GeMarker()); break;
    case kDataUuid: data.SetUuid(Uuid{}); break;
    default:
      // SetCustomDataType stores a clone, under the id that the object itself reports.
      if (auto custom = CustomDataTypeRegistry::makeDefault(type)) {
        data.SetCustomDataType(*custom);
      } else {
        // SetRaw accepts the code because the cases above are the same codes that hasOwnPayload
        // lists. Keep the two lists in step: a code added only there would be refused here, and
        // the result would be an empty value.
        data.SetRaw(type, {});
      }
      break;
  }
  return data;
}

void GeData::Free() {
  m_type = kDataNone;
  m_payload = std::monostate{};
}

void GeData::SetInt32(Int32 value) { store(kDataInt32, value); }

void GeData::SetInt64(Int64 value) { store(kDataInt64, value); }

void GeData::SetFloat(Float value) { store(kDataFloat, value); }

void GeData::SetTime(const BaseTime& value) { store(kDataTime, value); }

void GeData::SetVector(const Vector& value) { store(kDataVector, value); }

void GeData::SetMatrix(const Matrix& value) { store(kDataMatrix, value); }

void GeData::SetString(const String& value) { store(kDataString, value); }

void GeData::SetFilename(const Filename& value) { store(kDataFilename, value); }

// The new container is built before store replaces the payload, so the argument may be the
// container this value already holds.
void GeData::SetContainer(const BaseContainer& value) { store(kDataContainer, std::make_unique<BaseContainer>(value)); }

void GeData::SetBaseLink(const BaseLink& value) { store(kDataLink, value); }

void GeData::SetLink(ILinkTarget* node) {
  BaseLink link;
  link.SetLink(node);
  SetBaseLink(link);
}

void GeData::SetVoid(void* value) { store(kDataVoid, value); }

void GeData::SetByteArray(std::vector<UChar> bytes) { store(kDataByteArray, std::move(bytes)); }

void GeData::SetMarker(const GeMarker& value) { store(kDataMarker, value); }

void GeData::SetUuid(const Uuid& value) { store(kDataUuid, value); }

// The id and the clone are both taken before the old payload is dropped, so the argument may be
// this value's own custom data.
void GeData::SetCustomDataType(const CustomDataType& value) { store(value.GetTypeId(), value.clone()); }

Bool GeData::SetRaw(Int32 type, std::vector<UChar> bytes) {
  // Raw bytes under such a code would leave GetType naming a kind that the matching reader then
  // cannot find.
  if (hasOwnPayload(type)) {
    return false;
  }
  store(type, Raw{std::move(bytes)});
  return true;
}

Int32 GeData::GetInt32() const {
  if (const auto* v = std::get_if<Int32>(&m_payload)) {
    return *v;
  }
  if (const auto* v = std::get_if<Int64>(&m_payload)) {
    // Clamped rather than cut to the low 32 bits: 4294967296 would otherwise become 0, and
    // GetBool, which reads through this method, would answer false.
    if (*v < std::numeric_limits<Int32>::min()) return std::numeric_limits<Int32>::min();
    if (*v > std::numeric_limits<Int32>::max()) return std::numeric_limits<Int32>::max();
    return static_cast<Int32>(*v);
  }
  if (const auto* v = std::get_if<Float>(&m_payload)) {
    // A value of 0.5 is truncated to 0 here, so GetBool answers false for it.
    return truncated<Int32>(*v);
  }
  return 0;
}

Int64 GeData::GetInt64() const {
  if (const auto* v = std::get_if<Int64>(&m_payload)) {
    return *v;
  }
  if (const auto* v = std::get_if<Int32>(&m_payload)) {
    return *v;
  }
  if (const auto* v = std::get_if<Float>(&m_payload)) {
    return truncated<Int64>(*v);
  }
  return 0;
}

Float GeData::GetFloat() const {
  if (const auto* v = std::get_if<Float>(&m_payload)) {
    return *v;
  }
  if (const auto* v = std::get_if<Int32>(&m_payload)) {
    return static_cast<Float>(*v);
  }
  if (const auto* v = std::get_if<Int64>(&m_payload)) {
    // Above 2^53 not every integer has a double of its own: 9007199254740993 reads as
    // 9007199254740992.
    return static_cast<Float>(*v);
  }
  return 0.0;
}

BaseTime GeData::GetTime() const {
  const auto* v = std::get_if<BaseTime>(&m_payload);
  return v ? *v : BaseTime();
}

Vector GeData::GetVector() const {
  const auto* v = std::get_if<Vector>(&m_payload);
  return v ? *v : Vector();
}

Matrix GeData::GetMatrix() const {
  const auto* v = std::get_if<Matrix>(&m_payload);
  return v ? *v : Matrix();
}

String GeData::GetString() const {
  const auto* v = std::get_if<String>(&m_payload);
  return v ? *v : String();
}

Filename GeData::GetFilename() const {
  const auto* v = std::get_if<Filename>(&m_payload);
  return v ? *v : Filename();
}

// The container stays owned by this value; the pointer is no longer valid once another value is
// stored, assigned or freed.
const BaseContainer* GeData::GetContainer() const {
  const auto* v = std::get_if<std::unique_ptr<BaseContainer>>(&m_payload);
  return v ? v->get() : nullptr;
}

BaseContainer* GeData::GetContainer() {
  auto* v = std::get_if<std::unique_ptr<BaseContainer>>(&m_payload);
  return v ? v->get() : nullptr;
}

const BaseLink* GeData::GetBaseLink() const { return std::get_if<BaseLink>(&m_payload); }

BaseList2D* GeData::GetLink(const BaseDocument* document, Int32 instanceOf) const {
  const BaseLink* link = GetBaseLink();
  return link ? link->GetLink(document, instanceOf) : nullptr;
}

void* GeData::GetVoid() const {
  const auto* v = std::get_if<void*>(&m_payload);
  return v ? *v : nullptr;
}

const std::vector<UChar>* GeData::GetByteArray() const { return std::get_if<std::vector<UChar>>(&m_payload); }

const GeMarker* GeData::GetMarker() const { return std::get_if<GeMarker>(&m_payload); }

const Uuid* GeData::GetUuid() const { return std::get_if<Uuid>(&m_payload); }

const CustomDataType* GeData::GetCustomDataType(Int32 typeId) const {
  const auto* v = std::get_if<std::unique_ptr<CustomDataType>>(&m_payload);
  // The variant alternative only says that some custom object is held; the code tells which kind.
  return v && *v && m_type == typeId ? v->get() : nullptr;
}

CustomDataType* GeData::GetCustomDataType(Int32 typeId) {
  auto* v = std::get_if<std::unique_ptr<CustomDataType>>(&m_payload);
  return v && *v && m_type == typeId ? v->get() : nullptr;
}

const std::vector<UChar>* GeData::GetRaw() const {
  const auto* v = std::get_if<Raw>(&m_payload);
  return v ? &v->bytes : nullptr;
}

bool GeData::operator==(const GeData& other) const {
  // The code alone does not settle the alternative, since a custom id can carry an object or raw
  // bytes. Equal indexes also ensure that std::get below finds its alternative and does not throw.
  if (m_type != other.m_type || m_payload.index() != other.m_payload.index()) {
    return false;
  }
  return std::visit(
      [&](const auto& value) -> bool {
        using T = std::decay_t<decltype(value)>;
        const auto& theirs = std::get<T>(other.m_payload);
        if constexpr (std::is_same_v<T, std::unique_ptr<BaseContainer>>) {
          // With a null on either side the pointers themselves are compared, so only two nulls are
          // equal.
          return value && theirs ? *value == *theirs : value == theirs;
        } else if constexpr (std::is_same_v<T, std::unique_ptr<CustomDataType>>) {
          return value && theirs ? value->isEqual(*theirs) : value == theirs;
        } else if constexpr (std::is_same_v<T, std::monostate>) {
          return true;
        } else {
          // Floating-point values follow the usual rule: a value holding not-a-number is unequal
          // even to its own copy.
          return value == theirs;
        }
      },
      m_payload);
}

}  // namespace kvhost
