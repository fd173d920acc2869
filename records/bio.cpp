#include "records/bio.h"

BIO_RECORD G_Bio;
int32_t G_BioRemoteHold = 0;
int32_t G_bioPresent = 0;
int32_t G_BioSource = 2;  // the other display's data until a port has a monitor
