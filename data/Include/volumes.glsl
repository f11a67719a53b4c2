// The volume-object record of the participating-media shaders (std430, 368 bytes; the renderer's
// GpuVolumeData). The media generation binds the records on storage binding 0, one per enabled
// volume ("uNumVolObjs" of them), and the gradient tables on binding 1: 256 floats per volume,
// volume v's from float 256 v.
//
// Several members hold a different value per volume type: type 1 blends two media A and B across
// the transition plane, type 2 fills a box of half size (x, y, z) with one medium.

struct GpuVolumeData {
  int enabled;
  int pad0;
  int pad1;
  int pad2;
  mat4 transform;
  int type;
  int orientation;
  int pad3;
  int pad4;
  int noiseEnabled;
  int gradientEnabled;
  int pad5;
  int pad6;
  mat4 noiseMatrix;  // world to noise space
  float octaves;
  float lacunarity;
  float persistence;
  float animSpeed;
  float timePeriod;
  float pad7;
  float pad8;
  float pad9;
  mat4 movementMatrix;
  vec3 movementVector;
  float movementSpeed;
  float lowClip;
  float highClip;
  float brightness;
  float contrast;
  float transitionRangeOrScattering;  // type 1: transition range; type 2: scattering
  float scatteringAOrPhase;           // type 1: medium A scattering; type 2: phase
  float phaseA;
  int clipEnabledA;
  float clipRangeAOrHalfSizeX;   // type 1: medium A clip range; type 2: half size x
  float scatteringBOrHalfSizeY;  // type 1: medium B scattering; type 2: half size y
  float phaseBOrHalfSizeZ;       // type 1: medium B phase; type 2: half size z
  int clipEnabledB;
  float clipRangeB;
  float pad10;
  float pad11;
  float pad12;
  vec4 transitionPlane;  // type 1: (normal, -normal . origin), normal the volume's up axis
};

const uint VOLUME_GRADIENT_SIZE = 256u;
