// The driver tests' log entity.
#include "server/npc_machines/driver_test_util.h"

#include "server/entry/entityfactory.h"

QV_ENTITY_FACTORY(test_driver_log, CDriverLog);
