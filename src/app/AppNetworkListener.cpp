/*
 * Stops the REST listener and then withdraws the published listening state.
 */
#include "app/AppNetworkListener.h"

#include "rest/PrydenRestListener.h"

namespace pryden {

bool AppNetworkListener::tearDown() {
  const shared::PrydenRestListener* listener = m_listener.getListener();
  // Asked before the teardown, since afterwards the listener no longer listens.
  const bool wasListening = listener != nullptr && listener->isListening();
  const bool isDown = m_listener.tearDown();
  if (wasListening) {
    m_listener.setNetworkListening(false);
  }
  return isDown;
}

}  // namespace pryden
