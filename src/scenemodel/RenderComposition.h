#pragma once

// One rendered result: the image of one target of one render request, its information text and,
// when a trace was requested, the frame's trace statistics. The render side builds it and hands it
// to the render-request broker; from then on it is shared read-only (REST threads send it).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/cg/Image.h"
#include "base/data/Uuid.h"
#include "scenemodel/RenderTargetId.h"

namespace pryden::shared {

struct RenderComposition {
  // Takes the image over; it may be empty.
  RenderComposition(quillo::data::Uuid sceneId, std::unique_ptr<quillo::cg::Image> image);

  // The image's declared data size, or 0 without an image. A declared size may have no pixels
  // behind it (an image described by JSON only).
  std::uint64_t getDataSize() const;

  std::string info;                        // UTF-8
  quillo::data::Uuid id;                   // the scene the result belongs to
  std::uint64_t ticket = 0;                // the request's ticket; it does not travel
  RenderTargetId target;                   // which output of the request this is
  std::unique_ptr<quillo::cg::Image> image;
  std::string traceStatistics;             // UTF-8; travels in the binary payload only
};

}  // namespace pryden::shared
