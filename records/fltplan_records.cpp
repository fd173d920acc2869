// The flight-plan records that live outside G_Nav.
#include "records/fltplan_records.h"

FLT_HIST G_fltHist;
FLT_PLAN G_fltPlanEdit = {};
