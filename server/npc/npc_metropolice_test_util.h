/*
 * Drives a police officer from tests: a derived officer class opens its inner state to setters and
 * getters, and a fixture lays the ground, connects the player and builds officers. MakeCop casts
 * what the factory for "test_metropolice" returns to CTestMetroPolice, so that name has to be
 * registered for this class. SetUp must have run before an officer or player is made, and the
 * player that ConnectPlayer records is the one TearDown disconnects. Speech is counted from the
 * engine sound log, so a test clears that log just before the action it measures.
 */
#pragma once
// An officer the tests can look inside, and the level they stand in.
#include <cmath>
#include <string>

#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/world/host_trace.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_squad.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/globalstate.h"
#include "server/entry/gamestringpool.h"
#include "server/npc/npc_metropolice.h"
#include "server/player/player.h"
#include "server/world/sentences.h"
#include "shared/animation/eventlist.h"
#include "shared/animation/studio_queries.h"

// The game clock the officers read.
inline float PoliceNow() { return g_engineGlobals->curtime; }

// The setters write the members directly, so a test can start in the middle of a chase or a burst
// without playing through what leads up to it.
class CTestMetroPolice : public CNPC_MetroPolice
{
public:
	QV_CLASS(CTestMetroPolice, CNPC_MetroPolice);
	void Spawn() override
	{
		// Officers look one another up by class name.
		SetClassname("npc_metropolice");
		// The class name is replaced before this call, so whatever the base spawn does by class
		// name already sees the new one.
		BaseClass::Spawn();
		// Health comes after the base spawn, so 40 stands whatever the base class chose.
		SetHealth(40);
		SetMaxHealth(40);
	}
	// Hands an event to the handler with no animation playing. Just the number is filled in, so
	// this suits events whose handling needs nothing else from the struct.
	void Fire(int event)
	{
		animevent_t e;
		e.event = event;
		HandleAnimEvent(&e);
	}
	void FireNamed(const char* name) { Fire(EventList_FindNumber(name)); }
	void SetLastHitYaw(float yaw) { m_flLastHitYaw = yaw; }
	float LastHitYaw() const { return m_flLastHitYaw; }
	void SetHitGroup(int group) { m_LastHitGroup = group; }
	// The stamp of 1e6 seconds lies far ahead of any clock a short test reaches, so it does not
	// slip into the past as ticks run.
	void SetRecentDamage(int damage) { m_nRecentDamage = damage; m_flRecentDamageTime = 1e6f; }
	void SetWarnings(int count) { m_nNumWarnings = count; }
	void SetPlayerHits(int hits) { m_iNumPlayerHits = hits; }
	void SetPreChaseOrigin(const Vector& at) { m_vecPreChaseOrigin = at; }
	void SetChaseTime(float time) { m_flChasePlayerTime = time; }
	void SetLastAttackTime(float time) { m_flLastAttackTime = time; }
	void SetBurst(int mode, int hits, int maxHits)
	{
		m_nBurstMode = mode;
		m_nBurstHits = hits;
		m_nMaxBurstHits = maxHits;
	}
	int BurstHits() const { return m_nBurstHits; }
	int MaxBurstHits() const { return m_nMaxBurstHits; }
	const Vector& BurstTarget() const { return m_vecBurstTargetPos; }
	void SetBurstTarget(const Vector& at) { m_vecBurstTargetPos = at; }
	const Vector& BurstDelta() const { return m_vecBurstDelta; }
	void SetValidStitchTime(float time) { m_flValidStitchTime = time; }
	float ValidStitchTime() const { return m_flValidStitchTime; }
	float NextLedgeCheckTime() const { return m_flNextLedgeCheckTime; }
	void SetNextLedgeCheckTime(float time) { m_flNextLedgeCheckTime = time; }
	bool KeepFacingPlayer() const { return m_bKeepFacingPlayer; }
	int LastShootSlot() const { return m_LastShootSlot; }
	void ExpireShootSlotTimer() { m_TimeYieldShootSlot.Force(); }
	bool ShootSlotTimerExpired() const { return m_TimeYieldShootSlot.Expired(); }
	void SetLastPhysicsFlinchTime(float time) { m_flLastPhysicsFlinchTime = time; }
	// The task lives on the stack for this one call, so it suits tasks whose start does not keep
	// the pointer.
	void RunStartTask(int task, float data)
	{
		const ScheduleTask t{task, data};
		StartTask(&t);
	}
	// As though the sound timers of the officer and its squad had run out.
	void SoundTimerOver()
	{
		// Two separate waits are cleared, the officer's own and the squad's; clearing one would
		// leave the other standing.
		m_flSoundWaitTime = 0.0f;
		if (GetSquad())
			GetSquad()->NoteSquadSound(0, 0.0f);
	}
	using CNPC_MetroPolice::Shove;
};

class MetroPoliceTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// The slab fills z from -64 to -16, so an origin at z = 0 lies 16 units above its top.
		TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, -64), Vector(4096, 4096, -16), 1);
	}
	void TearDown() override
	{
		// The player has to leave before the base class takes the level down. A test that never
		// connected one skips this.
		if (player)
			TestHost().Clients().Disconnect(1, "done");
		EntityLevelTest::TearDown();
	}
	static void SetPrecriminal(bool on)
	{
		int index = GlobalEntity_GetIndex("tamber_precriminal");
		// A negative index means the global is not known yet, so the first call adds it. Later
		// calls find it and just change its state.
		if (index < 0)
			index = GlobalEntity_Add("tamber_precriminal", "test", on ? GLOBAL_ON : GLOBAL_OFF);
		GlobalEntity_SetState(index, on ? GLOBAL_ON : GLOBAL_OFF);
	}
	CBasePlayer* ConnectPlayer(const Vector& origin)
	{
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Citizen"));
		// The edict index is the client slot, 1, which is also the slot TearDown frees; the
		// fixture thus handles one player at a time.
		player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		player->SetAbsOrigin(origin);
		return player;
	}
	// An officer at the origin given, with the weapon (or none) and keys.
	CTestMetroPolice* MakeCop(const char* name, const Vector& origin, const char* weapon = nullptr,
							  NPCKeys keys = {})
	{
		auto* cop = static_cast<CTestMetroPolice*>(CreateEntityByName("test_metropolice"));
		if (name)
			cop->KeyValue("targetname", name);
		if (weapon)
			cop->KeyValue("additionalequipment", weapon);
		// Keys go in before DispatchSpawn so that Spawn can read them. These come last, after the
		// name and weapon set above.
		for (const auto& key : keys)
			cop->KeyValue(key.first, key.second);
		cop->SetAbsOrigin(origin);
		{
			// Log output from spawning is captured and dropped. The scope closes before the tick
			// below, whose messages are not swallowed.
			qv::LogCapture quiet;
			DispatchSpawn(cop);
			cop->Activate();
		}
		RunTicks(1);
		return cop;
	}
	static void Face(CNPC_MetroPolice* cop, CBaseEntity* enemy)
	{
		// The memory of the enemy is written first, so that a last known position exists by the
		// time it becomes the current enemy. The officer need not have seen it.
		cop->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
		cop->SetEnemy(enemy);
		cop->SetState(NPC_STATE_COMBAT);
	}
	// How many lines of the group went out since the log was cleared.
	static int Said(const char* group) { return SentenceLinesSaid(group); }
	static void ClearSpeech() { TestHost().EngineSound().m_log.clear(); }
	// Null until ConnectPlayer has run.
	CBasePlayer* player = nullptr;
};
