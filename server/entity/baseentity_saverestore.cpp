// Save and restore of the base entity; the field walk arrives with the save/restore engine.
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"

int CBaseEntity::Save(ISave&) { return 1; }

int CBaseEntity::Restore(IRestore&)
{
	// The name came back with the fields, past SetName: the name search's index learns it here.
	gEntList.EntityNameChanged(this);
	return 1;
}
