#pragma once

#include "host/nodes/BaseObject.h"

namespace kvhost {

// Where a camera keeps the values its methods read and write: the projection, the focal length and
// the zoom under ids of ours; the aperture is the sensor width the host shows as parameter 1006.
inline constexpr Int32 kCameraProjection = 1000;   // ours; 0 perspective, 1 parallel, 2 to 7 views
inline constexpr Int32 kCameraFocalLength = 1001;  // ours
inline constexpr Int32 kCameraZoom = 1002;         // ours
inline constexpr Int32 kCameraAperture = 1006;

// The host's camera. A new camera has perspective projection, zoom 1, aperture 36 and focal
// length 36; every other parameter is unset.
class CameraObject : public BaseObject {
public:
  static CameraObject* Alloc();

  Int32 GetProjection() const { return GetDataInstance()->GetInt32(kCameraProjection, 0); }
  void SetProjection(Int32 projection) { GetDataInstance()->SetInt32(kCameraProjection, projection); }
  Float GetZoom() const { return GetDataInstance()->GetFloat(kCameraZoom, 1.0); }
  void SetZoom(Float zoom) { GetDataInstance()->SetFloat(kCameraZoom, zoom); }
  Float GetAperture() const { return GetDataInstance()->GetFloat(kCameraAperture, 36.0); }
  void SetAperture(Float aperture) { GetDataInstance()->SetFloat(kCameraAperture, aperture); }
  Float GetFocus() const { return GetDataInstance()->GetFloat(kCameraFocalLength, 36.0); }
  void SetFocus(Float focalLength) { GetDataInstance()->SetFloat(kCameraFocalLength, focalLength); }

protected:
  friend class NodeFactory;
  explicit CameraObject(std::shared_ptr<const NodeTypeInfo> type);
};

}  // namespace kvhost
