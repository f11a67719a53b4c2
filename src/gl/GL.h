#pragma once

// The OpenGL entry points (loaded by GLEW once a context is current).
#include <GL/glew.h>
