#pragma once

#include "host/nodes/BaseTag.h"

namespace kvhost {

class BaseMaterial;

// Parameter ids of a texture tag (the host's numbers, except the material link's, which is ours).
inline constexpr Int32 kTextureMaterialLink = 1010;  // ours: the link SetMaterial writes
inline constexpr Int32 kTextureOffsetU = 1000;
inline constexpr Int32 kTextureOffsetV = 1001;
inline constexpr Int32 kTextureProjection = 1004;  // 32-bit integer; 6 is UVW mapping
inline constexpr Int32 kTextureRestriction = 1006;  // text: the name of a polygon selection
inline constexpr Int32 kTexturePosition = 1011;    // vector: the projection's position
inline constexpr Int32 kTextureSize = 1012;        // vector
inline constexpr Int32 kTextureRotation = 1013;    // vector
inline constexpr Int32 kProjectionUVW = 6;

// The host's texture tag: a material link and the projection's parameters in its container. A new
// tag has an empty container (no projection stored).
class TextureTag : public BaseTag {
public:
  static TextureTag* Alloc();

  // The linked material when it lies in the tag's document (for a tag in no document: a material in
  // no document); none otherwise.
  BaseMaterial* GetMaterial() const;
  void SetMaterial(BaseMaterial* material);

protected:
  friend class NodeFactory;
  using BaseTag::BaseTag;
};

}  // namespace kvhost
