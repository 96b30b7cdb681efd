// Muzzle flashes, tracers and dust puffs under the host: which recipe each
// flash kind and view picks, what a burst is made of, and the edges of the
// tracer and dust rules.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/effects/c_localtempentity.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/clientsideeffects.h"
#include "client/effects/fx_dust.h"
#include "client/effects/fx_line.h"
#include "client/effects/fx_muzzleflash.h"
#include "client/effects/particles_test_util.h"
#include "client/effects/tempentsmgr.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/modelinfo.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "shared/effects/effect_data.h"

// Drives muzzle flashes, tracers and dust on a started client level and checks what they leave in
// the particle manager, the temp entity pool, the effects list and the host's record of sounds. A
// fake gun with fixed attachments gives known positions, so that the expected numbers can be
// worked out by hand. Effects are fired by direct calls or by name through the effect dispatcher,
// and their results are read back by emitter name or by count. Those stores, the current view, the
// console variable and the effects pointer outlive a single call, so tests clear or flush before
// they count and put back the globals they change.
extern ConVar muzzleflash_light;

namespace
{
// A gun whose muzzle (attachment 1) points along +x at (100, 0, 50) and whose second
// attachment points up at (0, 100, 50); no other attachment exists.
class CTestGun final : public C_BaseEntity
{
public:
	bool GetAttachment(int number, Vector& origin, QAngle& angles) override
	{
		// On a number it doesn't know, this returns false and leaves both outputs as they were, so
		// what a caller then reports is decided by the lookup around it and not by the gun.
		if (number == 1)
		{
			origin = Vector(100, 0, 50);
			angles = QAngle(0, 0, 0);
			return true;
		}
		if (number == 2)
		{
			origin = Vector(0, 100, 50);
			// Positive pitch points down, so -90 is straight up.
			angles = QAngle(-90, 0, 0);
			return true;
		}
		return false;
	}
};

// Keeps the entity lights the strider's flash asks for.
class CLightRecorder final : public IEngineEffects
{
public:
	int32_t DecalIndexFromName(const char*) override { return -1; }
	DynamicLight* AllocateDynamicLight(int32_t) override { return nullptr; }
	// The caller fills in the light after this returns, through the pointer. A deque keeps earlier
	// elements in place when it grows at the end, so that pointer stays good when another light is
	// added; a vector could move them.
	DynamicLight* AllocateEntityLight(int32_t key) override
	{
		lights.emplace_back();
		lights.back().key = key;
		return &lights.back();
	}
	void DecalShoot(int, int, const model_t*, const Vector&, const QAngle&, const Vector&, const Vector*, int) override
	{
	}
	std::deque<DynamicLight> lights;
};

class GunfireTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The level comes first because precaching, the temp entities and the gun are all set up
		// on top of a running client. TearDown undoes these steps in reverse order.
		m_level = std::make_unique<ClientLevel>("office1");
		ASSERT_TRUE(m_level->Started());
		for (const char* sprite : {"sprites/ar2_muzzle1.vmt", "sprites/ar2_muzzle1b.vmt", "sprites/ar2_muzzle2b.vmt",
								   "sprites/ar2_muzzle3b.vmt", "sprites/ar2_muzzle4b.vmt", "sprites/muzzleflash4.vmt"})
			ClientTestHost().Engine().PrecacheModel(sprite, false);
		m_tempEnts.LevelInit();
		m_gun = new CTestGun;
		ASSERT_TRUE(m_gun->InitializeAsClientEntity(nullptr, 0));
		ClearParticles();
	}
	void TearDown() override
	{
		// Particles go before the gun because an emitter may be attached to it, and the level goes
		// last because the others were made inside it.
		ClearParticles();
		m_gun->Release();
		m_tempEnts.Clear();
		m_level.reset();
	}
	// Client-only: addressed by its slot in the client list.
	int Gun() const { return m_gun->GetRefEHandle().GetEntryIndex(); }
	// The cast gives the tests Flush, Count and EffectAt. It holds as long as the global list
	// really is a CEffectsList.
	CEffectsList& List() { return *static_cast<CEffectsList*>(g_pEffectsList); }

	std::unique_ptr<ClientLevel> m_level;
	CTempEnts m_tempEnts;
	// Made anew in SetUp and given up with Release in TearDown, not deleted.
	CTestGun* m_gun = nullptr;
};

TEST_F(GunfireTest, EachFlashKindAndViewPicksItsRecipe)
{
	enum Call
	{
		Attached,
		Positioned
	};
	struct Row
	{
		Call call;
		int kind;
		bool firstPerson;
		const char* emitter; // null: nothing at all
		size_t burst;		 // particles of the emitter's flash materials
		int tempEnts;
	};
	// The two calls number their kinds differently: the first-person pistol is kind 4 when
	// attached but 3 when positioned, while 5 is the strider for an onlooker in both. Kinds
	// outside the known range, such as -1 and 8, must draw nothing at all.
	const Row rows[] = {
		{Attached, 0, true, nullptr, 0, 0},
		{Attached, 1, true, "MuzzleFlash_Shotgun_Player", 5, 0},
		{Attached, 1, false, "MuzzleFlash", 8, 0},
		{Attached, 2, true, "MuzzleFlash_SMG1_Player", 5, 0},
		{Attached, 2, false, "MuzzleFlash", 8, 0},
		{Attached, 3, true, nullptr, 0, 0},
		{Attached, 3, false, nullptr, 0, 0},
		{Attached, 4, true, "MuzzleFlash_Pistol_Player", 5, 0},
		{Attached, 4, false, "MuzzleFlash", 8, 0},
		{Attached, 5, true, "MuzzleFlash", 6, 0},
		{Attached, 5, false, "MuzzleFlash_Strider", 21, 0},
		{Attached, 6, true, "MuzzleFlash_357_Player", 5, 0},
		{Attached, 6, false, nullptr, 0, 0},
		{Attached, 7, true, nullptr, 0, 0},
		{Attached, 7, false, "MuzzleFlash", 8, 0},
		{Attached, 8, false, nullptr, 0, 0},
		{Attached, -1, true, nullptr, 0, 0},
		{Positioned, 0, true, nullptr, 0, 9},
		{Positioned, 0, false, "MuzzleFlash", 8, 0},
		{Positioned, 3, true, "MuzzleFlash_Pistol_Player", 5, 0},
		{Positioned, 3, false, "MuzzleFlash", 8, 0},
		{Positioned, 5, false, "MuzzleFlash_Strider", 21, 0},
		{Positioned, 6, true, nullptr, 0, 0},
		{Positioned, 7, false, nullptr, 0, 0},
	};
	for (const Row& row : rows)
	{
		// Both stores are emptied for each row, since the counts below are totals and would
		// otherwise include the previous row's flash.
		ClearParticles();
		m_tempEnts.Clear();
		const std::string what = std::string(row.call == Attached ? "attached " : "positioned ") +
								 std::to_string(row.kind) + (row.firstPerson ? " first person" : " onlooker");
		if (row.call == Attached)
			m_tempEnts.MuzzleFlashAttached(row.kind, Gun(), 1, row.firstPerson);
		else
			m_tempEnts.MuzzleFlash(Vector(0, 0, 0), QAngle(0, 0, 0), row.kind, Gun(), row.firstPerson);
		EXPECT_EQ(m_tempEnts.LiveCount(), row.tempEnts) << what;
		if (!row.emitter)
		{
			// The whole particle manager must be empty here, not just one emitter. The positioned
			// first-person kind 0 also takes this path: its nine sprites are temp entities,
			// counted above, and no particles.
			EXPECT_EQ(AllLiveParticles(), 0u) << what;
			continue;
		}
		const Found found = EffectParticles(row.emitter);
		// Only materials with "muzzle" in their name are counted. The pistol adds a smoke puff on
		// some flashes, so the emitter's full count would change from run to run.
		size_t burst = 0;
		for (const std::string& material : found.materials)
			burst += material.find("muzzle") != std::string::npos;
		EXPECT_EQ(burst, row.burst) << what;
	}
}

TEST_F(GunfireTest, BurstsSitAlongTheMuzzleAndFirstPersonOnesLiveAFrame)
{
	// The player's SMG burst lives in the attachment's space: along x, s × 8 apart.
	m_tempEnts.MuzzleFlashAttached(2, Gun(), 1, true);
	const std::vector<const Particle*> smg = LiveParticlesNamed("MuzzleFlash_SMG1_Player");
	ASSERT_EQ(smg.size(), 5u);
	for (const Particle* p : smg)
	{
		EXPECT_EQ(p->m_Pos.y, 0.0f);
		// Sprite i of 1 to 5 sits i × 8 × s out, with s between 1.25 and 1.5. The nearest can be 1
		// × 1.25 × 8 = 10 and the farthest 5 × 1.5 × 8 = 60; the small margin is for rounding.
		EXPECT_GE(p->m_Pos.x, 1.25f * 8.0f - 1e-3f);
		EXPECT_LE(p->m_Pos.x, 5 * 1.5f * 8.0f + 1e-3f);
	}
	// The shotgun's in world space, out of the muzzle along +x.
	m_tempEnts.MuzzleFlashAttached(1, Gun(), 1, true);
	for (const Particle* p : LiveParticlesNamed("MuzzleFlash_Shotgun_Player"))
	{
		// The muzzle is at x = 100, so world positions must lie beyond it. Positions in the
		// attachment's space, like those of the SMG above, would start near 10 and fail.
		EXPECT_GT(p->m_Pos.x, 100.0f);
		EXPECT_EQ(p->m_Pos.z, 50.0f);
	}

	// A first-person attachment burst is gone after the frame it is drawn in (a new effect
	// sits out its first simulation); an onlooker's stays 0.1 s.
	ClearParticles();
	FX_MuzzleEffect(1.0f, EntityHandleOf(Gun()), 1, nullptr, true);
	ASSERT_EQ(LiveParticlesNamed("MuzzleFlash").size(), 8u);
	for (int frame = 0; frame < 2; ++frame)
		g_ParticleMgr.Simulate(0.015f);
	EXPECT_TRUE(LiveParticlesNamed("MuzzleFlash").empty());
	FX_MuzzleEffect(1.0f, EntityHandleOf(Gun()), 1, nullptr, false);
	for (int frame = 0; frame < 2; ++frame)
		g_ParticleMgr.Simulate(0.015f);
	// Two steps of 0.015 s are at most 0.03 s of age, well short of 0.1 s. The first-person burst
	// was checked to be gone, so these eight are all the onlooker's.
	EXPECT_EQ(LiveParticlesNamed("MuzzleFlash").size(), 8u);
}

TEST_F(GunfireTest, ATinyMuzzleScaleKeepsTheSizeClampButTheSpacing)
{
	const unsigned char orange[3] = {255, 128, 0};
	FX_MuzzleEffect(Vector(10, 20, 30), QAngle(0, 90, 0), 0.1f, 0, orange);
	const std::vector<const Particle*> burst = LiveParticlesNamed("MuzzleFlash");
	ASSERT_EQ(burst.size(), 8u);
	for (const Particle* particle : burst)
	{
		const SimpleParticle* p = static_cast<const SimpleParticle*>(particle);
		const float along = (p->m_Pos - Vector(10, 20, 30)).Length();
		// The last of the eight steps is 2 × 8 × 0.1 = 1.6 units out, so the spacing follows the
		// real scale of 0.1 and not the clamped 0.5.
		EXPECT_LE(along, 1.6f + 1e-4f);
		// Step i sits 2 × i × 0.1 out; its size is 6..9 × (12 - i) / 9 × 0.5 (the clamp), whole units.
		const int c = 12 - static_cast<int>(std::lround(along / 0.2f));
		// The distance gives back the step: at 0.6 units i is 3 and c is 9, so the size lies
		// between 6 × 0.5 = 3 and 9 × 0.5 = 4.5, cut to 4. Without the clamp the same sprite would
		// be at most 9 × 0.1 = 0.9, cut to 0, and miss the lower bound.
		EXPECT_GE(p->m_uchStartSize, static_cast<int>(6.0f * c / 9.0f * 0.5f)) << along;
		EXPECT_LE(p->m_uchStartSize, static_cast<int>(9.0f * c / 9.0f * 0.5f)) << along;
		EXPECT_EQ(p->m_uchColor[1], 128);
		EXPECT_EQ(p->m_uchEndAlpha, 128);
	}
}

TEST_F(GunfireTest, AWorldSpaceFirstPersonFlashWithoutAnEntityIndexOrAttachmentBurstsFromTheOrigin)
{
	struct Row
	{
		int kind;
		const char* name;
	};
	for (const Row& row : {Row{1, "MuzzleFlash_Shotgun_Player"}, Row{4, "MuzzleFlash_Pistol_Player"},
						   Row{6, "MuzzleFlash_357_Player"}})
	{
		// Two ways to have no muzzle: no entity index at all, or a real gun with attachment 0.
		// Both must still draw the burst, placed as if the muzzle were at the world's origin.
		for (const auto& at : {std::make_pair(-1, 1), std::make_pair(Gun(), 0)})
		{
			ClearParticles();
			m_tempEnts.MuzzleFlashAttached(row.kind, at.first, at.second, true);
			const std::vector<const Particle*> burst = LiveParticlesNamed(row.name);
			// At least five and not exactly five, because the pistol may add its smoke puff.
			ASSERT_GE(burst.size(), 5u) << row.name << " " << at.first << ":" << at.second;
			for (const Particle* p : burst)
			{
				EXPECT_EQ(p->m_Pos.y, 0.0f) << row.name;
				EXPECT_GT(p->m_Pos.x, 0.0f) << row.name << ": out along +x from the world's origin";
				EXPECT_LT(p->m_Pos.x, 64.0f) << row.name;
			}
		}
		ClearParticles();
		// Unlike -1, which means that no entity was given, 3000 is a proper index with nobody
		// behind it, and the flash is dropped.
		m_tempEnts.MuzzleFlashAttached(row.kind, 3000, 1, true);
		EXPECT_EQ(AllLiveParticles(), 0u) << row.name << ": an index that names no entity makes no flash";
	}
	Vector origin(1, 2, 3);
	QAngle angles(4, 5, 6);
	// Both failures return false but treat the output differently: -1 sets the origin to zero,
	// while an index without an entity leaves the caller's value. Callers that go on after a
	// failure depend on this.
	EXPECT_FALSE(FX_GetAttachmentOriginAndAngles(-1, 1, &origin, &angles));
	EXPECT_EQ(origin, Vector(0, 0, 0));
	origin = Vector(1, 2, 3);
	EXPECT_FALSE(FX_GetAttachmentOriginAndAngles(3000, 1, &origin, nullptr)) << "no entity there";
	EXPECT_EQ(origin, Vector(1, 2, 3)) << "left alone";
	// An attachment the gun lacks answers with what the lookup gives: the gun's own place.
	m_gun->SetAbsOrigin(Vector(7, 8, 9));
	origin = Vector(1, 2, 3);
	EXPECT_TRUE(FX_GetAttachmentOriginAndAngles(Gun(), 7, &origin, nullptr));
	EXPECT_EQ(origin, Vector(7, 8, 9));
	m_gun->SetAbsOrigin(Vector(0, 0, 0));
	Matrix3x4 matrix;
	// Column 3 of the matrix holds the position, so [0][3] is the muzzle's x of 100. When the
	// lookup fails the matrix is reset instead of keeping its old contents, as the 0 and the 1 on
	// the diagonal show.
	EXPECT_TRUE(FX_GetAttachmentMatrix(Gun(), 1, matrix));
	EXPECT_EQ(matrix[0][3], 100.0f);
	EXPECT_FALSE(FX_GetAttachmentMatrix(Gun(), 0, matrix));
	EXPECT_EQ(matrix[0][3], 0.0f);
	EXPECT_EQ(matrix[0][0], 1.0f);
}

TEST_F(GunfireTest, ThePistolPuffsSmokeThreeTimesInFour)
{
	int puffs = 0;
	const int flashes = 400;
	for (int i = 0; i < flashes; ++i)
	{
		ClearParticles();
		m_tempEnts.MuzzleFlash_Pistol_Player(Gun(), 1);
		puffs += static_cast<int>(CountOf(EffectParticles("MuzzleFlash_Pistol_Player"), "particle/particle_smokegrenade"));
	}
	// 300 puffs are expected, give or take 40. With independent draws at three in four the
	// standard deviation is about 8.7, so a chance failure is very rare while a rate of one half,
	// near 200, is caught.
	EXPECT_NEAR(puffs, flashes * 3 / 4, flashes / 10);
}

TEST_F(GunfireTest, TheStridersFlashSpreadsAlongItsArmsAndLightsOnlyWhenAllowed)
{
	CLightRecorder lights;
	IEngineEffects* saved = effects;
	// The flash asks for its light through this global. The recorder is a local object, so the old
	// pointer has to be back in place before it goes out of scope.
	effects = &lights;
	m_tempEnts.MuzzleFlash_Strider(Gun(), 1);
	ASSERT_EQ(lights.lights.size(), 1u);
	EXPECT_EQ(lights.lights[0].key, Gun() + 0x40000000);
	EXPECT_EQ(lights.lights[0].origin, Vector(100, 0, 50));
	EXPECT_FLOAT_EQ(lights.lights[0].decay, lights.lights[0].radius * 20.0f);
	// Core particles fly along +x; arm particles along their arm, where they sit.
	for (const Particle* particle : LiveParticlesNamed("MuzzleFlash_Strider"))
	{
		const SimpleParticle* p = static_cast<const SimpleParticle*>(particle);
		// A particle at rest has no heading, and scaling by one over its length would divide by
		// zero.
		if (p->m_vecVelocity.LengthSqr() == 0.0f)
			continue;
		const Vector along = p->m_Pos * (1.0f / p->m_Pos.Length());
		const Vector heading = p->m_vecVelocity * (1.0f / p->m_vecVelocity.Length());
		// The dot product of two unit vectors is 1 only when they point the same way. This works
		// because the positions are in the attachment's space, measured from the muzzle; from the
		// world's origin the muzzle's height of 50 would tilt them off the heading.
		EXPECT_NEAR(DotProduct(along, heading), 1.0f, 1e-4f);
	}

	// The variable is global, so it is set back to 1 right after the one flash that needs it off.
	// That also means the flash after it can lose its light only through the missing attachment.
	muzzleflash_light.SetValueInt(0);
	m_tempEnts.MuzzleFlash_Strider(Gun(), 1);
	muzzleflash_light.SetValueInt(1);
	// Attachment 0 names none (a number the model lacks would still answer with the gun's place).
	m_tempEnts.MuzzleFlash_Strider(Gun(), 0);
	EXPECT_EQ(lights.lights.size(), 1u) << "no light when switched off or without the attachment";
	// Three flashes of 21 particles each: the first one, the one with lights off and the one
	// without an attachment.
	EXPECT_EQ(LiveParticlesNamed("MuzzleFlash_Strider").size(), 63u) << "the particles all the same";
	effects = saved;
}

TEST_F(GunfireTest, ThePlayersSpriteBurstOutranksAFullPoolOfLowPriorityObjects)
{
	const model_t* glow = modelinfo->GetModel(ClientTestHost().Engine().PrecacheModel("sprites/glow01.vmt", false));
	for (int i = 0; i < MAX_LIVE_TEMPENTS; ++i)
		m_tempEnts.RicochetSprite(Vector(static_cast<float>(i), 0, 0), glow, 0.0f, 1.0f);
	// The pool must be exactly full, or the sprites would simply take free places and nothing
	// would be replaced.
	ASSERT_EQ(m_tempEnts.LiveCount(), MAX_LIVE_TEMPENTS);
	m_tempEnts.MuzzleFlash(Vector(0, 0, 0), QAngle(0, 0, 0), 0, 0, true);
	int high = 0;
	m_tempEnts.ForEachLive([&](C_LocalTempEntity* temp) { high += temp->m_bHighPriority; });
	EXPECT_EQ(high, 8) << "eight sprites, each in the oldest low-priority object's place";
	EXPECT_EQ(m_tempEnts.LiveCount(), MAX_LIVE_TEMPENTS) << "and no room for the ninth";
}

TEST_F(GunfireTest, TracersOf256UnitsOrLessDrawNothing)
{
	struct Row
	{
		const char* what;
		// The tracers take different arguments, so each is wrapped to take just a start and an
		// end. A lambda without captures converts to this plain function pointer.
		void (*fire)(const Vector&, const Vector&);
	};
	const Row rows[] = {
		{"gunship", [](const Vector& a, const Vector& b) { FX_GunshipTracer(a, b, 5000, true); }},
		{"strider", [](const Vector& a, const Vector& b) { FX_StriderTracer(a, b, 5000, true); }},
		{"gauss", [](const Vector& a, const Vector& b) { FX_GaussTracer(a, b, 5000); }},
	};
	CHostEngineSound& sound = ClientTestHost().ClientEngineSound();
	for (const Row& row : rows)
	{
		List().Flush();
		const size_t plays = sound.m_plays.size();
		// The limit itself is tested: exactly 256 units must give neither a line nor a sound, and
		// one unit more gives a line.
		row.fire(Vector(0, 0, 64), Vector(256, 0, 64));
		EXPECT_EQ(List().Count(), 0) << row.what;
		EXPECT_EQ(sound.m_plays.size(), plays) << row.what;
		row.fire(Vector(0, 0, 64), Vector(257, 0, 64));
		EXPECT_EQ(List().Count(), 1) << row.what;
	}
	List().Flush();
}

TEST_F(GunfireTest, ALongTracerWithoutSpeedDrawsNoLineButStillWhizzes)
{
	// Heard from the view being drawn, the shots passing 10 units from the eye.
	BeginCurrentView(VIEW_ID_MAIN, Vector(0, 0, 64), QAngle(0, 0, 0));
	CHostEngineSound& sound = ClientTestHost().ClientEngineSound();
	struct Row
	{
		const char* what;
		void (*fire)(int velocity);
	} rows[] = {
		{"gunship", [](int v) { FX_GunshipTracer(Vector(-500, 10, 64), Vector(500, 10, 64), v, true); }},
		{"strider", [](int v) { FX_StriderTracer(Vector(-500, 10, 64), Vector(500, 10, 64), v, true); }},
	};
	for (const Row& row : rows)
		for (int velocity : {5000, 0})
		{
			g_engineGlobals->curtime += 1.0f; // past the last whiz's pause
			List().Flush();
			const size_t plays = sound.m_plays.size();
			row.fire(velocity);
			// The same shot is fired twice and only the speed differs, so a speed of 0 must cost
			// the line but not the whiz. Each shot is 1000 units long, well over the tracers'
			// minimum length.
			EXPECT_EQ(List().Count(), velocity > 0 ? 1 : 0) << row.what << " " << velocity;
			EXPECT_EQ(sound.m_plays.size(), plays + 1) << row.what << " " << velocity;
		}
	EndCurrentView();
	List().Flush();
}

TEST_F(GunfireTest, ADispatchedTracerStartsAtItsStartUnlessAskedForTheAttachment)
{
	CEffectData data;
	data.m_vStart = Vector(0, 0, 64);
	data.m_vOrigin = Vector(1000, 0, 64);
	data.m_nEntIndex = Gun();
	data.m_nAttachmentIndex = 2;
	List().Flush();
	DispatchEffectToCallback("Tracer", data);
	ASSERT_EQ(List().Count(), 1);
	// The attachment index is set here too, but without the flag it is ignored.
	EXPECT_EQ(static_cast<CFXDiscreetLine*>(List().EffectAt(0))->m_vecStart, Vector(0, 0, 64));

	data.m_fFlags = 2;
	List().Flush();
	DispatchEffectToCallback("Tracer", data);
	ASSERT_EQ(List().Count(), 1);
	EXPECT_EQ(static_cast<CFXDiscreetLine*>(List().EffectAt(0))->m_vecStart, Vector(0, 100, 50)) << "the attachment";
	EXPECT_EQ(GetTracerOrigin(data), Vector(0, 100, 50));
	data.m_nAttachmentIndex = 5;
	// Here a missing attachment falls back to the start in the effect data, not to the gun's own
	// place as a muzzle flash does.
	EXPECT_EQ(GetTracerOrigin(data), Vector(0, 0, 64)) << "no such attachment";
	List().Flush();
}

TEST_F(GunfireTest, DispatchedFlashesAndShellsNeedTheirEntity)
{
	CEffectData data;
	data.m_nEntIndex = 3000; // nobody
	data.m_fFlags = 1;
	DispatchEffectToCallback("MuzzleFlash", data);
	DispatchEffectToCallback("ShellEject", data);
	EXPECT_EQ(AllLiveParticles(), 0u);
	// Dispatched effects go to the global temp entity manager, which may not be set; no manager
	// counts as no temp entities.
	EXPECT_EQ(g_pTempEnts ? static_cast<CTempEnts*>(g_pTempEnts)->LiveCount() : 0, 0);

	// From the gun's second attachment, an onlooker's flash of kind 0: eight sprites upwards.
	data.m_nEntIndex = Gun();
	data.m_nAttachmentIndex = 2;
	data.m_fFlags = 0;
	DispatchEffectToCallback("MuzzleFlash", data);
	const std::vector<const Particle*> burst = LiveParticlesNamed("MuzzleFlash");
	ASSERT_EQ(burst.size(), 8u);
	for (const Particle* p : burst)
		EXPECT_GT(p->m_Pos.z, 50.0f);

	// An attachment the gun lacks: the flash comes from the gun itself, as the lookup answers.
	ClearParticles();
	m_gun->SetAbsOrigin(Vector(0, -300, 10));
	data.m_nAttachmentIndex = 9;
	DispatchEffectToCallback("MuzzleFlash", data);
	const std::vector<const Particle*> fromGun = LiveParticlesNamed("MuzzleFlash");
	ASSERT_EQ(fromGun.size(), 8u);
	for (const Particle* p : fromGun)
	{
		// The gun is not turned, so the flash runs along +x and only x varies; y and z stay
		// exactly at the gun's place.
		EXPECT_FLOAT_EQ(p->m_Pos.y, -300.0f);
		EXPECT_FLOAT_EQ(p->m_Pos.z, 10.0f);
	}
	m_gun->SetAbsOrigin(Vector(0, 0, 0));
}

TEST_F(GunfireTest, ADustPuffHasHalfItsSizeInMotesAndTheFirstStaysPut)
{
	// The count is half the size in whole motes, held between 1 and 32: 100 gives 50, cut to 32;
	// 20 gives 10; 1 gives 0, raised to 1. NaN fails every ordered comparison, so it too has to
	// end at 1 and not slip past the limits.
	struct Row
	{
		float size;
		size_t motes;
	} rows[] = {{100.0f, 32}, {1.0f, 1}, {20.0f, 10}, {0.0f, 1}, {-5.0f, 1}, {NAN, 1}};
	for (const Row& row : rows)
	{
		ClearParticles();
		FX_Dust(Vector(0, 0, 0), Vector(1, 0, 0), row.size, 400.0f);
		const std::vector<const Particle*> motes = LiveParticlesNamed("dust");
		ASSERT_EQ(motes.size(), row.motes) << row.size;
		size_t still = 0;
		for (const Particle* p : motes)
			still += static_cast<const SimpleParticle*>(p)->m_vecVelocity == Vector(0, 0, 0);
		// Exactly one mote has zero velocity, so a puff of a single mote doesn't move at all.
		EXPECT_EQ(still, 1u) << "the first alone: " << row.size;
	}
}
} // namespace

TEST_F(GunfireTest, AViewModelsFlashIsDrawnWhereTheViewModelsFieldOfViewShowsItsMuzzle)
{
	// The same particle 10 units to the muzzle's side, once for a view model's flash and once
	// for a gun in the world; seen from 100 units behind the muzzle along it.
	CHostMaterialSystem& host = ClientTestHost().Materials();
	// Returns the average y of the last draw's four corners, which is the sprite's centre whatever
	// its size. Nothing drawn gives 0, which the caller rules out before dividing by the result.
	auto drawnSideways = [&](int flags)
	{
		CSmartPtr<CLocalSpaceEmitter> emitter = CLocalSpaceEmitter::Create("FovProbe", EntityHandleOf(Gun()), 1, flags);
		SimpleParticle* p = emitter->AddSimpleParticle(emitter->GetPMaterial("effects/muzzleflash1"),
													   Vector(0, 10, 0), 1.0f, 2);
		p->m_uchStartAlpha = p->m_uchEndAlpha = 255;
		p->m_uchStartSize = p->m_uchEndSize = 2;
		host.BeginFrame(1);
		BeginCurrentView(VIEW_ID_MAIN, Vector(0, 0, 50), QAngle(0, 0, 0), 28400.0f, 90.0f);
		// The drawing has to happen between beginning and ending the view, because the correction
		// depends on that view's 90 degree field of view and position.
		emitter->GetBinding().DrawModel(1);
		EndCurrentView();
		float sideways = 0.0f;
		if (!host.Draws().empty())
			for (const HostDrawVertex& v : host.Draws().back().vertices)
				sideways += v.position.y / 4.0f;
		return sideways;
	};
	const float saved = CurrentViewModelFov();
	SetCurrentViewModelFov(54.0f);
	const float world = drawnSideways(0);
	// Half of 54 degrees is 27, whose tangent is about 0.51, against 1 for half of 90. The point
	// 10 units to the side is therefore drawn about 19.6 units out.
	const float viewModel = drawnSideways(LOCALSPACE_VIEWMODEL);
	SetCurrentViewModelFov(saved);
	ASSERT_NE(world, 0.0f);
	// tan(45°) / tan(27°): the world's wider view shows the view model's point that much farther out.
	EXPECT_NEAR(viewModel / world, 1.0f / std::tan(27.0f * 3.14159265f / 180.0f), 1e-3f);
	ClearParticles();
}

// A flash follows the gun it was made on: once that gun is gone, a gun that takes its slot
// moves nothing.
TEST_F(GunfireTest, ALocalSpaceFlashKeepsToItsOwnGunAfterTheSlotIsTaken)
{
	// A gun whose muzzle stands elsewhere.
	class CFarGun final : public C_BaseEntity
	{
	public:
		bool GetAttachment(int, Vector& origin, QAngle& angles) override
		{
			origin = Vector(300, 0, 50);
			angles = QAngle(0, 0, 0);
			return true;
		}
	};
	// Two guns the server sent, one after the other at the same index.
	constexpr int kIndex = 1500;
	// The slot must be free at the start, or the test would not be about these two guns.
	ASSERT_EQ(ClientEntityList().GetBaseEntity(kIndex), nullptr);
	auto* first = new CTestGun;
	ASSERT_TRUE(first->Init(kIndex, 1));
	CSmartPtr<CLocalSpaceEmitter> emitter = CLocalSpaceEmitter::Create("SlotProbe", EntityHandleOf(kIndex), 1, 0);
	emitter->AddSimpleParticle(emitter->GetPMaterial("effects/muzzleflash1"), Vector(0, 0, 0), 10.0f, 2);
	EXPECT_EQ(emitter->GetSortOrigin(), Vector(100, 0, 50)) << "the muzzle of the gun it was made on";
	// This empties the slot while the emitter lives on, so its handle now names a gun that is
	// gone.
	first->Release();
	auto* second = new CFarGun;
	ASSERT_TRUE(second->Init(kIndex, 2));
	ASSERT_EQ(ClientEntityList().GetBaseEntity(kIndex), second);
	emitter->GetBinding().SetBBox(Vector(-1, -1, -1), Vector(1, 1, 1), false);
	// This is where the emitter would follow its attachment. Looked up by index alone, it would
	// find the second gun and jump to (300, 0, 50); it must keep the last place it had from its
	// own gun.
	emitter->Update(0.1f);
	EXPECT_EQ(emitter->GetSortOrigin(), Vector(100, 0, 50)) << "the other gun's muzzle does not take it";
	second->Release();
}
