// Equirectangular panoramas of a camera. Longitude runs from -pi at the left edge to +pi at the
// right, 0 being the camera's viewing direction and +pi/2 its right (+X); latitude runs from -pi/2
// at the bottom row to +pi/2 at the top (+Y). Directions are in camera space (the camera looks
// along -Z).

const float EQUIRECT_PI = 3.14159265358979;

// The camera's longitude and latitude clip (see equirectInsideClip).
uniform int uClipLong;
uniform int uClipLat;
uniform vec2 uLongAngleLimits;
uniform vec2 uLatAngleLimits;

// Longitude and latitude of a texture coordinate of the panorama (v = 0 at the bottom).
vec2 equirectAngles(vec2 uv) {
  return vec2((uv.x * 2.0 - 1.0) * EQUIRECT_PI, (uv.y - 0.5) * EQUIRECT_PI);
}

vec3 equirectDirection(vec2 angles) {
  float c = cos(angles.y);
  return vec3(sin(angles.x) * c, sin(angles.y), -cos(angles.x) * c);
}

// The clip limits arrive with the longitude shifted by -pi/2 (the angle atan(z, x) of the
// direction, for which the viewing direction lies at -pi/2) and the latitude unchanged. Clip
// latitudes count downward (the face mask composes the bottom face for positive ones). A pixel
// outside an enabled range is not part of the panorama.
bool equirectInsideClip(vec2 angles) {
  float shiftedLong = angles.x - 0.5 * EQUIRECT_PI;
  if (uClipLong != 0 && (shiftedLong < uLongAngleLimits.x || shiftedLong > uLongAngleLimits.y)) {
    return false;
  }
  if (uClipLat != 0 && (-angles.y < uLatAngleLimits.x || -angles.y > uLatAngleLimits.y)) {
    return false;
  }
  return true;
}

// The face (0 -X, 1 +X, 2 +Y, 3 -Y, 4 +Z behind the camera, 5 -Z the viewing direction) whose
// frustum holds the direction, ties broken the same way everywhere so that each direction has
// exactly one face.
int equirectFaceOf(vec3 d) {
  vec3 a = abs(d);
  if (a.x >= a.y && a.x >= a.z) {
    return d.x < 0.0 ? 0 : 1;
  }
  if (a.y >= a.z) {
    return d.y > 0.0 ? 2 : 3;
  }
  return d.z < 0.0 ? 5 : 4;
}

// The direction in the space of a face's camera (its view = face rotation x camera view).
vec3 equirectToFaceSpace(int face, vec3 d) {
  if (face == 0) return vec3(-d.z, d.y, d.x);
  if (face == 1) return vec3(d.z, d.y, -d.x);
  if (face == 2) return vec3(d.x, d.z, -d.y);
  if (face == 3) return vec3(d.x, -d.z, d.y);
  if (face == 4) return vec3(-d.x, d.y, -d.z);
  return d;
}
