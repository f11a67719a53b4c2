#pragma once

#include <optional>
#include <vector>

#include "host/values/Filename.h"
#include "host/values/Vector.h"

namespace kvhost {

class BaseBitmap;
class BaseDocument;
class BaseMaterial;

// One render of the host's own renderer that uses a material (ours): what it renders against and
// the texture coordinates of the samples it shades.
struct HostRenderRequest {
  BaseDocument* document = nullptr;  // none allowed
  Int32 flags = 0;                   // InitRenderStruct flags (8, 0x10)
  std::optional<Filename> documentPath;  // none: the document's path
  std::vector<Vector> samples;       // uvw of each sample
};

struct HostRenderRun {
  Int32 renderInfo = 0;
  Int32 initResult = 0;
  std::vector<Vector> colours;  // one per sample; none when InitRender failed
};

// The host's own renderer and editor as they use a material (ours; the test host runs them).
// - render: on a host thread named "Render": GetRenderInfo, InitRender with the request's
//   document, flags and path; when that answers kInitRenderResultOk, CalcSurface once per sample
//   (uvw in, col out; col starts black) and FreeRender. A material without plug-in data answers
//   render information 0, initialises and shades its colour (a standard material's 2100 × 2101,
//   black for any other).
// - editor texture: on the calling thread, InitGLImage with the document, the calling thread's
//   host thread, the bitmap, the colour space and the linear-workflow switch; answers InitGLImage's
//   answer (false for a material without plug-in data or a null bitmap).
class HostRenderer {
public:
  static HostRenderRun render(BaseMaterial& material, const HostRenderRequest& request);
  static bool editorTexture(BaseMaterial& material, BaseDocument* document, BaseBitmap* bitmap, Int32 colorSpace,
                            bool linearWorkflow);
};

}  // namespace kvhost
