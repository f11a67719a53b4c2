#pragma once

namespace pryden {

// How the G-buffer that the shading shaders read was written: with reverse depth (cleared to 0,
// tested with GL_GEQUAL) and with octahedral normals. These are the renderer's two switches; the
// passes' owner hands them on whenever they change (the renderer renders with reverse depth unless
// told otherwise, so a pass left at these defaults misreads its G-buffer).
struct GBufferConventions {
  bool isReverseZ = false;
  bool isCompressedNormals = false;

  bool operator==(const GBufferConventions&) const = default;
};

}  // namespace pryden
