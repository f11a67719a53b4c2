#pragma once

#include "host/nodes/NodeData.h"

namespace kvhost {

class BaseDocument;
class BaseVideoPost;
class RenderObject;
struct VideoPostStruct;

// The plug-in data of a video post (RegisterVideoPost). In a final render (RenderDriver) the host
// calls, on the render thread, AllocateBuffers before every frame and Execute for every call step;
// an answer other than 0 (kRenderResultOk) ends the render with it. The base allocates nothing and
// answers 0 to every step.
class VideoPostData : public NodeData {
public:
  ~VideoPostData() override;

  virtual Int32 AllocateBuffers(BaseVideoPost* /*node*/, RenderObject* /*render*/, BaseDocument* /*document*/) {
    return 0;
  }
  virtual Int32 Execute(BaseVideoPost* /*node*/, VideoPostStruct* /*vps*/) { return 0; }
};

}  // namespace kvhost
