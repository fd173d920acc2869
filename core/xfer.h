// File transfer between displays: the server and client thread bodies.
#pragma once
#include "core/threads.h"

void* XferServ(THREAD_SLOT* slot);
void* XferReq(THREAD_SLOT* slot);
