// Vertex inputs and the per-vertex record of polygon objects, shared by the G-buffer, shadow,
// paraboloid and irregular-z-buffer programs.
//
// Attributes (fixed by the mesh binding): 0 position, 1 texture coordinate, 2 normal, 3 tangent
// (xyz, w handedness), 4-7 the current instance matrix, 8-11 the previous one (one column each),
// 12 the instance colour.
// Stages: without tessellation (DISABLE_TESSELLATION) the vertex stage projects; with it the vertex
// stage passes world space on and the evaluation stage displaces and projects.
// OPTION_SKIP_VIEW_PROJ leaves gl_Position in world space for a following geometry stage.
// DISABLE_PREV_WORLD_MATRIX takes the current matrices for the previous frame as well.

#define KALVO_VERTEX_DATA_MEMBERS \
  vec3 worldPosition;             \
  vec3 worldNormal;               \
  vec4 worldTangent;              \
  vec2 texCoord;                  \
  vec4 color;                     \
  vec4 currentClip;               \
  vec4 previousClip;              \
  float lightDepth;

// Copies one vertex record between stages (tessellation control stages pass the patch through).
#define KALVO_COPY_VERTEX_DATA(target, source)   \
  target.worldPosition = source.worldPosition; \
  target.worldNormal = source.worldNormal;     \
  target.worldTangent = source.worldTangent;   \
  target.texCoord = source.texCoord;           \
  target.color = source.color;                 \
  target.currentClip = source.currentClip;     \
  target.previousClip = source.previousClip;   \
  target.lightDepth = source.lightDepth;

uniform mat4 uViewMatrix;
uniform mat4 uProjectionMatrix;
uniform mat4 uPrevViewMatrix;
uniform mat4 uModelMatrix;
uniform mat4 uPrevModelMatrix;
uniform vec4 uModelColor;

vec4 projectToClip(vec3 worldPosition) {
#if defined(OPTION_SKIP_VIEW_PROJ) && OPTION_SKIP_VIEW_PROJ == 1
  return vec4(worldPosition, 1.0);
#else
  return uProjectionMatrix * uViewMatrix * vec4(worldPosition, 1.0);
#endif
}

vec4 projectPreviousToClip(vec3 previousWorldPosition) {
  return uProjectionMatrix * uPrevViewMatrix * vec4(previousWorldPosition, 1.0);
}
