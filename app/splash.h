// The start-up screen (page 40): the liability warning, the logo and the
// unit's identity.
#pragma once

// The logo files (640 x 186 BMP): the non-US one when the loaded map database
// is not the US one.
constexpr const char* kLogoPath = "/home/root/qxslogo_640x186.bmp";
constexpr const char* kLogoNonUsPath = "/home/root/qxslogojepp_640x186.bmp";

// The static layer, built when the page is laid out (G_drawList, G_fontList).
void DrawLiabilityScreen();
// The dynamic lines, every frame on page 40.
void DrawSplashInfo();
// Demonstration mode: system mode 3 or 4, or netState 3 of the attitude module.
bool SplashDemoMode();
