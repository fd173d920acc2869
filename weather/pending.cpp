// Placeholders for the weather and traffic code until it is built.
#include "weather/wxstate.h"

WX_STATE G_Wx;
