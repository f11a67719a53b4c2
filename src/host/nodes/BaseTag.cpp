/*
 * Creates and frees tags, finds the object that carries one, and handles the texture tag's
 * material link and the selection tag's change reports and copying.
 */
#include "host/nodes/BaseTag.h"

#include "host/nodes/BaseMaterial.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/NodeFactory.h"
#include "host/nodes/SelectionTag.h"
#include "host/nodes/TextureTag.h"
#include "logging/Log.h"

namespace kvhost {

BaseTag* BaseTag::Alloc(Int32 type) {
  return static_cast<BaseTag*>(NodeFactory::allocate(type, NodeKind::Tag, "BaseTag::Alloc"));
}

void BaseTag::Free(BaseTag*& tag) {
  delete tag;
  tag = nullptr;
}

BaseObject* BaseTag::GetObject() const {
  const GeListHead* head = GetListHead();
  // Goes through the list head, since the head's owner is the object; a tag in no list has no head
  // and so answers none.
  return head ? static_cast<BaseObject*>(head->GetOwner()) : nullptr;
}

TextureTag* TextureTag::Alloc() { return static_cast<TextureTag*>(BaseTag::Alloc(kTagTexture)); }

BaseMaterial* TextureTag::GetMaterial() const {
  return static_cast<BaseMaterial*>(GetDataInstance()->GetLink(kTextureMaterialLink, GetDocument()));
}

void TextureTag::SetMaterial(BaseMaterial* material) {
  // Null passes this test and goes on to SetLink, while a node of another kind returns early and
  // leaves the old link standing. GetMaterial casts without a check and relies on this.
  if (material != nullptr && material->typeInfo().kind != NodeKind::Material) {
    return;
  }
  GetDataInstance()->SetLink(kTextureMaterialLink, material);
}

SelectionTag* SelectionTag::Alloc() { return static_cast<SelectionTag*>(BaseTag::Alloc(kTagPolygonSelection)); }

SelectionTag::SelectionTag(std::shared_ptr<const NodeTypeInfo> type) : BaseTag(std::move(type)) {
  m_selection.setObserver(&m_observer, kDirtySelect);
}

void SelectionTag::copyOwnStateTo(BaseList2D& copy, Int32 flags) const {
  // The base state goes first, then the selection; the cast needs `copy` to be a SelectionTag.
  BaseTag::copyOwnStateTo(copy, flags);
  m_selection.CopyTo(static_cast<SelectionTag&>(copy).GetBaseSelect());
}

}  // namespace kvhost
