/*
 * Entries live in a vector that is searched from the front, so the first entry with an id wins.
 * Readers go through lookups that answer null for a missing entry or value, which lets each getter
 * fall back to its default. Writers store the value, point a held sub-container back at this one,
 * and then report the change. The report climbs those parent pointers to the nearest observer, so
 * a new way of writing has to keep the same order.
 */
#include "host/values/BaseContainer.h"

#include "host/values/IChangeObserver.h"

namespace kvhost {

BaseContainer::BaseContainer(const BaseContainer& other) : m_id(other.m_id), m_entries(other.m_entries) {
  // The copied sub-containers need this object as their parent, or their changes would not reach
  // its observer.
  adoptChildren();
}

BaseContainer::BaseContainer(BaseContainer&& other) noexcept
    : m_id(other.m_id), m_entries(std::move(other.m_entries)) {
  // The source keeps its id but ends up without entries.
  other.m_entries.clear();
  adoptChildren();
}

BaseContainer& BaseContainer::operator=(const BaseContainer& other) {
  if (this != &other) {
    m_id = other.m_id;
    m_entries = other.m_entries;
    adoptChildren();
    changed();
  }
  return *this;
}

BaseContainer& BaseContainer::operator=(BaseContainer&& other) noexcept {
  // Without this test, moving a container onto itself would clear its own entries.
  if (this != &other) {
    m_id = other.m_id;
    m_entries = std::move(other.m_entries);
    other.m_entries.clear();
    adoptChildren();
    changed();
  }
  return *this;
}

BaseContainer::~BaseContainer() = default;

void BaseContainer::SetId(Int32 id) {
  m_id = id;
  changed();
}

// An entry may itself have id 0, so check the index against the count to tell the two cases apart.
Int32 BaseContainer::GetIndexId(Int index) const {
  if (index < 0 || index >= GetEntryCount()) {
    return 0;
  }
  return m_entries[static_cast<std::size_t>(index)].id;
}

const GeData* BaseContainer::GetIndexData(Int index) const {
  if (index < 0 || index >= GetEntryCount()) {
    return nullptr;
  }
  const auto& value = m_entries[static_cast<std::size_t>(index)].value;
  // Points into the vector, so adding or removing entries can leave it dangling.
  return value ? &*value : nullptr;
}

Int BaseContainer::FindIndex(Int32 id) const {
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i].id == id) {
      return static_cast<Int>(i);
    }
  }
  return -1;
}

BaseContainer::Entry* BaseContainer::findEntry(Int32 id) {
  for (auto& entry : m_entries) {
    if (entry.id == id) {
      return &entry;
    }
  }
  return nullptr;
}

const BaseContainer::Entry* BaseContainer::findEntry(Int32 id) const {
  // The shared search modifies nothing, and the result becomes const again on return.
  return const_cast<BaseContainer*>(this)->findEntry(id);
}

const GeData* BaseContainer::valueOf(Int32 id) const {
  const Entry* entry = findEntry(id);
  return entry && entry->value ? &*entry->value : nullptr;
}

// Gate for the numeric getters: a string or time under the id yields the preset instead of a
// conversion. Booleans pass because SetBool stores them as 1 or 0.
const GeData* BaseContainer::numberOf(Int32 id) const {
  const GeData* v = valueOf(id);
  const Int32 type = v ? v->GetType() : kDataNone;
  return type == kDataInt32 || type == kDataInt64 || type == kDataFloat ? v : nullptr;
}

Int32 BaseContainer::GetType(Int32 id) const {
  const GeData* value = valueOf(id);
  return value ? value->GetType() : kDataNone;
}

const GeData* BaseContainer::GetDataPointer(Int32 id) const { return valueOf(id); }

GeData BaseContainer::GetData(Int32 id) const {
  const GeData* value = valueOf(id);
  return value ? *value : GeData();
}

// With entries (5, a), (5, b), setting 5 to c gives (5, c), (5, b); the second entry stays as it
// was.
void BaseContainer::SetData(Int32 id, const GeData& value) {
  if (Entry* entry = findEntry(id)) {
    entry->value = value;
    adopt(*entry);
  } else {
    m_entries.push_back({id, value});
    adopt(m_entries.back());
  }
  changed();
}

// When the id already exists, lookups by id still find the earlier entry; the new one is reached
// by index.
void BaseContainer::InsertData(Int32 id, const GeData& value) {
  m_entries.push_back({id, value});
  adopt(m_entries.back());
  changed();
}

Bool BaseContainer::InsertDataAfter(Int32 id, const GeData& value, Int index) {
  if (index < -1 || index >= GetEntryCount()) {
    return false;
  }
  // With three entries, index -1 inserts at position 0 and index 2 at position 3, the end.
  const auto at = m_entries.insert(m_entries.begin() + (index + 1), Entry{id, value});
  adopt(*at);
  changed();
  return true;
}

void BaseContainer::InsertEntryWithoutValue(Int32 id) {
  m_entries.push_back({id, std::nullopt});
  changed();
}

// A missing id gives index -1, which RemoveIndex refuses with false.
Bool BaseContainer::RemoveData(Int32 id) { return RemoveIndex(FindIndex(id)); }

Bool BaseContainer::RemoveIndex(Int index) {
  if (index < 0 || index >= GetEntryCount()) {
    return false;
  }
  m_entries.erase(m_entries.begin() + index);
  changed();
  return true;
}

void BaseContainer::FlushAll() {
  // An already empty container reports no change. The container's id is kept.
  if (!m_entries.empty()) {
    m_entries.clear();
    changed();
  }
}

void BaseContainer::SetLink(Int32 id, ILinkTarget* node) {
  GeData value;
  value.SetLink(node);
  SetData(id, value);
}

Int32 BaseContainer::GetInt32(Int32 id, Int32 preset) const {
  const GeData* v = numberOf(id);
  if (!v) {
    return preset;
  }
  return v->GetInt32();
}

Int64 BaseContainer::GetInt64(Int32 id, Int64 preset) const {
  const GeData* v = numberOf(id);
  if (!v) {
    return preset;
  }
  return v->GetInt64();
}

Float BaseContainer::GetFloat(Int32 id, Float preset) const {
  const GeData* v = numberOf(id);
  if (!v) {
    return preset;
  }
  return v->GetFloat();
}

Bool BaseContainer::GetBool(Int32 id, Bool preset) const {
  const GeData* v = numberOf(id);
  if (!v) {
    return preset;
  }
  return v->GetBool();
}

// This getter and the four after it need the exact type: a float stored under the id does not
// become a time but gives the preset.
BaseTime BaseContainer::GetTime(Int32 id, const BaseTime& preset) const {
  const GeData* v = valueOf(id);
  return v && v->GetType() == kDataTime ? v->GetTime() : preset;
}

Vector BaseContainer::GetVector(Int32 id, const Vector& preset) const {
  const GeData* v = valueOf(id);
  return v && v->GetType() == kDataVector ? v->GetVector() : preset;
}

Matrix BaseContainer::GetMatrix(Int32 id, const Matrix& preset) const {
  const GeData* v = valueOf(id);
  return v && v->GetType() == kDataMatrix ? v->GetMatrix() : preset;
}

String BaseContainer::GetString(Int32 id, const String& preset) const {
  const GeData* v = valueOf(id);
  return v && v->GetType() == kDataString ? v->GetString() : preset;
}

Filename BaseContainer::GetFilename(Int32 id, const Filename& preset) const {
  const GeData* v = valueOf(id);
  return v && v->GetType() == kDataFilename ? v->GetFilename() : preset;
}

BaseContainer BaseContainer::GetContainer(Int32 id) const {
  const BaseContainer* sub = GetContainerInstance(id);
  return sub ? *sub : BaseContainer();
}

// Changes made through the result reach this container's observer by way of the parent pointer set
// in adopt. The pointer is good only while the entry keeps its value.
BaseContainer* BaseContainer::GetContainerInstance(Int32 id) {
  Entry* entry = findEntry(id);
  return entry && entry->value ? entry->value->GetContainer() : nullptr;
}

BaseContainer* BaseContainer::GetIndexContainerInstance(Int index) {
  if (index < 0 || index >= GetEntryCount()) {
    return nullptr;
  }
  auto& value = m_entries[static_cast<std::size_t>(index)].value;
  return value ? value->GetContainer() : nullptr;
}

const BaseContainer* BaseContainer::GetContainerInstance(Int32 id) const {
  const GeData* v = valueOf(id);
  return v ? v->GetContainer() : nullptr;
}

BaseList2D* BaseContainer::GetLink(Int32 id, const BaseDocument* document, Int32 instanceOf) const {
  const GeData* v = valueOf(id);
  return v ? v->GetLink(document, instanceOf) : nullptr;
}

const CustomDataType* BaseContainer::GetCustomDataType(Int32 id, Int32 typeId) const {
  const GeData* v = valueOf(id);
  return v ? v->GetCustomDataType(typeId) : nullptr;
}

void BaseContainer::MergeContainer(const BaseContainer& other) {
  // Merging with itself would not be neutral: with (5, a), (5, b), the second value would
  // overwrite the first.
  if (&other == this) {
    return;
  }
  for (const Entry& theirs : other.m_entries) {
    // Searched anew for each entry, so duplicates in the other container collapse: merging (5, a),
    // (5, b) into an empty container leaves only (5, b).
    Entry* mine = findEntry(theirs.id);
    if (mine) {
      mine->value = theirs.value;
      adopt(*mine);
    } else {
      m_entries.push_back(theirs);
      adopt(m_entries.back());
    }
  }
  // Reported once for the whole merge, even if the other container had no entries.
  changed();
}

Bool BaseContainer::CopyTo(BaseContainer* destination) const {
  if (destination == nullptr) {
    return false;
  }
  // Copying to itself succeeds without an assignment and so without a change report.
  if (destination != this) {
    *destination = *this;
  }
  return true;
}

// Parent and observer are not compared. Order counts: (1, a), (2, b) differs from (2, b), (1, a).
bool BaseContainer::operator==(const BaseContainer& other) const {
  return m_id == other.m_id && m_entries == other.m_entries;
}

// The observer is not owned and must outlive its registration, because changed calls it directly.
// Passing null ends the reports from here and lets them climb to the parent.
void BaseContainer::setObserver(IChangeObserver* observer, Int32 dirtyKind) {
  m_observer = observer;
  m_dirtyKind = dirtyKind;
}

void BaseContainer::translateLinks(const std::function<ILinkTarget*(ILinkTarget*)>& translate) {
  // The recursion reports nothing itself, so a whole tree of replaced links gives one report.
  if (translateLinksQuietly(translate)) {
    changed();
  }
}

bool BaseContainer::translateLinksQuietly(const std::function<ILinkTarget*(ILinkTarget*)>& translate) {
  bool any = false;
  for (Entry& entry : m_entries) {
    if (!entry.value) {
      continue;
    }
    if (BaseContainer* sub = entry.value->GetContainer()) {
      // The recursive call stands before the "or", so a sub-container is still walked when an
      // earlier link has already changed.
      any = sub->translateLinksQuietly(translate) || any;
    } else if (const BaseLink* link = entry.value->GetBaseLink()) {
      // Links without a target are skipped, so the function never receives null.
      if (ILinkTarget* target = link->target()) {
        if (ILinkTarget* replacement = translate(target); replacement && replacement != target) {
          entry.value->SetLink(replacement);
          any = true;
        }
      }
    }
  }
  return any;
}

void BaseContainer::adoptChildren() {
  for (Entry& entry : m_entries) {
    adopt(entry);
  }
}

void BaseContainer::adopt(Entry& entry) {
  if (entry.value) {
    if (BaseContainer* sub = entry.value->GetContainer()) {
      sub->m_parent = this;
    }
  }
}

// With C held in B and B in A, and an observer only on A, a change in C climbs to A and is
// reported with A's dirty kind. The walk stops at the first observer, so one on B would keep A's
// from being told. With no observer up the chain, nothing happens.
void BaseContainer::changed() {
  for (BaseContainer* c = this; c != nullptr; c = c->m_parent) {
    if (c->m_observer != nullptr) {
      c->m_observer->observedChange(c->m_dirtyKind);
      return;
    }
  }
}

}  // namespace kvhost
