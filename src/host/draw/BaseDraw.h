#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "host/draw/IViewGlContext.h"
#include "host/nodes/BaseList2D.h"
#include "host/values/Matrix.h"

namespace kvhost {

class BaseBitmap;
class BaseObject;
class CameraObject;

// View parameters (the host's ids): the head-up display's colours (vectors, 0 .. 1) and opacities
// (0 .. 1). Names ours; 2005 and 2006 the host has too, this layer only holds them.
inline constexpr Int32 kViewHudBoxColor = 2001;
inline constexpr Int32 kViewHudTextColor = 2002;
inline constexpr Int32 kViewHudBoxOpacity = 2003;
inline constexpr Int32 kViewHudTextOpacity = 2004;
inline constexpr Int32 kViewHudActiveBoxColor = 2005;
inline constexpr Int32 kViewHudActiveBoxOpacity = 2006;
inline constexpr Int32 kViewHudHighlightTextColor = 2007;
// The head-up display switch (an integer; 0 hides the display). Name ours.
inline constexpr Int32 kViewShowHud = 3018;

// View colours of GetViewColor (the host's ids; names ours).
inline constexpr Int32 kViewColorHandle = 12;
inline constexpr Int32 kViewColorHighlightedHandle = 47;

// Handle styles (ours but 3, the one the plug-in draws with).
inline constexpr Int32 kHandleStyleSmall = 1;
inline constexpr Int32 kHandleStyleMarker = 3;

// What the head-up text passes to DrawTexture (the host's numbers, recorded as given; names ours).
inline constexpr Int32 kDrawAlphaFromImage = 12;
inline constexpr Int32 kDrawTextureScreenQuad = 0x200000;

// The pixel range of PointInRange (ours): a point is in range of a mouse position when its screen
// position lies at most this many pixels away along each axis.
inline constexpr Float kPointRange = 10.0;

// One drawing call a view recorded, with its arguments (names ours).
struct ViewDrawCall {
  enum class Kind { Matrix, ScreenSpace, DrawingState, Pen, Line, Handle, HudText, Texture };
  Kind kind = Kind::Matrix;
  // Matrix: the matrix and its object (none: reset to the identity without object).
  Matrix matrix;
  const BaseObject* object = nullptr;
  // Line: its two ends; Handle: its position; Texture: the corner points.
  std::vector<Vector> points;
  // Texture: the texture coordinates, and whether colours and normals came along.
  std::vector<Vector> uvw;
  bool hasColors = false;
  bool hasNormals = false;
  // Pen: the colour.
  Vector color;
  // DrawingState: the value; Line: the flags; Handle: the style; Texture: the alpha mode.
  Int32 value = 0;
  // Handle: the view colour id and flags; Texture: the flags.
  Int32 viewColor = 0;
  Int32 flags = 0;
  // HudText: the position and text.
  Int32 x = 0;
  Int32 y = 0;
  String text;
  // Texture: the bitmap and its size when it was drawn.
  const BaseBitmap* bitmap = nullptr;
  Int32 bitmapWidth = 0;
  Int32 bitmapHeight = 0;
};

// The host's view of a document (the editor's viewport or the render view): the camera it looks
// through, its frame and its parameters, with the geometry the plug-in's drawing and handles need
// and a recorder of what is drawn into it (nothing is drawn). Made by the test host
// (HostScenario::addView, the document file); a document shares its views (BaseDocument).
//
// Cameras: the scene camera is an object of a document the view looks through (a link: none once
// the object is freed); without one the view looks through its editor camera, which it owns: a
// camera at (0, 0, -500) looking along +z (ours).
// The frame is the rectangle (left, top, right, bottom) of the view's pixels that shows the scene:
// (0, 0, 640, 480) until set; its size is W = right − left by H = bottom − top (no +1).
// Geometry, from the camera in use (CameraObject values; any other object counts as a camera with
// perspective, focal length 36 and aperture 36) and the frame: a world point p in camera space is
// c = inverse(camera's global matrix) × p; its screen point (the view's pixels, y down, the frame's
// centre at (cx, cy) = (left + W/2, top + H/2), and the depth c.z):
//   perspective (projection 0): x = cx + s·c.x/c.z, y = cy − s·c.y/c.z with s = W·focal/aperture;
//     a point at depth 0 lies at the frame's centre;
//   any other projection (parallel): x = cx + zoom·c.x, y = cy − zoom·c.y.
// A mouse position is the ray through that screen point (from the camera for perspective, along
// the camera's z axis for parallel projections).
// Parameters are the view's container: a new view holds 2001 (0.1, 0.1, 0.1), 2002 (0.9, 0.9, 0.9),
// 2003 0.5, 2004 0.9, 2005 (0.3, 0.3, 0.3), 2006 0.6, 2007 (1, 0.8, 0.3) and 3018 1 (ours); the
// test host can make each unreadable (GetParameter answers false for it).
// OpenGL: in the test host each view has a context of its own with a framebuffer of its frame size
// (IViewGlContext, given by kvhost when it runs with contexts); without one nothing can be drawn.
// Main thread (the host's drawing thread).
class BaseDraw : public BaseList2D {
public:
  static std::shared_ptr<BaseDraw> make();
  ~BaseDraw() override;

  // The scene camera when it lies in `document`; none otherwise.
  BaseObject* GetSceneCamera(const BaseDocument* document) const;
  CameraObject* GetEditorCamera() const { return m_editorCamera.get(); }
  // The frame: left, top, right and bottom in pixels (see above).
  void GetFrame(Int32& left, Int32& top, Int32& right, Int32& bottom) const;
  // Whether the view can be used to show `document` (name ours): it is one of the document's views
  // and the test host did not make it unusable.
  Bool IsUsableFor(const BaseDocument* document) const;

  // World to screen (see above): x and y in pixels, z the depth in front of the camera.
  Vector WS(const Vector& point) const;
  // Whether the world point's screen position lies in range of the mouse position (kPointRange);
  // a point behind the camera never does.
  Bool PointInRange(const Vector& point, Int32 x, Int32 y) const;
  // The point of the line (through `point` along `direction`, world space) nearest to the ray of
  // the mouse position; `offset` the line parameter of it (point + offset × direction) and `error`
  // 0. A line of no length or one along the ray answers `point`, offset 0 and error 1 (ours).
  Vector ProjectPointOnLine(const Vector& point, const Vector& direction, Float mouseX, Float mouseY,
                            Float* offset = nullptr, Int32* error = nullptr) const;
  // The handle of the object the mouse is over (set by the test host); -1 for none.
  Int32 GetHighlightHandle(const BaseObject* object) const;

  // Drawing calls, recorded in order.
  // The matrix points are drawn with (an object's global matrix); none and the identity resets it.
  void SetMatrix(const BaseObject* object, const Matrix& matrix);
  // What follows is in screen space (pixels) until the next SetMatrix.
  void SetScreenSpace();
  // The view's drawing state for what follows (the head-up text passes -1).
  void SetDrawingState(Int32 value);
  void SetPen(const Vector& color);
  // The colour of a view colour id (ours): 12 (0.9, 0.9, 0.9), 47 (1, 0.75, 0), any other id
  // (0.5, 0.5, 0.5).
  Vector GetViewColor(Int32 id) const;
  void DrawLine(const Vector& from, const Vector& to, Int32 flags = 0);
  void DrawHandle(const Vector& position, Int32 style, Int32 viewColor, Int32 flags = 0);
  void DrawHUDText(Int32 x, Int32 y, const String& text);
  // A textured polygon of `count` points with their texture coordinates; colours and normals may be
  // none. False, nothing recorded, for a null bitmap, null points or coordinates, or fewer than 3
  // points.
  Bool DrawTexture(const BaseBitmap* bitmap, const Vector* points, const Vector* colors, const Vector* normals,
                   const Vector* uvw, Int32 count, Int32 alphaMode, Int32 flags);

  // Ours.
  void setSceneCamera(BaseObject* camera);
  // The frame size, at (0, 0); a negative size counts as 0.
  void setFrameSize(Int32 width, Int32 height);
  // The frame rectangle; a right (bottom) edge left of (above) the left (top) one is moved onto it.
  void setFrame(Int32 left, Int32 top, Int32 right, Int32 bottom);
  Int32 frameWidth() const { return m_right - m_left; }
  Int32 frameHeight() const { return m_bottom - m_top; }
  void setUsable(bool usable) { m_usable = usable; }
  bool isUsable() const { return m_usable; }
  // Where kvhost makes this view's context among the document's views: the lower first (the first
  // context made is the share root); views of one order go active view first.
  void setContextOrder(Int32 order) { m_contextOrder = order; }
  Int32 contextOrder() const { return m_contextOrder; }
  void setGlContext(std::shared_ptr<IViewGlContext> context) { m_glContext = std::move(context); }
  IViewGlContext* glContext() const { return m_glContext.get(); }
  // Makes the view's context current on the calling thread and binds its framebuffer at the frame's
  // size (the step a draw pass starts with). False (logged) without a context or when it fails.
  Bool makeGlContextCurrent();
  void setParameterUnreadable(Int32 id, bool unreadable);
  const std::set<Int32>& unreadableParameters() const { return m_unreadable; }
  void setHighlightHandle(const BaseObject* object, Int32 index);
  // The camera the geometry uses and its global matrix.
  const BaseObject* cameraInUse() const;
  const std::vector<ViewDrawCall>& drawCalls() const { return m_calls; }
  void clearDrawCalls() { m_calls.clear(); }

protected:
  explicit BaseDraw(std::shared_ptr<const NodeTypeInfo> type);
  Bool readParameter(const DescID& id, GeData& data) const override;

private:
  struct Projection;
  Projection projection() const;

  BaseLink m_sceneCamera;
  std::unique_ptr<CameraObject> m_editorCamera;
  Int32 m_left = 0;
  Int32 m_top = 0;
  Int32 m_right = 640;
  Int32 m_bottom = 480;
  bool m_usable = true;
  Int32 m_contextOrder = 0;
  std::shared_ptr<IViewGlContext> m_glContext;
  std::set<Int32> m_unreadable;
  std::map<UInt64, Int32> m_highlighted;  // by the object's GUID
  std::vector<ViewDrawCall> m_calls;
};

// The document's views in the order kvhost makes their contexts (BaseDraw::setContextOrder); a view
// filling both slots once (name ours).
std::vector<BaseDraw*> ViewsInContextOrder(const BaseDocument& document);

}  // namespace kvhost
