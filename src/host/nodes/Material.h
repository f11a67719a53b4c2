#pragma once

#include <array>
#include <vector>

#include "host/nodes/BaseMaterial.h"

namespace kvhost {

class BaseShader;

// Channels of the standard material by index (the host's numbers; names ours).
inline constexpr Int32 kChannelColor = 0;
inline constexpr Int32 kChannelLuminance = 1;
inline constexpr Int32 kChannelTransparency = 2;
inline constexpr Int32 kChannelReflection = 3;
inline constexpr Int32 kChannelEnvironment = 4;
inline constexpr Int32 kChannelBump = 6;
inline constexpr Int32 kChannelAlpha = 7;
inline constexpr Int32 kChannelDisplacement = 11;
inline constexpr Int32 kChannelNormal = 13;
inline constexpr Int32 kChannelCount = 14;  // indices 0 .. 13

// Parameters of the standard material the host layer itself reads (the host's ids): the colour
// and its brightness; the channels' shader links. The environment channel's link is ours (the
// Parts leave it open).
inline constexpr Int32 kMaterialColorColor = 2100;
inline constexpr Int32 kMaterialColorBrightness = 2101;
inline constexpr Int32 kMaterialColorShader = 8000;
inline constexpr Int32 kMaterialLuminanceShader = 8002;
inline constexpr Int32 kMaterialTransparencyShader = 8003;
inline constexpr Int32 kMaterialEnvironmentShader = 8004;
inline constexpr Int32 kMaterialBumpShader = 8006;
inline constexpr Int32 kMaterialAlphaShader = 8007;
inline constexpr Int32 kMaterialDisplacementShader = 8009;
inline constexpr Int32 kMaterialNormalShader = 8012;

// One reflectance layer of a standard material: its id (GetDataID), name and flags. Its parameters
// are entries of the material's container at (id + 1024) × 512 + n (reflectionLayerParameter).
class ReflectionLayer {
public:
  ReflectionLayer(Int32 id, const String& name, Int32 flags) : m_id(id), m_name(name), m_flags(flags) {}

  Int32 GetDataID() const { return m_id; }
  const String& GetName() const { return m_name; }
  void SetName(const String& name) { m_name = name; }
  Int32 GetFlags() const { return m_flags; }
  void SetFlags(Int32 flags) { m_flags = flags; }

  bool operator==(const ReflectionLayer&) const = default;

private:
  Int32 m_id;
  String m_name;
  Int32 m_flags;
};

// Ours: the container id of parameter n of reflectance layer `layerId`.
constexpr Int32 reflectionLayerParameter(Int32 layerId, Int32 n) { return (layerId + 1024) * 512 + n; }

// The host's standard material (5703).
// - A new material's colour 2100 is (0.8, 0.8, 0.8) at brightness 2101 1.0; every other parameter
//   is left to its readers' defaults.
// - Channel states by index (0 .. 13): a new material has the colour (0) and reflection (3) on,
//   every other channel off. A state outside 0 .. 13 reads false and is not written.
// - A channel's shader is the shader its link parameter names (colour 8000, luminance 8002,
//   transparency 8003, environment 8004, bump 8006, alpha 8007, displacement 8009, normal 8012),
//   resolved wherever it lies; reflection and the channels without a link have none.
// - Reflectance layers in order, each with an id distinct in the material (the next free one, from
//   0): a new material has one, "Default Reflection" (id 0, flags 0). AddReflectionLayer appends one
//   named "Layer " and its id + 1 and writes none of its parameters (reads of them give their
//   defaults). Layer parameters are plain container entries, so they come along with copies.
// Every change counts as a data change of the material.
class Material : public BaseMaterial {
public:
  // A new standard material.
  static Material* Alloc();

  Bool GetChannelState(Int32 channel) const;
  void SetChannelState(Int32 channel, Bool state);
  // The shader of a channel, none without one (name ours).
  BaseShader* GetChannelShader(Int32 channel) const;
  // The link parameter of a channel's shader; 0 for a channel without one (name ours).
  static Int32 channelShaderParameter(Int32 channel);

  Int32 GetReflectionLayerCount() const { return static_cast<Int32>(m_layers.size()); }
  // None outside 0 .. count − 1.
  ReflectionLayer* GetReflectionLayerIndex(Int32 index);
  ReflectionLayer* GetReflectionLayerID(Int32 id);
  ReflectionLayer* AddReflectionLayer();

  // Ours: the document file's and the fixtures' access.
  const std::vector<ReflectionLayer>& reflectionLayers() const { return m_layers; }
  void setReflectionLayers(std::vector<ReflectionLayer> layers);

protected:
  friend class NodeFactory;
  explicit Material(std::shared_ptr<const NodeTypeInfo> type);
  void copyOwnStateTo(BaseList2D& copy, Int32 flags) const override;

private:
  std::array<bool, kChannelCount> m_channels{};
  // A layer handed out stays valid until the next AddReflectionLayer or setReflectionLayers.
  std::vector<ReflectionLayer> m_layers;
};

}  // namespace kvhost
