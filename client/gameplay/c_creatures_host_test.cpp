// The base game's creatures and aircraft on the client under the host: the
// keyframe tracks behind the cannons, the gunship's and strider's cannon
// timelines on the client clock, the barnacle's tongue, the rotor blades'
// fade and the antlion gibs' limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "client/effects/clientsideeffects.h"
#include "client/effects/fx_line.h"
#include "client/effects/fx_sparks.h"
#include "client/effects/particles_test_util.h"
#include "client/effects/pixelvisibility.h"
#include "client/effects/viewrenderbeams.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_antlion_gibs.h"
#include "client/gameplay/c_ar2explosion.h"
#include "client/gameplay/c_combinegunship.h"
#include "client/gameplay/c_creature_dust.h"
#include "client/gameplay/c_npc_barnacle.h"
#include "client/gameplay/c_npc_manhack.h"
#include "client/gameplay/c_strider.h"
#include "client/gameplay/keyframe_track.h"
#include "client/player/input.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/material_system.h"
#include "platform/engine/random.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "shared/entity/datadesc.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_partition.h"
#include "platform/testing/qv_testing.h"
#include "shared/animation/bone_ik.h"
#include "shared/entity/entity_consts.h"
#include "shared/entry/usercmd.h"
#include "shared/sound/soundenvelope.h"

namespace
{
TEST(KeyframeTrackTest, EvaluatesBetweenTheKeysAroundATime)
{
	CKeyframeTrack track;
	// Inserted out of order: they sort by time, equal times keeping their order.
	track.AddKey(2.0f, 1.0f, KEYFRAME_SMOOTH);
	track.AddKey(0.0f, 0.0f, KEYFRAME_LINEAR);
	track.AddKey(3.0f, 1.0f, KEYFRAME_EASE_IN);
	track.AddKey(3.0f, 5.0f, KEYFRAME_LINEAR);
	track.AddKey(4.0f, 0.0f, KEYFRAME_EASE_OUT);
	ASSERT_EQ(track.KeyCount(), 5);
	EXPECT_EQ(track.Key(2).m_value.x, 1.0f);
	EXPECT_EQ(track.Key(3).m_value.x, 5.0f);

	const struct
	{
		float time;
		bool valid;
		float value;
	} cases[] = {
		{-0.1f, false, 0.0f},                // before the first key
		{0.0f, true, 0.0f},                  // at the first key
		{1.0f, true, 0.5f},                  // smooth at its middle is the middle
		{0.5f, true, 0.15625f},              // 3f^2 - 2f^3 at f = 0.25
		{2.5f, true, 1.0f},                  // ease-in between equal values
		{3.0f, true, 5.0f},                  // the later of two equal times: f = 1 when the span is 0
		{3.25f, true, 5.0f * (1.0f - 0.5f)}, // ease-out: sqrt(0.25) = 0.5 of the way to 0
		{4.0f, false, 0.0f},                 // at the last key
		{9.0f, false, 0.0f},
	};
	for (const auto& c : cases)
	{
		Vector out(7, 7, 7);
		EXPECT_EQ(track.Evaluate(c.time, out), c.valid) << c.time;
		EXPECT_NEAR(out.x, c.value, 1e-5f) << c.time;
		EXPECT_EQ(out.y, 0.0f);
	}
	Vector out;
	EXPECT_FALSE(CKeyframeTrack().Evaluate(0.0f, out)) << "an empty track";
}

// A level with a wall (x 240..256) between the eye and what stands behind it; pixel visibility
// by line traces.
class CreaturesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		cvar->FindVar("r_dopixelvisibility")->SetValueInt(0);
		m_level.reset(new ClientLevel("tempents_demo"));
		m_saved = *g_engineGlobals;
		ClearParticles();
	}
	void TearDown() override
	{
		ClearParticles();
		*g_engineGlobals = m_saved;
		m_level.reset();
		cvar->FindVar("r_dopixelvisibility")->SetValueInt(1);
	}
	static std::vector<uint8_t> Message(int kind, const Vector& point, bool withPoint = true)
	{
		std::vector<uint8_t> bytes(32);
		CBitBufferWriter out(bytes.data(), static_cast<int32_t>(bytes.size()));
		out.WriteByte(kind);
		if (withPoint)
			out.WriteBitVec3Coord(point);
		bytes.resize(static_cast<size_t>(out.GetNumBytesWritten()));
		return bytes;
	}
	template <class T> static void Send(T* entity, int kind, const Vector& point = Vector(0, 0, 64))
	{
		std::vector<uint8_t> bytes = Message(kind, point);
		CBitBufferReader in(bytes.data(), static_cast<int32_t>(bytes.size()));
		entity->ReceiveMessage(entity->GetClientClass()->m_ClassID, in);
	}
	// One drawn frame of the effect from the eye, the frame time first added to the clock.
	template <class FX> void Draw(FX& fx, float frameTime)
	{
		g_engineGlobals->frametime = frameTime;
		g_engineGlobals->curtime += frameTime;
		ClientTestHost().Materials().BeginFrame(++m_frame);
		ClientTestHost().ClientRender().effects.time = g_engineGlobals->curtime;
		BeginCurrentView(VIEW_ID_MAIN, Vector(0, 0, 64), QAngle(0, 0, 0));
		fx.DrawModel(0);
		EndCurrentView();
	}
	static int DrawsOf(const char* material)
	{
		int n = 0;
		for (const HostMeshDraw& draw : ClientTestHost().Materials().Draws())
			n += draw.material == material;
		return n;
	}

	// The distance between two vertices of the frame's one draw of a material: a line's width.
	static float QuadWidth(const char* material, size_t a, size_t b)
	{
		for (const HostMeshDraw& draw : ClientTestHost().Materials().Draws())
			if (draw.material == material && draw.vertices.size() > std::max(a, b))
				return (draw.vertices[a].position - draw.vertices[b].position).Length();
		return -1.0f;
	}

	std::unique_ptr<ClientLevel> m_level;
	ClientGlobals m_saved;
	int m_frame = 1000;
};

TEST_F(CreaturesTest, GunshipCannonFollowsItsTimeline)
{
	auto* gunship = new C_CombineGunship;
	ASSERT_TRUE(gunship->InitializeAsClientEntity(nullptr, 0));
	C_GunshipFX& fx = gunship->m_cannonFX;

	// A shot without a charge only moves the clock of an effect that is not running.
	Send(gunship, 1);
	Draw(fx, 0.1f);
	EXPECT_FALSE(fx.m_bActive);
	EXPECT_TRUE(ClientTestHost().Materials().Draws().empty());

	// The charge: the clock runs to 3.0 and holds there.
	Send(gunship, 2, Vector(100, 0, 64));
	ASSERT_TRUE(fx.m_bActive);
	fx.m_vecTargetPosition = Vector(200, 100, 0);
	for (int i = 0; i < 40; ++i)
		Draw(fx, 0.1f);
	EXPECT_FLOAT_EQ(fx.m_flTime, 3.0f);
	const EnvelopeSample<10> held = SampleEnvelope(GunshipEnvelope, 3.0f);
	EXPECT_FLOAT_EQ(held[4], 1.0f) << "the beam at full brightness";
	EXPECT_FLOAT_EQ(held[5] * 32.0f, 128.0f) << "and 128 wide";
	EXPECT_NEAR(held[2], 1.0f - std::sqrt(1.0f / 3.0f), 1e-4f) << "the flash at 0.42 of full";
	EXPECT_NEAR(held[2], 0.42f, 0.005f);
	EXPECT_FLOAT_EQ(held[3], 1.0f) << "at full size";
	EXPECT_EQ(DrawsOf("sprites/bluelaser1"), 1);
	EXPECT_NEAR(QuadWidth("sprites/bluelaser1", 0, 1), 128.0f, 1e-3f) << "128 across, side to side";
	ASSERT_EQ(DrawsOf("effects/blueblackflash"), 1);
	for (const HostMeshDraw& draw : ClientTestHost().Materials().Draws())
		if (draw.material == "effects/blueblackflash")
			for (const HostDrawVertex& v : draw.vertices)
			{
				EXPECT_EQ(v.color[0], 107) << "255 x 0.42";
				EXPECT_EQ(v.color[3], 0) << "the flash's alpha is always 0";
			}
	const DynamicLight* light = ClientTestHost().ClientRender().effects.Find(fx.m_nEntityIndex);
	ASSERT_NE(light, nullptr);
	EXPECT_EQ(light->blue, 255) << "the light at full strength";
	EXPECT_EQ(light->radius, 128.0f);
	EXPECT_EQ(fx.m_vecBeamStart, fx.m_vecRenderOrigin) << "the beam starts at the muzzle while held";

	// The shot lifts the hold: the beam and flash are gone by 3.2, the light by 5.0, and after
	// that the effect ends itself.
	Send(gunship, 1);
	Draw(fx, 0.25f);
	EXPECT_EQ(DrawsOf("sprites/bluelaser1"), 0);
	EXPECT_EQ(DrawsOf("effects/blueblackflash"), 0);
	for (int i = 0; i < 8 && fx.m_bActive; ++i)
		Draw(fx, 0.25f);
	EXPECT_FALSE(fx.m_bActive);
	EXPECT_GE(fx.m_flTime, 0.0f);

	// A charge cut after its kind reads its point as zeros and still starts; an unknown kind does nothing.
	std::vector<uint8_t> cut = Message(2, Vector(1, 2, 3));
	cut.resize(1);
	CBitBufferReader in(cut.data(), 1);
	gunship->ReceiveMessage(gunship->GetClientClass()->m_ClassID, in);
	EXPECT_TRUE(fx.m_bActive);
	EXPECT_EQ(fx.m_vecRenderOrigin, Vector(0, 0, 0));
	Send(gunship, 3);
	EXPECT_FALSE(fx.m_bActive);
	Send(gunship, 9);
	EXPECT_FALSE(fx.m_bActive);
	gunship->Release();
}

TEST_F(CreaturesTest, GunshipFlashIsSeenByTheLineOfSightFromItsFirstFrame)
{
	// Occlusion queries on: the flash still asks only whether its spot is in sight, so the first
	// frame of a charge in view already shows it (a query would answer nothing that frame).
	m_level.reset();
	cvar->FindVar("r_dopixelvisibility")->SetValueInt(1);
	m_level.reset(new ClientLevel("tempents_demo"));
	ASSERT_TRUE(PixelVis_IsAvailable());
	for (bool occluded : {false, true})
	{
		auto* gunship = new C_CombineGunship;
		ASSERT_TRUE(gunship->InitializeAsClientEntity(nullptr, 0));
		Send(gunship, 2, occluded ? Vector(400, 0, 64) : Vector(100, 0, 64));
		Draw(gunship->m_cannonFX, 0.1f);
		EXPECT_EQ(DrawsOf("effects/blueblackflash"), occluded ? 0 : 1) << occluded;
		gunship->Release();
	}
}

TEST_F(CreaturesTest, GunshipEffectKeepsItsOriginWhenTheEntityIsGone)
{
	C_GunshipFX fx;
	fx.SetRenderOrigin(Vector(10, 20, 30));
	fx.EffectInit(4000, 1); // no entity there
	fx.LimitTime(3.0f);
	Draw(fx, 0.1f);
	EXPECT_EQ(fx.m_vecRenderOrigin, Vector(10, 20, 30));
	EXPECT_EQ(fx.m_vecBeamStart, Vector(10, 20, 30));
	fx.EffectShutdown();
}

TEST_F(CreaturesTest, StriderShotRunsInRealTimeWhateverTheFrameRate)
{
	for (float frame : {0.01f, 0.1f, 0.3f})
	{
		C_StriderFX fx;
		g_engineGlobals->curtime = 100.0f;
		fx.EffectInit(4000, 0);
		fx.LimitTime(1.25f);
		EXPECT_FLOAT_EQ(fx.m_flLimitReachTime, 101.25f);
		// The shot comes long after the charge: the clock jumps to 1.25 and runs to 4.0 in 2.75 s.
		g_engineGlobals->curtime = 130.0f;
		fx.SetTime(1.25f);
		fx.LimitTime(4.0f);
		float now = 130.0f, clock = 0.0f;
		while (now < 132.75f - 1e-4f)
		{
			now += frame;
			clock = fx.AdvanceClock(now, frame);
			EXPECT_NEAR(clock, std::min(4.0f, 1.25f + (now - 130.0f)), 1e-3f) << frame;
		}
		EXPECT_NEAR(clock, 4.0f, 1e-3f) << frame;
	}
}

TEST_F(CreaturesTest, StriderCannonHidesTheMuzzleOnlyWhenOccluded)
{
	auto* strider = new C_Strider;
	ASSERT_TRUE(strider->InitializeAsClientEntity(nullptr, 0));
	C_StriderFX& fx = strider->m_cannonFX;
	// The target in view in front of the wall; the muzzle in view, then behind the wall.
	for (bool occluded : {false, true})
	{
		const Vector muzzle = occluded ? Vector(400, 0, 64) : Vector(150, 0, 64);
		Send(strider, 2, muzzle);
		fx.m_vecTargetPosition = Vector(150, 60, 64);
		bool flash = false, pinch = false, glow = false, thin = false, large = false, bulge = false;
		for (int i = 0; i < 30; ++i)
		{
			Draw(fx, 0.05f);
			flash |= fx.m_LastDrawn.flash, pinch |= fx.m_LastDrawn.pinch, glow |= fx.m_LastDrawn.glow;
			thin |= fx.m_LastDrawn.thinBeam;
		}
		Send(strider, 1);
		int measured[2] = {0, 0};
		for (int i = 0; i < 70 && fx.m_bActive; ++i)
		{
			const int flushes = ClientTestHost().Materials().m_flushes;
			Draw(fx, 0.05f);
			const C_StriderFX::DrawnParts& d = fx.m_LastDrawn;
			// Each beam is as wide as its track says, side to side (vertices 2 and 3 of the fading line).
			const EnvelopeSample<15> tracks = SampleEnvelope(StriderEnvelope, fx.m_flTime);
			if (d.thinBeam && ++measured[0])
			{
				EXPECT_NEAR(QuadWidth("sprites/bluelaser1", 2, 3), 2.0f * tracks[7], 1e-3f) << fx.m_flTime;
			}
			// (Its near end slides to the target on track 11, where no side is left to measure.)
			const Vector nearEnd = tracks.valid[11] ? fx.m_vecTargetPosition * (1.0f - tracks[11]) +
														  fx.m_vecBeamStart * tracks[11]
													: fx.m_vecBeamStart;
			if (d.largeBeam && (fx.m_vecTargetPosition - nearEnd).Length() > 1.0f && ++measured[1])
			{
				EXPECT_NEAR(QuadWidth("effects/blueblacklargebeam", 2, 3), 16.0f * tracks[9], 1e-3f) << fx.m_flTime;
			}
			EXPECT_FALSE(d.pinch && d.bulge) << "pinch and bulge never share a frame";
			EXPECT_LE(d.frameBufferCopies, 1);
			EXPECT_EQ(ClientTestHost().Materials().m_flushes - flushes, d.frameBufferCopies)
				<< "what was drawn before goes out ahead of each copy";
			flash |= d.flash, pinch |= d.pinch, glow |= d.glow, thin |= d.thinBeam, large |= d.largeBeam;
			bulge |= d.bulge;
		}
		EXPECT_FALSE(fx.m_bActive) << "the effect ends itself at 4.0";
		EXPECT_GT(measured[0], 0);
		EXPECT_GT(measured[1], 0);
		EXPECT_EQ(flash, !occluded);
		EXPECT_EQ(pinch, !occluded);
		EXPECT_EQ(glow, !occluded);
		EXPECT_TRUE(thin) << occluded;
		EXPECT_TRUE(large) << occluded;
		EXPECT_TRUE(bulge) << "the bulge has a query of its own, at the sliding near end";
	}
	strider->Release();
}

// The strider's own history map holds its two histories and chains to its base's.
TEST_F(CreaturesTest, TheStridersOwnMapHoldsItsHistories)
{
	auto* strider = new C_Strider;
	InterpVarMap* own = strider->GetVarMapping();
	InterpVarMap* base = strider->C_AI_BaseNPC::GetVarMapping();
	ASSERT_NE(own, base);
	EXPECT_EQ(own->m_pBaseClassVarMapping, base);
	ASSERT_EQ(own->m_Entries.Count(), 2);
	EXPECT_EQ(own->m_Entries[0].data, &strider->m_vecHitPos);
	EXPECT_EQ(own->m_Entries[1].data, strider->m_vecIKTarget);
	delete strider;
}

TEST_F(CreaturesTest, StriderWithoutHitboxesKeepsItsRenderBounds)
{
	auto* strider = new C_Strider;
	ASSERT_TRUE(strider->InitializeAsClientEntity(nullptr, 0));
	strider->m_vecRenderMins = Vector(-1, -2, -3);
	strider->m_vecRenderMaxs = Vector(4, 5, 6);
	strider->ClientThink();
	Vector mins, maxs;
	strider->GetRenderBounds(mins, maxs);
	EXPECT_EQ(mins, Vector(-1, -2, -3));
	EXPECT_EQ(maxs, Vector(4, 5, 6));
	strider->Release();
}

// The strider's feet go where the server put them and then onto what is below: the floor (top 0)
// and the desk (top 32) of the level; the wrist takes the nearest grip of another model.
TEST_F(CreaturesTest, StriderFeetFindTheGroundUnderTheServersTargets)
{
	static bool added = false;
	if (!added)
		HostFileSystem().AddSearchPath((qv::SourceDir() + "/client/gameplay/testdata/game").c_str(), "GAME", true);
	added = true;
	for (const char* model : {"models/tests/ik_strider.mdl", "models/tests/ik_grip.mdl"})
		ClientTestHost().Engine().PrecacheModel(model, true);

	auto* strider = new C_Strider;
	ASSERT_TRUE(strider->InitializeAsClientEntity(nullptr, 0));
	ASSERT_TRUE(strider->SetModel("models/tests/ik_strider.mdl"));
	strider->SetAbsOrigin(Vector(60, 0, 60));
	strider->SetSequence(0);
	auto* post = new C_BaseAnimating;
	ASSERT_TRUE(post->InitializeAsClientEntity(nullptr, 0));
	ASSERT_TRUE(post->SetModel("models/tests/ik_grip.mdl"));
	post->SetSequence(0);
	// The post stands in the partition's lists as a networked model would.
	post->AddEFlags(EFLAG_USE_PARTITION_WHEN_NOT_SOLID);
	post->CollisionProp()->SetCollisionBounds(Vector(-2, -2, 0), Vector(2, 2, 10));
	ClientTestHost().Partition().Insert(SPATIAL_CLIENT_NON_STATIC_EDICTS, post->CollisionProp()->m_hPartitionHandle);

	// The feet the server sent: one over the floor, one over the desk.
	strider->m_vecIKTarget[0] = Vector(40, 20, 12);   // over the floor
	strider->m_vecIKTarget[1] = Vector(120, -20, 40); // over the desk
	strider->m_vecHitPos = Vector(500, 0, 80);
	input->CreateMove(7000, 0.015f, false); // empties the queue of ground contacts
	const float now = g_engineGlobals->curtime;
	auto setup = [&](const Vector& postAt)
	{
		post->SetAbsOrigin(postAt);
		post->InvalidateBoneCache();
		strider->InvalidateBoneCache();
		return strider->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, now);
	};
	ASSERT_TRUE(setup(Vector(0, 0, -500)));
	CIKState* ik = strider->IKContext();
	ASSERT_NE(ik, nullptr);
	ASSERT_EQ(ik->GoalCount(), IK_GOAL_SLOTS);
	EXPECT_TRUE(ik->Goal(0).IsActive());
	// (Sweeps stop a thirty-second of a unit short of what they hit.)
	EXPECT_NEAR((ik->Goal(0).idealPos - Vector(40, 20, 0)).Length(), 0.0f, 0.05f) << "on the floor";
	EXPECT_NEAR((ik->Goal(1).idealPos - Vector(120, -20, 32)).Length(), 0.0f, 0.05f) << "on the desk";
	EXPECT_EQ(ik->Goal(11).idealPos, strider->m_vecHitPos) << "the aim point";
	EXPECT_FALSE(ik->Goal(6).IsActive()) << "its own grip, 4 past the wrist, does not count";

	// The heights the feet found go with the next command.
	CUserCmd* cmd = (input->CreateMove(7001, 0.015f, false), input->GetUserCmd(7001));
	ASSERT_NE(cmd, nullptr);
	ASSERT_EQ(cmd->entityMarks.Count(), 1);
	EXPECT_EQ(cmd->entityMarks[0].entityIndex, strider->entindex());
	EXPECT_NEAR(cmd->entityMarks[0].minHeight, 0.0f, 0.05f);
	EXPECT_NEAR(cmd->entityMarks[0].maxHeight, 32.0f, 0.05f);

	// A foot over a hole in the world finds nothing and bends no leg.
	strider->m_vecIKTarget[0] = Vector(40, 20, -400);
	// The wrist (40 ahead of the hub) takes a grip within its 16 units, not one 30 away.
	const Vector wrist(100, 0, 60);
	ASSERT_TRUE(setup(wrist + Vector(5, 3, -8)));
	EXPECT_FALSE(ik->Goal(0).IsActive());
	ASSERT_TRUE(ik->Goal(6).IsActive());
	EXPECT_NEAR((ik->Goal(6).idealPos - (wrist + Vector(5, 3, 0))).Length(), 0.0f, 0.01f);
	ASSERT_TRUE(setup(wrist + Vector(30, 0, -8)));
	EXPECT_FALSE(ik->Goal(6).IsActive());

	// A foot sent inside the desk: its way in from the hip's side starts in the desk too, so it
	// stays where that way starts, 18 units from the target towards the leg.
	const Vector buried(120, -20, 5);
	strider->m_vecIKTarget[1] = buried;
	ASSERT_TRUE(setup(Vector(0, 0, -500)));
	Vector toward = ik->Goal(1).traceClosest - buried;
	NormalizeVector(toward);
	EXPECT_TRUE(ik->Goal(1).IsActive());
	EXPECT_NEAR((ik->Goal(1).idealPos - (buried + toward * 18.0f)).Length(), 0.0f, 0.05f);

	post->Release();
	strider->Release();
}

TEST_F(CreaturesTest, StriderBloodStaysNearItsOrigin)
{
	FX_StriderBlood(Vector(0, 0, 100), Vector(0, 0, 1), 8.0f);
	const std::vector<const Particle*> found = LiveParticlesNamed("splash");
	ASSERT_EQ(found.size(), 64u);
	for (const Particle* p : found)
	{
		EXPECT_LE(std::fabs(p->m_Pos.x), 16.0f);
		EXPECT_LE(std::fabs(p->m_Pos.y), 16.0f);
		const auto* trail = static_cast<const TrailParticle*>(p);
		EXPECT_GE(trail->m_flMaxWidth, 12.0f);
		EXPECT_LE(trail->m_flMaxWidth, 16.0f);
	}
}

TEST_F(CreaturesTest, StriderBloodGathersNoPlanesSoItsStreaksPassTheFloor)
{
	// Sprayed at the floor (top 0) from 24 units above it: the emitter keeps planes but gathers
	// none, so the streaks fly on through the floor.
	FX_StriderBlood(Vector(0, 0, 24), Vector(0, 0, -1), 8.0f);
	CParticleEffectBinding* splash = nullptr;
	CTrailParticles* emitter = nullptr;
	g_ParticleMgr.ForEachBinding(
		[&](CParticleEffectBinding* binding)
		{
			auto* effect = dynamic_cast<CParticleEffect*>(binding->GetEffect());
			if (effect && effect->GetDebugName() && std::string(effect->GetDebugName()) == "splash")
			{
				splash = binding;
				emitter = dynamic_cast<CTrailParticles*>(effect);
			}
		});
	ASSERT_NE(splash, nullptr);
	ASSERT_NE(emitter, nullptr);
	EXPECT_EQ(emitter->m_ParticleCollision.ActivePlaneCount(), 0);
	for (int step = 0; step < 10; ++step)
		splash->SimulateParticles(0.05f);
	int underFloor = 0;
	for (const Particle* p : LiveParticlesNamed("splash"))
		underFloor += p->m_Pos.z < -16.0f;
	EXPECT_GT(underFloor, 16);
}

TEST_F(CreaturesTest, BarnacleTongueHangsAndChasesTheTip)
{
	auto* barnacle = new C_NPC_Barnacle;
	ASSERT_TRUE(barnacle->InitializeAsClientEntity(nullptr, 0));
	barnacle->m_vecRoot = Vector(0, 0, 200);
	barnacle->m_vecTip = Vector(0, 0, 136);
	barnacle->m_flAltitude = 64.0f;
	barnacle->InitTongue();
	const SimpleNode_t* nodes = barnacle->m_TongueRope.GetNodes();
	EXPECT_FLOAT_EQ(nodes[0].position.z, 200.0f);
	EXPECT_FLOAT_EQ(nodes[6].position.z, 200.0f - 64.0f * 63.0f / 64.0f) << "the first chain reaches 63/64";
	EXPECT_FLOAT_EQ(barnacle->m_TongueRope.GetSpringDistance(), 64.0f / 6.0f);

	// A far tip is reached at 2 units a frame of 0.01 s; a near one snaps.
	g_engineGlobals->frametime = 0.01f;
	barnacle->m_vecTip = Vector(100, 0, 136);
	for (int frame = 1; frame <= 3; ++frame)
	{
		barnacle->ClientThink();
		EXPECT_NEAR(barnacle->m_vecTipDrawn.x, 2.0f * frame, 1e-4f);
	}
	barnacle->m_vecTip = barnacle->m_vecTipDrawn + Vector(1.5f, 0, 0);
	barnacle->ClientThink();
	EXPECT_EQ(barnacle->m_vecTipDrawn, barnacle->m_vecTip);
	EXPECT_EQ(nodes[0].position, barnacle->m_vecRoot) << "the root holds the first node";

	// No length: every spring is 0 and the rope collapses onto its two constraints.
	barnacle->m_flAltitude = 0.0f;
	for (int i = 0; i < 200; ++i)
		barnacle->ClientThink();
	EXPECT_EQ(barnacle->m_TongueRope.GetSpringDistance(), 0.0f);
	for (int i = 1; i < 6; ++i)
		EXPECT_LT(nodes[i].position.z, nodes[0].position.z + 1e-3f);

	// Two nodes in one place: that bone points straight up its own z.
	SimpleNode_t* writable = barnacle->m_TongueRope.GetNodes();
	for (int i = 0; i < 7; ++i)
		writable[i].position = Vector(0, 0, 200.0f - 10.0f * i);
	writable[2].position = writable[1].position;
	Vector positions[8];
	Quaternion rotations[8];
	barnacle->PoseTongueBones(Vector(0, 0, 200), positions, rotations);
	EXPECT_EQ(positions[2], positions[1]);
	EXPECT_EQ(positions[7], positions[6]) << "the eighth bone sits on the last node";
	Matrix3x4 m;
	QuaternionToMatrix(rotations[2], m);
	Vector forward;
	MatrixGetColumn(m, 0, forward);
	EXPECT_NEAR(forward.z, 1.0f, 1e-4f);
	QuaternionToMatrix(rotations[3], m);
	MatrixGetColumn(m, 0, forward);
	EXPECT_NEAR(forward.z, -1.0f, 1e-4f) << "down the hanging tongue";

	// The same tip again leaves the bounds alone; a new one marks them.
	RecvTable* table = barnacle->GetClientClass()->m_pRecvTable;
	RecvProp* tipProp = nullptr;
	for (int i = 0; i < table->GetNumProps(); ++i)
		if (std::string(table->GetProp(i)->GetName()) == "m_vecTip")
			tipProp = table->GetProp(i);
	ASSERT_NE(tipProp, nullptr);
	for (const Vector& tip : {barnacle->m_vecTip, Vector(1, 2, 3)})
	{
		barnacle->RemoveEFlags(EFLAG_DIRTY_SURROUNDING_COLLISION_BOUNDS);
		RecvProxyInput data;
		data.m_Value.m_Vector[0] = tip.x, data.m_Value.m_Vector[1] = tip.y, data.m_Value.m_Vector[2] = tip.z;
		const bool same = tip == barnacle->m_vecTip;
		tipProp->m_ProxyFn(&data, barnacle, &barnacle->m_vecTip);
		EXPECT_EQ(barnacle->IsEFlagSet(EFLAG_DIRTY_SURROUNDING_COLLISION_BOUNDS), !same);
		EXPECT_EQ(barnacle->m_vecTip, tip);
	}
	barnacle->Release();
}

TEST_F(CreaturesTest, BladesFadeInOverTwoSecondsOfRotor)
{
	auto* helicopter = new C_BaseHelicopter;
	ASSERT_TRUE(helicopter->InitializeAsClientEntity(nullptr, 0));
	helicopter->m_flStartupTime = 10.0f;
	auto* other = new C_NPC_Barnacle;
	ASSERT_TRUE(other->InitializeAsClientEntity(nullptr, 0));
	const struct
	{
		C_BaseEntity* entity;
		float time;
		bool fadeOut;
		float alpha;
	} cases[] = {
		{helicopter, 10.0f, false, 0.0f}, {helicopter, 11.0f, false, 0.5f}, {helicopter, 13.0f, false, 1.0f},
		{helicopter, 11.0f, true, 0.5f},  {helicopter, 12.0f, true, 0.0f},  {helicopter, 9.0f, true, 1.0f},
		{other, 11.0f, false, 1.0f},      {other, 11.0f, true, 1.0f},
	};
	for (const auto& c : cases)
		EXPECT_FLOAT_EQ(HeliBladeAlpha(c.entity, c.time, c.fadeOut), c.alpha) << c.time << " " << c.fadeOut;
	helicopter->Release();
	other->Release();
}

TEST_F(CreaturesTest, AntlionGibsAreRetiredOnePerFrameDownToTheLimit)
{
	ConVar* limit = cvar->FindVar("g_antlion_maxgibs");
	ASSERT_NE(limit, nullptr);
	EXPECT_STREQ(limit->DefaultText(), "16");
	s_AntlionGibManager.LevelInitPreEntity();
	const struct
	{
		int limit;
		int spawned;
		int left;
	} cases[] = {{16, 20, 15}, {0, 5, 0}, {16, 10, 10}};
	for (const auto& c : cases)
	{
		limit->SetValueInt(c.limit);
		std::vector<C_BaseEntity*> gibs;
		for (int i = 0; i < c.spawned; ++i)
		{
			gibs.push_back(new C_BaseEntity);
			ASSERT_TRUE(gibs.back()->InitializeAsClientEntity(nullptr, 0));
			s_AntlionGibManager.RegisterGib(gibs.back());
		}
		int frames = 0;
		for (int before = s_AntlionGibManager.Count(); frames < 40; ++frames, before = s_AntlionGibManager.Count())
		{
			s_AntlionGibManager.Update(0.01f);
			if (s_AntlionGibManager.Count() == before)
				break;
			EXPECT_EQ(s_AntlionGibManager.Count(), before - 1) << "one a frame";
		}
		EXPECT_EQ(s_AntlionGibManager.Count(), c.left) << c.limit;
		EXPECT_EQ(frames, c.spawned - c.left);
		for (C_BaseEntity* gib : gibs)
			gib->Release();
		s_AntlionGibManager.LevelInitPreEntity();
	}

	// A gib that is gone is just dropped; one that leaves takes itself off the list.
	limit->SetValueInt(1);
	auto* kept = new C_BaseEntity;
	ASSERT_TRUE(kept->InitializeAsClientEntity(nullptr, 0));
	auto* gone = new C_BaseEntity;
	ASSERT_TRUE(gone->InitializeAsClientEntity(nullptr, 0));
	s_AntlionGibManager.RegisterGib(gone);
	s_AntlionGibManager.RegisterGib(kept);
	gone->Release();
	s_AntlionGibManager.Update(0.01f);
	EXPECT_EQ(s_AntlionGibManager.Count(), 1);
	s_AntlionGibManager.UnregisterGib(kept);
	EXPECT_EQ(s_AntlionGibManager.Count(), 0);
	kept->Release();
	limit->SetValueString("16");
}

namespace
{
// Passes every draw on to the engine's stream and notes the range it asked for.
class CRangeRecordingRandom final : public IUniformRandomStream
{
public:
	CRangeRecordingRandom() : m_previous(enginerandom) { enginerandom = this; }
	~CRangeRecordingRandom() { enginerandom = m_previous; }
	CRangeRecordingRandom(const CRangeRecordingRandom&) = delete;
	CRangeRecordingRandom& operator=(const CRangeRecordingRandom&) = delete;
	void SetSeed(int seed) override { m_previous->SetSeed(seed); }
	float RandomFloat(float low, float high) override
	{
		std::ostringstream range;
		range << "float " << low << ".." << high;
		ranges.push_back(range.str());
		return m_previous->RandomFloat(low, high);
	}
	int RandomInt(int low, int high) override
	{
		ranges.push_back("int " + std::to_string(low) + ".." + std::to_string(high));
		return m_previous->RandomInt(low, high);
	}
	std::vector<std::string> ranges;

private:
	IUniformRandomStream* m_previous;
};
} // namespace

TEST_F(CreaturesTest, OneAntlionBurstMakesFiveToNineGibsAndEightBloodDrops)
{
	s_AntlionGibManager.LevelInitPreEntity();
	for (const char* name : {"large", "medium", "small"})
		for (int i = 1; i <= 3; ++i)
			ClientTestHost().Engine().PrecacheModel(
				(std::string("models/gibs/antlion_gib_") + name + "_" + std::to_string(i) + ".mdl").c_str(), true);
	for (int burst = 0; burst < 6; ++burst)
	{
		const int before = s_AntlionGibManager.Count();
		const AntlionGibResult made = AntlionGibEffect(Vector(0, 0, 64), Vector(0, 0, 1), 1.0f);
		EXPECT_GE(made.gibs, 5);
		EXPECT_LE(made.gibs, 9);
		EXPECT_EQ(made.blood, 8);
		EXPECT_EQ(s_AntlionGibManager.Count() - before, made.gibs) << "every gib joins the list";
	}
	const Found blood = EffectParticles("FX_AntlionGib");
	EXPECT_EQ(CountOf(blood, "effects/blood"), 24u);
	EXPECT_EQ(CountOf(blood, "effects/blood2"), 24u);

	// A drop of "effects/blood2" takes its engine draws as die time, speed, size, roll, roll speed, and
	// its start alpha last.
	{
		CRangeRecordingRandom stream;
		AntlionGibEffect(Vector(0, 0, 64), Vector(0, 0, 1), 1.0f);
		ASSERT_GE(stream.ranges.size(), 6u);
		const std::vector<std::string> last(stream.ranges.end() - 6, stream.ranges.end());
		EXPECT_EQ(last, (std::vector<std::string>{"float 0.5..0.75", "float 16..64", "int 16..32", "int 0..360",
												  "float -1..1", "int 64..128"}));
	}
	s_AntlionGibManager.LevelInitPreEntity();
}
TEST_F(CreaturesTest, AManhacksSavedGameHoldsItsOwnEmptySet)
{
	auto* hack = new C_NPC_Manhack;
	ASSERT_TRUE(hack->InitializeAsClientEntity(nullptr, 0));
	CTestSaveRecord record(64 * 1024);
	{
		CSave save(record.Get());
		ASSERT_TRUE(hack->Save(save));
	}
	bool named = false;
	for (int32_t i = 0; i < record->m_nSymbols; ++i)
		named |= record->m_pSymbols[i] && std::string(record->m_pSymbols[i]) == "C_NPC_Manhack";
	EXPECT_TRUE(named) << "the set of its own, after its bases'";
	EXPECT_EQ(hack->GetDataDescMap()->dataNumFields, 0);
	record.RewindForReading();
	auto* back = new C_NPC_Manhack;
	ASSERT_TRUE(back->InitializeAsClientEntity(nullptr, 0));
	CRestore restore(record.Get());
	EXPECT_TRUE(back->Restore(restore));
	back->Release();
	hack->Release();
}

TEST_F(CreaturesTest, ManhackSoundsFollowThePitchesTheServerSets)
{
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	auto* hack = new C_NPC_Manhack;
	ASSERT_TRUE(hack->InitializeAsClientEntity(nullptr, 0));
	const int before = SoundPatchCount();

	// 0 on the wire is -1: no sound while either pitch is off.
	RecvTable* table = hack->GetClientClass()->m_pRecvTable;
	for (int i = 0; i < table->GetNumProps(); ++i)
	{
		RecvProp* prop = table->GetProp(i);
		if (std::string(prop->GetName()) != "m_nEnginePitch1")
			continue;
		RecvProxyInput data;
		data.m_Value.m_Int = 0;
		prop->m_ProxyFn(&data, hack, &hack->m_nEnginePitch1);
	}
	EXPECT_EQ(hack->m_nEnginePitch1, -1);
	hack->m_nEnginePitch2 = 85;
	hack->OnDataChanged(UPDATE_KIND_CHANGED);
	EXPECT_EQ(SoundPatchCount(), before);
	EXPECT_EQ(hack->m_pEngineSound1, nullptr);

	// Both valid: three patches start silent and rise to 0.7 in 2 s; a pitch time already past
	// changes the pitch at once.
	hack->m_nEnginePitch1 = 100;
	hack->m_flEnginePitch1Time = g_engineGlobals->curtime - 5.0f;
	hack->m_flEnginePitch2Time = g_engineGlobals->curtime - 5.0f;
	hack->OnDataChanged(UPDATE_KIND_CHANGED);
	ASSERT_NE(hack->m_pEngineSound1, nullptr);
	ASSERT_NE(hack->m_pEngineSound2, nullptr);
	ASSERT_NE(hack->m_pBladeSound, nullptr);
	EXPECT_EQ(SoundPatchCount(), before + 3);
	EXPECT_EQ(controller.GetVolume(hack->m_pEngineSound1), 0.0f);
	EXPECT_EQ(controller.GetPitch(hack->m_pEngineSound2), 85.0f);
	ClientTestHost().RunTicks(static_cast<int>(2.1f / 0.015f));
	for (CSoundPatch* patch : {hack->m_pEngineSound1, hack->m_pEngineSound2, hack->m_pBladeSound})
		EXPECT_NEAR(controller.GetVolume(patch), 0.7f, 1e-3f);

	// A pitch for later slides there over the time left; the blade keeps its first pitch.
	hack->m_nEnginePitch1 = 140;
	hack->m_flEnginePitch1Time = g_engineGlobals->curtime + 1.0f;
	hack->OnDataChanged(UPDATE_KIND_CHANGED);
	ClientTestHost().RunTicks(static_cast<int>(0.5f / 0.015f));
	const float midway = controller.GetPitch(hack->m_pEngineSound1);
	EXPECT_GT(midway, 105.0f);
	EXPECT_LT(midway, 135.0f);
	ClientTestHost().RunTicks(static_cast<int>(0.7f / 0.015f));
	EXPECT_NEAR(controller.GetPitch(hack->m_pEngineSound1), 140.0f, 0.5f);
	EXPECT_EQ(controller.GetPitch(hack->m_pBladeSound), 100.0f);

	// An engine turned off ends all three; a restore makes them again.
	hack->m_nEnginePitch2 = -1;
	hack->OnDataChanged(UPDATE_KIND_CHANGED);
	EXPECT_EQ(SoundPatchCount(), before);
	hack->m_nEnginePitch2 = 85;
	hack->OnRestore();
	EXPECT_EQ(SoundPatchCount(), before + 3);
	hack->Release();
	EXPECT_EQ(SoundPatchCount(), before);
}

TEST_F(CreaturesTest, RollermineArcsOnlyWhileOpenAndActive)
{
	const struct
	{
		int a, b, side, end;
	} ends[] = {{0, 0, 1, 1}, {0, 0, 0, 10}, {10, 10, 1, 0}, {5, 5, 0, 4}, {3, 7, 0, 7}};
	for (const auto& e : ends)
		EXPECT_EQ(RollerArcEnd(e.a, e.b, e.side), e.end) << e.a << " " << e.side;

	ClientTestHost().Engine().PrecacheModel("sprites/lgtning.vmt", false); // as the server's mine does
	auto* mine = new C_RollerMine;
	ASSERT_TRUE(mine->InitializeAsClientEntity(nullptr, 0));
	EXPECT_EQ(mine->ChooseRenderGroup(), 1);
	g_engineGlobals->frametime = 0.02f;
	const float now = g_engineGlobals->curtime;
	const struct
	{
		bool open;
		float activeTime;
		float frameTime;
		bool drawn;
	} cases[] = {{false, now - 1.0f, 0.02f, false},
				 {true, now + 1.0f, 0.02f, false},
				 {true, now - 1.0f, 0.0f, false}, // paused
				 {true, now - 1.0f, 0.02f, true}};
	for (const auto& c : cases)
	{
		beams->ClearBeams();
		mine->m_bIsOpen = c.open;
		mine->m_flActiveTime = c.activeTime;
		g_engineGlobals->frametime = c.frameTime;
		ClientTestHost().Materials().BeginFrame(++m_frame);
		EXPECT_EQ(mine->DrawEffects(), c.drawn);
		// The glow at the body and one at each end of the arc, even on a model without the
		// attachments (they then glow at its origin).
		EXPECT_EQ(DrawsOf("effects/rollerglow"), c.drawn ? 3 : 0);
		// A beam made without its sprite dies at the next update; the arc lives its 0.1 s.
		g_engineGlobals->curtime += 0.05f;
		beams->UpdateTempEntBeams();
		g_engineGlobals->curtime -= 0.05f;
		EXPECT_EQ(ViewBeams_ActiveCount() > 0, c.drawn) << c.open << " " << c.activeTime;
	}
	beams->ClearBeams();
	mine->Release();
}
TEST_F(CreaturesTest, AntlionDustIsTintedAndSlowsEveryStep)
{
	EXPECT_EQ(AntlionDustColour(Vector(0, 0, 500)), Vector(0.3f, 0.25f, 0.2f)) << "nothing below: dry brown";
	C_TEAntlionDust dust;
	dust.m_vecOrigin = Vector(0, 0, 500);
	dust.PostDataUpdate(UPDATE_KIND_CREATED);
	const std::vector<const Particle*> motes = LiveParticlesNamed("TEAntlionDust");
	ASSERT_EQ(motes.size(), 48u);
	for (const Particle* p : motes)
	{
		const auto* mote = static_cast<const SimpleParticle*>(p);
		// Shaded 0.5..1 of the tint, channel by channel.
		EXPECT_GE(mote->m_uchColor[0], 37);
		EXPECT_LE(mote->m_uchColor[0], 77);
		EXPECT_NEAR(mote->m_uchColor[1], mote->m_uchColor[0] * 0.25f / 0.3f, 1.5f);
		EXPECT_EQ(mote->m_uchEndSize, mote->m_uchStartSize * 3);
		EXPECT_LE(std::fabs(p->m_Pos.x), 32.0f);
	}
	CAntlionDustEmitter emitter("slowing");
	emitter.SetDynamicallyAllocated(false);
	SimpleParticle mote{};
	for (float dt : {0.01f, 0.1f})
	{
		mote.m_vecVelocity = Vector(100, 0, 0);
		emitter.UpdateVelocity(&mote, dt);
		EXPECT_FLOAT_EQ(mote.m_vecVelocity.x, 90.0f) << "a tenth a step, whatever the step";
	}
}

TEST_F(CreaturesTest, RotorWashRingFadesWithHeight)
{
	auto* wash = new C_RotorWashEmitter;
	ASSERT_TRUE(wash->InitializeAsClientEntity(nullptr, 0));
	wash->SetAbsOrigin(Vector(0, 0, 3000));
	wash->ClientThink(); // the floor is 3000 below: nothing
	EXPECT_FALSE(wash->m_hWashEmitter.IsValid());

	const struct
	{
		float distance;
		int contents;
		int minAlpha, maxAlpha;
	} cases[] = {{1024.0f, 1, 0, 0}, {512.0f, 1, 16, 32}, {100.0f, 0x20, 16, 32}, {768.0f, 0x10, 8, 16}};
	for (const auto& c : cases)
	{
		wash->m_hWashEmitter = nullptr; // before the manager lets its effects go
		ClearParticles();
		EXPECT_EQ(wash->EmitWash(Vector(0, 0, 0), Vector(0, 0, 1), c.distance, c.contents), 32);
		const Found ring = EffectParticles("wash");
		ASSERT_EQ(ring.particles.size(), 32u);
		const bool liquid = (c.contents & 0x30) != 0;
		EXPECT_EQ(CountOf(ring, "effects/splash1") + CountOf(ring, "effects/splash2"), liquid ? 32u : 0u);
		for (const Particle* p : ring.particles)
		{
			const auto* puff = static_cast<const SimpleParticle*>(p);
			EXPECT_GE(puff->m_uchStartAlpha, c.minAlpha) << c.distance;
			EXPECT_LE(puff->m_uchStartAlpha, c.maxAlpha) << c.distance;
			EXPECT_EQ(puff->m_uchEndSize, std::min(puff->m_uchStartSize * 4, 255));
			EXPECT_NEAR(Vector(p->m_Pos.x, p->m_Pos.y, 0).Length(), 128.0f, 6.0f);
		}
	}
	// Roll speed spins down but never below half a turn a second.
	WashEmitter emitter("spin");
	emitter.SetDynamicallyAllocated(false);
	for (float start : {3.0f, -3.0f, 0.0f})
	{
		SimpleParticle puff{};
		puff.m_flRollDelta = start;
		for (int i = 0; i < 200; ++i)
			emitter.UpdateRoll(&puff, 0.05f);
		EXPECT_FLOAT_EQ(std::fabs(puff.m_flRollDelta), 0.5f) << start;
		EXPECT_EQ(puff.m_flRollDelta > 0.0f, start > 0.0f);
	}
	wash->m_hWashEmitter = nullptr;
	ClearParticles();
	wash->Release();
}
TEST(AR2ExplosionMathTest, SegmentsHitTheFacesTheyCross)
{
	WorldSurfaceInfo square;
	square.normal = Vector(0, 0, 1);
	square.dist = 0.0f;
	square.numVerts = 4;
	// Wound so inside points lie on the inner side of every edge.
	square.verts[0] = Vector(-10, -10, 0), square.verts[1] = Vector(-10, 10, 0);
	square.verts[2] = Vector(10, 10, 0), square.verts[3] = Vector(10, -10, 0);
	WorldSurfaceInfo open; // no corners: any crossing of its plane counts
	open.normal = Vector(1, 0, 0);
	open.dist = 5.0f;
	const WorldSurfaceInfo faces[2] = {square, open};
	const struct
	{
		Vector a, b;
		int hits;
		Vector first;
	} cases[] = {
		{Vector(0, 0, 10), Vector(0, 0, -10), 1, Vector(0, 0, 0)}, // through the middle
		{Vector(50, 0, 10), Vector(50, 0, -10), 0, Vector()},      // beside the square
		{Vector(0, 0, 10), Vector(0, 0, 5), 0, Vector()},          // stops short
		{Vector(6, 0, 10), Vector(4, 4, -10), 2, Vector(5, 2, 0)}, // both
	};
	for (const auto& c : cases)
	{
		Vector hits[4];
		int on[4];
		const int n = AR2SegmentSurfaceHits(c.a, c.b, faces, 2, hits, on, 4);
		EXPECT_EQ(n, c.hits) << c.a.x;
		if (n > 0 && c.hits != 1)
		{
			EXPECT_NEAR((hits[0] - c.first).Length(), 0.0f, 1e-3f);
		}
	}
	EXPECT_FLOAT_EQ(AR2ExplosionAlpha(0.125f, 6.0f), 0.25f) << "a quarter of the way in";
	EXPECT_FLOAT_EQ(AR2ExplosionAlpha(0.25f, 6.0f), 0.5f);
}

TEST_F(CreaturesTest, AR2ExplosionThrowsSeventyPuffsAtTheSurfacesOrIntoTheAir)
{
	// The host answers the faces of the world's boxes that reach into the sphere.
	WorldSurfaceInfo faces[128];
	const int count = engine->GetIntersectingSurfaces(Vector(0, 0, 100), 240.0f, true, faces, 128);
	ASSERT_GT(count, 0);
	bool floor = false;
	for (int i = 0; i < count; ++i)
		floor |= faces[i].normal == Vector(0, 0, 1) && faces[i].dist == 0.0f;
	EXPECT_TRUE(floor) << "the floor's top";
	EXPECT_EQ(engine->GetIntersectingSurfaces(Vector(0, 0, 3000), 240.0f, true, faces, 128), 0);

	for (const Vector& at : {Vector(0, 0, 3000), Vector(0, 0, 100)})
	{
		ClearParticles();
		auto* blast = new C_AR2Explosion;
		ASSERT_TRUE(blast->InitializeAsClientEntity(nullptr, 0));
		blast->SetAbsOrigin(at);
		blast->Start(&g_ParticleMgr, nullptr);
		Particle* particles[MAX_TOTAL_PARTICLES];
		const int made = blast->ParticleBinding().GetParticles(MAX_TOTAL_PARTICLES, particles);
		EXPECT_EQ(made, 70);
		EXPECT_STREQ(blast->m_szMaterialName, "particle/particle_noisesphere");
		const bool openAir = at.z > 1000.0f;
		if (openAir)
			EXPECT_EQ(blast->m_nSurfaceParticles, 0);
		else
			EXPECT_GT(blast->m_nSurfaceParticles, 20) << "many find a face";
		for (int i = 0; i < made; ++i)
		{
			const auto* p = static_cast<const AR2ExplosionParticle*>(particles[i]);
			const float d = (p->m_Pos - at).Length();
			if (openAir)
			{
				EXPECT_NEAR(d, 60.0f, 1e-2f) << "free puffs start 60 out";
				continue;
			}
			if (std::fabs(d - 60.0f) < 1e-2f)
				continue; // a free one
			EXPECT_LE(d, 240.0f + 1e-2f);
			// Farther ones appear later; one 240 away does not move and waits about 0.118 s.
			EXPECT_NEAR(p->m_flLifetime, -(0.1f + 0.00007673714f * std::min(d, 240.0f)), 1e-4f);
			const float falloff = 1.0f - std::min(d, 240.0f) / 240.0f;
			EXPECT_NEAR(p->m_Velocity.Length(), 10000.0f * falloff * falloff, 1.0f);
		}
		blast->Release();
	}
	EXPECT_NEAR(0.1f + 0.00007673714f * 240.0f, 0.118f, 5e-4f);
}
} // namespace

// The strider sample run by the host with both libraries: once the player walks into the open, the strider's
// minigun rounds reach the client as muzzle flashes at the gun and tracer streaks.
TEST(StriderSampleOnTheClient, ItsMinigunFlashesAndDrawsItsTracers)
{
	ClientTestHost();
	ClientLevel level("strider_demo");
	ASSERT_TRUE(level.Started());
	ClearParticles();
	auto tracers = []
	{
		int n = 0;
		CEffectsList* list = static_cast<CEffectsList*>(g_pEffectsList);
		for (int i = 0; list && i < list->Count(); ++i)
		{
			auto* line = dynamic_cast<CFXDiscreetLine*>(list->EffectAt(i));
			n += line && line->m_pMaterial && std::string(line->m_pMaterial->GetName()) == "effects/gunshiptracer";
		}
		return n;
	};
	bool flashed = false, traced = false;
	for (int tick = 0; tick < 2000 && !(flashed && traced); ++tick)
	{
		ClientTestHost().RunTicks(1);
		flashed = flashed || !LiveParticlesNamed("MuzzleFlash_Strider").empty();
		traced = traced || tracers() > 0;
	}
	EXPECT_TRUE(flashed) << "the muzzle flash at the minigun";
	EXPECT_TRUE(traced) << "the rounds' tracers";
	ClearParticles();
}
