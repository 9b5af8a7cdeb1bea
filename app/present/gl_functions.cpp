/*
 * Fills every GlFunctions pointer through SDL by its gl-prefixed name; a miss does not stop the
 * lookups and only clears the result.
 */
#include "app/present/gl_functions.h"

#include <SDL.h>

namespace telvane {

bool LoadGlFunctions(GlFunctions& gl) {
  bool complete = true;
#define TELVANE_GL_LOAD(type, name)                                    \
  gl.name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
  complete = complete && gl.name != nullptr;
  TELVANE_GL_FUNCTIONS(TELVANE_GL_LOAD)
#undef TELVANE_GL_LOAD
  return complete;
}

}  // namespace telvane
