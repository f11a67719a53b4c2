// The virtual cube of a point or area light: six perspective depth layers after the light's buffer
// slot, faces +x, -x, +y, -y, +z, -z, each seen from the light through the shadow camera's
// projection with the light model's face views (PointBasedLight::cubeFaceViewMatrices). Included by
// data/Include/shadows.glsl; the per-light shader takes the face matrices from its uniforms, the
// shaders that light many lights at once build them here from the record, and both look up and
// filter through virtualCubeShadow.

// The face the direction from the light falls on: its major axis and that axis's sign.
int virtualCubeFace(vec3 fromLight) {
  vec3 a = abs(fromLight);
  if (a.x >= a.y && a.x >= a.z) {
    return fromLight.x >= 0.0 ? 0 : 1;
  }
  if (a.y >= a.z) {
    return fromLight.y >= 0.0 ? 2 : 3;
  }
  return fromLight.z >= 0.0 ? 4 : 5;
}

// The look-at view of a face from the light's position.
mat4 virtualCubeFaceView(vec3 position, int face) {
  const vec3 FORWARD[6] = vec3[](vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0), vec3(0, 0, 1), vec3(0, 0, -1));
  const vec3 UP[6] = vec3[](vec3(0, -1, 0), vec3(0, -1, 0), vec3(0, 0, 1), vec3(0, 0, -1), vec3(0, -1, 0), vec3(0, -1, 0));
  vec3 f = FORWARD[face];
  vec3 s = cross(f, UP[face]);
  vec3 u = cross(s, f);
  return mat4(vec4(s.x, u.x, -f.x, 0.0), vec4(s.y, u.y, -f.y, 0.0), vec4(s.z, u.z, -f.z, 0.0),
              vec4(-dot(s, position), -dot(u, position), dot(f, position), 1.0));
}

// Where the receiver lies on its face, for the light's percentage-closer taps (none without a
// sample radius). Every tap is kept on the face's texels: past its edge the per-light sampler would
// read its border as a blocker and the shadow memory's sampler the edge texel, so the two ways of
// lighting would part along every cube edge.
ShadowCoordinate virtualCubeCoordinate(GpuLightData light, ShadowReceiver r, mat4 faceView, mat4 projection, int face) {
  ShadowCoordinate c = projectedShadowCoordinate(light, faceView, projection, r, float(light.shadowBufferSlot + face),
                                                 max(light.shadowFar - light.shadowNear, 1e-4));
  c.low = 0.5 * shadowTexelSize(light);
  c.high = vec2(1.0) - c.low;
  c.searchesBlockers = false;
  c.isLit = (projection * faceView * vec4(r.P, 1.0)).w <= 0.0;
  return c;
}

// Visibility of the receiver on its face.
float virtualCubeShadow(GpuLightData light, ShadowReceiver r, mat4 faceView, mat4 projection, int face) {
  ShadowCoordinate c = virtualCubeCoordinate(light, r, faceView, projection, face);
  return c.isLit ? 1.0 : filterShadow(c, light);
}
