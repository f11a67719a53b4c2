/*
 * Points a description view at an object through a link, and reads it back from there.
 */
#include "host/gui/BaseCustomGui.h"

#include "host/nodes/BaseList2D.h"
#include "logging/Log.h"

namespace kvhost {

BaseCustomGui::~BaseCustomGui() = default;

DescriptionCustomGui::~DescriptionCustomGui() = default;

Bool DescriptionCustomGui::SetObject(BaseList2D* object) {
  // None skips the check, so a view can be emptied whatever its settings. A refused object leaves
  // the one shown before and the count unchanged.
  if (object != nullptr && object->GetDocument() == nullptr && !GetSettings().GetBool(kDescriptionViewOutsideDocument)) {
    LOG(WARNING) << "[Host] DescriptionCustomGui::SetObject: " << object->GetName().utf8()
                 << " lies in no document and the view shows only objects of a document";
    return false;
  }
  m_object.SetLink(object);
  ++m_sets;
  return true;
}

BaseList2D* DescriptionCustomGui::GetObject() const {
  ILinkTarget* target = m_object.target();
  return target != nullptr ? target->linkNode() : nullptr;
}

}  // namespace kvhost
