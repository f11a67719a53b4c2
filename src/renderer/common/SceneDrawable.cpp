/*
 * Generates each light shape's mesh on the CPU and uploads it to the inherited buffers, which
 * draw() uses, so createGeometry() has to come before drawing.
 */
#include "renderer/common/SceneDrawable.h"

#include "renderer/common/ShapeMesh.h"

namespace pryden {

void SceneQuad::createGeometry(bool withTexcoords, bool withNormals) {
  m_buffers.upload(generateQuadMesh(), withTexcoords, withNormals, "SceneQuad");
}

void SceneDisk::createGeometry(bool withTexcoords, bool withNormals) {
  m_buffers.upload(generateDiskMesh(48, 1.0f, 1.0f), withTexcoords, withNormals, "SceneDisk");
}

void SceneSphere::createGeometry(bool withTexcoords, bool withNormals) {
  m_buffers.upload(generateSphereMesh(36, 36), withTexcoords, withNormals, "SceneSphere");
}

}  // namespace pryden
