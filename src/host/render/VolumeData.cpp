/*
 * Answers a frame's objects and tags from links, and carries the render's progress and break
 * state. A link is resolved afresh on each request, and the node's type is checked before the
 * cast, so callers must be ready for null. Progress reports go through a mutex on both the writing
 * and the reading side.
 */
#include "host/render/VolumeData.h"

#include "host/nodes/BaseObject.h"
#include "host/nodes/BaseTag.h"
#include "host/threads/BaseThread.h"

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
  // An index within the count can still answer null, since an entry stays in the list after its
  // tag is gone.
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

void VolumeData::SetRenderProgress(const String& text, Float fraction) {
  // The negated test also catches NaN, which compares false with everything and so becomes 0; 1.5
  // becomes 1.
  const Float clamped = !(fraction > 0.0) ? 0.0 : (fraction > 1.0 ? 1.0 : fraction);
  std::lock_guard lock(m_progressMutex);
  m_progress.push_back({text, clamped});
}

std::vector<RenderProgress> VolumeData::progress() const {
  // The copy is made while the lock is held, so the caller can walk it while new reports arrive.
  std::lock_guard lock(m_progressMutex);
  return m_progress;
}

// Either source is enough, and without a render thread only the volume data's own flag counts.
Bool VolumeData::TestBreak() const {
  return m_break || (m_thread != nullptr && m_thread->TestBreak());
}

}  // namespace kvhost
