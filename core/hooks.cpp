#include "core/hooks.h"

SERVICE_HOOKS G_serviceHooks = {};
