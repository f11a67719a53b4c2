// Vertex stage of polygon objects. Instance matrices arrive per instance (locations 4 to 11);
// without DISABLE_TESSELLATION the tessellation stages displace and project, otherwise this stage
// does. OPTION_SKIP_VIEW_PROJ leaves positions in world space for a geometry stage.
#include "data/PolygonObject/vertexData.glsl"

layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aTexcoord;
layout(location = 2) in vec3 aNormal;
layout(location = 3) in vec4 aTangent;
layout(location = 4) in mat4 aWorldMatrix;
layout(location = 8) in mat4 aPrevWorldMatrix;
layout(location = 12) in vec4 aInstanceColor;

uniform mat4 uViewMatrix;
uniform mat4 uPrevViewMatrix;
uniform mat4 uRenderProjectionMatrix;

out VertexData {
  VertexValues values;
} vOut;


#if defined(DISABLE_TESSELLATION)
#include "data/PolygonObject/displacement.glsl"
#endif

void main() {
  mat3 normalMatrix = transpose(inverse(mat3(aWorldMatrix)));
  vec3 normal = normalize(normalMatrix * aNormal);
  vec3 tangent = mat3(aWorldMatrix) * aTangent.xyz;
  vec4 world = aWorldMatrix * vec4(aPosition, 1.0);
#if defined(DISABLE_PREV_WORLD_MATRIX)
  vec4 previousWorld = world;
#else
  vec4 previousWorld = aPrevWorldMatrix * vec4(aPosition, 1.0);
#endif
#if defined(DISABLE_TESSELLATION)
  float height = displacementHeight(aTexcoord);
  world.xyz += normal * height;
  previousWorld.xyz += normalize(transpose(inverse(mat3(aPrevWorldMatrix))) * aNormal) * height;
#endif
  vOut.values.worldPosition = world.xyz;
  vOut.values.previousWorldPosition = previousWorld.xyz;
  vOut.values.normal = normal;
  vOut.values.tangent = vec4(length(tangent) > 0.0 ? normalize(tangent) : vec3(0.0), aTangent.w);
  vOut.values.texcoord = aTexcoord;
  vOut.values.color = aInstanceColor;
#if defined(OPTION_SKIP_VIEW_PROJ)
  gl_Position = world;
#else
  gl_Position = uRenderProjectionMatrix * uViewMatrix * world;
#endif
}
