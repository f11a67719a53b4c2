#pragma once

namespace pryden {

// The thin-lens model the depth-of-field pass feeds its blur shader with. Lens lengths (focal
// length, aperture, sensor) are millimetres; scene distances are scene units, brought to the lens's
// unit by the scene's millimetres per unit (kMillimetresPerSceneUnit, centimetres, by default). The shader computes the same circle of
// confusion per pixel; these are its reference values.
namespace depth_of_field {

inline constexpr float kMillimetresPerSceneUnit = 10.0f;
// Largest circle-of-confusion diameter in pixels the blur takes, whatever the sample count.
inline constexpr float kMaxCocPixels = 64.0f;

// Focal length of a lens whose sensor (its vertical extent) covers the vertical field of view
// (radians). 0 for a field of view outside (0, pi).
float focalLength(float sensorSize, float verticalFov);
// Aperture diameter A = f / N; 0 (a pinhole: everything sharp) for f-stops of 0 or below.
float apertureDiameter(float focalLength, float fStops);

// Signed circle-of-confusion diameter on the sensor (millimetres) of a point at distance z (scene
// units) when the lens focuses at focusDistance: A f (z - z_f) / (z (z_f - f)), positive behind the
// focus plane, negative in front. 0 for z at or below 0 and when the focus plane is not beyond
// the focal length (no real image).
float circleOfConfusion(float apertureDiameter, float focalLength, float focusDistance, float z,
                        float millimetresPerUnit = kMillimetresPerSceneUnit);
// The sensor diameter as pixels of an image heightPixels high whose sensor is sensorSize high.
float cocToPixels(float cocMillimetres, float sensorSize, int heightPixels);

// The blur's circle-of-confusion limit in pixels: the sample count, and never above kMaxCocPixels.
float maxCocPixels(int samples);

}  // namespace depth_of_field
}  // namespace pryden
