// The base game's gunfire effects under the host: the line tracers' rows, the
// pulse rifle's own-shot tracer, the vehicle muzzle flashes with and without their
// light, and when the airboat gun's impact is heard.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/clientsideeffects.h"
#include "client/effects/fx_impact.h"
#include "client/effects/fx_line.h"
#include "client/effects/particles_test_util.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/fx_kr2_gunfire.h"
#include "client/gameplay/kr2_effects_test_util.h"
#include "client/physics/physics.h"
#include "client/view/viewrender_state.h"
#include "client/player/c_baseplayer.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/physics_engine.h"
#include "shared/effects/effect_data.h"

extern ConVar muzzleflash_light;

namespace
{
// A gun whose muzzle (attachment 1) sits at (100, 0, 50) pointing along +x.
class CMuzzleEntity final : public C_BaseEntity
{
public:
	bool GetAttachment(int number, Vector& origin, QAngle& angles) override
	{
		if (number != 1)
			return false;
		origin = Vector(100, 0, 50);
		angles = QAngle(0, 0, 0);
		return true;
	}
};

// Keeps the lights the flashes ask for.
class CLightLog final : public IEngineEffects
{
public:
	CLightLog() : m_previous(effects) { effects = this; }
	~CLightLog() { effects = m_previous; }
	int32_t DecalIndexFromName(const char*) override { return -1; }
	DynamicLight* AllocateDynamicLight(int32_t key) override
	{
		lights.emplace_back();
		lights.back().key = key;
		return &lights.back();
	}
	DynamicLight* AllocateEntityLight(int32_t) override { return nullptr; }
	void DecalShoot(int, int, const model_t*, const Vector&, const QAngle&, const Vector&, const Vector*, int) override
	{
	}
	std::deque<DynamicLight> lights;

private:
	IEngineEffects* m_previous;
};

std::vector<std::string> g_sounds;
void KeepSound(const char* name, const Vector&) { g_sounds.emplace_back(name ? name : ""); }

class Kr2GunfireTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level = std::make_unique<ClientLevel>("office1");
		ASSERT_TRUE(m_level->Started());
		m_gun = new CMuzzleEntity;
		ASSERT_TRUE(m_gun->InitializeAsClientEntity(nullptr, 0));
		List().Flush();
		ClearParticles();
		g_sounds.clear();
	}
	void TearDown() override
	{
		SetImpactSoundRoute(nullptr);
		List().Flush();
		ClearParticles();
		m_gun->Release();
		m_level.reset();
	}
	int Gun() const { return m_gun->GetRefEHandle().GetEntryIndex(); }
	static CEffectsList& List() { return *static_cast<CEffectsList*>(g_pEffectsList); }
	template <class T> static std::vector<T*> Effects()
	{
		std::vector<T*> found;
		for (int i = 0; i < List().Count(); ++i)
			if (auto* e = dynamic_cast<T*>(List().EffectAt(i)))
				found.push_back(e);
		return found;
	}

	std::unique_ptr<ClientLevel> m_level;
	CMuzzleEntity* m_gun = nullptr;
};

TEST_F(Kr2GunfireTest, LineTracersFollowTheirRow)
{
	struct Row
	{
		const char* effect;
		float distance;
		float scale;
		bool drawn;
		float speed; // when drawn
		float width;
	};
	const Row rows[] = {
		{"AirboatGunHeavyTracer", 64.0f, 0.0f, false, 0, 0},
		{"AirboatGunHeavyTracer", 65.0f, 0.0f, true, 8000, 5},
		{"AirboatGunHeavyTracer", 500.0f, 3000.0f, true, 3000, 5},
		{"AirboatGunTracer", 64.0f, 0.0f, false, 0, 0},
		{"AirboatGunTracer", 65.0f, 0.0f, true, 10000, 2},
		{"HelicopterTracer", 256.0f, 0.0f, false, 0, 0},
		{"HelicopterTracer", 257.0f, 0.0f, true, 8000, 5},
		{"HelicopterTracer", 600.0f, 2500.0f, true, 2500, 5},
	};
	CFixedRandom random(1.0f);
	for (const Row& row : rows)
	{
		List().Flush();
		CEffectData data;
		data.m_vStart = Vector(0, 0, 64);
		data.m_vOrigin = Vector(0, row.distance, 64);
		data.m_flScale = row.scale;
		DispatchEffectToCallback(row.effect, data);
		const std::string what = std::string(row.effect) + " " + std::to_string(row.distance);
		const std::vector<CFXDiscreetLine*> lines = Effects<CFXDiscreetLine>();
		ASSERT_EQ(lines.size(), row.drawn ? 1u : 0u) << what;
		if (!row.drawn)
			continue;
		const CFXDiscreetLine& line = *lines[0];
		EXPECT_EQ(line.m_flVelocity, row.speed) << what;
		EXPECT_EQ(line.m_flWidth, row.width) << what;
		EXPECT_EQ(line.m_flClipLength, row.distance) << what;
		EXPECT_NEAR(line.m_vecDirection.y, 1.0f, 1e-6f) << what;
		// The streak's life carries it and its length past the end.
		EXPECT_NEAR(line.m_flLife, (line.m_flLength + row.distance) / row.speed, 1e-6f) << what;
	}
}

TEST_F(Kr2GunfireTest, AHelicopterRoundFliesByWithItsFlagWhetherOrNotItsStreakIsDrawn)
{
	CHostEngineSound& sound = ClientTestHost().ClientEngineSound();
	// The view stands on the round's path, halfway along.
	struct Row
	{
		float distance;
		int flags;
		bool streak, heard;
	} rows[] = {{200.0f, 1, false, true}, {600.0f, 1, true, true}, {200.0f, 0, false, false}, {600.0f, 0, true, false}};
	for (const Row& row : rows)
	{
		List().Flush();
		BeginCurrentView(VIEW_ID_MAIN, Vector(0, row.distance / 2, 64), QAngle(0, 0, 0));
		BulletWhizNextTime() = 0.0f;
		CEffectData data;
		data.m_vStart = Vector(0, 0, 64);
		data.m_vOrigin = Vector(0, row.distance, 64);
		data.m_fFlags = row.flags;
		const size_t before = sound.m_plays.size();
		DispatchEffectToCallback("HelicopterTracer", data);
		EXPECT_EQ(Effects<CFXDiscreetLine>().size(), row.streak ? 1u : 0u) << row.distance;
		EXPECT_EQ(sound.m_plays.size() > before, row.heard) << row.distance << " flags " << row.flags;
		EndCurrentView();
	}
}

TEST_F(Kr2GunfireTest, TheLocalPlayersPulseRifleShotStartsRightOfAndBelowTheData)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	engine->SetViewAngles(QAngle(0, 90, 0)); // facing +y: right is +x
	CFixedRandom random(0.0f);               // no extra step along the shot
	CEffectData data;
	data.m_vStart = Vector(10, 20, 30);
	data.m_vOrigin = Vector(14, 2020, 29.5f);
	data.m_nEntIndex = player->entindex();
	DispatchEffectToCallback("AR2Tracer", data);
	const std::vector<CFXStaticLine*> lines = Effects<CFXStaticLine>();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_NEAR(lines[0]->m_vecStart.x, 14.0f, 1e-4f);
	EXPECT_NEAR(lines[0]->m_vecStart.y, 20.0f, 1e-4f);
	EXPECT_NEAR(lines[0]->m_vecStart.z, 29.5f, 1e-4f);
	// The first length drawn (256) is short of the 2000-unit shot: a second draw decides it.
	EXPECT_NEAR((lines[0]->m_vecEnd - lines[0]->m_vecStart).Length(), 256.0f, 1e-3f);
	EXPECT_TRUE(Effects<CFXDiscreetLine>().empty());

	// Someone else's shot (or one without an entity) is a moving streak from the data's start.
	List().Flush();
	data.m_nEntIndex = 0;
	data.m_flScale = 0.0f; // no speed given: the default
	DispatchEffectToCallback("AR2Tracer", data);
	const std::vector<CFXDiscreetLine*> streaks = Effects<CFXDiscreetLine>();
	ASSERT_EQ(streaks.size(), 1u);
	EXPECT_EQ(streaks[0]->m_vecStart, data.m_vStart);
	EXPECT_EQ(streaks[0]->m_flVelocity, 8000.0f);
	// A given speed is kept whole: a fraction cut off would leave a speed under 1 at 0.
	List().Flush();
	data.m_flScale = 0.5f;
	DispatchEffectToCallback("AR2Tracer", data);
	ASSERT_EQ(Effects<CFXDiscreetLine>().size(), 1u);
	EXPECT_EQ(Effects<CFXDiscreetLine>()[0]->m_flVelocity, 0.5f);
	engine->SetViewAngles(QAngle(0, 0, 0));
}

TEST_F(Kr2GunfireTest, VehicleFlashesPlaceTheirSpritesAndLightUnlessLightsAreOff)
{
	struct Row
	{
		const char* effect;
		size_t particles;
		float farthest; // with every draw at its range's top
		int exponent;
		float radius;
	};
	// Airboat: k 2.5, the sixth sprite 6 × 2.5 × 6 = 90 out, then the core at the muzzle.
	const Row rows[] = {{"AirboatMuzzleFlash", 7, 90.0f, 5, 128.0f},
						{"ChopperMuzzleFlash", 6, 2.0f * 4.5f * 6.0f, 6, 256.0f},
						{"GunshipMuzzleFlash", 1, 2.0f * 4.5f, 6, 256.0f}};
	CFixedRandom random(1.0f);
	for (int light = 1; light >= 0; --light)
	{
		muzzleflash_light.SetValueInt(light);
		for (const Row& row : rows)
		{
			ClearParticles();
			CLightLog lights;
			CEffectData data;
			data.m_nEntIndex = Gun();
			data.m_nAttachmentIndex = 1;
			DispatchEffectToCallback(row.effect, data);
			const std::vector<const Particle*> sprites = LiveParticlesNamed("MuzzleFlash");
			ASSERT_EQ(sprites.size(), row.particles) << row.effect;
			float farthest = 0.0f;
			for (const Particle* p : sprites)
				farthest = std::max(farthest, p->m_Pos.x);
			EXPECT_NEAR(farthest, row.farthest, 1e-3f) << row.effect;
			ASSERT_EQ(lights.lights.size(), light ? 1u : 0u) << row.effect;
			if (!light)
				continue;
			const DynamicLight& l = lights.lights[0];
			EXPECT_EQ(l.key, Gun() + 0x40000000);
			EXPECT_EQ(l.origin, Vector(100, 0, 50));
			EXPECT_EQ(l.exponent, row.exponent);
			EXPECT_EQ(l.radius, row.radius);
			EXPECT_EQ(l.decay, row.radius * 20.0f);
		}
	}
	muzzleflash_light.SetValueInt(1);

	// A missing attachment makes nothing at all.
	ClearParticles();
	CLightLog lights;
	CEffectData data;
	data.m_nEntIndex = Gun();
	data.m_nAttachmentIndex = 3;
	DispatchEffectToCallback("AirboatMuzzleFlash", data);
	EXPECT_EQ(AllLiveParticles(), 0u);
	EXPECT_TRUE(lights.lights.empty());
}

TEST_F(Kr2GunfireTest, ImpactsAreHeardByTheirRules)
{
	SetImpactSoundRoute(KeepSound);
	struct Row
	{
		const char* effect;
		bool withEntity;
		size_t sounds;
	};
	// The airboat gun's flash stands in for its sound; every other impact is heard both ways.
	const Row rows[] = {{"AirboatGunImpact", true, 0},  {"AirboatGunImpact", false, 1}, {"HelicopterImpact", true, 1},
						{"HelicopterImpact", false, 1}, {"Impact", false, 1},           {"ImpactJeep", false, 1},
						{"ImpactGauss", false, 1}};
	for (const Row& row : rows)
	{
		g_sounds.clear();
		CEffectData data;
		data.m_vStart = Vector(0, 0, 64);
		data.m_vOrigin = Vector(0, 200, 64);
		data.m_nEntIndex = row.withEntity ? Gun() : 4000;
		data.m_nSurfaceProp = static_cast<short>(g_SurfaceProps->GetSurfaceIndex("concrete"));
		DispatchEffectToCallback(row.effect, data);
		EXPECT_EQ(g_sounds.size(), row.sounds) << row.effect << (row.withEntity ? " with" : " without");
	}
}

TEST_F(Kr2GunfireTest, ThePulseRifleBallsExplosionFlashesAndStreaksUpTheNormal)
{
	CFixedRandom random(1.0f);
	CEffectData data;
	data.m_vOrigin = Vector(0, 0, 0);
	data.m_vNormal = Vector(0, 0, 1);
	data.m_flRadius = 100.0f;
	DispatchEffectToCallback("AR2Explosion", data);
	const std::vector<CFXQuad*> quads = Effects<CFXQuad>();
	const std::vector<CFXLine*> lines = Effects<CFXLine>();
	ASSERT_EQ(quads.size(), 1u);
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(quads[0]->m_FXData.m_flStartScale, 100.0f);
	EXPECT_EQ(quads[0]->m_FXData.m_flEndScale, 400.0f);
	EXPECT_EQ(quads[0]->m_FXData.m_flDieTime, 0.75f);
	// s = 15: the first streak runs 60 up, widening 60 → 75; the second (range 16..3.75, taken as
	// written) ends at its top, 3.75, and lives 0.1 s less.
	EXPECT_NEAR(lines[0]->m_FXData.m_vecEnd.z, 60.0f, 1e-4f);
	EXPECT_NEAR(lines[0]->m_FXData.m_flStartScale, 60.0f, 1e-4f);
	EXPECT_NEAR(lines[0]->m_FXData.m_flEndScale, 75.0f, 1e-4f);
	EXPECT_NEAR(lines[1]->m_FXData.m_vecEnd.z, 3.75f, 1e-4f);
	EXPECT_NEAR(lines[1]->m_FXData.m_flDieTime, 0.65f, 1e-6f);
	// life, yaw, yaw speed, coin, length, speed, coin, length, speed.
	EXPECT_EQ(random.draws, 9);
}
} // namespace
