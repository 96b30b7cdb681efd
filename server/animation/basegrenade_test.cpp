// Grenades: what a blast sends and whom it hurts, the water sprite, the timed
// grenade's last moment, the knock of a bounce, and the pickup answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "server/animation/basegrenade.h"
#include "server/animation/combat_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/player/player_pickup.h"
#include "shared/physics/contents.h"

namespace
{
// Gives the last line AISoundLines returns for the prefix, or an empty string when there is none.
// A sound that was not made then fails its comparison cleanly, where calling back() on an empty
// vector would be undefined.
std::string Recorded(const char* prefix)
{
	std::vector<std::string> heard = AISoundLines(prefix);
	return heard.empty() ? "" : heard.back();
}

class GrenadeTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// TheBlastIsLiftedOffTheFloorItHits adds a world box and does not remove it, so the world
		// is emptied before each test.
		TestHost().EngineTrace().ClearWorld();
		RunTicks(1); // a clock past zero
		// Comes after the tick, so that lines recorded during it are dropped as well.
		ClearEffectLines();
	}

	// The fuse is in seconds from now, while m_flDetonateTime is a time on the clock. The thrower
	// may be null.
	static CBaseGrenadeTimed* HandGrenade(const Vector& origin, float fuse, CBaseCombatCharacter* thrower)
	{
		CBaseGrenadeTimed* grenade = static_cast<CBaseGrenadeTimed*>(CreateEntityByName("npc_handgrenade"));
		grenade->m_flDetonateTime = g_engineGlobals->curtime + fuse;
		grenade->SetAbsOrigin(origin);
		grenade->SetAbsVelocity(Vector(200, 0, 0));
		grenade->SetThrower(thrower);
		// Spawning comes last because it reads what was set above: with a fuse of 0.05 the
		// velocity of 200 is already zero when this call returns.
		DispatchSpawn(grenade);
		return grenade;
	}

	static CTestCharacter* Victim(const Vector& origin)
	{
		CTestCharacter* victim = CreateTestCharacter(9, origin);
		victim->SetTakeDamage(DAMAGEABLE_YES);
		// 500 is far above the 100 damage a hand grenade carries, so the victim outlives a blast
		// and its lost health can be read.
		victim->SetMaxHealth(500);
		victim->SetHealth(500);
		return victim;
	}
};
} // namespace

TEST_F(GrenadeTest, AThrowerlessBlastInOpenAirStillHurts)
{
	// The blast starts 100 units up, so the victim's origin is about 108 units from it: 40 across
	// and 100 down.
	CTestCharacter* victim = Victim(Vector(40, 0, 0));
	CBaseGrenadeTimed* grenade = HandGrenade(Vector(0, 0, 100), 0.0f, nullptr);
	// The handle reads as null once the entity is deleted; the raw pointer must not be used after
	// the ticks below.
	EHANDLE handle = grenade;
	grenade->Detonate();
	EXPECT_LT(victim->GetHealth(), 500) << "no thrower, still damage";
	EXPECT_EQ(Recorded("sound type=1 "), "sound type=1 origin=(0.0 0.0 100.0) volume=1024 duration=3.00 owner=-1 "
										 "channel=0");
	// Detonate only hides the grenade. It is still there to be asked, and goes away in a later
	// think.
	EXPECT_TRUE(grenade->GetEffects() & EFFECTF_NODRAW);
	RunTicks(2);
	EXPECT_EQ(handle.Get(), nullptr) << "gone the next think";
}

TEST_F(GrenadeTest, TheBlastIsLiftedOffTheFloorItHits)
{
	// The top face lies at z = 0 with its normal pointing up, 10 units below the grenade, so the
	// lift shows in z.
	TestHost().EngineTrace().AddWorldBox(Vector(-200, -200, -100), Vector(200, 200, 0), CONTAINS_SOLID);
	CBaseGrenadeTimed* grenade = HandGrenade(Vector(0, 0, 10), 0.0f, nullptr);
	grenade->Detonate();
	EXPECT_NEAR(grenade->GetAbsOrigin().z, 0.6f, 0.1f) << "lifted off the floor it hit along its normal";
}

TEST_F(GrenadeTest, AHandGrenadeOnItsLastTenthStopsAndGoesOffAtOnce)
{
	CBaseGrenadeTimed* late = HandGrenade(Vector(0, 0, 100), 0.05f, nullptr);
	// HandGrenade set 200 along x, so a zero here comes from spawning with less than a tenth of a
	// second left.
	EXPECT_EQ(late->GetAbsVelocity(), vec3_origin);
	EXPECT_FLOAT_EQ(late->GetNextThink(), g_engineGlobals->curtime);
	CBaseGrenadeTimed* early = HandGrenade(Vector(0, 500, 100), 3.0f, nullptr);
	EXPECT_EQ(early->GetAbsVelocity(), Vector(200, 0, 0));
	EXPECT_NEAR(early->GetNextThink(), g_engineGlobals->curtime + 0.1f, 0.02f);
	EXPECT_FLOAT_EQ(early->m_flDamage, 100.0f);
	EXPECT_EQ(early->GetTakeDamage(), DAMAGEABLE_NO);
}

TEST_F(GrenadeTest, ABounceKnocksItsTargetOnceASecondAndNeverItsThrower)
{
	CTestCharacter* thrower = Victim(Vector(-300, 0, 0));
	CTestCharacter* target = Victim(Vector(300, 0, 0));
	CBaseGrenadeTimed* grenade = HandGrenade(Vector(0, 0, 100), 5.0f, thrower);
	grenade->SetAbsVelocity(Vector(300, 0, 0));

	// The thrower's bounce must not start the one-second wait, or the target's first knock just
	// below would do nothing.
	grenade->BounceTouch(thrower);
	EXPECT_EQ(thrower->GetHealth(), 500);
	grenade->BounceTouch(target);
	EXPECT_EQ(target->GetHealth(), 499);
	grenade->BounceTouch(target);
	EXPECT_EQ(target->GetHealth(), 499) << "within the second";
	// The clock is moved by hand and no tick is run, so the grenade does not fly on and the sound
	// below still comes from (0, 0, 100).
	g_engineGlobals->curtime += 1.1f;
	grenade->BounceTouch(target);
	EXPECT_EQ(target->GetHealth(), 498);

	// The last knock was at this same clock time, so this bounce deals nothing new; only the sound
	// of the slower grenade is looked at.
	grenade->SetAbsVelocity(Vector(50, 0, 0));
	grenade->BounceTouch(target);
	EXPECT_EQ(Recorded("sound type=8 "), "sound type=8 origin=(0.0 0.0 100.0) volume=250 duration=0.30 owner=" +
											 std::to_string(grenade->entindex()) + " channel=0")
		<< "a slow grenade warns NPCs once";
}

TEST_F(GrenadeTest, PickupAnswersWithAndWithoutTheInterface)
{
	CTestEntity* crate = CreateTestEntity("crate");
	CBaseGrenadeTimed* grenade = HandGrenade(Vector(0, 0, 100), 5.0f, nullptr);
	// Both entities must give the same answers: the grenade through the pickup interface it
	// inherits, the crate through the defaults used without one.
	for (CBaseEntity* entity : {static_cast<CBaseEntity*>(crate), static_cast<CBaseEntity*>(grenade)})
	{
		SCOPED_TRACE(entity->GetClassname());
		EXPECT_TRUE(PlayerPickupCanBePickedUp(entity, nullptr, 0));
		EXPECT_FALSE(PlayerPickupForcesGrabberOpen(entity, nullptr));
		EXPECT_FALSE(PlayerPickupUsesLaunchForces(entity));
		// The angles start away from zero, so a call that answers false and still writes to them
		// is caught.
		QAngle angles(1, 2, 3);
		Matrix3x4 frame = {};
		EXPECT_FALSE(PlayerPickupGetCarryAngles(entity, nullptr, frame, angles));
		EXPECT_EQ(angles, QAngle(1, 2, 3));
		// A spin may differ from call to call, so its range is checked, over 20 calls.
		for (int i = 0; i < 20; ++i)
		{
			Vector spin = PlayerPickupGetLaunchSpin(entity);
			for (int axis = 0; axis < 3; ++axis)
			{
				EXPECT_GE(spin[axis], -600.0f);
				EXPECT_LE(spin[axis], 600.0f);
			}
		}
	}
	PlayerPickupForceDropIfHeld(nullptr);
	PlayerPickupForceDropIfHeld(crate); // no physics object: nothing to drop
}

TEST_F(GrenadeTest, APlacedHandGrenadeGoesOffByItself)
{
	CTestCharacter* victim = Victim(Vector(40, 0, 0));
	// The fuse ends at the moment of spawning, and the test never calls Detonate: the grenade's
	// own thinks must set it off and then remove it, which the 20 ticks leave room for.
	CBaseGrenadeTimed* grenade = HandGrenade(Vector(0, 0, 8), 0.0f, nullptr);
	EHANDLE handle = grenade;
	RunTicks(20);
	EXPECT_EQ(handle.Get(), nullptr);
	EXPECT_LT(victim->GetHealth(), 500);
}

TEST_F(GrenadeTest, TheFuseIsSavedByNameAndTheClientPredictsTheNetworkedFields)
{
	CBaseGrenadeTimed* grenade = HandGrenade(Vector(0, 0, 100), 5.0f, nullptr);
	// Leaves Detonate as the next think. The lookup below finds its name only if the data
	// description lists that function.
	grenade->PreDetonate();
	EXPECT_STREQ(UTIL_FunctionToName(grenade->GetDataDescMap(), ToInputFunc(grenade->GetThink())), "Detonate")
		<< "a saved game names the fuse's think";

	const datadesc_t* map = grenade->GetPredictionDescMap();
	ASSERT_NE(map, nullptr);
	EXPECT_STREQ(map->dataClassName, "CBaseGrenade");
	ASSERT_NE(map->baseMap, nullptr);
	std::vector<std::string> names;
	for (int i = 0; i < map->dataNumFields; ++i)
	{
		names.push_back(map->dataDesc[i].fieldName);
		EXPECT_EQ(map->dataDesc[i].flags, FDESC_NETWORKED) << map->dataDesc[i].fieldName << " is a networked field";
	}
	// The comparison covers order as well as names, so moving a field in the prediction map fails
	// here too.
	EXPECT_EQ(names, (std::vector<std::string>{"m_hThrower", "m_bIsLive", "m_DmgRadius", "m_flDamage", "m_vecVelocity",
											   "m_flNextAttack"}));

	// Only the low nine game flags reach a client.
	const SendTable* table = grenade->GetServerClass()->m_pTable;
	const SendProp* flags = nullptr;
	for (int i = 0; i < table->m_nProps; ++i)
		if (std::strcmp(table->m_pProps[i].m_pVarName, "m_fFlags") == 0)
			flags = &table->m_pProps[i];
	ASSERT_NE(flags, nullptr);
	// Bit 14 stands for the flags above the low nine. 0x1FF is bits 0 to 8, so 0x41FF must come
	// out as 0x1FF.
	const int value = 0x4000 | 0x1FF;
	PropValue out{};
	// The proxy gets a local value to convert, so the grenade's real flags have no part in the
	// result.
	flags->m_ProxyFn(flags, grenade, &value, &out, 0, grenade->entindex());
	EXPECT_EQ(out.m_Int, 0x1FF);
}
