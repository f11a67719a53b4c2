// The virtual cube of a point or area light: six perspective depth layers after the light's buffer
// slot, faces +x, -x, +y, -y, +z, -z, each seen from the light through the shadow camera's
// projection with the light model's face views (PointBasedLight::cubeFaceViewMatrices). Included by
// data/Include/shadows.glsl; the per-light shader takes the face matrices from its uniforms, the
// shaders that light many lights at once build them here from the record, and both look up and
// filter through virtualCubeShadow, contact hardening included, with taps that cross the faces'
// edges.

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

// The view of a face: the per-light shader's uniforms, else built from the record.
mat4 virtualCubeView(GpuLightData light, int face) {
#if defined(KALVO_VIRTUAL_CUBE)
  return lightViewMat[face];
#else
  return virtualCubeFaceView(light.position, face);
#endif
}

// The direction from the light through texture coordinates uv of a face (of the faces'
// projection), in the face's view space, of length 1 along its axis.
vec3 virtualCubeRay(mat4 projection, vec2 uv) {
  vec2 ndc = uv * 2.0 - 1.0;
  return vec3((ndc + vec2(projection[2][0], projection[2][1])) / vec2(projection[0][0], projection[1][1]), -1.0);
}

// A depth along a face's axis at uv as a distance from the light.
float virtualCubeDistanceScale(mat4 projection, vec2 uv) { return length(virtualCubeRay(projection, uv)); }

// Where the receiver lies on its face, for the light's percentage-closer taps and blocker search
// (none without a sample radius or contact hardening). No tap reads past the face's texels: past
// its edge the shadow memory's sampler would read its border as a blocker and the per-light
// sampler the edge texel; a tap beyond them reads the face it reaches (virtualCubeTap). The taps
// are stretched by 1 / cos(alpha) in the direction away from the face's centre, alpha the angle of
// the receiver off the face's axis: there a texel spans cos(alpha) of the angle it spans across
// that direction, seen from the light.
ShadowCoordinate virtualCubeCoordinate(GpuLightData light, ShadowReceiver r, mat4 faceView, mat4 projection, int face) {
  ShadowCoordinate c = projectedShadowCoordinate(light, faceView, projection, r, float(light.shadowBufferSlot + face),
                                                 max(light.shadowFar - light.shadowNear, 1e-4));
  // Half a texel in, and a little more: a tap at exactly half a texel may round to the texel
  // before the first, which the shadow memory's sampler reads as its border (a blocker at depth 0).
  c.low = 0.51 * shadowTexelSize(light);
  c.high = vec2(1.0) - c.low;
  c.face = face;
  vec3 v = (faceView * vec4(r.P, 1.0)).xyz;
  float cosAlpha = clamp(-v.z / max(length(v), 1e-6), 0.5, 1.0);
  vec2 away = c.uv - 0.5;
  c.stretch = dot(away, away) > 1e-12 ? normalize(away) * sqrt(1.0 / cosAlpha - 1.0) : vec2(0.0);
  c.isLit = (projection * faceView * vec4(r.P, 1.0)).w <= 0.0;
  c.depthScale = virtualCubeDistanceScale(projection, c.uv);
  return c;
}

// A tap at texture coordinates `uv` of the coordinate's face that lie past its texels: the point of
// the receiver's plane (the plane through the lookup point with the surface's normal; without a
// surface, or where the plane runs along the tap's ray, the lookup point's depth along the face's
// axis) on the tap's ray from the light, looked up on the face its direction falls on, with the
// reference depth that face gives the point; depthScale turns that face's depths into distances.
ShadowTap virtualCubeTap(GpuLightData light, ShadowCoordinate c, vec2 uv) {
  mat4 view = virtualCubeView(light, c.face);
  mat4 projection = c.projection;
  // The ray's direction in the world, of length 1 along the face's axis.
  vec3 ray = transpose(mat3(view)) * virtualCubeRay(projection, uv);
  vec3 toPoint = c.point - light.position;
  float axial = -(view * vec4(c.point, 1.0)).z;
  float t = axial;
  float across = dot(ray, c.normal);
  if (abs(across) > 1e-3 * length(ray)) {
    t = clamp(dot(toPoint, c.normal) / across, 0.5 * axial, 2.0 * axial);
  }
  vec3 fromLight = ray * t;
  int face = virtualCubeFace(fromLight);
  vec3 mapped = projectedMapping(projection * virtualCubeView(light, face), light.position + fromLight);
  vec3 a = abs(ray);
  return ShadowTap(clamp(mapped.xy, c.low, c.high), float(light.shadowBufferSlot + face), mapped.z,
                   length(ray) / max(a.x, max(a.y, a.z)));
}

// Visibility of the receiver on its face.
float virtualCubeShadow(GpuLightData light, ShadowReceiver r, mat4 faceView, mat4 projection, int face) {
  ShadowCoordinate c = virtualCubeCoordinate(light, r, faceView, projection, face);
  return c.isLit ? 1.0 : filterShadow(c, light);
}
