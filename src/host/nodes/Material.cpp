/*
 * Implements a material whose state lies in two places: colours and shader links are entries of
 * the node's container, while channel switches and reflection layers are members. The setters for
 * the members therefore mark the data change themselves, and copyOwnStateTo has to carry them
 * over.
 */
#include "host/nodes/Material.h"

#include <algorithm>

#include "host/nodes/BaseShader.h"
#include "host/nodes/NodeFactory.h"

namespace kvhost {

Material::Material(std::shared_ptr<const NodeTypeInfo> type) : BaseMaterial(std::move(type)) {
  // A new material's defaults are no change.
  setCountingChanges(false);
  GetDataInstance()->SetVector(kMaterialColorColor, Vector(0.8, 0.8, 0.8));
  GetDataInstance()->SetFloat(kMaterialColorBrightness, 1.0);
  setCountingChanges(true);
  m_channels[kChannelColor] = true;
  m_channels[kChannelReflection] = true;
  m_layers.emplace_back(0, String("Default Reflection"), 0);
}

Material* Material::Alloc() { return static_cast<Material*>(BaseMaterial::Alloc(kMaterialStandard)); }

Bool Material::GetChannelState(Int32 channel) const {
  return channel >= 0 && channel < kChannelCount && m_channels[static_cast<std::size_t>(channel)];
}

void Material::SetChannelState(Int32 channel, Bool state) {
  // Setting the state a channel already has returns here too, so it does not count as a change.
  if (channel < 0 || channel >= kChannelCount || m_channels[static_cast<std::size_t>(channel)] == state) {
    return;
  }
  m_channels[static_cast<std::size_t>(channel)] = state;
  markChanged(kDirtyData);
}

Int32 Material::channelShaderParameter(Int32 channel) {
  switch (channel) {
    case kChannelColor: return kMaterialColorShader;
    case kChannelLuminance: return kMaterialLuminanceShader;
    case kChannelTransparency: return kMaterialTransparencyShader;
    case kChannelEnvironment: return kMaterialEnvironmentShader;
    case kChannelBump: return kMaterialBumpShader;
    case kChannelAlpha: return kMaterialAlphaShader;
    case kChannelDisplacement: return kMaterialDisplacementShader;
    case kChannelNormal: return kMaterialNormalShader;
    // Reflection (3) and unassigned indices such as 5 end here; GetChannelShader takes 0 as having
    // no link to look up.
    default: return 0;
  }
}

BaseShader* Material::GetChannelShader(Int32 channel) const {
  const Int32 id = channelShaderParameter(channel);
  const GeData* value = id != 0 ? GetDataInstance()->GetDataPointer(id) : nullptr;
  const BaseLink* link = value != nullptr ? value->GetBaseLink() : nullptr;
  return link != nullptr ? static_cast<BaseShader*>(link->ForceGetLink(kShaderBase)) : nullptr;
}

ReflectionLayer* Material::GetReflectionLayerIndex(Int32 index) {
  return index >= 0 && index < GetReflectionLayerCount() ? &m_layers[static_cast<std::size_t>(index)] : nullptr;
}

ReflectionLayer* Material::GetReflectionLayerID(Int32 id) {
  const auto it = std::find_if(m_layers.begin(), m_layers.end(), [id](const auto& l) { return l.GetDataID() == id; });
  return it == m_layers.end() ? nullptr : &*it;
}

ReflectionLayer* Material::AddReflectionLayer() {
  // One above the highest id in use, so gaps are not filled: layers 0 and 4 give id 5, named
  // "Layer 6". An empty list gives 0.
  Int32 id = 0;
  for (const ReflectionLayer& layer : m_layers) {
    id = std::max(id, layer.GetDataID() + 1);
  }
  m_layers.emplace_back(id, String("Layer ") + String::IntToString(id + 1), 0);
  markChanged(kDirtyData);
  return &m_layers.back();
}

// Replaces the whole list and keeps the ids as given. They should be distinct, since
// GetReflectionLayerID stops at the first match.
void Material::setReflectionLayers(std::vector<ReflectionLayer> layers) {
  m_layers = std::move(layers);
  markChanged(kDirtyData);
}

void Material::copyOwnStateTo(BaseList2D& copy, Int32 flags) const {
  BaseMaterial::copyOwnStateTo(copy, flags);
  // The cast needs the copy to be a Material as well. Writing its members directly skips the
  // setters, so these two assignments mark no change on the copy.
  auto& material = static_cast<Material&>(copy);
  material.m_channels = m_channels;
  material.m_layers = m_layers;
}

}  // namespace kvhost
