#include "scenemodel/Object.h"
