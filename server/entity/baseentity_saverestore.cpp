// Save and restore of the base entity; the field walk arrives with the save/restore engine.
#include "server/entity/baseentity.h"

int CBaseEntity::Save(CSave&) { return 1; }

int CBaseEntity::Restore(CRestore&) { return 1; }
