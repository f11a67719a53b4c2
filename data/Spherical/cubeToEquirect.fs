// Unwraps the cube the six faces were blitted into onto an equirectangular panorama.
#include "data/Include/equirect.glsl"

uniform samplerCube uCubeMap;

in vec2 vTexCoord;
layout(location = 0) out vec4 fragColor;

void main() {
  vec2 angles = equirectAngles(vTexCoord);
  if (!equirectInsideClip(angles)) {
    fragColor = vec4(0.0);
    return;
  }
  vec3 d = equirectDirection(angles);
  // The faces were written unflipped with the top face into -Y and the viewing direction into +Z:
  // the cube's frame is the camera's turned by pi about X.
  fragColor = texture(uCubeMap, vec3(d.x, -d.y, -d.z));
}
