// Tessellation evaluation of polygon objects: interpolates the patch, displaces along the normal
// by the displacement texture, and projects (or, for dual-paraboloid shadows, maps onto the
// hemisphere "uParaboloidHemisphereDir" of the light's view: uv = u.xy / (1 + s u.z) for the
// direction u from the light, depth = (distance - near) / (far - near)).
#include "data/Include/common.glsl"
#include "data/Include/polygon.glsl"

layout(triangles, equal_spacing, ccw) in;

in VertexData { KALVO_VERTEX_DATA_MEMBERS } tesIn[];
out VertexData { KALVO_VERTEX_DATA_MEMBERS } tesOut;

uniform int uDisplacementType;
uniform sampler2D uDisplacementTexture;
uniform float uDisplacementStrength;
uniform float uDisplacementHeight;
uniform float uDisplacementTextureBrightness;
uniform float uDisplacementTextureContrast;
uniform float uDisplacementTextureGamma;
uniform int uDisplacementTextureInvert;

#if defined(FEATURE_USE_DUAL_PARABOLOID_PROJECTION)
uniform float uLightNearPlane;
uniform float uLightFarPlane;
uniform float uParaboloidHemisphereDir;
#endif

vec4 interpolate4(vec4 a, vec4 b, vec4 c) { return gl_TessCoord.x * a + gl_TessCoord.y * b + gl_TessCoord.z * c; }
vec3 interpolate3(vec3 a, vec3 b, vec3 c) { return gl_TessCoord.x * a + gl_TessCoord.y * b + gl_TessCoord.z * c; }
vec2 interpolate2(vec2 a, vec2 b, vec2 c) { return gl_TessCoord.x * a + gl_TessCoord.y * b + gl_TessCoord.z * c; }

float displacementHeight(vec2 uv) {
  float h = textureLod(uDisplacementTexture, uv, 0.0).r;
  h = (h - 0.5) * (1.0 + uDisplacementTextureContrast) + 0.5 + uDisplacementTextureBrightness;
  h = pow(saturate(h), 1.0 / max(uDisplacementTextureGamma, 1e-4));
  if (uDisplacementTextureInvert != 0) {
    h = 1.0 - h;
  }
  // Type 1 raises the surface from 0 upwards, any other type moves it both ways around mid-grey.
  return (uDisplacementType == 1 ? h : h - 0.5) * uDisplacementHeight * uDisplacementStrength;
}

void main() {
  vec3 world = interpolate3(tesIn[0].worldPosition, tesIn[1].worldPosition, tesIn[2].worldPosition);
  vec3 previousWorld = interpolate4(tesIn[0].previousClip, tesIn[1].previousClip, tesIn[2].previousClip).xyz;
  vec3 normal = normalize(interpolate3(tesIn[0].worldNormal, tesIn[1].worldNormal, tesIn[2].worldNormal));
  tesOut.texCoord = interpolate2(tesIn[0].texCoord, tesIn[1].texCoord, tesIn[2].texCoord);
  tesOut.worldNormal = normal;
  vec4 tangent = interpolate4(tesIn[0].worldTangent, tesIn[1].worldTangent, tesIn[2].worldTangent);
  tesOut.worldTangent = vec4(dot(tangent.xyz, tangent.xyz) > 0.0 ? normalize(tangent.xyz) : vec3(0.0),
                             tesIn[0].worldTangent.w);
  tesOut.color = interpolate4(tesIn[0].color, tesIn[1].color, tesIn[2].color);
  if (uDisplacementType != 0) {
    float height = displacementHeight(tesOut.texCoord);
    world += normal * height;
    previousWorld += normal * height;
  }
  tesOut.worldPosition = world;
#if defined(FEATURE_USE_DUAL_PARABOLOID_PROJECTION)
  vec3 v = (uViewMatrix * vec4(world, 1.0)).xyz;
  float dist = length(v);
  vec3 u = v / max(dist, 1e-6);
  float side = uParaboloidHemisphereDir * u.z;
  float depth = (dist - uLightNearPlane) / max(uLightFarPlane - uLightNearPlane, 1e-4);
  tesOut.lightDepth = depth;
  // x carries the hemisphere side for the fragment stage to drop the other hemisphere's fragments.
  tesOut.currentClip = vec4(side, 0.0, 0.0, 1.0);
  tesOut.previousClip = tesOut.currentClip;
  // Shadow passes draw under GL's default clip control whatever the camera's convention; the
  // fragment stage writes the depth itself, this one only keeps the vertex inside the clip volume.
  gl_Position = vec4(u.xy / max(1.0 + side, 1e-4), saturate(depth) * 2.0 - 1.0, 1.0);
#else
  tesOut.lightDepth = 0.0;
  tesOut.currentClip = projectToClip(world);
  tesOut.previousClip = projectPreviousToClip(previousWorld);
  gl_Position = tesOut.currentClip;
#endif
}
