#pragma once

#include "host/nodes/NodeData.h"

namespace kvhost {

// The plug-in data of a video post (RegisterVideoPost); its render calls come with the render layer.
class VideoPostData : public NodeData {
public:
  ~VideoPostData() override;
};

}  // namespace kvhost
