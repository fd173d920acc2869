// The VectorNav's diagnostics page and the operations on the unit that no
// menu offers yet (attitude_pages/vectornav_diag.cpp). The driver is
// attitude/vectornav.h.
#pragma once
#include <cstdint>

// Operations nothing in the system starts yet.
void SendVnTare(int32_t port);
void WriteVnReg51(int32_t port, int32_t mode, float velocityTuning, float rateTuning);
void StartVnFactorySettings(int32_t port);
// The diagnostics page: its text lines (at most kVnDiagLines of kVnDiagWidth),
// and the page drawing them.
constexpr int kVnDiagLines = 32, kVnDiagWidth = 64;
int VnDiagLines(char lines[kVnDiagLines][kVnDiagWidth]);
void VnDiagPage();
