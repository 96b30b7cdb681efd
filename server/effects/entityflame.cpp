#include "server/effects/entityflame.h"

CEntityFlame* CEntityFlame::Create(CBaseEntity*, bool) { return nullptr; }

CEntityDissolve* CEntityDissolve::Create(CBaseEntity*, const char*, float, int, bool* ragdollCreated)
{
	if (ragdollCreated)
		*ragdollCreated = false;
	return nullptr;
}
