// Save and restore of the base entity; the field walk arrives with the save/restore engine.
#include "server/entity/baseentity.h"

int CBaseEntity::Save(ISave&) { return 1; }

int CBaseEntity::Restore(IRestore&) { return 1; }
