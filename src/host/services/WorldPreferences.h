#pragma once

#include "host/values/BaseContainer.h"

namespace kvhost {

// Entry of the world preference container that older releases read as "viewport rendering
// allowed" (the host's number, name ours).
inline constexpr Int32 kWorldPrefViewportRendering = 1008;

// The host's world preference container, which the host keeps from one run to the next; plug-ins
// keep their settings in sub-containers of it under their own ids. None when the host cannot
// provide it. The container is the host's: callers read and write it in place, from any thread, as
// they would the host's.
BaseContainer* GetWorldPreferences();

// The scenario's side (ours).
class WorldPreferences {
public:
  // Makes the container unavailable (GetWorldPreferences answers none) or available again; its
  // entries are kept meanwhile.
  static void setAvailable(bool available);
  // The container itself, whether available or not.
  static BaseContainer& container();
  // Available again and empty.
  static void reset();
};

}  // namespace kvhost
