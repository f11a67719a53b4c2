#pragma once

#include <string>

#include "base/data/Identifier.h"

namespace quillo::data {

// Base of the named objects of the base library and the GL wrapper: an id and a display name.
class Node {
public:
  Node() = default;
  Node(const Node&) = default;
  Node& operator=(const Node&) = default;
  virtual ~Node() = default;

  virtual void setId(const Identifier& id) { m_id = id; }
  virtual Identifier getId() const { return m_id; }
  virtual void setName(const std::string& name);
  virtual std::string getName() const { return m_name; }
  // "<id>" or "<id>(<name>)".
  virtual std::string toString() const;

private:
  Identifier m_id;
  std::string m_name;
};

// Publishes the one live object of T: constructing a T stores its address, destroying it clears it.
// Used on the render thread only; a second T replaces the pointer.
template <typename T>
class Singleton {
public:
  static T* instance() { return s_instance; }

protected:
  Singleton() { s_instance = static_cast<T*>(this); }
  ~Singleton() {
    if (s_instance == static_cast<T*>(this)) {
      s_instance = nullptr;
    }
  }
  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;

private:
  static inline T* s_instance = nullptr;
};

}  // namespace quillo::data
