// Synthetic vision: what the rest of the display calls.
#pragma once

// Builds the scene's GL objects once the EGL context is current; called by
// GRL2_Init after its own list programs and before it looks up their uniforms.
void SVN_Init();
