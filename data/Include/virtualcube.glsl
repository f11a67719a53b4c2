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

// Where P lies on its face, for the light's percentage-closer taps (none without a sample radius).
// Every tap is kept on the face's texels: past its edge the per-light sampler would read its
// border as a blocker and the shadow memory's sampler the edge texel, so the two ways of lighting
// would part along every cube edge.
ShadowCoordinate virtualCubeCoordinate(GpuLightData light, vec3 P, float bias, mat4 faceViewProjection, int face) {
  vec4 clip = faceViewProjection * vec4(P, 1.0);
  vec3 ndc = clip.xyz / clip.w;
  vec2 texel = shadowTexelSize(light);
  ShadowCoordinate c = shadowCoordinate(ndc.xy * 0.5 + 0.5, float(light.shadowBufferSlot + face),
                                        shadowMapDepth(ndc.z) - bias);
  c.low = 0.5 * texel;
  c.high = vec2(1.0) - c.low;
  c.searchesBlockers = false;
  c.isLit = clip.w <= 0.0;
  return c;
}

// Visibility of P on its face.
float virtualCubeShadow(GpuLightData light, vec3 P, float bias, mat4 faceViewProjection, int face) {
  ShadowCoordinate c = virtualCubeCoordinate(light, P, bias, faceViewProjection, face);
  return c.isLit ? 1.0 : filterShadow(c, light);
}
