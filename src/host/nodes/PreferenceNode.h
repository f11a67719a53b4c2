#pragma once

#include "host/nodes/BaseList2D.h"

namespace kvhost {

// The node of a preference page a plug-in registered (name ours): the host makes one whenever it
// shows the page; its parameters are what the page's plug-in data (a PrefsDialogObject) answers.
class PreferenceNode : public BaseList2D {
protected:
  friend class NodeFactory;
  using BaseList2D::BaseList2D;
};

}  // namespace kvhost
