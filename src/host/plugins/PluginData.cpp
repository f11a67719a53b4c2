/*
 * Defines the destructors of the plug-in base classes out of line, which gives each class's
 * virtual table one home, and the base answer of MaterialData::InitRender.
 */
#include "host/plugins/CommandData.h"
#include "host/plugins/MaterialData.h"
#include "host/plugins/MessageData.h"
#include "host/plugins/ObjectData.h"
#include "host/plugins/PrefsDialogObject.h"
#include "host/plugins/TagData.h"
#include "host/plugins/VideoPostData.h"
#include "host/render/InitRenderStruct.h"

namespace kvhost {

// The key functions of the plug-in kinds (see NodeData.cpp).
CommandData::~CommandData() = default;
MessageData::~MessageData() = default;
TagData::~TagData() = default;
MaterialData::~MaterialData() = default;
// Defined here because the header only forward-declares InitRenderStruct; the base answer keeps
// the material in the render.
Int32 MaterialData::InitRender(BaseMaterial* /*material*/, const InitRenderStruct& /*render*/) { return kInitRenderResultOk; }
VideoPostData::~VideoPostData() = default;
ObjectData::~ObjectData() = default;
PrefsDialogObject::~PrefsDialogObject() = default;

}  // namespace kvhost
