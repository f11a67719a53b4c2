#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/data/Uuid.h"
#include "host/values/HostTypes.h"

namespace kvhost {
class BaseContainer;
class BaseDocument;
class BaseObject;
class BaseTag;
}  // namespace kvhost
namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

// A size in pixels.
struct PixelSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const PixelSize&) const = default;
};

// What the parse asks of the final-render room (its render-settings reader, multipass parser,
// video post and light-tag copies). The final-render room installs its implementation from its start
// function; until then, and after it is removed, every query answers as an empty document would: no
// camera, (0, 0), no settings, the nil UUID, no ids, nothing filled, and the first such query logs
// the error of the empty slot "IFinalRenderQueries". The synchronisation room's own final-render
// interface builds on these. Called on the parse's thread.
class IFinalRenderQueries {
public:
  virtual ~IFinalRenderQueries() = default;

  // The camera that renders the document (the view's scene camera); none when there is none.
  virtual kvhost::BaseObject* getRenderCamera(const kvhost::BaseDocument* document) = 0;
  // The active render data's resolution; (0, 0) when unreadable.
  virtual PixelSize getRenderResolution(const kvhost::BaseDocument* document) = 0;
  // The render view's frame size (or the render resolution, as the renderer's settings ask), then
  // the render resolution.
  virtual std::pair<PixelSize, PixelSize> getViewportAndRenderResolution(const kvhost::BaseDocument* document) = 0;
  // The settings container of the renderer's video post; none when the document has none.
  virtual const kvhost::BaseContainer* findPrydenRenderSettings(const kvhost::BaseDocument* document) = 0;
  // Sets the viewport's scale values for an image of `width` x `height` showing `resolution`.
  virtual void fitViewportToBitmap(shared::RenderSettings& settings, PixelSize resolution, bool fit,
                                   std::int32_t width, std::int32_t height) = 0;
  // The object-buffer ids a compositing tag (5637) enables.
  virtual std::vector<std::int32_t> getObjectBufferIds(const kvhost::BaseTag* compositingTag) = 0;
  // The scene UUID the document's video post keeps; nil when it keeps none.
  virtual quillo::data::Uuid getSceneUuid(const kvhost::BaseDocument* document) = 0;
  // The text the log shows for the document's scene identity.
  virtual std::string documentInfoText(const kvhost::BaseDocument* document) = 0;
  // Copies a host light's parameter (-1: all of them) into a light tag's container.
  virtual void syncObjectToTag(kvhost::BaseObject* light, kvhost::Int32 parameterId,
                               kvhost::BaseContainer* tagContainer) = 0;
};

namespace FinalRenderQueries {
// The installed queries, or the neutral ones (the use of the empty slot noted); never none. Safe on
// any thread.
std::shared_ptr<IFinalRenderQueries> get();
// None puts the neutral ones back.
void install(std::shared_ptr<IFinalRenderQueries> queries);
}  // namespace FinalRenderQueries

}  // namespace pryden
