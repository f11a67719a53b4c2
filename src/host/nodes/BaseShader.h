#pragma once

#include <memory>

#include "host/nodes/BaseList2D.h"
#include "host/values/Vector.h"

namespace kvhost {

class BaseBitmap;
class TestShaderBehaviour;
struct ChannelData;
struct InitRenderStruct;

// Parameters of the host's shaders (the host's ids; names ours).
// Bitmap (5833): the image file (a file name or a text) and the two settings of an image sequence
// (an image sequence when they differ; both 0 for a new shader).
inline constexpr Int32 kBitmapShaderFile = 1000;
inline constexpr Int32 kBitmapShaderSequenceStart = 2000;
inline constexpr Int32 kBitmapShaderSequenceEnd = 2001;
// Filter (1011128): the filtered shader (a link), brightness, contrast, the range switch with its
// two ends, gamma.
inline constexpr Int32 kFilterShaderTexture = 1001;
inline constexpr Int32 kFilterShaderBrightness = 1004;
inline constexpr Int32 kFilterShaderContrast = 1007;
inline constexpr Int32 kFilterShaderRangeLow = 1008;
inline constexpr Int32 kFilterShaderRangeHigh = 1009;
inline constexpr Int32 kFilterShaderRangeOn = 1010;
inline constexpr Int32 kFilterShaderGamma = 1011;
// Fusion (1011109): the blend strength, the blend shader and the base shader (links).
inline constexpr Int32 kFusionShaderStrength = 1002;
inline constexpr Int32 kFusionShaderBlend = 1006;
inline constexpr Int32 kFusionShaderBase = 1008;
// Colour (5832): the colour.
inline constexpr Int32 kColorShaderColor = 1001;

// The host's shader: a node of a shader type (an instance of 5707) with a container, kept in the
// shader list of the node it belongs to (a material, a tag, another shader: InsertShader), taken
// out with Remove and freed with Free.
//
// Rendering: InitRender prepares a shader for sampling and answers kInitRenderResultOk or a failure
// code; Sample then answers the colour at a sample; FreeRender ends it. A shader not prepared (never,
// after a failure or after FreeRender) samples black. Each shader, clones included, has its own
// render state: clones (GetClone) are prepared and sampled on their own, so threads sampling one
// clone each never share one. What each type samples (the host's types, the formulas ours):
// - colour 5832: its colour;
// - bitmap 5833: InitRender loads the file (the texture search from the render's document path,
//   else the name as written) into the shader's bitmap (GetBitmap; its first frame, also for an
//   image sequence) and fails (kInitRenderResultFailed, logged with the host's result text) when it
//   does not load; Sample reads the pixel at column floor(frac(p.x) · width), row floor(frac(p.y) ·
//   height) (frac keeps 0 .. 1, so the image tiles), its values as stored (0 .. 1), not linearised;
// - filter 1011128: the filtered shader's colour c, per component c + brightness, then
//   (c − 0.5) · (1 + contrast) + 0.5, then for a gamma g > 0 other than 1 max(c, 0)^(1 / g), then
//   with the range switch 1 low + (high − low) · c (low 1, high 0 invert); no filtered shader:
//   black. InitRender and FreeRender reach the filtered shader;
// - fusion 1011109: base · (1 − s) + blend · s with the strength s (1 for a new shader), the base
//   black when missing, the blend the base when missing; InitRender and FreeRender reach both;
// - the test shader 1900010: what its TestShaderBehaviour says.
// Links inside shaders are followed wherever their targets lie (ForceGetLink). GetDirty(100) (data,
// children, description) rises with every parameter change.
class BaseShader : public BaseList2D {
public:
  ~BaseShader() override;

  // A shader of a built-in or registered shader type; none (logged) for any other.
  static BaseShader* Alloc(Int32 type);
  static void Free(BaseShader*& shader);

  BaseShader* GetNext() const { return static_cast<BaseShader*>(BaseList2D::GetNext()); }
  BaseShader* GetPred() const { return static_cast<BaseShader*>(BaseList2D::GetPred()); }
  BaseShader* GetDown() const { return static_cast<BaseShader*>(BaseList2D::GetDown()); }

  // A copy (the caller owns it) with the shader's parameters and child shaders, links among them
  // moved to the copies; its render state starts unprepared. None when it cannot be copied.
  BaseShader* GetClone(Int32 flags) const;

  Int32 InitRender(const InitRenderStruct& render);
  Vector Sample(ChannelData* data);
  void FreeRender();
  // A bitmap shader's image as its last InitRender loaded it (kept after FreeRender until the next
  // InitRender); none before, after a failed load and for other types.
  BaseBitmap* GetBitmap() const;

  // Ours.
  bool isRendering() const { return m_rendering; }
  // Whether this shader was made as a copy of another.
  bool isClone() const { return m_isClone; }
  // The test shader's behaviour; none for other types.
  const std::shared_ptr<TestShaderBehaviour>& testBehaviour() const { return m_test; }

protected:
  friend class NodeFactory;
  explicit BaseShader(std::shared_ptr<const NodeTypeInfo> type);
  void copyOwnStateTo(BaseList2D& copy, Int32 flags) const override;

private:
  struct BitmapDeleter {
    void operator()(BaseBitmap* bitmap) const;
  };
  BaseShader* linkedShader(Int32 id) const;
  Int32 initBitmap(const InitRenderStruct& render);

  bool m_rendering = false;
  bool m_isClone = false;
  std::unique_ptr<BaseBitmap, BitmapDeleter> m_bitmap;
  std::shared_ptr<TestShaderBehaviour> m_test;
};

}  // namespace kvhost
