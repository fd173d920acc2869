#include "records/ahrs.h"

AHRS_DATA G_Ahrs;
AHRS_STATUS G_AhrsStatus;
