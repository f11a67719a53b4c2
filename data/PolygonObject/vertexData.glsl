// What every stage of the polygon-object pipeline hands to the next one.
struct VertexValues {
  vec3 worldPosition;
  vec3 previousWorldPosition;
  vec3 normal;
  vec4 tangent;
  vec2 texcoord;
  vec4 color;
};
