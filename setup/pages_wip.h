// Stand-ins of the admin, sensor and file pages while they are built beside
// this branch; the page table calls them with their arguments.
#pragma once
#include <cstdint>

void AdminSettingsPage();
void SensorConfigPage(int32_t inst);
void FilesMenuPage(int32_t keysEnabled);
void InternalFilesPage(int32_t topY);
