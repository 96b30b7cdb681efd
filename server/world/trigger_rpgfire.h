#pragma once
// "trigger_rpgfire": a volume that ignores touch and fires "OnTrigger" when
// the player shoots the rocket launcher while standing in it. Every one of the
// level's is in one list, built again on restore; the launcher walks it.
#include "server/world/triggers.h"

class CTriggerRPGFire : public CTriggerMultiple
{
public:
	QV_CLASS(CTriggerRPGFire, CTriggerMultiple);

	~CTriggerRPGFire() override;
	void Spawn() override;
	void OnRestore() override;

	// After a rocket is launched: each listed trigger the shooter is touching fires with him as activator.
	static void OnRocketLaunched(CBaseEntity* shooter);
	static int ListedCount();
};

// The level's "trigger_rpgfire" entities, in the order they spawned.
extern CUtlVector<EHANDLE> g_RPGFireTriggers;
