// Positions of the full-screen quad passed through unchanged (already in clip space), for passes
// whose geometry shader places the quad (one layer of a 3D target per draw).
layout(location = 0) in vec3 aPosition;

void main() { gl_Position = vec4(aPosition, 1.0); }
