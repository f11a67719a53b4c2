// The vertex stage of polygon objects (see data/Include/polygon.glsl).
#include "data/Include/polygon.glsl"

layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aTexCoord;
layout(location = 2) in vec3 aNormal;
layout(location = 3) in vec4 aTangent;
layout(location = 4) in mat4 aInstanceMatrix;
layout(location = 8) in mat4 aPrevInstanceMatrix;
layout(location = 12) in vec4 aInstanceColor;

out VertexData { KALVO_VERTEX_DATA_MEMBERS } vsOut;

// A disabled instance attribute reads (0, 0, 0, 1) per column; a real affine matrix has w = 0 in
// its first column, so that tells an instanced draw from one with the object's uniforms.
bool hasInstanceMatrix() { return aInstanceMatrix[0].w == 0.0; }

void writePolygonVertex() {
  bool isInstanced = hasInstanceMatrix();
  mat4 model = isInstanced ? aInstanceMatrix : uModelMatrix;
#if defined(DISABLE_PREV_WORLD_MATRIX)
  mat4 previousModel = model;
#else
  mat4 previousModel = isInstanced ? aPrevInstanceMatrix : uPrevModelMatrix;
#endif
  mat3 normalMatrix = transpose(inverse(mat3(model)));
  vec4 world = model * vec4(aPosition, 1.0);
  vsOut.worldPosition = world.xyz;
  vsOut.worldNormal = normalize(normalMatrix * aNormal);
  vec3 tangent = mat3(model) * aTangent.xyz;
  vsOut.worldTangent = vec4(dot(tangent, tangent) > 0.0 ? normalize(tangent) : vec3(0.0), aTangent.w);
  vsOut.texCoord = aTexCoord;
  vsOut.color = isInstanced ? aInstanceColor : uModelColor;
  vsOut.lightDepth = 0.0;
#if defined(DISABLE_TESSELLATION)
  vsOut.currentClip = projectToClip(world.xyz);
  vsOut.previousClip = projectPreviousToClip((previousModel * vec4(aPosition, 1.0)).xyz);
  gl_Position = vsOut.currentClip;
#else
  // The evaluation stage projects; the previous position rides in previousClip until then.
  vsOut.currentClip = world;
  vsOut.previousClip = previousModel * vec4(aPosition, 1.0);
  gl_Position = world;
#endif
}
