#include "host/render/VolumeData.h"

#include "host/nodes/BaseObject.h"
#include "host/nodes/BaseTag.h"

namespace kvhost {
namespace {

BaseObject* objectOf(const BaseLink& link) {
  ILinkTarget* target = link.target();
  BaseList2D* node = target ? target->linkNode() : nullptr;
  return node && node->IsInstanceOf(kObjectBase) ? static_cast<BaseObject*>(node) : nullptr;
}

}  // namespace

FrameObject::FrameObject(BaseObject* source, BaseObject* instance, const Matrix& motionMatrix)
    : m_motionMatrix(motionMatrix) {
  m_source.SetLink(source);
  m_instance.SetLink(instance);
}

BaseObject* FrameObject::GetSourceObject() const { return objectOf(m_source); }

BaseObject* FrameObject::GetInstanceObject() const { return objectOf(m_instance); }

BaseTag* FrameObject::GetTextureTag(Int32 index) const {
  if (index < 0 || index >= GetTextureCount()) {
    return nullptr;
  }
  ILinkTarget* target = m_textures[static_cast<std::size_t>(index)].target();
  BaseList2D* node = target ? target->linkNode() : nullptr;
  return node && node->typeInfo().kind == NodeKind::Tag ? static_cast<BaseTag*>(node) : nullptr;
}

void FrameObject::addTextureTag(BaseTag* tag) {
  BaseLink link;
  link.SetLink(tag);
  m_textures.push_back(std::move(link));
}

const FrameObject* VolumeData::GetObj(Int32 index) const {
  if (index < 0 || index >= GetObjCount()) {
    return nullptr;
  }
  return &m_objects[static_cast<std::size_t>(index)];
}

}  // namespace kvhost
