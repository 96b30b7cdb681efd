// The base entity's networking: times as tick offsets, the send rules, the
// parent chain of a send, and the smoothed position of step-moved entities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_entities.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "brodel1/bitbuf/bitbuf.h"
#include "server/entity/baseentity.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "shared/physics/entity_links.h"

EXTERN_SEND_TABLE(DT_BaseEntity);
EXTERN_SEND_TABLE(DT_AnimTimeMustBeFirst);

namespace
{
class EntityNetworkTest : public EntityLevelTest
{
protected:
	PropValue Send(int propIndex, CBaseEntity* entity, const SendTable& table = REFERENCE_SEND_TABLE(DT_BaseEntity))
	{
		const SendProp* prop = table.GetProp(propIndex);
		PropValue out;
		prop->m_ProxyFn(prop, entity, reinterpret_cast<const char*>(entity) + prop->m_Offset, &out, 0,
						entity->entindex());
		return out;
	}

	CTestEntity* ModelledEntity(const char* name)
	{
		CTestEntity* e = CreateTestEntity(name);
		CBaseEntity::PrecacheModel("models/crate.mdl");
		UTIL_SetModel(e, "models/crate.mdl");
		return e;
	}
};

constexpr int kSimulationTime = 1;
constexpr int kOrigin = 2;
constexpr int kAngles = 19;
} // namespace

TEST_F(EntityNetworkTest, TimesTravelAsTicksWithinTheCurrentBlockOfAHundred)
{
	RunTicks(250); // the current block starts at tick 200
	CTestEntity* e = CreateTestEntity("timed");
	const float interval = g_engineGlobals->interval_per_tick;
	struct Case
	{
		int tick;
		int simulation;
		int animation;
	} cases[] = {{197, 0, 253}, {200, 0, 0}, {250, 50, 50}, {99, 0, 0}, {120, 0, 176}, {355, 155, 155}};
	for (const Case& c : cases)
	{
		e->m_flSimulationTime = c.tick * interval;
		e->m_flAnimTime = c.tick * interval;
		EXPECT_EQ(Send(kSimulationTime, e).m_Int, c.simulation) << c.tick;
		EXPECT_EQ(Send(0, e, REFERENCE_SEND_TABLE(DT_AnimTimeMustBeFirst)).m_Int, c.animation) << c.tick;
	}
}

TEST_F(EntityNetworkTest, SendRulesFollowEffectsModelsAndFlags)
{
	CTestEntity* plain = CreateTestEntity("plain");
	EXPECT_EQ(plain->UpdateTransmitState(), FL_EDICT_DONTSEND) << "no model, nothing to show";
	plain->AddEFlags(EFLAG_FORCE_CHECK_TRANSMIT);
	EXPECT_EQ(plain->UpdateTransmitState(), FL_EDICT_PVSCHECK);

	CTestEntity* crate = ModelledEntity("crate");
	EXPECT_EQ(crate->UpdateTransmitState(), FL_EDICT_PVSCHECK);
	EXPECT_EQ(crate->edict()->m_fStateFlags & FL_EDICT_TRANSMIT_MASK, FL_EDICT_PVSCHECK);
	crate->AddEffects(EFFECTF_NODRAW);
	EXPECT_EQ(crate->edict()->m_fStateFlags & FL_EDICT_TRANSMIT_MASK, FL_EDICT_DONTSEND) << "whatever its model";
	crate->RemoveEffects(EFFECTF_NODRAW);
	crate->AddEFlags(EFLAG_IN_SKYBOX);
	EXPECT_EQ(crate->edict()->m_fStateFlags & FL_EDICT_TRANSMIT_MASK, FL_EDICT_ALWAYS);
	EXPECT_FALSE(crate->DetectInSkyArea()) << "no sky camera, no sky box";
	EXPECT_EQ(crate->edict()->m_fStateFlags & FL_EDICT_TRANSMIT_MASK, FL_EDICT_PVSCHECK);

	CBaseEntity* world = CBaseEntity::FromEdictIndex(0);
	ASSERT_NE(world, nullptr);
	EXPECT_EQ(world->UpdateTransmitState(), FL_EDICT_ALWAYS) << "the world model";

	// Other bits of the edict survive a new state.
	crate->edict()->m_fStateFlags |= FL_EDICT_CHANGED;
	crate->SetTransmitState(FL_EDICT_ALWAYS);
	EXPECT_EQ(crate->edict()->m_fStateFlags, FL_EDICT_CHANGED | FL_EDICT_FULL | FL_EDICT_ALWAYS);
}

TEST_F(EntityNetworkTest, SendingAChildSendsItsParentChain)
{
	CTestEntity* root = CreateTestEntity("root");
	CTestEntity* arm = CreateTestEntity("arm");
	CTestEntity* tip = CreateTestEntity("tip");
	arm->SetParent(root);
	tip->SetParent(arm);

	CEdictBitSet transmit, always;
	TransmitCheck info;
	info.m_pTransmitEdict = &transmit;
	info.m_pTransmitAlways = &always;
	tip->SetTransmit(&info, true);
	for (CBaseEntity* e :
		 {static_cast<CBaseEntity*>(root), static_cast<CBaseEntity*>(arm), static_cast<CBaseEntity*>(tip)})
	{
		EXPECT_TRUE(transmit.Get(e->entindex()));
		EXPECT_TRUE(always.Get(e->entindex()));
	}
	// Already marked: nothing more happens, so a second client's always set is not touched again.
	CEdictBitSet second;
	info.m_pTransmitAlways = &second;
	tip->SetTransmit(&info, true);
	EXPECT_FALSE(second.Get(tip->entindex()));
}

TEST_F(EntityNetworkTest, RemovingAllDecalsSendsTheEntityItsOneByteMessage)
{
	CTestEntity* body = ModelledEntity("body");
	std::vector<HostUserMessage>& messages = TestHost().Clients().Messages();
	messages.clear();
	body->RemoveAllDecals();
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(messages[0].name, "entity " + std::to_string(body->entindex()));
	EXPECT_TRUE(messages[0].reliable);
	ASSERT_EQ(messages[0].bytes.size(), 1u);
	CBitBufferReader reader(messages[0].bytes.data(), 1);
	EXPECT_EQ(reader.ReadByte(), 1); // the kind the client's entity clears its decals for
}

TEST_F(EntityNetworkTest, StepMovedEntitiesSendAGlidingPosition)
{
	CTestEntity* mover = CreateTestEntity("mover");
	mover->SetMoveType(MOVETYPE_STEP);
	StepSimulationData* step = mover->GetStepSimulationData();
	ASSERT_NE(step, nullptr);
	RunTicks(20);
	const int now = g_engineGlobals->tickcount;

	mover->SetLocalOrigin(Vector(100, 0, 0)); // where the step ends
	step->m_bOriginActive = true;
	step->m_Previous = StepSimulationStep{now - 5, Vector(0, 0, 0), Quaternion(0, 0, 0, 1)};
	step->m_Next = StepSimulationStep{now + 5, Vector(100, 0, 0), Quaternion(0, 0, 0, 1)};
	// Still on its way: half-way sent while the entity already stands at the end.
	mover->SetLocalOrigin(Vector(90, 0, 0));
	PropValue out = Send(kOrigin, mover);
	EXPECT_FLOAT_EQ(out.m_Vector[0], 50.0f);
	EXPECT_EQ(step->m_nLastProcessTickCount, now);

	// A span of less than a tick is already over: the next sample, not a division by zero.
	step->m_Previous.nTickCount = step->m_Next.nTickCount;
	out = Send(kOrigin, mover);
	EXPECT_FLOAT_EQ(out.m_Vector[0], 100.0f);

	// Through an NPC's intermediate sample: previous -> intermediate until its tick, then on to next.
	step->m_Previous2 = StepSimulationStep{now - 10, Vector(-100, 0, 0), Quaternion(0, 0, 0, 1)};
	step->m_Previous.nTickCount = now - 5;
	mover->SetStepIntermediate((now + 5) * g_engineGlobals->interval_per_tick, Vector(20, 0, 0), QAngle(0, 0, 0));
	out = Send(kOrigin, mover);
	EXPECT_FLOAT_EQ(out.m_Vector[0], 10.0f);
	step->m_Discontinuity.nTickCount = now; // passed: on from it to the next sample, at its own tick
	step->m_Next.nTickCount = now;          // a zero span there too
	out = Send(kOrigin, mover);
	EXPECT_FLOAT_EQ(out.m_Vector[0], 100.0f);

	// Arrived: smoothing stops and the real origin goes.
	mover->SetLocalOrigin(Vector(100, 0, 0));
	out = Send(kOrigin, mover);
	EXPECT_FALSE(step->m_bOriginActive);
	EXPECT_FLOAT_EQ(out.m_Vector[0], 100.0f);

	// Angles blend as rotations and go in [0, 360).
	step->m_bAnglesActive = true;
	QAngle from(0, 350, 0), to(0, 10, 0);
	AnglesToQuaternion(from, step->m_Previous.qRotation);
	AnglesToQuaternion(to, step->m_Next.qRotation);
	step->m_Previous.nTickCount = now - 5;
	step->m_Next.nTickCount = now + 5;
	step->m_Previous2.nTickCount = 0;
	step->m_angNextRotation = to;
	mover->SetLocalAngles(QAngle(0, 5, 0));
	out = Send(kAngles, mover);
	auto offZero = [](float degrees) { return std::min(std::fabs(degrees), std::fabs(360.0f - degrees)); };
	EXPECT_LT(offZero(out.m_Vector[1]), 0.01f) << out.m_Vector[1];
	EXPECT_LT(offZero(out.m_Vector[0]), 0.01f) << out.m_Vector[0];
	for (float a : out.m_Vector)
	{
		EXPECT_GE(a, 0.0f);
		EXPECT_LT(a, 360.0f);
	}

	// Another move type sends its origin as it is.
	mover->SetMoveType(MOVETYPE_NONE);
	mover->SetLocalOrigin(Vector(3, 4, 5));
	out = Send(kOrigin, mover);
	EXPECT_FLOAT_EQ(out.m_Vector[0], 3.0f);
}

// A physics-moved entity touching water and slime volumes: the level is 1 while
// it touches any, and each change of the level marks the entity for sending.
TEST_F(EntityNetworkTest, WaterTouchesSetTheLevelAndSendIt)
{
	CTestEntity* crate = ModelledEntity("floating");
	crate->SetMoveType(MOVETYPE_VPHYSICS);
	struct Step
	{
		int event, contents;
		int level, type;
		bool sent;
	} steps[] = {
		{0, 0x20, 1, 0x20, true},  {0, 0x10, 1, 0x30, false}, {1, 0x20, 1, 0x10, false},
		{2, 0x20, 1, 0x10, false}, {1, 0x10, 0, 0x00, true},  {0, 0x00, 1, 0x20, true},
	};
	for (const Step& step : steps)
	{
		crate->edict()->m_fStateFlags &= ~FL_EDICT_CHANGED;
		crate->TouchWaterContents(step.event, step.contents);
		const std::string what = "event " + std::to_string(step.event) + " contents " + std::to_string(step.contents);
		EXPECT_EQ(crate->GetWaterLevel(), step.level) << what;
		EXPECT_EQ(crate->m_nWaterType, step.type) << what;
		EXPECT_EQ((crate->edict()->m_fStateFlags & FL_EDICT_CHANGED) != 0, step.sent) << what;
	}
}
