// Depth-only shadow maps. Planar and cascaded maps keep the rasterised depth; dual-paraboloid maps
// write the linear light distance (distance - near) / (far - near) of their hemisphere.
#include "data/Include/polygon.glsl"

in VertexData { KALVO_VERTEX_DATA_MEMBERS } fsIn;

void main() {
#if defined(FEATURE_USE_DUAL_PARABOLOID_PROJECTION)
  // A small overlap past the horizon keeps the seam between the two hemispheres closed.
  if (fsIn.currentClip.x < -0.05) {
    discard;
  }
  gl_FragDepth = clamp(fsIn.lightDepth, 0.0, 1.0);
#endif
}
