/*
 * Moves live-mode parameters between their atomic values and the settings container. Loading reads
 * the container directly, while setting goes out through the installed writer. Overloads of store,
 * read and mirror pick the container or writer call by value type, so one template body serves all
 * three.
 */
#include "plugin/constants/LiveParams.h"

#include "host/values/BaseContainer.h"
#include "plugin/constants/ITrackedParameterWriter.h"

namespace pryden {

namespace {

void store(kvhost::BaseContainer& container, kvhost::Int32 id, bool value) { container.SetBool(id, value); }
void store(kvhost::BaseContainer& container, kvhost::Int32 id, kvhost::Int32 value) { container.SetInt32(id, value); }
void store(kvhost::BaseContainer& container, kvhost::Int32 id, double value) { container.SetFloat(id, value); }

bool read(const kvhost::BaseContainer& container, kvhost::Int32 id, bool fallback) {
  return container.GetBool(id, fallback);
}
kvhost::Int32 read(const kvhost::BaseContainer& container, kvhost::Int32 id, kvhost::Int32 fallback) {
  return container.GetInt32(id, fallback);
}
double read(const kvhost::BaseContainer& container, kvhost::Int32 id, double fallback) {
  return container.GetFloat(id, fallback);
}

void mirror(kvhost::Int32 id, bool value) { TrackedParameterWriter::get()->setBool(id, value); }
void mirror(kvhost::Int32 id, kvhost::Int32 value) { TrackedParameterWriter::get()->setInt(id, value); }
void mirror(kvhost::Int32 id, double value) { TrackedParameterWriter::get()->setFloat(id, value); }

}  // namespace

template <class T>
void TypedParam<T>::writeDefault(kvhost::BaseContainer& container) const {
  if (m_id > 0) {
    store(container, m_id, m_initial);
  }
}

template <class T>
void TypedParam<T>::load(const kvhost::BaseContainer& container) {
  if (m_id > 0) {
    // Writes the value directly instead of through set, so loading mirrors nothing back and leaves
    // a tracked parameter's previous value untouched.
    m_value.store(read(container, m_id, m_initial));
  }
}

template <class T>
void TypedParam<T>::set(T value) {
  if (m_id > 0) {
    mirror(m_id, value);
  }
  m_value.store(value);
}

// The template bodies live only in this source file, so each value type needs an instantiation
// here, an extern declaration in the header and its own store, read and mirror overloads.
template class TypedParam<bool>;
template class TypedParam<kvhost::Int32>;
template class TypedParam<double>;

void BoolAliasParam::writeDefault(kvhost::BaseContainer& container) const {
  if (m_id > 0) {
    container.SetBool(m_id, m_initial);
  }
}

void BoolAliasParam::load(const kvhost::BaseContainer& container) {
  // For an id of 0 or below neither the value nor the follower is touched.
  if (m_id > 0) {
    m_value.store(container.GetBool(m_id, m_initial));
    changed(m_value.load());
  }
}

void BoolAliasParam::set(bool value) {
  if (m_id > 0) {
    mirror(m_id, value);
  }
  // Stored before the follower is told, so a follower that reads the parameter back sees the new
  // value. It is told on every set, even when the value is unchanged or the id is 0 or below.
  m_value.store(value);
  changed(value);
}

void BoolAliasParam::changed(bool value) {
  if (m_onChange) {
    m_onChange(value);
  }
}

}  // namespace pryden
