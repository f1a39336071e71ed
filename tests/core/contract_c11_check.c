/* Compiled as plain C11 (never linked): the contract headers stand alone in C. */
#include "core/host_abi.h"
#include "core/panel_abi.h"

int contractCheck(void);
int contractCheck(void) { return (int)sizeof(ModuleDescriptor) + (int)sizeof(ControlDesc); }
