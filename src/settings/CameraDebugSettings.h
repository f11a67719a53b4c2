#pragma once

namespace pryden {

struct CameraDebugSettings {
  bool useDebugCamera = false;  // render from the engine's free debug camera
  bool drawCameraFrustum = false;
  float nearPlane = 0.01f;      // used when overrideNearPlane is set
  bool overrideNearPlane = false;
  float farPlane = 10000.0f;    // used when overrideFarPlane is set
  bool overrideFarPlane = false;
};

}  // namespace pryden
