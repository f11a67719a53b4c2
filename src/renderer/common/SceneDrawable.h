#pragma once

#include "base/data/Node.h"
#include "renderer/common/DrawableBuffers.h"
#include "renderer/common/ISceneDrawable.h"

namespace pryden {

// A unit shape drawn for the visible surface of area lights, one shared instance per shape class
// (the singleton pointer follows the newest instance). The renderer creates the instances, builds
// their geometry, and releases them in its clean-up before the context goes; the destructor makes
// no GL call. Render thread only.
template <typename Shape>
class SceneDrawable : public quillo::data::Node, public ISceneDrawable, public quillo::data::Singleton<Shape> {
public:
  void draw() override { m_buffers.draw(); }
  void release() { m_buffers.release(); }
  const DrawableBuffers& getBuffers() const { return m_buffers; }

protected:
  DrawableBuffers m_buffers;
};

// Two triangles, six vertices, not indexed.
class SceneQuad : public SceneDrawable<SceneQuad> {
public:
  void createGeometry(bool withTexcoords, bool withNormals);
};

// 48 segments, radius 1: 50 vertices, 144 indices.
class SceneDisk : public SceneDrawable<SceneDisk> {
public:
  void createGeometry(bool withTexcoords, bool withNormals);
};

// 36 rings and 36 sectors: 1369 vertices, 7776 indices.
class SceneSphere : public SceneDrawable<SceneSphere> {
public:
  void createGeometry(bool withTexcoords, bool withNormals);
};

}  // namespace pryden
