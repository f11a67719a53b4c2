#pragma once

#include <vector>

#include "host/values/BaseLink.h"
#include "host/values/Matrix.h"

namespace kvhost {

class BaseObject;
class BaseTag;

// One object of a frame as the host's renderer holds it (name ours): the object it was made from,
// the instance object that produced it when it is an instance's copy, its motion matrix and its
// texture entries (the texture tags that put materials on it, in the order the host applies them).
// Objects and tags are held by link, so an entry whose node was freed answers none.
class FrameObject {
public:
  FrameObject() = default;
  FrameObject(BaseObject* source, BaseObject* instance, const Matrix& motionMatrix);

  BaseObject* GetSourceObject() const;
  // The instance object that produced this one; none when it was not made by an instance.
  BaseObject* GetInstanceObject() const;
  const Matrix& GetMotionMatrix() const { return m_motionMatrix; }
  Int32 GetTextureCount() const { return static_cast<Int32>(m_textures.size()); }
  // The texture tag of entry `index`; none outside the entries or once the tag was freed.
  BaseTag* GetTextureTag(Int32 index) const;

  // Ours.
  void addTextureTag(BaseTag* tag);

private:
  BaseLink m_source;
  BaseLink m_instance;
  Matrix m_motionMatrix;
  std::vector<BaseLink> m_textures;
};

// The host's render data of a frame being rendered: the frame's objects and the sample being shaded. The final-render
// driver around it is a later layer's; fixtures fill the objects.
// A shading sample's texture coordinates come in as `uvw`; a material's CalcSurface writes the
// sample's colour into `col`.
class VolumeData {
public:
  Vector uvw;
  Vector col;

  Int32 GetObjCount() const { return static_cast<Int32>(m_objects.size()); }
  // Object `index`; none outside the frame.
  const FrameObject* GetObj(Int32 index) const;

  // Ours.
  void addObject(const FrameObject& object) { m_objects.push_back(object); }
  void clearObjects() { m_objects.clear(); }

private:
  std::vector<FrameObject> m_objects;
};

}  // namespace kvhost
