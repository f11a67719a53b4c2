/*
 * Puts a material through one render, or one editor texture request, by calling its plug-in data
 * as the host would. Results are gathered in a HostRenderRun that the thread's lambda fills by
 * reference, so HostThread::run has to finish the lambda before it returns.
 */
#include "host/render/HostRenderer.h"

#include "host/nodes/Material.h"
#include "host/plugins/MaterialData.h"
#include "host/render/InitRenderStruct.h"
#include "host/render/VolumeData.h"
#include "host/threads/BaseThread.h"
#include "host/threads/HostThread.h"

namespace kvhost {

HostRenderRun HostRenderer::render(BaseMaterial& material, const HostRenderRequest& request) {
  HostRenderRun run;
  HostThread::run("Render", [&](BaseThread& thread) {
    auto* plugin = dynamic_cast<MaterialData*>(material.GetNodeData());
    InitRenderStruct init(request.document);
    init.flags = request.flags;
    init.thread = &thread;
    // The constructor has already taken the document's path; a path in the request replaces it.
    if (request.documentPath) {
      init.docpath = *request.documentPath;
    }
    if (plugin == nullptr) {
      const BaseContainer& data = *material.GetDataInstance();
      // A standard colour of 0.8 grey at brightness 0.5 gives 0.4 for every sample.
      const Vector colour = material.GetType() == kMaterialStandard
                                ? data.GetVector(kMaterialColorColor, Vector(0.8, 0.8, 0.8)) *
                                      data.GetFloat(kMaterialColorBrightness, 1.0)
                                : Vector();
      run.colours.assign(request.samples.size(), colour);
      return;
    }
    run.renderInfo = plugin->GetRenderInfo(&material);
    run.initResult = plugin->InitRender(&material, init);
    // A refused initialisation leaves without FreeRender, which pairs only with a successful
    // InitRender.
    if (run.initResult != kInitRenderResultOk) {
      return;
    }
    VolumeData volume;
    for (const Vector& uvw : request.samples) {
      volume.uvw = uvw;
      // One VolumeData serves all samples, so without this reset a CalcSurface that writes nothing
      // would repeat the previous sample's colour.
      volume.col = Vector();
      plugin->CalcSurface(&material, &volume);
      run.colours.push_back(volume.col);
    }
    plugin->FreeRender(&material);
  });
  return run;
}

bool HostRenderer::editorTexture(BaseMaterial& material, BaseDocument* document, BaseBitmap* bitmap, Int32 colorSpace,
                                 bool linearWorkflow) {
  auto* plugin = dynamic_cast<MaterialData*>(material.GetNodeData());
  if (plugin == nullptr || bitmap == nullptr) {
    return false;
  }
  return plugin->InitGLImage(&material, document, GeGetCurrentThread(), bitmap, colorSpace, linearWorkflow);
}

}  // namespace kvhost
