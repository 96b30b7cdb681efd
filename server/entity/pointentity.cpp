/*
 * Keeps entities without size from being given bounds through their key values. The three KeyValue
 * overrides ask one shared helper first and pass other keys on to their base class.
 */
#include "server/entity/pointentity.h"

#include "platform/brodel0/dbg.h"
#include "platform/quenlib/qstrings.h"

namespace
{
// Point entities have no size: "mins" and "maxs" are refused (and reported as taken).
bool RefusesBounds(const CBaseEntity* entity, const char* keyName)
{
	// Case is ignored, so "MINS" is refused as well.
	if (Q_strcasecmp(keyName, "mins") != 0 && Q_strcasecmp(keyName, "maxs") != 0)
		return false;
	Warning("Warning! Can't specify mins/maxs for point entities! (%s)\n", entity->GetClassname());
	return true;
}
} // namespace

void CPointEntity::Spawn() { SetSolid(SHAPE_NONE); }

bool CPointEntity::KeyValue(const char* keyName, const char* value)
{
	// A refused key returns true at once, so the base class never sees it.
	return RefusesBounds(this, keyName) || BaseClass::KeyValue(keyName, value);
}

bool CServerOnlyPointEntity::KeyValue(const char* keyName, const char* value)
{
	return RefusesBounds(this, keyName) || BaseClass::KeyValue(keyName, value);
}

bool CLogicalEntity::KeyValue(const char* keyName, const char* value)
{
	return RefusesBounds(this, keyName) || BaseClass::KeyValue(keyName, value);
}
