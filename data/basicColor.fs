// One flat colour over the drawn area.
in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

uniform vec4 uColor;

void main() { outColor = uColor; }
