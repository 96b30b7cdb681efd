#pragma once
// The helicopter tests: a test-only aircraft on the helicopter base with rotor
// and blast sounds, levers the tests pull (a forced best enemy, a disposition),
// and a fixture with two client slots on "office1" (floor at z = 0).
#include "server/effects/effect_entities_test_util.h"
#include "server/npc_machines/basehelicopter.h"

class CPhysicsProp;

class CTestHelicopter : public CBaseHelicopter
{
public:
	QV_CLASS(CTestHelicopter, CBaseHelicopter);

	void Spawn() override;
	CBaseEntity* BestEnemy() override { return m_hForcedEnemy.Get(); }
	int GetRelationshipDisposition(CBaseEntity* target) override { return m_disposition; }
	void FireMissiles() override { ++m_missileShots; }
	// An aircraft needs no walking hull in the physics world.
	bool CreateVPhysics() override { return false; }

	// Open to the tests.
	using CAI_TrackPather::m_flPathMaxSpeed;
	using CBaseHelicopter::m_cullBoxMaxs;
	using CBaseHelicopter::m_cullBoxMins;
	using CBaseHelicopter::m_flForce;
	using CBaseHelicopter::m_flInitialSpeed;
	using CBaseHelicopter::m_flLastSeen;
	using CBaseHelicopter::m_flRotorWashEntitySearchTime;
	using CBaseHelicopter::m_hEntitiesPushedByWash;
	using CBaseHelicopter::m_vecDesiredFaceDir;

	EHANDLE m_hForcedEnemy;
	int m_disposition = 1; // hate
	int m_missileShots = 0;
	bool m_withSounds = true;
};

class HelicopterTest : public EffectEntityTest
{
protected:
	void TearDown() override;
	// A test helicopter at origin with the spawn flags, spawned (and started unless it waits).
	CTestHelicopter* MakeHelicopter(const Vector& origin, int spawnFlags = 0, bool withSounds = true);
	// A crate prop of that mass at origin, standing still without gravity.
	CPhysicsProp* MakeCrate(const Vector& origin, float mass);
};
