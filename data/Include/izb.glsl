// The irregular z-buffer's buffers. The light grid (binding 0) holds one list head per light
// texel, -1 for an empty list; the node buffer (binding 1 in construction and visibility,
// binding 0 in the resolve) holds one 32-byte node per screen pixel, node i belonging to pixel i
// (row-major from the bottom row). Both start each frame filled with -1.
struct IzbNode {
  vec3 position;  // world position of the pixel, nudged towards the light
  int next;       // next node in the same light texel, -1 at the end
  int occluded;   // 1 once a shadow caster covers the segment to the light
  int pixel;      // the node's own index once inserted, -1 when the pixel has no node
  int pad0;
  int pad1;
};

const int IZB_MAX_LIST_WALK = 512;
