#pragma once

#include "host/values/Matrix.h"

namespace kvhost {

class BaseDocument;
class BaseDraw;
class BaseObject;

// The host's drawing aid handed to an object's Draw with its view: the object's global matrix as
// it is drawn, the view and the document. Made by the host for one draw call (HostScenario::
// drawObject); it does not own what it names.
class BaseDrawHelp {
public:
  BaseDrawHelp(BaseDraw* view, BaseDocument* document, const Matrix& objectMatrix)
      : m_view(view), m_document(document), m_matrix(objectMatrix) {}

  const Matrix& GetMg() const { return m_matrix; }
  BaseDraw* GetView() const { return m_view; }
  BaseDocument* GetDocument() const { return m_document; }

private:
  BaseDraw* m_view;
  BaseDocument* m_document;
  Matrix m_matrix;
};

}  // namespace kvhost
