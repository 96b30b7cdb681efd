#include "server/effects/entityflame.h"

// Nothing burns or dissolves yet: callers get no effect entity and carry on.
// Stand-in: waits for "entityflame".
CEntityFlame* CEntityFlame::Create(CBaseEntity*, bool) { return nullptr; }

// Stand-in: waits for "env_entity_dissolver".
CEntityDissolve* CEntityDissolve::Create(CBaseEntity*, const char*, float, int, bool* ragdollCreated)
{
	if (ragdollCreated)
		*ragdollCreated = false;
	return nullptr;
}
