#include "attitude_pages/mag_align.h"

#include "attitude/ahrs_drivers.h"
#include "attitude_pages/ahrs500_align.h"

void AhrsMagAlignPage() {
    if (G_Ahrs.kind == 0)
        Ahrs500MagAlignPage();
    else if (G_Ahrs.kind == 2)
        UuMagAlignPage();
    else if (G_AhrsModel == 5)
        VnMagCalPage();
}
