#pragma once

namespace pryden {

class IPrydenRenderer;

// Stores the multi-pass results of a frame for export. Engine thread only.
class IMultiPassRenderExporter {
public:
  virtual ~IMultiPassRenderExporter() = default;
  // Takes the renderer's sampler cache.
  virtual void initialize(IPrydenRenderer& renderer) = 0;
  virtual void reloadShaders(bool reverseZ, bool compressedNormals) = 0;
  virtual void release() = 0;
};

}  // namespace pryden
