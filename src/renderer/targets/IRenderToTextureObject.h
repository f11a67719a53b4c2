#pragma once

namespace pryden {

// Something that renders into pooled texture layers (shadow and extinction maps). Its owner renders
// it while needsUpdate is true; the object clears the mark after rendering, and the pool sets it
// whenever the array holding one of its layers is rebuilt (the array's contents are then lost).
class IRenderToTextureObject {
public:
  virtual ~IRenderToTextureObject() = default;
  virtual bool needsUpdate() const = 0;
  virtual void setNeedsUpdate(bool needsUpdate) = 0;
};

}  // namespace pryden
