#pragma once

#include <atomic>
#include <functional>
#include <utility>

#include "plugin/constants/IParam.h"

namespace pryden {

// The parameter kinds of the dashboard's live-mode options. Each holds its id, its initial value
// and its current value; the tracked kinds also the previous value, which the dashboard's change
// check compares and moves on. Values change only through load and set, which the host's main
// thread calls (dashboard edits, document activation); the scene hook's evaluations, the final
// render and the viewport's render thread read them meanwhile, so every value is atomic.
//
// set(v) mirrors v into the dashboard settings object's container through the installed
// ITrackedParameterWriter (skipped for an id of 0 or below), then keeps it.
template <class T>
class TypedParam : public IParam {
public:
  TypedParam(T initial, kvhost::Int32 id) : m_value(initial), m_initial(initial), m_id(id) {}

  kvhost::Int32 id() const override { return m_id; }
  void writeDefault(kvhost::BaseContainer& container) const override;
  void load(const kvhost::BaseContainer& container) override;
  virtual void set(T value);

  T value() const { return m_value.load(); }
  T initialValue() const { return m_initial; }
  // Back to the initial value, as a newly loaded plug-in has it.
  virtual void reset() { m_value.store(m_initial); }

private:
  std::atomic<T> m_value;
  const T m_initial;
  const kvhost::Int32 m_id;
};

extern template class TypedParam<bool>;
extern template class TypedParam<kvhost::Int32>;
extern template class TypedParam<double>;

class BoolParam : public TypedParam<bool> {
public:
  using TypedParam::TypedParam;
};

class Int32Param : public TypedParam<kvhost::Int32> {
public:
  using TypedParam::TypedParam;
};

class FloatParam : public TypedParam<double> {
public:
  using TypedParam::TypedParam;
};

// A parameter whose changes are detected: set first makes the current value the previous one.
template <class T, class Base>
class TrackedParam : public Base {
public:
  TrackedParam(T initial, kvhost::Int32 id) : Base(initial, id), m_previous(initial) {}

  void set(T value) override {
    m_previous.store(this->value());
    Base::set(value);
  }
  T previous() const { return m_previous.load(); }
  void setPrevious(T value) { m_previous.store(value); }
  void reset() override {
    Base::reset();
    m_previous.store(this->initialValue());
  }

private:
  std::atomic<T> m_previous;
};

// Whether one kind of document change is sent live: 1 never, 3 also while the user still drags,
// any other value (0, 2) when the interaction ends and on other evaluations.
class LiveUpdateParam : public Int32Param {
public:
  using Int32Param::Int32Param;
  bool isLiveUpdateEnabled() const { return value() != 1; }
  bool isLiveUpdateWhileInteracting() const { return value() == 3; }
};

// The live update of render-settings changes, with the same values, tracked.
class TrackedRenderSettingsParam : public TrackedParam<kvhost::Int32, Int32Param> {
public:
  using TrackedParam::TrackedParam;
  bool isLiveUpdateEnabled() const { return value() != 1; }
};

// The live-resolution mode (30010, initially 0): 0 the view size times the factor, 1 the render
// resolution times the factor, 2 the fixed size.
class LiveResolutionParam : public TrackedParam<kvhost::Int32, Int32Param> {
public:
  LiveResolutionParam() : TrackedParam(0, 30010) {}
};

// A switch that something else follows: every value it loads or is set to is also handed to its
// on-change function (none: the switch is a plain flag).
class BoolAliasParam : public IParam {
public:
  BoolAliasParam(bool initial, kvhost::Int32 id, std::function<void(bool)> onChange)
      : m_id(id), m_initial(initial), m_value(initial), m_onChange(std::move(onChange)) {}

  kvhost::Int32 id() const override { return m_id; }
  void writeDefault(kvhost::BaseContainer& container) const override;
  void load(const kvhost::BaseContainer& container) override;
  void set(bool value);

  bool value() const { return m_value.load(); }
  bool initialValue() const { return m_initial; }
  // Back to the initial value without telling the on-change function.
  void reset() { m_value.store(m_initial); }

private:
  void changed(bool value);

  const kvhost::Int32 m_id;
  const bool m_initial;
  std::atomic<bool> m_value;
  const std::function<void(bool)> m_onChange;
};

}  // namespace pryden
