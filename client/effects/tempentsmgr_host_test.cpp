// The legacy temporary-entity manager and its local objects under the host:
// the 500-object limit and priorities, fading, sprite animation and pausing,
// falling gibs that come to rest on the office floor, shells, trails and
// objects that ride on a player.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/effects/c_localtempentity.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/tempentsmgr.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/engine_client.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/modelinfo.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/effects/effect_data.h"

// Both convars are process-wide, so a value set in one test would carry over into the next unless
// it is put back.
extern ConVar cl_ejectbrass;
extern ConVar func_break_max_pieces;

namespace
{
// Each test gets a freshly started level and its own manager, separate from the shared one behind
// g_pTempEnts. Time moves only when a test writes curtime and frametime, so expiry and animation
// can be checked to a fraction of a second.
class TempEntsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level = std::make_unique<ClientLevel>("office1");
		ASSERT_TRUE(m_level->Started());
		m_globals = g_engineGlobals;
		m_globals->curtime = 50.0f;
		m_globals->frametime = 0.0f;
		// The shell models are not precached here: the manager loads them at its level start.
		m_glow = ClientTestHost().Engine().PrecacheModel("sprites/glow01.vmt", false);
		m_crate = ClientTestHost().Engine().PrecacheModel("models/props/crate_chunk.mdl", false);
		m_tempEnts.LevelInit();
	}
	void TearDown() override
	{
		// The manager lets go of its objects while the level they were made in still exists.
		m_tempEnts.Clear();
		m_level.reset();
	}
	// One frame of dt seconds for the manager alone.
	void Step(float dt)
	{
		// The clock moves before Update, so the manager sees the end of the frame as the current
		// time and dt as its length.
		m_globals->curtime += dt;
		m_globals->frametime = dt;
		m_tempEnts.Update();
	}
	// Keeps the order of ForEachLive: the tests take front() as the oldest object and back() as
	// the newest.
	std::vector<C_LocalTempEntity*> Live() const
	{
		std::vector<C_LocalTempEntity*> live;
		m_tempEnts.ForEachLive([&](C_LocalTempEntity* temp) { live.push_back(temp); });
		return live;
	}
	const model_t* Glow() const { return modelinfo->GetModel(m_glow); }

	std::unique_ptr<ClientLevel> m_level;
	ClientGlobals* m_globals = nullptr;
	CTempEnts m_tempEnts;
	int m_glow = 0;
	int m_crate = 0;
};

TEST_F(TempEntsTest, FiveHundredLiveObjectsAndAHighPriorityOneTakesTheOldestPlace)
{
	// Each object carries its number as its x coordinate, which later shows which one was removed.
	// No update runs in this test, so none of them expires.
	for (int i = 0; i < MAX_LIVE_TEMPENTS; ++i)
		m_tempEnts.RicochetSprite(Vector(float(i), 0, 0), Glow(), 0.0f, 1.0f);
	ASSERT_EQ(m_tempEnts.LiveCount(), MAX_LIVE_TEMPENTS);
	C_LocalTempEntity* oldest = Live().front();
	EXPECT_FALSE(oldest->m_bHighPriority);

	qv::LogCapture log;
	// The overflow message is expected at developer level 1. The previous level is restored
	// straight after the call.
	const int developer = GetDeveloperLevel();
	SetDeveloperLevel(1);
	m_tempEnts.RicochetSprite(Vector(0, 0, 0), Glow(), 0.0f, 1.0f);
	EXPECT_EQ(m_tempEnts.LiveCount(), MAX_LIVE_TEMPENTS);
	SetDeveloperLevel(developer);
	EXPECT_TRUE(log.Contains("Overflow 500 temporary ents!\n")) << log.Text();

	// The list is still full here, so this high-priority sprite has to push one out: the object at
	// x = 0 goes and the one at x = 1 becomes the front.
	m_tempEnts.BloodSprite(Vector(7, 7, 7), 200, 0, 0, 255, m_glow, 0, 40.0f);
	const std::vector<C_LocalTempEntity*> live = Live();
	EXPECT_EQ(live.size(), size_t(MAX_LIVE_TEMPENTS));
	EXPECT_EQ(live.front()->GetAbsOrigin().x, 1.0f) << "the oldest low-priority object made room";
	EXPECT_TRUE(live.back()->m_bHighPriority);
	EXPECT_EQ(live.back()->GetAbsOrigin(), Vector(7, 7, 7));
}

TEST_F(TempEntsTest, APhysicsPropOfAnUnknownModelSaysSoAtAnyDeveloperLevel)
{
	const int developer = GetDeveloperLevel();
	SetDeveloperLevel(0);
	qv::LogCapture log;
	m_tempEnts.PhysicsProp(99999, Vector(0, 0, 0), QAngle(0, 0, 0), Vector(0, 0, 0), 0);
	SetDeveloperLevel(developer);
	EXPECT_TRUE(log.Contains("CTempEnts::PhysicsProp: model index 99999 not found\n")) << log.Text();
}

TEST_F(TempEntsTest, ObjectsFadeAnimateAndStayWhilePaused)
{
	// A ricochet fades out over 1/8 s past its die time (now).
	m_tempEnts.RicochetSprite(Vector(0, 0, 100), Glow(), 0.0f, 1.0f);
	C_LocalTempEntity* ricochet = Live().back();
	// 0.0625 s is half of the 1/8 s fade, where the alpha is expected to be near 100.
	Step(0.0625f);
	ASSERT_EQ(m_tempEnts.LiveCount(), 1);
	EXPECT_NEAR(ricochet->GetRenderColor().a, 100, 1);

	// Paused: nothing moves on, nothing is freed.
	m_globals->frametime = 0.0f;
	// The clock jumps a full second, far beyond the fade, but a frame time of 0 counts as a pause
	// and keeps the object. The second is taken back afterwards so that the next step goes on from
	// 0.0625 s and ends at 0.1325 s, just past 0.125 s.
	m_globals->curtime += 1.0f;
	m_tempEnts.Update();
	EXPECT_EQ(m_tempEnts.LiveCount(), 1);
	m_globals->curtime -= 1.0f;

	Step(0.07f);
	EXPECT_EQ(m_tempEnts.LiveCount(), 0) << "gone 1/8 s after its die time";

	// A sprite playing its frames once ends on the frame that reaches its last.
	C_LocalTempEntity* sprite = m_tempEnts.TempSprite(Vector(0, 0, 100), Vector(0, 0, 0), 1.0f, m_glow, 5, 0, 1.0f,
													 10.0f, TEMPENT_SPRANIMATE, Vector(0, 0, 1));
	ASSERT_NE(sprite, nullptr);
	// At 10 frames a second, 0.2 s plays 2 frames, short of the last frame 3. The further 0.11 s
	// makes 3.1 frames and ends the sprite, well before its life of 1 s.
	sprite->m_flFrameMax = 3.0f;
	sprite->m_flFrameRate = 10.0f;
	Step(0.2f);
	EXPECT_EQ(m_tempEnts.LiveCount(), 1);
	Step(0.11f);
	EXPECT_EQ(m_tempEnts.LiveCount(), 0);
}

TEST_F(TempEntsTest, AFallingGibComesToRestFlatOnTheFloor)
{
	C_LocalTempEntity* gib = m_tempEnts.SpawnTempModel(modelinfo->GetModel(m_crate), Vector(0, 0, 40),
													   QAngle(30, 45, 20), Vector(0, 0, 0), 30.0f,
													   TEMPENT_GRAVITY | TEMPENT_ROTATE | TEMPENT_COLLIDEWORLD);
	ASSERT_NE(gib, nullptr);
	// Losing the gravity flag is the sign that the gib has come to rest. The 200 steps cap the
	// wait at 3.125 s, far less than its 30 s life, so it can't simply expire meanwhile.
	for (int i = 0; i < 200 && (gib->m_nTempFlags & TEMPENT_GRAVITY); ++i)
		Step(1.0f / 64.0f);
	EXPECT_FALSE(gib->m_nTempFlags & (TEMPENT_GRAVITY | TEMPENT_ROTATE | TEMPENT_COLLIDEWORLD));
	EXPECT_NEAR(gib->GetAbsOrigin().z, 0.0f, 2.0f);
	EXPECT_GE(gib->GetAbsOrigin().z, -0.01f) << "not through the floor";
	// Lying flat means no pitch and no roll; the yaw it ends up with is left open.
	EXPECT_EQ(gib->GetLocalAngles().x, 0.0f);
	EXPECT_EQ(gib->GetLocalAngles().z, 0.0f);
	const Vector rest = gib->GetAbsOrigin();
	Step(0.5f);
	EXPECT_EQ(gib->GetAbsOrigin(), rest);
}

TEST_F(TempEntsTest, BrokenModelsShellsAndTrailsMakeTheirCounts)
{
	struct
	{
		Vector size;
		// A count of 0 leaves the number to the box size: (24 × 36 + 144) / 432 = 2.33, cut to 2.
		// A count of 100 is held down to the cap in the other two rows.
		int count, cap, made;
	} breaks[] = {
		{Vector(12, 12, 36), 0, 15, 2}, // ((12 + 12) × 36 + 144) / 432
		{Vector(12, 12, 36), 100, 15, 15},
		{Vector(12, 12, 36), 100, 4, 4},
	};
	for (const auto& b : breaks)
	{
		// Emptied on each round so that LiveCount holds the pieces of this break alone.
		m_tempEnts.Clear();
		func_break_max_pieces.SetValueInt(b.cap);
		m_tempEnts.BreakModel(Vector(0, 0, 50), QAngle(0, 0, 0), b.size, Vector(0, 0, 0), 10.0f, 2.0f, b.count,
							  m_crate, 0x8 /* wood */);
		EXPECT_EQ(m_tempEnts.LiveCount(), b.made) << b.count << " pieces at most " << b.cap;
		for (C_LocalTempEntity* piece : Live())
			EXPECT_EQ(piece->m_nHitSound, 8);
	}
	// The last row left the cap at 4.
	func_break_max_pieces.SetValueInt(15);

	m_tempEnts.Clear();
	cl_ejectbrass.SetValueInt(0);
	m_tempEnts.EjectBrass(Vector(0, 0, 50), QAngle(0, 90, 0), QAngle(0, 0, 0), 2);
	EXPECT_EQ(m_tempEnts.LiveCount(), 0);
	cl_ejectbrass.SetValueInt(1);
	m_tempEnts.EjectBrass(Vector(0, 0, 50), QAngle(0, 90, 0), QAngle(0, 0, 0), 2);
	ASSERT_EQ(m_tempEnts.LiveCount(), 1);
	C_LocalTempEntity* shell = Live().back();
	EXPECT_EQ(shell->m_nHitSound, 128) << "a shotgun shell";
	// A yaw of 90 degrees points along +y, so the throw shows up in the y velocity.
	EXPECT_GT(shell->m_vecVelocity.y, 80.0f) << "thrown along the gun's yaw";

	m_tempEnts.Clear();
	m_tempEnts.SpriteTrail(Vector(5, 6, 70), Vector(100, 6, 70), m_glow, 1, 1.0f, 0.5f, 0.0f, 200, 0.0f);
	ASSERT_EQ(m_tempEnts.LiveCount(), 1);
	EXPECT_EQ(Live().back()->GetAbsOrigin(), Vector(5, 6, 70)) << "one sprite sits at the start";
	EXPECT_EQ(Live().back()->m_nRenderAmount, 200) << "the brightness given";
	EXPECT_EQ(Live().back()->GetRenderColor().a, 255) << "the colour stays opaque white";
}

TEST_F(TempEntsTest, ObjectsOnAPlayerFollowHimUntilKilled)
{
	C_BaseEntity* player = g_EntityList.GetBaseEntity(1);
	ASSERT_NE(player, nullptr);
	// The 80 is the height above the player's origin, checked after the first step.
	m_tempEnts.AttachTentToPlayer(1, m_glow, 80.0f, 60.0f);
	ASSERT_EQ(m_tempEnts.LiveCount(), 1);
	C_LocalTempEntity* badge = Live().back();
	EXPECT_TRUE(badge->m_nTempFlags & TEMPENT_PERSIST);
	Step(0.05f);
	EXPECT_EQ(badge->GetAbsOrigin(), player->GetAbsOrigin() + Vector(0, 0, 80));

	// Riding on a slot nobody fills any more (a player who left), it stays where it was.
	const int16_t rider = badge->m_nAttachedPlayer;
	badge->m_nAttachedPlayer = 31;
	// The player moves 64 units along x while the badge stays, so seen from him it is now 64 units
	// behind at the same height.
	player->SetAbsOrigin(player->GetAbsOrigin() + Vector(64, 0, 0));
	Step(0.05f);
	EXPECT_EQ(badge->GetAbsOrigin(), player->GetAbsOrigin() + Vector(-64, 0, 80));
	badge->m_nAttachedPlayer = rider;

	qv::LogCapture log;
	// One past the highest client number, the nearest index that must be refused.
	m_tempEnts.KillAttachedTents(m_globals->maxClients + 1);
	EXPECT_TRUE(log.Contains("Bad client in KillAttachedTents()!\n"));
	Step(0.05f);
	EXPECT_EQ(m_tempEnts.LiveCount(), 1) << "a bad index changes nothing";
	m_tempEnts.KillAttachedTents(1);
	// The count is read after an update, which gives the manager a frame in which to drop what was
	// killed.
	Step(0.05f);
	EXPECT_EQ(m_tempEnts.LiveCount(), 0);
}

// A bolt that pins nobody still stays stuck where it struck, a little short of the point, for as long as
// the manager keeps it in single player. Its model is loaded when first needed.
TEST_F(TempEntsTest, ABoltStaysStuckShortOfWhereItStruck)
{
	// The effect callback adds its bolt to the shared manager, not to the fixture's m_tempEnts, so
	// that one is emptied first and inspected here.
	auto* shared = static_cast<CTempEnts*>(g_pTempEnts);
	shared->Clear();
	CEffectData data;
	data.m_vOrigin = Vector(100, 20, 60);
	data.m_vNormal = Vector(1, 0, 0);
	DispatchEffectToCallback("BoltImpact", data);
	ASSERT_EQ(shared->LiveCount(), 1);
	C_LocalTempEntity* bolt = nullptr;
	shared->ForEachLive([&](C_LocalTempEntity* temp) { bolt = temp; });
	// The bolt sits 8 units back from the hit point, against the direction in vNormal: 100 - 8 =
	// 92 on x.
	EXPECT_EQ(bolt->GetAbsOrigin(), Vector(92, 20, 60));
	ASSERT_NE(bolt->GetModel(), nullptr);
	EXPECT_STREQ(modelinfo->GetModelName(bolt->GetModel()), "models/crossbow_bolt.mdl");
	EXPECT_TRUE(bolt->m_nTempFlags & TEMPENT_NEVERDIE);
	// Only the clock moves here; IsActive is asked directly, without an update in between.
	m_globals->curtime += 600.0f;
	EXPECT_TRUE(bolt->IsActive()) << "never expires by time";
	// TearDown clears only the fixture's own manager, so a bolt that never dies would otherwise
	// stay in the shared one.
	shared->Clear();
}
} // namespace
