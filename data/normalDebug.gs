// The wireframe and normals view of polygon objects: per triangle (world space, the vertex or
// evaluation stage having skipped the projection) the edges, and lines of "uNormalLength" along
// the vertex normals, tangents, bitangents and the face normal, each switched on by its uniform.
// Back-facing triangles are left out when "uCullBackfaces" is set; "uDrawOffset" lifts every line
// along its triangle's face normal so that it does not fight with the surface below. Each vertex
// carries the kind of its line and where it lies along it (0 at the base, 1 at the tip); the
// fragment stage (data/normalDebug.fs) colours them.
#include "data/Include/polygon.glsl"

layout(triangles) in;
layout(line_strip, max_vertices = 32) out;

in VertexData { KALVO_VERTEX_DATA_MEMBERS } gsIn[];
flat out int gKind;
out float gAlong;

uniform int uShowWireframe;
uniform int uShowVertexNormals;
uniform int uShowTangent;
uniform int uShowBitangent;
uniform int uShowFaceNormals;
uniform float uNormalLength;
uniform int uCullBackfaces;
uniform float uDrawOffset;
uniform vec3 uEyePositionWorld;

// The kinds of line, as data/normalDebug.fs colours them.
const int WIREFRAME = 0;
const int VERTEX_NORMAL = 1;
const int TANGENT = 2;
const int BITANGENT = 3;
const int FACE_NORMAL = 4;

void emitPoint(vec3 world, int kind, float along) {
  gKind = kind;
  gAlong = along;
  gl_Position = uProjectionMatrix * uViewMatrix * vec4(world, 1.0);
  EmitVertex();
}

void emitLine(vec3 from, vec3 direction, int kind) {
  emitPoint(from, kind, 0.0);
  emitPoint(from + direction * uNormalLength, kind, 1.0);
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
      emitPoint(points[i % 3], WIREFRAME, 0.0);
    }
    EndPrimitive();
  }
  for (int i = 0; i < 3; ++i) {
    vec3 normal = normalize(gsIn[i].worldNormal);
    vec3 tangent = gsIn[i].worldTangent.xyz;
    if (uShowVertexNormals != 0) {
      emitLine(points[i], normal, VERTEX_NORMAL);
    }
    if (uShowTangent != 0 && dot(tangent, tangent) > 0.0) {
      emitLine(points[i], normalize(tangent), TANGENT);
    }
    if (uShowBitangent != 0 && dot(tangent, tangent) > 0.0) {
      vec3 bitangent = cross(normal, normalize(tangent)) * (gsIn[i].worldTangent.w < 0.0 ? -1.0 : 1.0);
      emitLine(points[i], bitangent, BITANGENT);
    }
  }
  if (uShowFaceNormals != 0) {
    emitLine(centre + lift, faceNormal, FACE_NORMAL);
  }
}
