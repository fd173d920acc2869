// The autopilot's record, the controller step and the requests of the layers below.
#include "records/autopilot.h"

#include "core/tick.h"

AUTOPILOT G_Autopilot = [] {
    AUTOPILOT a = {};
    a.apPort = 5;
    return a;
}();

float ApPidStep(AP_PID* pid, float error, float integInput, float rate) {
    pid->tick = GetNowTicks();
    pid->pTerm = error * pid->kP;
    float integ = pid->integ + integInput * pid->kI;
    if (integ > pid->iMax) integ = pid->iMax;
    if (integ < pid->iMin) integ = pid->iMin;
    pid->integ = integ;
    pid->iTerm = integ;
    pid->dTerm = rate * pid->kD;
    pid->output = pid->pTerm;
    return pid->pTerm;
}

// The substitute attitude of the GPS-instruments mode steps a copy of the roll
// controller, so the autopilot's own one is left as it is.
void GetApBankInputs(AP_BANK_INPUTS* out) {
    const AP_LATERAL& lat = G_Autopilot.lat;
    *out = AP_BANK_INPUTS{lat.pid, lat.bankMin, lat.bankMax, lat.rollCmd};
}

int32_t G_qxcuPort = -1;

AP_REQUESTS G_apRequests = {};
