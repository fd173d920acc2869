// GRL2, the display's retained-mode 2-D graphics library: everything a page
// shows is appended once into the named display lists and changed afterwards by
// handle; the back end renders every list each frame.
#pragma once
#include "grl2/backend.h"
#include "grl2/lists.h"
#include "grl2/palette.h"
#include "grl2/texture.h"
