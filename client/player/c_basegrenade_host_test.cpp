// The client's grenade: what a bounce does to it, where its detonation looks,
// who counts as its thrower, and the table its fields arrive by.
#include <gtest/gtest.h>

#include <string>

#include "brodel1/math/collision.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_basegrenade.h"
#include "client/player/c_baseplayer.h"
#include "platform/engine/engine_client.h"
#include "platform/host/qvhost.h"

EXTERN_RECV_TABLE(DT_BaseGrenade);

namespace
{
// A grenade that keeps what its explosion was given instead of exploding.
class CProbeGrenade final : public C_BaseGrenade
{
public:
	void Explode(TraceResult* trace, int damageType) override
	{
		++explosions;
		start = trace->startpos;
		end = trace->endpos;
		lastDamageType = damageType;
	}
	void BounceSound() override { ++bounceSounds; }
	int explosions = 0;
	int bounceSounds = 0;
	int lastDamageType = 0;
	Vector start, end;
};

template <class T> T* MakeLoose()
{
	T* entity = new T;
	EXPECT_TRUE(entity->InitializeAsClientEntity(nullptr, 0));
	return entity;
}

class ClientGrenadeTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		m_level.reset(new ClientLevel("jeep_demo"));
		ASSERT_TRUE(m_level->Started());
		grenade = MakeLoose<CProbeGrenade>();
		grenade->SetAbsOrigin(Vector(0.0f, 0.0f, 200.0f));
		wall = MakeLoose<C_BaseEntity>();
	}
	void TearDown() override
	{
		grenade->Release();
		wall->Release();
		m_level.reset();
	}
	std::unique_ptr<ClientLevel> m_level;
	CProbeGrenade* grenade = nullptr;
	C_BaseEntity* wall = nullptr;
};
} // namespace

// A bounce plays the tumbling animation at 0.005 of the speed (at most 1, none below 0.5)
// and leaves the grenade settled once it is slow, its vertical speed counted at 0.45.
TEST_F(ClientGrenadeTest, ABounceSetsTheTumbleRateAndSettlesASlowGrenade)
{
	struct Row
	{
		Vector velocity;
		float rate;
		bool settled;
	} rows[] = {
		{Vector(0, 0, 0), 0.0f, true},      {Vector(70, 0, 0), 0.0f, false},  {Vector(90, 0, 0), 0.0f, false},
		{Vector(150, 0, 0), 0.75f, false},  {Vector(300, 0, 0), 1.0f, false}, {Vector(0, 0, -120), 0.6f, true},
		{Vector(40, 40, 0), 0.0f, true},    {Vector(0, 0, -140), 0.7f, false},
	};
	for (const Row& row : rows)
	{
		grenade->m_bSettled = false;
		grenade->SetPlaybackRate(0.33f);
		grenade->SetAbsVelocity(row.velocity);
		grenade->BounceTouch(wall);
		EXPECT_NEAR(grenade->GetPlaybackRate(), row.rate, 1e-5f) << row.velocity.x << " " << row.velocity.z;
		EXPECT_EQ(grenade->m_bSettled, row.settled) << row.velocity.x << " " << row.velocity.z;
	}
	// Once settled it stays settled, however hard the next bounce.
	grenade->m_bSettled = true;
	grenade->SetAbsVelocity(Vector(500, 0, 0));
	grenade->BounceTouch(wall);
	EXPECT_TRUE(grenade->m_bSettled);
}

// Triggers and the thrower are no bounce; in the air a bounce makes its sound, on the
// ground it does not; a slide makes the sound only in the air as well.
TEST_F(ClientGrenadeTest, TriggersAndTheThrowerAreNoBounce)
{
	C_BaseCombatCharacter* thrower = MakeLoose<C_BaseCombatCharacter>();
	grenade->SetThrower(thrower);
	grenade->SetAbsVelocity(Vector(150, 0, 0));
	grenade->SetPlaybackRate(0.33f);
	grenade->BounceTouch(thrower);
	grenade->SlideTouch(thrower);
	wall->CollisionProp()->SetSolidFlags(0x8);
	grenade->BounceTouch(wall);
	EXPECT_EQ(grenade->GetPlaybackRate(), 0.33f);
	EXPECT_EQ(grenade->bounceSounds, 0);

	wall->CollisionProp()->SetSolidFlags(0);
	grenade->BounceTouch(wall);
	grenade->SlideTouch(wall);
	EXPECT_EQ(grenade->bounceSounds, 2) << "in the air";
	grenade->AddFlag(0x1);
	grenade->BounceTouch(wall);
	grenade->SlideTouch(wall);
	EXPECT_EQ(grenade->bounceSounds, 2) << "on the ground";
	thrower->Release();
}

// The detonation traces from 8 units above the grenade to 24 below and explodes there as a blast.
TEST_F(ClientGrenadeTest, DetonateLooksFromAboveToBelowTheGrenade)
{
	grenade->Detonate();
	ASSERT_EQ(grenade->explosions, 1);
	EXPECT_EQ(grenade->lastDamageType, 64);
	EXPECT_EQ(grenade->start, Vector(0, 0, 208));
	EXPECT_EQ(grenade->end, Vector(0, 0, 176)) << "nothing below in the air: the trace runs its whole length";
	EXPECT_EQ(grenade->GetShakeAmplitude(), 25.0f) << "asked for, yet the client shakes nothing";
	EXPECT_EQ(grenade->BloodColor(), -1);
	EXPECT_EQ(grenade->GetDamageRadius(), 100.0f);
}

// The thrower is the thrower when that is a combat character, else the owner when that is one.
TEST_F(ClientGrenadeTest, WithoutAThrowerACombatOwnerThrew)
{
	C_BaseCombatCharacter* owner = MakeLoose<C_BaseCombatCharacter>();
	C_BaseCombatCharacter* thrower = MakeLoose<C_BaseCombatCharacter>();
	EXPECT_EQ(grenade->GetThrower(), nullptr);
	grenade->m_hOwnerEntity = owner->GetRefHandle();
	EXPECT_EQ(grenade->GetThrower(), owner);
	grenade->SetThrower(thrower);
	EXPECT_EQ(grenade->GetThrower(), thrower);
	grenade->SetThrower(wall);
	EXPECT_EQ(grenade->GetThrower(), owner) << "a thrower that is no combat character does not count";
	grenade->m_hOwnerEntity = wall->GetRefHandle();
	EXPECT_EQ(grenade->GetThrower(), nullptr);
	owner->Release();
	thrower->Release();
}

// The map's "grenade" is the client's grenade too, and its table takes the server's fields in order.
TEST_F(ClientGrenadeTest, TheClassMapAndTheReceiveTableKnowTheGrenade)
{
	C_BaseEntity* made = C_BaseEntity::CreateEntityByName("grenade");
	ASSERT_NE(made, nullptr);
	EXPECT_NE(dynamic_cast<C_BaseGrenade*>(made), nullptr);
	EXPECT_STREQ(made->GetClassname(), "grenade");
	made->Release();

	const RecvTable& table = REFERENCE_RECV_TABLE(DT_BaseGrenade);
	const char* names[] = {"baseclass", "m_flDamage", "m_DmgRadius", "m_bIsLive",
						   "m_hThrower", "m_vecVelocity", "m_fFlags",  "m_flNextAttack"};
	ASSERT_EQ(table.m_nProps, static_cast<int>(sizeof(names) / sizeof(names[0])));
	for (int i = 0; i < table.m_nProps; ++i)
		EXPECT_STREQ(table.m_pProps[i].m_pVarName, names[i]);
}

// The thinks a derived grenade installs: a tumbling grenade goes off once its time has
// come; water halves its speed and slows its tumble; the danger think looks again in
// 0.2 s; a primed grenade waits 1.5 s.
TEST_F(ClientGrenadeTest, TheThinksTumbleSlowInWaterAndGoOffOnTime)
{
	const float now = g_engineGlobals->curtime;
	grenade->SetThink(&C_BaseGrenade::TumbleThink);
	grenade->m_flDetonateTime = now + 5.0f;
	grenade->SetAbsVelocity(Vector(200, 0, 0));
	grenade->SetPlaybackRate(1.0f);
	grenade->Think();
	grenade->Think();
	EXPECT_EQ(grenade->explosions, 0) << "not yet";
	EXPECT_NEAR(grenade->GetNextThink(), now + 0.1f, 0.02f);
	EXPECT_EQ(grenade->GetAbsVelocity(), Vector(200, 0, 0)) << "dry";

	grenade->SetWaterLevel(1);
	grenade->Think();
	EXPECT_EQ(grenade->GetAbsVelocity(), Vector(100, 0, 0));
	EXPECT_EQ(grenade->GetPlaybackRate(), 0.2f);

	grenade->m_flDetonateTime = now;
	grenade->Think(); // the tumble hands over to the detonation, slowing in the water once more
	EXPECT_EQ(grenade->explosions, 0);
	EXPECT_EQ(grenade->GetAbsVelocity(), Vector(50, 0, 0));
	grenade->Think();
	EXPECT_EQ(grenade->explosions, 1);

	grenade->SetThink(&C_BaseGrenade::DangerSoundThink);
	grenade->Think();
	EXPECT_NEAR(grenade->GetNextThink(), now + 0.2f, 0.02f);
	EXPECT_EQ(grenade->GetAbsVelocity(), Vector(25, 0, 0)) << "still in the water";

	grenade->PreDetonate();
	EXPECT_NEAR(grenade->GetNextThink(), now + 1.5f, 0.02f);
	grenade->Think();
	EXPECT_EQ(grenade->explosions, 2);
}
