#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "host/values/GeData.h"

namespace kvhost {

class IChangeObserver;

// The host's container: an id of its own and entries (id, value) kept in the order they were made,
// the host's order.
// - Set (SetData and the typed setters) replaces the value of the first entry with that id, or
//   appends an entry. Insert (InsertData) always appends, so a container can hold one id several
//   times (menus do).
// - An entry may have no value (InsertEntryWithoutValue); it counts in the browse by index but its
//   type is 0 and its value pointer none.
// - The typed getters answer their default for a missing entry, an entry without value and a value
//   whose type does not convert; numbers convert by the GeData rule.
// - Sub-containers are held by value: GetContainer copies, GetContainerInstance lets the caller
//   change the held one in place.
// - Copies are deep and independent (links still name the same nodes).
// A container that belongs to a node tells the node of every change, also of changes made through
// a sub-container instance.
class BaseContainer {
public:
  explicit BaseContainer(Int32 id = 0) : m_id(id) {}
  // A copy has the entries and the id; it watches nothing and no node watches it.
  BaseContainer(const BaseContainer& other);
  BaseContainer(BaseContainer&& other) noexcept;
  // Replaces id and entries; the observer of this container stays and is told.
  BaseContainer& operator=(const BaseContainer& other);
  BaseContainer& operator=(BaseContainer&& other) noexcept;
  ~BaseContainer();

  Int32 GetId() const { return m_id; }
  void SetId(Int32 id);

  // Browse: entries by index in the host's order.
  Int GetEntryCount() const { return static_cast<Int>(m_entries.size()); }
  // The id of entry `index`; 0 for an index outside the container.
  Int32 GetIndexId(Int index) const;
  // The value of entry `index`; none outside the container and for an entry without value.
  const GeData* GetIndexData(Int index) const;
  // The index of the first entry with `id`, -1 when there is none.
  Int FindIndex(Int32 id) const;

  // The type code of the first entry with `id`: 0 when missing or without value.
  Int32 GetType(Int32 id) const;
  const GeData* GetDataPointer(Int32 id) const;
  GeData GetData(Int32 id) const;
  void SetData(Int32 id, const GeData& value);
  void InsertData(Int32 id, const GeData& value);
  // Inserts an entry directly after entry `index` (-1: first), keeping every entry; false, nothing
  // inserted, for an index outside -1 .. count - 1.
  Bool InsertDataAfter(Int32 id, const GeData& value, Int index);
  void InsertEntryWithoutValue(Int32 id);
  // Removes the first entry with `id`; false when there is none.
  Bool RemoveData(Int32 id);
  Bool RemoveIndex(Int index);
  void FlushAll();

  void SetInt32(Int32 id, Int32 value) { SetData(id, GeData(value)); }
  void SetInt64(Int32 id, Int64 value) { SetData(id, GeData(value)); }
  void SetFloat(Int32 id, Float value) { SetData(id, GeData(value)); }
  void SetBool(Int32 id, Bool value) { SetData(id, GeData(value ? 1 : 0)); }
  void SetTime(Int32 id, const BaseTime& value) { SetData(id, GeData(value)); }
  void SetVector(Int32 id, const Vector& value) { SetData(id, GeData(value)); }
  void SetMatrix(Int32 id, const Matrix& value) { SetData(id, GeData(value)); }
  void SetString(Int32 id, const String& value) { SetData(id, GeData(value)); }
  void SetFilename(Int32 id, const Filename& value) { SetData(id, GeData(value)); }
  void SetContainer(Int32 id, const BaseContainer& value) { SetData(id, GeData(value)); }
  void SetLink(Int32 id, ILinkTarget* node);
  void SetVoid(Int32 id, void* value) {
    GeData data;
    data.SetVoid(value);
    SetData(id, data);
  }

  Int32 GetInt32(Int32 id, Int32 preset = 0) const;
  Int64 GetInt64(Int32 id, Int64 preset = 0) const;
  Float GetFloat(Int32 id, Float preset = 0.0) const;
  Bool GetBool(Int32 id, Bool preset = false) const;
  BaseTime GetTime(Int32 id, const BaseTime& preset = BaseTime()) const;
  Vector GetVector(Int32 id, const Vector& preset = Vector()) const;
  Matrix GetMatrix(Int32 id, const Matrix& preset = Matrix()) const;
  String GetString(Int32 id, const String& preset = String()) const;
  Filename GetFilename(Int32 id, const Filename& preset = Filename()) const;
  // The untyped pointer (type 14); none for a missing entry or another type.
  void* GetVoid(Int32 id) const {
    const GeData* value = GetDataPointer(id);
    return value ? value->GetVoid() : nullptr;
  }
  // A copy of the sub-container (an empty container with id 0 when there is none).
  BaseContainer GetContainer(Int32 id) const;
  BaseContainer* GetContainerInstance(Int32 id);
  // The sub-container held by entry `index`, to change in place; none outside the container or when
  // that entry holds no container.
  BaseContainer* GetIndexContainerInstance(Int index);
  const BaseContainer* GetContainerInstance(Int32 id) const;
  BaseList2D* GetLink(Int32 id, const BaseDocument* document, Int32 instanceOf = 0) const;
  const CustomDataType* GetCustomDataType(Int32 id, Int32 typeId) const;

  // Sets every entry of `other` here (so equal ids are replaced, the first of them, and new ids are
  // appended); entries of this container that `other` lacks are kept.
  void MergeContainer(const BaseContainer& other);
  // Makes `destination` an equal copy; false for a null destination.
  Bool CopyTo(BaseContainer* destination) const;

  // Equal ids and equal entries in the same order (entries without value equal each other).
  bool operator==(const BaseContainer& other) const;

  // Ours: the node that is told of changes, with its dirty kind.
  void setObserver(IChangeObserver* observer, Int32 dirtyKind);
  // Ours: replaces every link (here and in sub-containers) by what `translate` answers for its
  // target; a link the function answers none for is kept. Tells the observer when anything changed.
  void translateLinks(const std::function<ILinkTarget*(ILinkTarget*)>& translate);

private:
  struct Entry {
    Int32 id = 0;
    std::optional<GeData> value;
    bool operator==(const Entry& other) const { return id == other.id && value == other.value; }
  };

  Entry* findEntry(Int32 id);
  const Entry* findEntry(Int32 id) const;
  const GeData* valueOf(Int32 id) const;
  // The value when it is a number (32- or 64-bit integer, floating point); none otherwise.
  const GeData* numberOf(Int32 id) const;
  // Points the sub-containers held directly here back at this container.
  void adoptChildren();
  void adopt(Entry& entry);
  void changed();
  bool translateLinksQuietly(const std::function<ILinkTarget*(ILinkTarget*)>& translate);

  Int32 m_id = 0;
  std::vector<Entry> m_entries;
  BaseContainer* m_parent = nullptr;  // the container whose entry holds this one
  IChangeObserver* m_observer = nullptr;
  Int32 m_dirtyKind = 0;
};

}  // namespace kvhost
