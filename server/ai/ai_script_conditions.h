#pragma once
// Watches for a level designer's combination of situations between one NPC, the
// player and an optional target, and fires once they have held long enough, or
// once its time-out runs out first.
#include "server/entity/baseentity.h"
#include "server/entity/ehandle.h"
#include "server/entity/entityoutput.h"
#include "server/world/simtimer.h"

// Closer than a distance (inside) or at least that far (outside); a distance of 0 always passes.
class CAI_ProxTester
{
public:
	DATA_DECLARE_PLAIN();

	void Init(float distance)
	{
		m_distSq = distance * distance;
		m_fInside = distance > 0.0f;
	}
	bool Check(CBaseEntity* a, CBaseEntity* b) const;

	float m_distSq = 0.0f;
	bool m_fInside = false;
};

class CAI_ScriptConditions : public CBaseEntity
{
public:
	QV_CLASS(CAI_ScriptConditions, CBaseEntity);
	DATA_DECLARE();

	void Spawn() override;
	void Activate() override;
	void Enable();
	void Disable();
	void EvaluationThink();
	bool IsDisabled() const { return m_fDisabled; }

	void InputEnable(InputData&) { Enable(); }
	void InputDisable(InputData&) { Disable(); }

private:
	struct Actors
	{
		CBaseEntity* actor;
		CBaseEntity* player;
		CBaseEntity* target;
	};
	// The name of the first failing test, or null when all pass.
	const char* FirstFailure(const Actors& who);
	bool StatePasses(CBaseEntity* actor);

	bool m_fDisabled = true;
	string_t m_Actor = STRING_NONE;
	float m_flRequiredTime = 0.0f;
	int m_fMinState = 1;
	int m_fMaxState = 1;
	int m_fScriptStatus = 2;
	int m_fActorSeePlayer = 2;
	float m_flPlayerActorProximity = 0.0f;
	float m_flPlayerActorFOV = -1.0f;
	bool m_bPlayerActorFOVTrueCone = false;
	int m_fPlayerActorLOS = 2;
	int m_fActorSeeTarget = 2;
	float m_flActorTargetProximity = 0.0f;
	float m_flPlayerTargetProximity = 0.0f;
	float m_flPlayerTargetFOV = 0.0f;
	bool m_bPlayerTargetFOVTrueCone = false;
	int m_fPlayerTargetLOS = 2;
	int m_fPlayerBlockingActor = 2;
	float m_flMinTimeout = 0.0f;
	float m_flMaxTimeout = 0.0f;

	EHANDLE m_hActor;
	EHANDLE m_hTarget;
	CSimTimer m_Timer;
	CSimTimer m_Timeout;
	CAI_ProxTester m_PlayerActorProxTester;
	CAI_ProxTester m_ActorTargetProxTester;
	CAI_ProxTester m_PlayerTargetProxTester;

	COutputEvent m_OnConditionsSatisfied;
	COutputEvent m_OnConditionsTimeout;
};
