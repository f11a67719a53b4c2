#pragma once

namespace pryden {

// Something that draws itself with the caller's program and state.
class ISceneDrawable {
public:
  virtual ~ISceneDrawable() = default;
  virtual void draw() = 0;
};

}  // namespace pryden
