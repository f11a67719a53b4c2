// The colours of the wireframe and normals view (its lines come from data/normalDebug.gs): the
// edges in light grey, vertex normals yellow, tangents red, bitangents green, face normals cyan.
// A direction line brightens from 40 % at its base to full at its tip, so that it shows which way
// it points (a normal and its reverse would otherwise draw the same line).
flat in int gKind;
in float gAlong;

layout(location = 0) out vec4 outColor;

const vec3 KIND_COLORS[5] = vec3[](vec3(0.8), vec3(1.0, 1.0, 0.0), vec3(1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0),
                                   vec3(0.0, 1.0, 1.0));
const float BASE_BRIGHTNESS = 0.4;

void main() {
  int kind = clamp(gKind, 0, 4);
  float brightness = kind == 0 ? 1.0 : mix(BASE_BRIGHTNESS, 1.0, clamp(gAlong, 0.0, 1.0));
  outColor = vec4(KIND_COLORS[kind] * brightness, 1.0);
}
