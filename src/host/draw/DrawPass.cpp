/*
 * Runs the scene hooks of a document for one view in two rounds while the view's context is
 * current, and logs the outcome. A pass whose context failed is recorded too, marked as not drawn.
 */
#include "host/draw/DrawPass.h"

#include "host/detail/RecordLog.h"
#include "host/draw/BaseDraw.h"
#include "host/draw/IViewGlContext.h"
#include "host/nodes/BaseDocument.h"

namespace kvhost {
namespace {

detail::RecordLog<DrawPassRecord>& passLog() {
  static detail::RecordLog<DrawPassRecord> log;
  return log;
}

}  // namespace

Bool RunDrawPass(BaseDocument& document, BaseDraw& view) {
  if (!view.makeGlContextCurrent()) {
    passLog().add({&view, false});
    return false;
  }
  Bool ok = document.drawSceneHooks(&view, kDrawFlagPresent);
  // The call stands left of the && so that the second round runs even when the first answered
  // false.
  ok = document.drawSceneHooks(&view, kDrawFlagHud) && ok;
  view.glContext()->release();
  passLog().add({&view, true});
  return ok;
}

std::vector<DrawPassRecord> DrawPasses::all() { return passLog().all(); }

void DrawPasses::reset() { passLog().clear(); }

}  // namespace kvhost
