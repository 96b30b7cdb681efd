// Citizens at mounted guns and under a scanner's eye: the gunner's behaviour
// they carry and how it and following the player give way to each other, and
// their answers to an inspection and to being hit by a thrown object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "server/ai/ai_default_ids.h"
#include "server/entry/entityfactory.h"
#include "server/npc/npc_scanner.h"
#include "server/npc_allies/npc_citizen.h"
#include "server/npc_allies/npc_citizen_test_util.h"
#include "server/physics/physics_collision.h"
#include "server/physics/props.h"
#include "server/weapons/func_tank.h"
#include "shared/animation/activitylist.h"

namespace
{
// A citizen that notes every concept it is asked to speak.
class CListeningCitizen : public CNPC_Citizen
{
public:
	QV_CLASS(CListeningCitizen, CNPC_Citizen);
	bool Speak(const char* concept, const char* modifiers = nullptr) override
	{
		concepts.push_back(concept);
		return BaseClass::Speak(concept, modifiers);
	}
	std::vector<std::string> concepts;
};

class CitizenPostTest : public PlayerSquadTest
{
protected:
	CListeningCitizen* Listener(const char* name, const Vector& offset, NPCKeys keys = {})
	{
		auto* citizen = static_cast<CListeningCitizen*>(CreateEntityByName("test_listening_citizen"));
		citizen->KeyValue("targetname", name);
		citizen->KeyValue("citizentype", "4");
		citizen->KeyValue("model", "models/npc_sample.mdl");
		for (const auto& key : keys)
			citizen->KeyValue(key.first, key.second);
		citizen->SetAbsOrigin(kCentre + offset);
		DispatchSpawn(citizen);
		citizen->AddRelationship("player D_LI 0", nullptr);
		return citizen;
	}
	CFuncTank* Tank(const Vector& offset, int spawnflags)
	{
		auto* tank = static_cast<CFuncTank*>(CreateEntityByName("func_tank"));
		tank->KeyValue("spawnflags", std::to_string(spawnflags).c_str());
		tank->SetAbsOrigin(kCentre + offset);
		DispatchSpawn(tank);
		return tank;
	}
	static float Now() { return g_engineGlobals->curtime; }
};

// A scanner's inspection from behind startles the citizen, from in front it
// blinds it; either way it is not inspected again for two minutes. Told to
// raise its hands it plays that at once; at the end it wanders off.
TEST_F(CitizenPostTest, AScannerInspectionStartlesFromBehindAndBlindsFromTheFront)
{
	CBaseEntity* scanner = CreateEntityByName("npc_cscanner");
	DispatchSpawn(scanner);
	auto* source = static_cast<CBaseCombatCharacter*>(scanner);
	ASSERT_GT(CNPC_CScanner::g_interactionScannerInspectBegin, 0);
	CListeningCitizen* citizen = Listener("looked_at", Vector(0, 0, 0));
	citizen->SetAbsAngles(QAngle(0, 0, 0)); // facing +x
	const struct
	{
		Vector scannerOffset;
		const char* activity;
	} cases[] = {{Vector(-100, 0, 60), "ACT_CIT_STARTLED"}, {Vector(100, 20, 60), "ACT_CIT_BLINDED"}};
	for (const auto& c : cases)
	{
		scanner->SetAbsOrigin(citizen->GetAbsOrigin() + c.scannerOffset);
		citizen->ClearCondition(CNPC_Citizen::COND_CIT_START_INSPECTION);
		EXPECT_TRUE(citizen->HandleInteraction(CNPC_CScanner::g_interactionScannerInspectBegin, nullptr, source));
		EXPECT_EQ(citizen->m_nInspectActivity, ActivityList_IndexForName(c.activity)) << c.activity;
		EXPECT_TRUE(citizen->HasCondition(CNPC_Citizen::COND_CIT_START_INSPECTION));
		EXPECT_FLOAT_EQ(citizen->m_fNextInspectTime, Now() + 120.0f);
	}
	EXPECT_TRUE(citizen->HandleInteraction(CNPC_CScanner::g_interactionScannerInspectWait, nullptr, source));
	EXPECT_EQ(citizen->m_nInspectActivity, ActivityList_IndexForName("ACT_CIT_HANDSUP"));
	EXPECT_TRUE(citizen->IsCurSchedule(CNPC_Citizen::SCHED_CITIZEN_PLAY_INSPECT_ACTIVITY));
	EXPECT_TRUE(citizen->HandleInteraction(CNPC_CScanner::g_interactionScannerInspectEnd, nullptr, source));
	EXPECT_TRUE(citizen->IsCurSchedule(SCHED_IDLE_WANDER));
	EXPECT_FALSE(citizen->HandleInteraction(0, nullptr, source)) << "no id is 0";
}

// Hit by something the player threw, a citizen complains when it may answer
// him; a gagged one takes it silently.
TEST_F(CitizenPostTest, HitByAThrownObjectACitizenComplainsWhenItMayAnswer)
{
	CListeningCitizen* talker = Listener("talker", Vector(100, 0, 0));
	CListeningCitizen* gagged = Listener("gagged", Vector(-100, 0, 0), {{"spawnflags", "2"}});
	RunTicks(2);
	const int thrown = CBaseCombatCharacter::InteractionHitByPlayerThrownObject();
	for (CListeningCitizen* citizen : {talker, gagged})
	{
		citizen->concepts.clear();
		EXPECT_TRUE(citizen->HandleInteraction(thrown, nullptr, m_player));
	}
	EXPECT_EQ(talker->concepts, std::vector<std::string>{"TLK_PLYR_PHYSATK"});
	EXPECT_TRUE(gagged->concepts.empty());

	// A prop the player threw tells the first it hits, once.
	auto* prop = static_cast<CPhysicsProp*>(CreateEntityByName("prop_physics"));
	prop->m_spawnflags |= 0x2; // no impact damage to itself
	prop->m_bThrownByPlayer = true;
	gamevcollisionevent_t event;
	event.pEntities[0] = prop;
	event.pEntities[1] = talker;
	for (int hit = 0; hit < 2; ++hit)
	{
		talker->concepts.clear();
		prop->VPhysicsCollision(0, &event);
		RunTicks(40); // the floor is free again for the next line
		EXPECT_EQ(talker->concepts.size(), hit == 0 ? 1u : 0u) << hit;
	}
	EXPECT_FALSE(prop->m_bThrownByPlayer);
	UTIL_RemoveImmediate(prop);
}

// Citizens carry the gunner's behaviour. On a gun no player may take they do
// not make way for him, and behind a gun the readiness stances are off; a
// squad member on a gun leaves it when the player it follows gets too far.
TEST_F(CitizenPostTest, ACitizenOnAGunKeepsItUnlessThePlayerItFollowsGetsTooFar)
{
	CListeningCitizen* gunner = Listener("gunner", Vector(100, 0, 0), {{"additionalequipment", "weapon_smg1"}});
	ASSERT_EQ(FindFuncTankBehavior(gunner), &gunner->m_FuncTankBehavior);
	for (const int flags : {static_cast<int>(SF_TANK_NPC_CONTROLLABLE), SF_TANK_NPC_CONTROLLABLE | SF_TANK_CANCONTROL})
	{
		CFuncTank* tank = Tank(Vector(140, 0, 0), flags);
		gunner->m_FuncTankBehavior.SetFuncTank(tank);
		gunner->m_FuncTankBehavior.m_bMounted = true;
		EXPECT_EQ(gunner->ShouldIgnorePlayerPush(), !(flags & SF_TANK_CANCONTROL)) << flags;
		gunner->m_FuncTankBehavior.m_bMounted = false;
		EXPECT_FALSE(gunner->ShouldIgnorePlayerPush()) << "not while only on its way";
		gunner->m_FuncTankBehavior.SetFuncTank(nullptr);
		UTIL_RemoveImmediate(tank);
	}

	const bool capable = gunner->m_bReadinessCapable;
	gunner->OnChangeRunningBehavior(nullptr, &gunner->m_FuncTankBehavior);
	EXPECT_FALSE(gunner->m_bReadinessCapable);
	gunner->OnChangeRunningBehavior(&gunner->m_FuncTankBehavior, nullptr);
	EXPECT_EQ(gunner->m_bReadinessCapable, capable);

	CFuncTank* tank = Tank(Vector(140, 0, 0), SF_TANK_NPC_CONTROLLABLE);
	gunner->JoinPlayerSquad();
	ASSERT_TRUE(gunner->IsInPlayerSquad());
	ASSERT_EQ(gunner->m_FollowBehavior.GetFollowedEntity(), m_player);
	gunner->m_FuncTankBehavior.SetFuncTank(tank);
	gunner->m_FuncTankBehavior.m_bMounted = true;
	const struct
	{
		float playerDistance;
		bool gunRuns;
	} cases[] = {{500.0f, true}, {560.0f, false}};
	for (const auto& c : cases)
	{
		m_player->SetAbsOrigin(gunner->GetAbsOrigin() + Vector(0, c.playerDistance, 0));
		EXPECT_EQ(gunner->ShouldBehaviorsRun(&gunner->m_FuncTankBehavior), c.gunRuns) << c.playerDistance;
	}

	// A gun where it would follow to: it stays on the gun instead.
	AI_FollowNavInfo_t& goal = gunner->m_FollowBehavior.m_FollowNavGoal;
	goal.tolerance = 60.0f;
	for (const float away : {100.0f, 140.0f})
	{
		goal.position = tank->WorldSpaceCenter() + Vector(away, 0, 0);
		EXPECT_EQ(gunner->ShouldBehaviorsRun(&gunner->m_FollowBehavior), away > 120.0f) << away;
	}
	gunner->m_FuncTankBehavior.m_bMounted = false;
	gunner->m_FuncTankBehavior.SetFuncTank(nullptr);
}
} // namespace

QV_ENTITY_FACTORY(test_listening_citizen, CListeningCitizen);
