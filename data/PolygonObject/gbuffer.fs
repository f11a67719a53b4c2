// Fills the G-buffer from a polygon object's material, in the layout data/Include/gbuffer.glsl
// reads:
//   0 albedo:     rgb diffuse albedo (linear), a specular occlusion (1: none here)
//   1 normal:     encodeGBufferNormal(world normal), w perceptual roughness
//   2 "LUT":      x material lookup-table row; y, z, w the object id in three 11-bit pieces (each an
//                 exact integer in half floats, so ids below 2^33 are exact and y alone is the id
//                 below 2048); y is -1 for light shapes ("uObjectId" below 0)
//   3 specular:   rgb reflectance at normal incidence (F0), a 1 where there is specular reflection
//   4 position:   xyz world position
//   5 emissive:   rgb emitted radiance, a 1
//   6 velocity:   xy motion in texture units (current minus previous), zw 0
//   7 clear coat: x strength, y roughness, zw octahedral clear-coat normal
#include "data/PolygonObject/materialSurface.glsl"

in VertexData { KALVO_VERTEX_DATA_MEMBERS } fsIn;

layout(location = 0) out vec4 gAlbedo;
layout(location = 1) out vec4 gNormal;
layout(location = 2) out vec4 gLookup;
layout(location = 3) out vec4 gSpecular;
layout(location = 4) out vec3 gPosition;
layout(location = 5) out vec4 gEmissive;
layout(location = 6) out vec4 gVelocity;
layout(location = 7) out vec4 gClearCoat;

uniform float uObjectId;
uniform uvec2 uObjectIdBits;
uniform float uMaterialLookupTableCoordY;

void main() {
  MaterialSurface surface =
      evaluateMaterialSurface(fsIn.worldPosition, fsIn.worldNormal, fsIn.worldTangent, fsIn.texCoord);
  vec2 velocity = (fsIn.currentClip.xy / fsIn.currentClip.w - fsIn.previousClip.xy / fsIn.previousClip.w) * 0.5;
  vec3 objectId = uObjectId < 0.0 ? vec3(-1.0, 0.0, 0.0)
                                  : vec3(float(uObjectIdBits.x & 0x7FFu), float((uObjectIdBits.x >> 11u) & 0x7FFu),
                                         float((uObjectIdBits.x >> 22u) | ((uObjectIdBits.y & 1u) << 10u)));

  gAlbedo = vec4(surface.albedo, 1.0);
  gNormal = encodeGBufferNormal(surface.normal, surface.roughness);
  gLookup = vec4(uMaterialLookupTableCoordY, objectId);
  gSpecular = vec4(surface.f0, any(greaterThan(surface.f0, vec3(0.0))) ? 1.0 : 0.0);
  gPosition = fsIn.worldPosition;
  gEmissive = vec4(surface.emissive, 1.0);
  gVelocity = vec4(velocity, 0.0, 0.0);
  gClearCoat = vec4(uClearCoatStrength, surface.clearCoatRoughness, encodeOctahedral(surface.clearCoatNormal));
}
