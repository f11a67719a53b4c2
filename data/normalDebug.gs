// The wireframe and normals view of polygon objects: per triangle (world space, the vertex or
// evaluation stage having skipped the projection) the edges, and lines of "uNormalLength" along
// the vertex normals, tangents, bitangents and the face normal, each switched on by its uniform.
// Back-facing triangles are left out when "uCullBackfaces" is set; "uDrawOffset" lifts every line
// along its triangle's face normal so that it does not fight with the surface below.
#include "data/Include/polygon.glsl"

layout(triangles) in;
layout(line_strip, max_vertices = 32) out;

in VertexData { KALVO_VERTEX_DATA_MEMBERS } gsIn[];
out vec4 gColor;

uniform int uShowWireframe;
uniform int uShowVertexNormals;
uniform int uShowTangent;
uniform int uShowBitangent;
uniform int uShowFaceNormals;
uniform float uNormalLength;
uniform int uCullBackfaces;
uniform float uDrawOffset;
uniform vec3 uEyePositionWorld;

const vec4 WIREFRAME_COLOR = vec4(0.8, 0.8, 0.8, 1.0);
const vec4 NORMAL_COLOR = vec4(1.0, 1.0, 0.0, 1.0);
const vec4 TANGENT_COLOR = vec4(1.0, 0.0, 0.0, 1.0);
const vec4 BITANGENT_COLOR = vec4(0.0, 1.0, 0.0, 1.0);
const vec4 FACE_NORMAL_COLOR = vec4(0.0, 1.0, 1.0, 1.0);

void emitPoint(vec3 world, vec4 color) {
  gColor = color;
  gl_Position = uProjectionMatrix * uViewMatrix * vec4(world, 1.0);
  EmitVertex();
}

void emitLine(vec3 from, vec3 direction, vec4 color) {
  emitPoint(from, color);
  emitPoint(from + direction * uNormalLength, color);
  EndPrimitive();
}

void main() {
  vec3 p0 = gsIn[0].worldPosition;
  vec3 p1 = gsIn[1].worldPosition;
  vec3 p2 = gsIn[2].worldPosition;
  vec3 faceNormal = normalize(cross(p1 - p0, p2 - p0));
  vec3 centre = (p0 + p1 + p2) / 3.0;
  if (uCullBackfaces != 0 && dot(faceNormal, uEyePositionWorld - centre) <= 0.0) {
    return;
  }
  vec3 lift = faceNormal * uDrawOffset;
  vec3 points[3] = vec3[](p0 + lift, p1 + lift, p2 + lift);
  if (uShowWireframe != 0) {
    for (int i = 0; i < 4; ++i) {
      emitPoint(points[i % 3], WIREFRAME_COLOR);
    }
    EndPrimitive();
  }
  for (int i = 0; i < 3; ++i) {
    vec3 normal = normalize(gsIn[i].worldNormal);
    vec3 tangent = gsIn[i].worldTangent.xyz;
    if (uShowVertexNormals != 0) {
      emitLine(points[i], normal, NORMAL_COLOR);
    }
    if (uShowTangent != 0 && dot(tangent, tangent) > 0.0) {
      emitLine(points[i], normalize(tangent), TANGENT_COLOR);
    }
    if (uShowBitangent != 0 && dot(tangent, tangent) > 0.0) {
      vec3 bitangent = cross(normal, normalize(tangent)) * (gsIn[i].worldTangent.w < 0.0 ? -1.0 : 1.0);
      emitLine(points[i], bitangent, BITANGENT_COLOR);
    }
  }
  if (uShowFaceNormals != 0) {
    emitLine(centre + lift, faceNormal, FACE_NORMAL_COLOR);
  }
}
