#include "renderer/lights/LightModel.h"

namespace pryden {

bool LightModel::toggleDebugDraw() {
  m_debugDraw = !m_debugDraw;
  return m_debugDraw;
}

}  // namespace pryden
