#pragma once
// The attack helicopter's tests: a test class that opens the fields the tests
// set up, and a fixture on "office1" (floor at z = 0) with a player to chase.
#include <string>

#include "server/npc_machines/npc_attackhelicopter.h"
#include "server/player/player.h"
#include "server/world/logic_test_util.h"

// Sets a console variable for one test and puts it back.
class VarScope
{
public:
	VarScope(const char* name, const char* value);
	~VarScope();

private:
	class ConVar* m_var;
	std::string m_old;
};

class CTestAttackHelicopter : public CNPC_AttackHelicopter
{
public:
	QV_CLASS(CTestAttackHelicopter, CNPC_AttackHelicopter);
	using CAI_TrackPather::m_bLeading;
	using CBaseHelicopter::m_flLastSeen;
	using CBaseHelicopter::m_flPrevSeen;
	using CBaseHelicopter::m_vecTargetPosition;
	using CBaseHelicopter::ClosestPointOnCurrentPath;
	using CNPC_AttackHelicopter::m_flAvoidMetric;
	using CNPC_AttackHelicopter::m_flSecondaryModeStartTime;
	using CNPC_AttackHelicopter::m_nGunState;
	using CNPC_AttackHelicopter::m_nMaxBurstHits;
	using CNPC_AttackHelicopter::m_nRemainingBursts;
	using CNPC_AttackHelicopter::m_nSecondaryMode;
	using CNPC_AttackHelicopter::m_nShootingMode;
	using CBaseCombatCharacter::m_flNextAttack;
	// Tests pick the enemy; the senses still run.
	CBaseEntity* BestEnemy() override { return m_hForcedEnemy.Get() ? m_hForcedEnemy.Get() : BaseClass::BestEnemy(); }
	EHANDLE m_hForcedEnemy;
};

class AttackHelicopterTest : public LogicTest
{
protected:
	void TearDown() override;
	static float Now();
	// A helicopter at that point with those spawn flags and keys, spawned and activated.
	CTestAttackHelicopter* MakeChopper(const Vector& origin, int spawnFlags = 0, KeyList keys = {});
	CBasePlayer* ConnectPlayer(const Vector& origin);
	// Sends an input with an optional argument, as a map's output would.
	static void Send(CBaseEntity* entity, const char* input, const char* value = nullptr);
};
