/*
 * Holds the constant tables that turn a render target into the host's numbers. A target's two
 * numbers can differ (RenderOutput is 3 for the check, 8 for the stop), so the tables are not
 * interchangeable.
 */
#include "plugin/finalrender/C4dRenderTarget.h"

#include "host/render/RenderDriver.h"
#include "host/services/HostFacts.h"

namespace pryden {

const std::map<C4dRenderTarget, kvhost::Int32> renderRunningChecks = {
    {C4dRenderTarget::EditorViewport, kvhost::kRunningEditorRendering},
    {C4dRenderTarget::RenderOutput, kvhost::kRunningExternalRendering},
    {C4dRenderTarget::MaterialPreview, kvhost::kRunningMaterialPreview},
};

const std::map<C4dRenderTarget, kvhost::Int32> renderAbortFlags = {
    {C4dRenderTarget::EditorViewport, kvhost::kStopEditorView},
    {C4dRenderTarget::RenderOutput, kvhost::kStopPictureViewer},
    {C4dRenderTarget::MaterialPreview, kvhost::kStopMaterialPreview},
};

}  // namespace pryden
