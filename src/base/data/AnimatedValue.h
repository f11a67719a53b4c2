#pragma once

// Value streams for transforms that motion blur needs in the current and the previous frame.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

#include "base/data/FrameClock.h"

namespace quillo::data {

// The value a stream answers when it has none: the zero matrix, or the empty vector.
template <typename T>
const T& emptyAnimatedValue() {
  static const T empty{};
  return empty;
}
template <>
inline const glm::mat4& emptyAnimatedValue<glm::mat4>() {
  static const glm::mat4 zero(0.0f);
  return zero;
}

template <typename T>
class animated_value_stream {
public:
  virtual ~animated_value_stream() = default;

  virtual std::unique_ptr<animated_value_stream> clone() const = 0;
  // Takes the values of a stream of any kind.
  virtual animated_value_stream& assign(const animated_value_stream& other) = 0;
  virtual bool hasPrevious() const = 0;
  virtual void setValueAtFrame(std::int64_t frame, const T& value) = 0;
  virtual void setCurrent(const T& value) = 0;
  virtual void setPrevious(const T& value) = 0;
  // The value of that frame, or the empty value.
  virtual const T& valueAtFrame(std::int64_t frame) const = 0;
  virtual const T& current() const = 0;
  virtual const T& previous() const = 0;
  // In-place access (element-wise edits of instance arrays); no frame bookkeeping happens. A stream
  // without a previous value hands out its one value for both.
  virtual T& current() = 0;
  virtual T& previous() = 0;
};

// One value, no previous: scenes without motion blur.
template <typename T>
class static_single_value final : public animated_value_stream<T> {
public:
  explicit static_single_value(const T& value = emptyAnimatedValue<T>()) : m_value(value) {}

  std::unique_ptr<animated_value_stream<T>> clone() const override {
    return std::make_unique<static_single_value>(m_value);
  }
  animated_value_stream<T>& assign(const animated_value_stream<T>& other) override {
    m_value = other.current();
    return *this;
  }
  bool hasPrevious() const override { return false; }
  void setValueAtFrame(std::int64_t, const T& value) override { m_value = value; }
  void setCurrent(const T& value) override { m_value = value; }
  void setPrevious(const T&) override {}
  const T& valueAtFrame(std::int64_t) const override { return emptyAnimatedValue<T>(); }
  const T& current() const override { return m_value; }
  const T& previous() const override { return m_value; }
  T& current() override { return m_value; }
  T& previous() override { return m_value; }

private:
  T m_value;
};

// Explicit previous and current values: interactive motion blur.
class animated_prev_curr final : public animated_value_stream<glm::mat4> {
public:
  animated_prev_curr() : m_previous(0.0f), m_current(0.0f) {}

  std::unique_ptr<animated_value_stream<glm::mat4>> clone() const override {
    auto copy = std::make_unique<animated_prev_curr>();
    copy->m_previous = m_previous;
    copy->m_current = m_current;
    return copy;
  }
  animated_value_stream<glm::mat4>& assign(const animated_value_stream<glm::mat4>& other) override {
    m_current = other.current();
    m_previous = other.hasPrevious() ? other.previous() : other.current();
    return *this;
  }
  bool hasPrevious() const override { return true; }
  void setValueAtFrame(std::int64_t, const glm::mat4&) override {}
  void setCurrent(const glm::mat4& value) override { m_current = value; }
  void setPrevious(const glm::mat4& value) override { m_previous = value; }
  const glm::mat4& valueAtFrame(std::int64_t) const override { return emptyAnimatedValue<glm::mat4>(); }
  const glm::mat4& current() const override { return m_current; }
  const glm::mat4& previous() const override { return m_previous; }
  glm::mat4& current() override { return m_current; }
  glm::mat4& previous() override { return m_previous; }

private:
  glm::mat4 m_previous;
  glm::mat4 m_current;
};

// Values that follow the frame clock while a frame sequence renders: consecutive frames keep the
// frame before in `previous`; a restart of the sequence makes previous equal to current.
template <typename T>
class animated_swap final : public animated_value_stream<T> {
public:
  // The clock must not be null.
  explicit animated_swap(std::shared_ptr<const FrameClock> clock)
      : m_clock(std::move(clock)), m_previous(emptyAnimatedValue<T>()), m_current(emptyAnimatedValue<T>()) {}

  std::unique_ptr<animated_value_stream<T>> clone() const override {
    auto copy = std::make_unique<animated_swap>(m_clock);
    copy->m_storedFrame = m_storedFrame;
    copy->m_previous = m_previous;
    copy->m_current = m_current;
    return copy;
  }
  animated_value_stream<T>& assign(const animated_value_stream<T>& other) override {
    m_current = other.current();
    m_previous = other.hasPrevious() ? other.previous() : other.current();
    m_storedFrame = clockFrame();
    return *this;
  }
  bool hasPrevious() const override { return true; }
  void setValueAtFrame(std::int64_t frame, const T& value) override {
    if (m_storedFrame == -1) {
      m_previous = value;
    } else if (frame == m_storedFrame + 1) {
      m_previous = m_current;
    } else if (static_cast<std::uint64_t>(frame) < static_cast<std::uint64_t>(m_storedFrame)) {
      m_previous = value;
    }
    m_current = value;
    m_storedFrame = frame;
  }
  void setCurrent(const T& value) override { setValueAtFrame(clockFrame(), value); }
  void setPrevious(const T& value) override { m_previous = value; }
  const T& valueAtFrame(std::int64_t frame) const override {
    const std::int64_t now = clockFrame();
    if (frame == now) {
      return m_current;
    }
    if (frame == now - 1) {
      return m_previous;
    }
    return emptyAnimatedValue<T>();
  }
  const T& current() const override { return m_current; }
  const T& previous() const override { return m_previous; }
  T& current() override { return m_current; }
  T& previous() override { return m_previous; }

  std::int64_t storedFrame() const { return m_storedFrame; }

private:
  std::int64_t clockFrame() const { return m_clock->currentFrame(); }

  std::shared_ptr<const FrameClock> m_clock;
  std::int64_t m_storedFrame = -1;
  T m_previous;
  T m_current;
};

using TransformStream = animated_value_stream<glm::mat4>;
using TransformArrayStream = animated_value_stream<std::vector<glm::mat4>>;

}  // namespace quillo::data
