// Set-up pages of the display's own installation: the admin settings page, the
// sensor calibration page, the files menu with the internal files listing.
// Each page is called once per pass of the set-up loop while its page id is
// current, draws its whole content into G_drawList and the current text list,
// and handles the pending key event and the knob counts.
#pragma once
#include <cstdint>

struct SERIAL_PORT;

// ---- admin settings (set-up page 1) ----

void AdminSettingsPage();
// Steps the device kind of a serial port by a signed count, passing over the
// kinds that cannot be chosen here, and sets the port's baud index for the new
// kind. A net step of 0 changes nothing.
void CycleSerialFunc(SERIAL_PORT* port, int32_t steps);
// Cursor, dials and working copies back to their start values.
void ResetAdminPageState();

// ---- sensor calibration (set-up pages 5 to 8, 14 to 18, 23, 31, 32) ----

void SensorConfigPage(int32_t inst);
void ResetSensorPageState();
// The most calibration points the page keeps and shows.
constexpr int32_t kSensorMaxCalPoints = 19;
// Pressure senders by PART_NUM: the text shown and their factory curves, A/D
// values at the display values of G_senderDisplayValues (tenths of psi), -1
// where the sender has no point.
constexpr int kSenderCount = 12;
constexpr int kSenderCurvePoints = 21;
extern const char* const G_senderNames[kSenderCount];
extern const int16_t G_senderDisplayValues[kSenderCurvePoints];
extern const int16_t G_senderCurves[kSenderCount][kSenderCurvePoints];
// Whether a sender is offered for the instrument (OIL_PSI 0, 1, 10, 11;
// FUEL_PSI 2 to 9).
bool SenderOffered(int32_t inst, int32_t partNum);
// Replaces the instrument's calibration points by the sender's factory curve
// and rebuilds the curve.
void LoadSenderCurve(int32_t inst, int32_t partNum);

// ---- file pages (set-up pages 36, 49 and the upper pane of 50, 51, 56) ----

void FilesMenuPage(int32_t keysEnabled);
// The memory figures of /home/root and the tree of the working directory,
// listed from topY.
void InternalFilesPage(int32_t topY);
// Lists a directory tree from (*x, *y): one name per row (cut to 12
// characters, unprintable bytes as "?"), subdirectories underlined and
// indented by 4 pixels, a new column of width columnWidth starting at
// newColumnTop when a row reaches bottomY. Names beginning with "." are left
// out; links are listed, never followed. Returns 0 when the whole tree was
// listed (an unreadable folder lists nothing), -1 when the area was full.
int32_t ListDirTree(int32_t* x, int32_t* y, int32_t columnWidth, int32_t rowStep, int32_t newColumnTop,
                    int32_t maxX, int32_t bottomY, const char* path);
void ResetFilesPageState();
