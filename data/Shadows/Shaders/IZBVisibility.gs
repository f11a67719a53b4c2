// Irregular z-buffer, visibility: passes each caster triangle on with its world vertices, grown by
// half a light texel diagonal so that every texel it touches gets a fragment (conservative
// rasterisation without the hardware extension).
#include "data/Include/polygon.glsl"

layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;

in VertexData { KALVO_VERTEX_DATA_MEMBERS } gsIn[];

flat out vec3 gTriangle0;
flat out vec3 gTriangle1;
flat out vec3 gTriangle2;

uniform int uLightGridSizePx;

void main() {
  vec4 clip[3] = vec4[](gl_in[0].gl_Position, gl_in[1].gl_Position, gl_in[2].gl_Position);
  vec2 ndc[3];
  bool canDilate = clip[0].w > 0.0 && clip[1].w > 0.0 && clip[2].w > 0.0;
  for (int i = 0; i < 3; ++i) {
    ndc[i] = clip[i].xy / max(clip[i].w, 1e-6);
  }
  float area = (ndc[1].x - ndc[0].x) * (ndc[2].y - ndc[0].y) - (ndc[2].x - ndc[0].x) * (ndc[1].y - ndc[0].y);
  if (canDilate && abs(area) > 1e-12) {
    // Half a texel in NDC; weighted by |a| + |b| it moves each edge past the nearest texel corner.
    float offset = 1.0 / float(max(uLightGridSizePx, 1));
    float orientation = area > 0.0 ? 1.0 : -1.0;
    vec3 lines[3];
    for (int i = 0; i < 3; ++i) {
      vec3 line = cross(vec3(ndc[i], 1.0), vec3(ndc[(i + 1) % 3], 1.0)) * orientation;
      // Inside is positive; raising every edge line by the offset moves it outwards.
      line.z += offset * (abs(line.x) + abs(line.y));
      lines[i] = line;
    }
    for (int i = 0; i < 3; ++i) {
      vec3 corner = cross(lines[(i + 2) % 3], lines[i]);
      if (abs(corner.z) > 1e-12) {
        clip[i] = vec4(corner.xy / corner.z * clip[i].w, clip[i].z, clip[i].w);
      }
    }
  }
  for (int i = 0; i < 3; ++i) {
    gTriangle0 = gsIn[0].worldPosition;
    gTriangle1 = gsIn[1].worldPosition;
    gTriangle2 = gsIn[2].worldPosition;
    gl_Position = clip[i];
    EmitVertex();
  }
  EndPrimitive();
}
