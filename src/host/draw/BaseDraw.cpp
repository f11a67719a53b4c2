/*
 * Turns world points into view pixels and mouse positions back into points on world lines, and
 * records drawing calls instead of rendering them. The projection code reads the frame and the
 * camera in use afresh on each query, so a changed camera or frame counts from the next call
 * without any refresh. Drawing calls are appended to one list in call order; a matrix, pen or
 * screen-space entry is not applied to later entries, so a reader has to replay the list from its
 * start. Highlights and unreadable parameters are kept beside the node's own data.
 */
#include "host/draw/BaseDraw.h"

#include <algorithm>
#include <cmath>

#include "host/draw/BaseBitmap.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/CameraObject.h"
#include "host/nodes/NodeFactory.h"
#include "logging/Log.h"

namespace kvhost {

// What one geometry query needs, gathered once by projection(), so that WS and ProjectPointOnLine
// work from the same numbers and stay each other's inverse. Defaults are those of a 640 × 480
// frame at the origin.
struct BaseDraw::Projection {
  bool perspective = true;
  Float scale = 640.0;  // pixels per unit at depth 1 (perspective) or per unit (parallel)
  Matrix camera;
  Matrix inverse;
  Float width = 640.0;
  Float height = 480.0;
  Float centerX = 320.0;  // the frame's centre in the view's pixels
  Float centerY = 240.0;
};

// Plain new rather than make_shared, which could not reach the protected constructor.
std::shared_ptr<BaseDraw> BaseDraw::make() { return std::shared_ptr<BaseDraw>(new BaseDraw(NodeTypes::find(kTypeView))); }

// The editor camera has to exist from here on: cameraInUse falls back to it and projection() uses
// the result without a null check.
BaseDraw::BaseDraw(std::shared_ptr<const NodeTypeInfo> type) : BaseList2D(std::move(type)) {
  // The view's own camera is made whatever allocations the test host refuses.
  m_editorCamera.reset(static_cast<CameraObject*>(NodeFactory::make(NodeTypes::find(kObjectCamera))));
  m_editorCamera->SetName("Editor Camera");
  m_editorCamera->SetMl(Matrix(Vector(0.0, 0.0, -500.0), Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0),
                               Vector(0.0, 0.0, 1.0)));
  BaseContainer& data = *GetDataInstance();
  data.SetVector(kViewHudBoxColor, Vector(0.1));
  data.SetVector(kViewHudTextColor, Vector(0.9));
  data.SetFloat(kViewHudBoxOpacity, 0.5);
  data.SetFloat(kViewHudTextOpacity, 0.9);
  data.SetVector(kViewHudActiveBoxColor, Vector(0.3));
  data.SetFloat(kViewHudActiveBoxOpacity, 0.6);
  data.SetVector(kViewHudHighlightTextColor, Vector(1.0, 0.8, 0.3));
  data.SetInt32(kViewShowHud, 1);
}

// Defined here because the header only forward-declares CameraObject, and destroying the
// unique_ptr needs the complete type.
BaseDraw::~BaseDraw() = default;

BaseObject* BaseDraw::GetSceneCamera(const BaseDocument* document) const {
  return static_cast<BaseObject*>(m_sceneCamera.GetLink(document, kObjectBase));
}

void BaseDraw::setSceneCamera(BaseObject* camera) { m_sceneCamera.SetLink(camera); }

void BaseDraw::GetFrame(Int32& left, Int32& top, Int32& right, Int32& bottom) const {
  left = m_left;
  top = m_top;
  right = m_right;
  bottom = m_bottom;
}

void BaseDraw::setFrameSize(Int32 width, Int32 height) { setFrame(0, 0, width, height); }

// An inverted edge collapses onto its opposite, so width and height are never negative:
// setFrame(100, 0, 50, 200) stores right = 100, a frame of width 0.
void BaseDraw::setFrame(Int32 left, Int32 top, Int32 right, Int32 bottom) {
  m_left = left;
  m_top = top;
  m_right = right > left ? right : left;
  m_bottom = bottom > top ? bottom : top;
}

// The test is by identity against the document's two view slots, so a view held in neither is
// refused even while it is marked usable.
Bool BaseDraw::IsUsableFor(const BaseDocument* document) const {
  return m_usable && document != nullptr &&
         (document->GetActiveBaseDraw() == this || document->GetRenderBaseDraw() == this);
}

Bool BaseDraw::makeGlContextCurrent() {
  if (!m_glContext) {
    LOG(WARNING) << "[Host] A view without an OpenGL context cannot be drawn into";
    return false;
  }
  // The size is taken from the frame at each call, so a frame changed since the last pass takes
  // effect here.
  return m_glContext->makeCurrentAndBind(m_right - m_left, m_bottom - m_top);
}

void BaseDraw::setParameterUnreadable(Int32 id, bool unreadable) {
  if (unreadable) {
    m_unreadable.insert(id);
  } else {
    m_unreadable.erase(id);
  }
}

Bool BaseDraw::readParameter(const DescID& id, GeData& data) const {
  // Only the first level of the id is compared, so one entry also blocks ids that address a part
  // of that parameter.
  if (m_unreadable.count(id.GetFirstLevelId()) != 0) {
    return false;
  }
  return BaseList2D::readParameter(id, data);
}

// Reads the link without naming a document, unlike GetSceneCamera. The instance check is what
// makes the downcast valid; a link to any other kind of node falls back to the editor camera.
const BaseObject* BaseDraw::cameraInUse() const {
  ILinkTarget* target = m_sceneCamera.target();
  const BaseList2D* scene = target != nullptr ? target->linkNode() : nullptr;
  if (scene != nullptr && scene->IsInstanceOf(kObjectBase)) {
    return static_cast<const BaseObject*>(scene);
  }
  return m_editorCamera.get();
}

BaseDraw::Projection BaseDraw::projection() const {
  Projection p;
  const BaseObject* camera = cameraInUse();
  p.camera = camera->GetMg();
  p.inverse = Invert(p.camera);
  p.width = m_right - m_left;
  p.height = m_bottom - m_top;
  p.centerX = m_left + p.width / 2.0;
  p.centerY = m_top + p.height / 2.0;
  Float focal = 36.0;
  Float aperture = 36.0;
  if (camera->IsInstanceOf(kObjectCamera)) {
    const auto* c = static_cast<const CameraObject*>(camera);
    p.perspective = c->GetProjection() == 0;
    focal = c->GetFocus();
    aperture = c->GetAperture();
    if (!p.perspective) {
      p.scale = c->GetZoom();
    }
  }
  // Width alone sets the scale, for both axes, so pixels stay square whatever the frame's height.
  // With width 640 and focal length equal to aperture the scale is 640: a point at c = (1, 0, 2)
  // lands 640 · 1 / 2 = 320 pixels right of the centre. An aperture of 0 or less counts as that
  // equal case, which avoids the division.
  if (p.perspective) {
    p.scale = aperture > 0.0 ? p.width * focal / aperture : p.width;
  }
  return p;
}

Vector BaseDraw::WS(const Vector& point) const {
  const Projection p = projection();
  const Vector c = p.inverse * point;
  if (!p.perspective) {
    return {p.centerX + p.scale * c.x, p.centerY - p.scale * c.y, c.z};
  }
  // Keeps the division below defined; the returned depth 0 also makes PointInRange reject the
  // point.
  if (c.z == 0.0) {
    return {p.centerX, p.centerY, 0.0};
  }
  return {p.centerX + p.scale * c.x / c.z, p.centerY - p.scale * c.y / c.z, c.z};
}

Bool BaseDraw::PointInRange(const Vector& point, Int32 x, Int32 y) const {
  const Vector screen = WS(point);
  // The depth test comes first because a point behind the camera still gets finite, mirrored
  // screen coordinates that could fall near the mouse.
  return screen.z > 0.0 && std::fabs(screen.x - x) <= kPointRange && std::fabs(screen.y - y) <= kPointRange;
}

Vector BaseDraw::ProjectPointOnLine(const Vector& point, const Vector& direction, Float mouseX, Float mouseY,
                                    Float* offset, Int32* error) const {
  const Projection p = projection();
  // Undoes WS: pixels from the frame's centre divided by the scale, y negated because screen y
  // runs down. For perspective this is the offset at depth 1, hence the ray's z of 1.
  const Float sx = (mouseX - p.centerX) / p.scale;
  const Float sy = -(mouseY - p.centerY) / p.scale;
  Vector origin;
  Vector ray;
  if (p.perspective) {
    origin = p.camera.off;
    ray = p.camera.TransformVector(Vector(sx, sy, 1.0));
  } else {
    origin = p.camera * Vector(sx, sy, 0.0);
    ray = p.camera.TransformVector(Vector(0.0, 0.0, 1.0));
  }
  // The nearest points of point + t·direction and origin + u·ray.
  const Vector w = point - origin;
  const Float a = Dot(direction, direction);
  const Float b = Dot(direction, ray);
  const Float c = Dot(ray, ray);
  const Float d = Dot(direction, w);
  const Float e = Dot(ray, w);
  const Float denominator = a * c - b * b;
  // The denominator over a · c is the squared sine of the angle between line and ray, so the limit
  // is relative and does not depend on how long either vector is.
  if (a == 0.0 || std::fabs(denominator) <= 1e-12 * a * c) {
    if (offset != nullptr) *offset = 0.0;
    if (error != nullptr) *error = 1;
    return point;
  }
  // With the line through (0, 0, 0) along (1, 0, 0), an unrotated camera at (0, 0, -500), scale
  // 640 and the mouse 160 pixels right of the centre, the ray is (0.25, 0, 1): b = 0.25, c =
  // 1.0625, d = 0, e = 500, the denominator is 1 and t = 125.
  const Float t = (b * e - c * d) / denominator;
  if (offset != nullptr) *offset = t;
  if (error != nullptr) *error = 0;
  return point + direction * t;
}

Int32 BaseDraw::GetHighlightHandle(const BaseObject* object) const {
  if (object == nullptr) {
    return -1;
  }
  const auto found = m_highlighted.find(object->GetGUID());
  return found != m_highlighted.end() ? found->second : -1;
}

void BaseDraw::setHighlightHandle(const BaseObject* object, Int32 index) {
  if (object == nullptr) {
    return;
  }
  // A negative index removes the entry, so "no handle" has one form, absence, which
  // GetHighlightHandle answers as -1.
  if (index < 0) {
    m_highlighted.erase(object->GetGUID());
  } else {
    m_highlighted[object->GetGUID()] = index;
  }
}

void BaseDraw::SetMatrix(const BaseObject* object, const Matrix& matrix) {
  ViewDrawCall call;
  call.kind = ViewDrawCall::Kind::Matrix;
  call.object = object;
  call.matrix = matrix;
  m_calls.push_back(std::move(call));
}

void BaseDraw::SetScreenSpace() {
  ViewDrawCall call;
  call.kind = ViewDrawCall::Kind::ScreenSpace;
  m_calls.push_back(std::move(call));
}

void BaseDraw::SetDrawingState(Int32 value) {
  ViewDrawCall call;
  call.kind = ViewDrawCall::Kind::DrawingState;
  call.value = value;
  m_calls.push_back(std::move(call));
}

void BaseDraw::SetPen(const Vector& color) {
  ViewDrawCall call;
  call.kind = ViewDrawCall::Kind::Pen;
  call.color = color;
  m_calls.push_back(std::move(call));
}

Vector BaseDraw::GetViewColor(Int32 id) const {
  switch (id) {
    case kViewColorHandle: return Vector(0.9);
    case kViewColorHighlightedHandle: return Vector(1.0, 0.75, 0.0);
    default: return Vector(0.5);
  }
}

void BaseDraw::DrawLine(const Vector& from, const Vector& to, Int32 flags) {
  ViewDrawCall call;
  call.kind = ViewDrawCall::Kind::Line;
  call.points = {from, to};
  call.value = flags;
  m_calls.push_back(std::move(call));
}

void BaseDraw::DrawHandle(const Vector& position, Int32 style, Int32 viewColor, Int32 flags) {
  ViewDrawCall call;
  call.kind = ViewDrawCall::Kind::Handle;
  call.points = {position};
  call.value = style;
  call.viewColor = viewColor;
  call.flags = flags;
  m_calls.push_back(std::move(call));
}

void BaseDraw::DrawHUDText(Int32 x, Int32 y, const String& text) {
  ViewDrawCall call;
  call.kind = ViewDrawCall::Kind::HudText;
  call.x = x;
  call.y = y;
  call.text = text;
  m_calls.push_back(std::move(call));
}

Bool BaseDraw::DrawTexture(const BaseBitmap* bitmap, const Vector* points, const Vector* colors,
                           const Vector* normals, const Vector* uvw, Int32 count, Int32 alphaMode, Int32 flags) {
  if (bitmap == nullptr || points == nullptr || uvw == nullptr || count < 3) {
    return false;
  }
  ViewDrawCall call;
  call.kind = ViewDrawCall::Kind::Texture;
  // Points and coordinates are copied, so the caller's arrays may go after the call. Of colours
  // and normals only their presence is kept, and the bitmap stays a plain pointer, not owned.
  call.points.assign(points, points + count);
  call.uvw.assign(uvw, uvw + count);
  call.hasColors = colors != nullptr;
  call.hasNormals = normals != nullptr;
  call.value = alphaMode;
  call.flags = flags;
  call.bitmap = bitmap;
  call.bitmapWidth = bitmap->GetWidth();
  call.bitmapHeight = bitmap->GetHeight();
  m_calls.push_back(std::move(call));
  return true;
}

std::vector<BaseDraw*> ViewsInContextOrder(const BaseDocument& document) {
  std::vector<BaseDraw*> views;
  for (BaseDraw* view : {document.GetActiveBaseDraw(), document.GetRenderBaseDraw()}) {
    // One view may fill both slots; it is listed once.
    if (view != nullptr && std::find(views.begin(), views.end(), view) == views.end()) {
      views.push_back(view);
    }
  }
  // Stability matters: equal orders keep the active view ahead of the render view. With active 1
  // and render 0 the render view comes first.
  std::stable_sort(views.begin(), views.end(),
                   [](const BaseDraw* a, const BaseDraw* b) { return a->contextOrder() < b->contextOrder(); });
  return views;
}

}  // namespace kvhost
