// The client's own shots in the damage-demo room (walls, a crate, a pool):
// the ammunition check, tracers by the class-wide count, water splashes,
// blood, and a picture of a twelve-pellet shot from above.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/effects.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/c_shot_effects.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "platform/engine/random.h"
#include "shared/gameplay/shot_spread.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/iclientrender.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "client/view/cliententitylist.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "shared/entity/bulletinfo.h"
#include "shared/gameplay/ammodef.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
class CShooter : public C_BaseEntity
{
public:
	CShooter() { InitializeAsClientEntity(nullptr, 0); }
};

void SetShotVar(const char* name, const char* value) { cvar->FindVar(name)->SetValueString(value); }

// A tracer on every kind: type 1 draws tracers; splashes 4 to 8.
int TracerAmmo()
{
	CAmmoDef* ammo = GetAmmoDef();
	if (ammo->Index("client_test_tracer") < 0)
		ammo->AddAmmoTypeByValue("client_test_tracer", 0x2, 1, 0, 0, 100, 100.0f, 0);
	return ammo->Index("client_test_tracer");
}

std::vector<std::string> Lines(const char* prefix)
{
	std::vector<std::string> lines;
	for (const std::string& line : ShotEffectsLog())
	{
		if (line.rfind(prefix, 0) == 0)
			lines.push_back(line);
	}
	return lines;
}

class ClientShots : public ::testing::Test
{
protected:
	void SetUp() override
	{
		KeepShotEffects(true);
		ShotEffectsLog().clear();
	}
	void TearDown() override
	{
		KeepShotEffects(false);
		m_shooter->Release();
		SetShotVar("developer", "0");
		SetShotVar("g_Language", "0");
	}
	BulletFireInfo_t Shot(const Vector& direction, int shots = 1)
	{
		BulletFireInfo_t info;
		info.m_iShots = shots;
		// Beside client 1's player, which stands at the middle of the room.
		info.m_vecSrc = Vector(-380, -100, 36);
		info.m_vecDirShooting = direction;
		info.m_iAmmoType = TracerAmmo();
		info.m_iDamage = 4;
		info.m_iTracerFreq = 0;
		return info;
	}

	ClientLevel m_level{"damage_demo"};
	CShooter* m_shooter = new CShooter;
};
} // namespace

TEST_F(ClientShots, AnAmmunitionTypeOutsideTheTableFiresNothing)
{
	SetShotVar("developer", "1");
	SetShotVar("r_visualizetraces", "1");
	TracerAmmo();
	const std::vector<std::string>& overlay = ClientTestHost().DebugOverlay().m_log;
	for (int type : {-1, GetAmmoDef()->NumAmmoTypes(), 9999})
	{
		ShotEffectsLog().clear();
		BulletFireInfo_t info = Shot(Vector(1, 0, 0), 3);
		info.m_iAmmoType = type;
		info.m_iTracerFreq = 1;
		const int count = C_BaseEntity::TracerShotCount();
		const size_t drawn = overlay.size();
		qv::LogCapture log;
		m_shooter->FireBullets(info);
		EXPECT_TRUE(log.Contains("ERROR: Undefined ammo type!")) << type;
		// The first shot's trace is made before the type is looked at; the firing stops there.
		EXPECT_EQ(overlay.size(), drawn + 1) << type;
		EXPECT_TRUE(ShotEffectsLog().empty()) << type;
		EXPECT_EQ(C_BaseEntity::TracerShotCount(), count) << type;
	}
	SetShotVar("r_visualizetraces", "0");
	// Type 0, the table's empty first slot, fires with no damage type of its own.
	ShotEffectsLog().clear();
	BulletFireInfo_t info = Shot(Vector(1, 0, 0));
	info.m_iAmmoType = 0;
	qv::LogCapture log;
	m_shooter->FireBullets(info);
	EXPECT_FALSE(log.Contains("ERROR: Undefined ammo type!"));
	EXPECT_EQ(Lines("Impact").size(), 1u);
}

namespace
{
// A player of the client's own, so its shots take the prediction seed.
class CShootingPlayer : public C_BasePlayer
{
public:
	CShootingPlayer() { InitializeAsClientEntity(nullptr, 0); }
};

// The directions of the impacts in the shot log, from their start to their end.
std::vector<Vector> ImpactDirections()
{
	std::vector<Vector> directions;
	for (const std::string& line : Lines("Impact"))
	{
		Vector start, end;
		if (sscanf(line.c_str(), "Impact at %f %f %f from %f %f %f", &end.x, &end.y, &end.z, &start.x, &start.y,
				   &start.z) != 6)
			continue;
		Vector d = end - start;
		d *= 1.0f / d.Length();
		directions.push_back(d);
	}
	return directions;
}
} // namespace

TEST_F(ClientShots, APlayersSpreadIsTheServersForTheCommandsSeed)
{
	CShootingPlayer* player = new CShootingPlayer;
	BulletFireInfo_t info = Shot(Vector(1, 0, 0), 6);
	info.m_vecSpread = Vector(0.08f, 0.08f, 0);
	constexpr int kSeed = 0x1234; // only the low 8 bits count
	C_BaseEntity::SetPredictionRandomSeed(kSeed);
	player->FireBullets(info);
	const std::vector<Vector> fired = ImpactDirections();
	ShotEffectsLog().clear();
	enginerandom->SetSeed(99); // whatever the stream held before does not matter
	player->FireBullets(info);
	const std::vector<Vector> again = ImpactDirections();
	C_BaseEntity::SetPredictionRandomSeed(-1);
	player->Release();

	// The server draws each shot of a player after seeding the stream with the seed, one up per shot.
	ASSERT_EQ(fired.size(), 6u);
	ASSERT_EQ(again.size(), 6u);
	int seed = kSeed & 255;
	for (size_t i = 0; i < fired.size(); ++i)
	{
		enginerandom->SetSeed(seed++);
		CShotSpread spread(info.m_vecDirShooting);
		const Vector server = spread.ApplySpread(info.m_vecSpread, 1.0f);
		const Vector unit = server * (1.0f / server.Length());
		EXPECT_LT((fired[i] - unit).Length(), 0.02f) << "shot " << i;
		EXPECT_LT((again[i] - fired[i]).Length(), 1e-4f) << "shot " << i;
	}
}

TEST_F(ClientShots, ADecalTraceMarksTheTracesEndWithTheEnginesDecal)
{
	TraceResult trace;
	trace.startpos = Vector(-380, -100, 36);
	trace.endpos = Vector(-380, -100, 0);
	const int index = effects->DecalIndexFromName("decals/concrete/shot1");
	ASSERT_GE(index, 0);
	CHostClientRenderServices::Effects& engineEffects = ClientTestHost().ClientRender().effects;
	std::vector<std::string>& decals = engineEffects.decals;
	// On the world it hit, through the temporary-entity system: the engine shoots it at the end.
	trace.m_pEnt = g_EntityList.GetBaseEntity(0);
	ASSERT_NE(trace.m_pEnt, nullptr);
	decals.clear();
	m_shooter->DecalTrace(trace, "decals/concrete/shot1");
	m_shooter->DecalTrace(trace, nullptr);
	EXPECT_EQ(decals, (std::vector<std::string>{"decal " + std::to_string(index) + " ent 0 at -380 -100 0 flags 0"}));
	// A hitbox on the world names static prop hitbox - 1.
	trace.hitbox = 2;
	engineEffects.shots.clear();
	m_shooter->DecalTrace(trace, "decals/concrete/shot1");
	ASSERT_EQ(engineEffects.shots.size(), 1u);
	EXPECT_EQ(engineEffects.shots[0].entityIndex, -1 - 1);
	EXPECT_EQ(engineEffects.shots[0].decalIndex, index);
	trace.hitbox = 0;
	// A trace that names nothing it hit leaves no decal.
	trace.m_pEnt = nullptr;
	decals.clear();
	m_shooter->DecalTrace(trace, "decals/concrete/shot1");
	EXPECT_TRUE(decals.empty());
}

TEST_F(ClientShots, TheMultiDamageSumCollectsHitsPerTargetAndIsNeverApplied)
{
	CShooter* first = new CShooter;
	CShooter* second = new CShooter;
	first->m_nTakeDamage = 1;
	TraceResult trace;
	trace.endpos = Vector(0, 0, 10);
	CTakeDamageInfo hit(m_shooter, m_shooter, 4.0f, DMG_BULLET);
	CalculateBulletDamageForce(&hit, TracerAmmo(), Vector(1, 0, 0), trace.endpos);

	ClearMultiDamage();
	first->DispatchTraceAttack(hit, Vector(1, 0, 0), trace);
	first->DispatchTraceAttack(hit, Vector(1, 0, 0), trace);
	second->DispatchTraceAttack(hit, Vector(1, 0, 0), trace);
	EXPECT_EQ(g_MultiDamage.GetTarget(), first) << "an entity that takes no damage adds nothing";
	EXPECT_FLOAT_EQ(g_MultiDamage.GetDamage(), 8.0f);
	EXPECT_EQ(g_MultiDamage.GetAttacker(), m_shooter);

	// Another target: the sum so far is dropped, not applied, and a new one starts.
	AddMultiDamage(hit, second);
	EXPECT_EQ(g_MultiDamage.GetTarget(), second);
	EXPECT_FLOAT_EQ(g_MultiDamage.GetDamage(), 4.0f);

	// Applying drops a sum whose target exists and keeps one whose target is gone.
	ApplyMultiDamage();
	EXPECT_EQ(g_MultiDamage.GetTarget(), nullptr);
	EXPECT_FLOAT_EQ(g_MultiDamage.GetDamage(), 0.0f);
	AddMultiDamage(hit, first);
	first->Release();
	ApplyMultiDamage();
	EXPECT_FLOAT_EQ(g_MultiDamage.GetDamage(), 4.0f) << "left as it was";
	ClearMultiDamage();
	EXPECT_FLOAT_EQ(g_MultiDamage.GetDamage(), 0.0f);
	second->Release();
}

// Walls added to the room while it runs, each nearer the shooter than the last
// and up to the whole map wide: the shot's tracer ends on the newest one.
TEST_F(ClientShots, ShotsStopAtWallsOfAnySizeAddedToTheWorld)
{
	struct Row
	{
		float x, side;
		const char* tracer;
	} rows[] = {{100, 1200, "tracer -380.0 -100.0 36.0 to 100.0 -100.0 36.0"},
				{-100, 4000, "tracer -380.0 -100.0 36.0 to -100.0 -100.0 36.0"},
				{-200, 32000, "tracer -380.0 -100.0 36.0 to -200.0 -100.0 36.0"}};
	BulletFireInfo_t info = Shot(Vector(1, 0, 0));
	info.m_iTracerFreq = 1;
	for (const Row& row : rows)
	{
		const float half = row.side * 0.5f;
		ClientTestHost().EngineTrace().AddWorldBox(Vector(row.x, -half, -half), Vector(row.x + 8, half, half), 1);
		ShotEffectsLog().clear();
		m_shooter->FireBullets(info);
		ASSERT_EQ(Lines("tracer").size(), 1u) << row.side;
		EXPECT_EQ(Lines("tracer")[0].rfind(row.tracer, 0), 0u) << Lines("tracer")[0];
	}
}

TEST_F(ClientShots, TracersFollowTheClassWideShotCount)
{
	// Line the class-wide count up on a multiple of three first.
	BulletFireInfo_t info = Shot(Vector(1, 0, 0));
	info.m_iTracerFreq = 1;
	while (C_BaseEntity::TracerShotCount() % 3 != 0)
		m_shooter->FireBullets(info);
	ShotEffectsLog().clear();
	info.m_iTracerFreq = 3;
	std::vector<size_t> traced;
	for (size_t shot = 1; shot <= 7; ++shot)
	{
		const size_t before = Lines("tracer").size();
		m_shooter->FireBullets(info);
		if (Lines("tracer").size() > before)
			traced.push_back(shot);
	}
	EXPECT_EQ(traced, (std::vector<size_t>{1, 4, 7}));
	ASSERT_FALSE(Lines("tracer").empty());
	EXPECT_EQ(Lines("tracer")[0].rfind("tracer -380.0 -100.0 36.0 to 496.0 -100.0 36.0", 0), 0u) << Lines("tracer")[0];
}

TEST_F(ClientShots, AShotIntoThePoolSplashesAndUnderwaterFlagsDecideTheImpact)
{
	// From above the pool (water to z 48 over x -128..128, y 200..400) down to its floor.
	const Vector source(-200, 100, 100);
	Vector down = Vector(0, 350, 0) - source;
	NormalizeVector(down);
	const struct
	{
		int flags;
		size_t impacts, ragdollImpacts;
	} cases[] = {{0, 0, 1}, {FIRE_BULLETS_ALLOW_WATER_SURFACE_IMPACTS, 1, 0}, {FIRE_BULLETS_DONT_HIT_UNDERWATER, 0, 0}};
	for (const auto& c : cases)
	{
		ShotEffectsLog().clear();
		BulletFireInfo_t info = Shot(down);
		info.m_vecSrc = source;
		info.m_nFlags = c.flags;
		m_shooter->FireBullets(info);
		ASSERT_EQ(Lines("gunshotsplash").size(), 1u) << c.flags;
		float x, y, z, scale;
		int flags;
		ASSERT_EQ(sscanf(Lines("gunshotsplash")[0].c_str(), "gunshotsplash at %f %f %f scale %f flags %d", &x, &y,
						 &z, &scale, &flags),
				  5);
		EXPECT_NEAR(z, 48.0f, 0.5f) << "at the surface";
		EXPECT_GE(scale, 4.0f);
		EXPECT_LE(scale, 8.0f);
		EXPECT_EQ(flags, 0) << "water, not slime";
		EXPECT_EQ(Lines("Impact").size(), c.impacts) << c.flags;
		EXPECT_EQ(Lines("RagdollImpact").size(), c.ragdollImpacts) << c.flags;
	}
}

TEST_F(ClientShots, BloodByColourLanguageAndViolenceSettings)
{
	const struct
	{
		int colour;
		const char* language;
		const char* first; // prefix of the first effect, "" none
		const char* never;
	} cases[] = {
		{247, "0", "bloodstream colour 247", "sparks"},
		{247, "1", "bloodstream colour 0", "sparks"},
		{20, "0", "sparks", "bloodstream"},
		{-1, "0", "", "bloodstream"},
	};
	for (const auto& c : cases)
	{
		ShotEffectsLog().clear();
		SetShotVar("g_Language", c.language);
		SpawnBloodDrips(Vector(1, 2, 3), Vector(0, 0, 1), c.colour, 10);
		if (c.first[0])
		{
			ASSERT_FALSE(ShotEffectsLog().empty()) << c.colour;
			EXPECT_EQ(ShotEffectsLog()[0].rfind(c.first, 0), 0u) << ShotEffectsLog()[0];
		}
		else
		{
			EXPECT_TRUE(ShotEffectsLog().empty()) << c.colour;
		}
		EXPECT_TRUE(Lines(c.never).empty()) << c.colour;
	}
	// Violence settings off: no blood of that colour.
	SetShotVar("violence_ablood", "0");
	EXPECT_FALSE(UTIL_BloodAllowed(20));
	SetShotVar("violence_ablood", "1");
	EXPECT_TRUE(UTIL_BloodAllowed(20));
	ShotEffectsLog().clear();
	SpawnBloodDrips(Vector(1, 2, 3), Vector(0, 0, 1), 247, 0);
	EXPECT_TRUE(ShotEffectsLog().empty()) << "no amount, no blood";
}

namespace
{
// Keeps the impact effects it is asked to play.
class CBleeder : public C_BaseEntity
{
public:
	CBleeder() { InitializeAsClientEntity(nullptr, 0); }
	void ImpactTrace(const TraceResult& trace, int damageType, const char* effectName) override
	{
		played.push_back(effectName ? effectName : "");
		C_BaseEntity::ImpactTrace(trace, damageType, effectName);
	}
	std::vector<std::string> played;
};
} // namespace

TEST_F(ClientShots, ABloodImpactIsPlayedByTheEntityItHit)
{
	CBleeder* hit = new CBleeder;
	const struct
	{
		int colour;
		float fraction;
		const char* effect; // null: none
	} cases[] = {{247, 0.5f, "Blood"}, {3, 0.5f, "YellowBlood"}, {247, 1.0f, nullptr}, {-1, 0.5f, nullptr}};
	for (const auto& c : cases)
	{
		hit->played.clear();
		TempEntsLog().clear();
		TraceResult trace;
		trace.startpos = Vector(0, 0, 0);
		trace.endpos = Vector(10, 20, 30);
		trace.fraction = c.fraction;
		trace.m_pEnt = hit;
		UTIL_BloodImpact(trace, c.colour);
		if (!c.effect)
		{
			EXPECT_TRUE(hit->played.empty()) << c.colour << " " << c.fraction;
			continue;
		}
		ASSERT_EQ(hit->played.size(), 1u) << c.colour;
		EXPECT_EQ(hit->played[0], c.effect);
		// The effect itself goes out, at the trace's end, naming the entity it hit (a client-only one: -1).
		const std::string wanted = std::string("effect ") + c.effect + " ent=" + std::to_string(hit->entindex());
		bool sent = false;
		for (const std::string& line : TempEntsLog())
			sent |= line.rfind(wanted, 0) == 0 && line.find("at 10.0 20.0 30.0") != std::string::npos;
		EXPECT_TRUE(sent) << wanted;
	}
	hit->Release();
}

TEST_F(ClientShots, ClientShotsPicture)
{
	constexpr int kSize = 512;
	auto px = [](float x) { return static_cast<int>(std::lround((x + 512.0f) * 0.5f)); };
	auto py = [](float y) { return static_cast<int>(std::lround((512.0f - y) * 0.5f)); };
	BulletFireInfo_t info = Shot(Vector(1, 0, 0), 12);
	info.m_vecSpread = Vector(0.2f, 0.05f, 0);
	info.m_iTracerFreq = 2;
	m_shooter->FireBullets(info);
	const std::vector<std::string> impacts = Lines("Impact");
	ASSERT_EQ(impacts.size(), 12u) << "every pellet stops at a wall or the crate";

	CHostGui gui;
	gui.SetScreenSize(kSize, kSize);
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	for (const CHostEngineTrace::WorldBox& box : ClientTestHost().EngineTrace().World())
	{
		if (box.maxs.z <= 0.0f)
			continue;
		if (box.contents & 0x20)
			surface.SetDrawColor(40, 90, 160, 255);
		else
			surface.SetDrawColor(150, 150, 160, 255);
		surface.FillRect(px(box.mins.x), py(box.maxs.y), px(box.maxs.x), py(box.mins.y));
	}
	float x0, y0, z0, x1, y1, z1;
	surface.SetDrawColor(250, 230, 80, 255);
	for (const std::string& line : impacts)
	{
		ASSERT_EQ(sscanf(line.c_str(), "Impact at %f %f %f from %f %f %f", &x1, &y1, &z1, &x0, &y0, &z0), 6) << line;
		surface.DrawLine(px(x0), py(y0), px(x1), py(y1));
	}
	surface.SetDrawColor(255, 255, 255, 255);
	for (const std::string& line : Lines("tracer"))
	{
		ASSERT_EQ(sscanf(line.c_str(), "tracer %f %f %f to %f %f %f", &x0, &y0, &z0, &x1, &y1, &z1), 6) << line;
		surface.DrawLine(px(x0), py(y0) + 1, px(x1), py(y1) + 1);
	}
	surface.SetDrawColor(230, 40, 40, 255);
	for (const std::string& line : ShotEffectsLog())
	{
		if (sscanf(line.c_str(), "Blood at %f %f %f", &x1, &y1, &z1) == 3)
			surface.FillRect(px(x1) - 2, py(y1) - 2, px(x1) + 2, py(y1) + 2);
	}
	// The shooter, white.
	surface.SetDrawColor(255, 255, 255, 255);
	surface.FillRect(px(-392), py(-92), px(-368), py(-108));
	CGuiRaster picture(kSize, kSize);
	picture.Replay(surface);
	EXPECT_GT(picture.CountNear(Color(250, 230, 80, 255), 12), 300) << "the pellets' traces, yellow";
	EXPECT_GT(picture.CountNear(Color(255, 255, 255, 255), 12), 300) << "the tracers and the shooter, white";
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/client_shots.png").c_str()));
	EXPECT_EQ(Lines("tracer").size(), 6u) << "every other pellet of twelve";
}

TEST_F(ClientShots, BubblesRiseToTheSurfaceAboveTheMiddleOfTheirTrail)
{
	SendBubbleEffect(Vector(0, 300, 10), Vector(0, 300, 20), 12);
	ASSERT_EQ(Lines("bubbletrail").size(), 1u);
	float height = 0.0f;
	int count = 0;
	ASSERT_EQ(sscanf(Lines("bubbletrail")[0].c_str(), "bubbletrail %*f %*f %*f to %*f %*f %*f height %f count %d",
					 &height, &count),
			  2);
	EXPECT_NEAR(height, 38.0f, 1.0f) << "the pool's surface at 48";
	EXPECT_EQ(count, 12);
}

// While the local player holds a gun, a tracer that another entity fires leaves the muzzle of
// the gun in the player's hands (its view model's first attachment), not the shot's source.
TEST(ClientTracers, AnotherShootersTracerLeavesTheMuzzleOfTheGunInHand)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("weapon_client_demo");
	ASSERT_TRUE(level.Started());
	host.RunTicks(95); // the gun is given on tick 8 and drawn for half a second
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	ASSERT_NE(player->GetActiveWeapon(), nullptr);
	C_BaseAnimating* viewModel = dynamic_cast<C_BaseAnimating*>(player->GetViewModel(0));
	ASSERT_NE(viewModel, nullptr);
	Vector muzzle;
	QAngle angles;
	ASSERT_TRUE(viewModel->GetAttachment(1, muzzle, angles));

	KeepShotEffects(true);
	ShotEffectsLog().clear();
	CShooter* shooter = new CShooter;
	BulletFireInfo_t info;
	info.m_iShots = 1;
	info.m_vecSrc = player->GetAbsOrigin() + Vector(0, 200, 36);
	info.m_vecDirShooting = Vector(1, 0, 0);
	info.m_iAmmoType = TracerAmmo();
	info.m_iDamage = 4;
	info.m_iTracerFreq = 1;
	shooter->FireBullets(info);
	const std::vector<std::string> tracers = Lines("tracer");
	shooter->Release();
	KeepShotEffects(false);
	ASSERT_EQ(tracers.size(), 1u);
	Vector start;
	ASSERT_EQ(sscanf(tracers[0].c_str(), "tracer %f %f %f", &start.x, &start.y, &start.z), 3) << tracers[0];
	EXPECT_LT((start - muzzle).Length(), 0.1f) << tracers[0];
	EXPECT_GT((start - info.m_vecSrc).Length(), 100.0f);
}
