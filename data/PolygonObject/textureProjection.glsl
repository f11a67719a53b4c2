// Texture coordinates by projection type. The placement maps a world point q to projection space
// p = uTexCoordRotationScale * q + uTexCoordPosition (unit size, the projection's axis along z).
// Types: 0 spherical, 1 UVW (the mesh's own coordinates), 2 cylindrical, 3 flat, 4 cubic,
// 5 frontal (screen), 6 spatial, 7 shrink-wrap (spherical from the centre), 8 flat with a sheared
// axis (the shear is in the placement), 9 through the projection camera.
#include "data/Include/common.glsl"

uniform uint uTextureProjType;
uniform mat3 uTexCoordRotationScale;
uniform vec3 uTexCoordPosition;
uniform vec2 uTextureOffset;
uniform vec2 uTextureTiling;
uniform int uTextureSeamlessRepeat;
uniform vec2 uTextureRepeat;
uniform mat4 uTextureProjectorMatrix;


vec2 projectedTexcoord(vec3 worldPosition, vec3 worldNormal, vec2 meshTexcoord, vec2 screenUv) {
  vec3 p = uTexCoordRotationScale * worldPosition + uTexCoordPosition;
  vec2 uv;
  switch (uTextureProjType) {
    case 0u:
    case 7u: {
      vec3 d = normalize(p + vec3(1.0e-12));
      uv = vec2(atan(d.x, d.z) / (2.0 * PI) + 0.5, asin(clamp(d.y, -1.0, 1.0)) / PI + 0.5);
      break;
    }
    case 1u:
      uv = meshTexcoord;
      break;
    case 2u:
      uv = vec2(atan(p.x, p.z) / (2.0 * PI) + 0.5, p.y * 0.5 + 0.5);
      break;
    case 3u:
    case 8u:
      uv = p.xy * 0.5 + 0.5;
      break;
    case 4u: {
      vec3 n = abs(uTexCoordRotationScale * worldNormal);
      vec2 face = n.x > n.y && n.x > n.z ? p.zy : (n.y > n.z ? p.xz : p.xy);
      uv = face * 0.5 + 0.5;
      break;
    }
    case 5u:
      uv = screenUv;
      break;
    case 6u:
      uv = vec2(p.x + p.z * 0.5, p.y + p.z * 0.5) * 0.5 + 0.5;
      break;
    case 9u: {
      vec4 c = uTextureProjectorMatrix * vec4(worldPosition, 1.0);
      return abs(c.w) > 1.0e-8 ? c.xy / c.w : vec2(0.0);
    }
    default:
      uv = meshTexcoord;
      break;
  }
  return uv * uTextureTiling + uTextureOffset;
}

// Mirrors every other tile so neighbouring tiles meet at equal texels.
vec2 seamlessRepeat(vec2 uv) {
  if (uTextureSeamlessRepeat == 0) {
    return uv;
  }
  vec2 tile = floor(uv);
  vec2 f = uv - tile;
  return mix(f, 1.0 - f, mod(tile, 2.0));
}

// 1 inside the tiles a texture repeats over, 0 outside (where the channel shows its colour). A
// repeat count of 0 or less repeats without end.
float textureCoverage(vec2 uv) {
  vec2 tile = floor(uv);
  bvec2 inside = bvec2(uTextureRepeat.x <= 0.0 || (tile.x >= 0.0 && tile.x < uTextureRepeat.x),
                       uTextureRepeat.y <= 0.0 || (tile.y >= 0.0 && tile.y < uTextureRepeat.y));
  return all(inside) ? 1.0 : 0.0;
}
