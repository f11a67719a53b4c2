#pragma once

#include <string>

namespace quillo::gl {

// Scope of one named GPU step of a frame ("Cube-Face: <face>" for each face of the cube output).
// Ends once, whether through end() or by leaving its scope. It issues no GL call: the label only
// names the scope in the renderer's code.
class DebugGroup {
public:
  explicit DebugGroup(const std::string& label);
  ~DebugGroup();
  DebugGroup(const DebugGroup&) = delete;
  DebugGroup& operator=(const DebugGroup&) = delete;

  void end();
  bool isEnded() const { return m_isEnded; }

private:
  bool m_isEnded = false;
};

using qglDebugGroup = DebugGroup;

}  // namespace quillo::gl
