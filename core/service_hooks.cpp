#include "core/service_hooks.h"

SERVICE_HOOKS G_serviceHooks = {};
