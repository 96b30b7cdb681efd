// Weather on the client under the host, on the weather sample's courtyard: rain and
// snow around the player (how many drops, where they may start, when they die, how a
// streak is drawn, the whole-world rain of "r_RainHack"), the wind the server's gusts
// drive, and the embers a volume spawns.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "client/effects/c_embers.h"
#include "client/effects/c_env_wind.h"
#include "client/effects/c_precipitation.h"
#include "client/entities/world.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_materials.h"
#include "platform/host/world/host_trace.h"
#include "platform/host/qvhost.h"

extern ConVar r_raindensity;
extern ConVar r_RainHack;
extern ConVar r_RainSplashPercentage;
extern ConVar cl_windspeed;
extern ConVar r_rainwidth;
extern ConVar r_rainalpha;
extern ConVar r_rainalphapow;
extern ConVar r_DrawRain;
extern ConVar particle_simulateoverflow;

namespace
{
CHostMaterialSystem& Materials() { return ClientTestHost().Materials(); }

template <class T> T* FindClientEntity()
{
	const CUtlLinkedList<C_BaseEntity*, unsigned short>& list = ClientEntityList().BaseEntities();
	for (unsigned short i = list.Head(); i != list.InvalidIndex(); i = list.Next(i))
		if (T* found = dynamic_cast<T*>(list[i]))
			return found;
	return nullptr;
}

// Sets a console variable for the length of a scope.
class ScopedVar
{
public:
	ScopedVar(ConVar& var, const char* value) : m_var(var), m_old(var.GetString()) { var.SetValueString(value); }
	~ScopedVar() { m_var.SetValueString(m_old.c_str()); }

private:
	ConVar& m_var;
	std::string m_old;
};

class WeatherTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level = std::make_unique<ClientLevel>("weather_demo");
		ASSERT_TRUE(m_level->Started());
		m_globals = g_engineGlobals;
		ASSERT_NE(C_BasePlayer::GetLocalPlayer(), nullptr);
		m_player = C_BasePlayer::GetLocalPlayer()->GetAbsOrigin();
		// No wind unless a test asks for it.
		m_calm = std::make_unique<ScopedVar>(cl_windspeed, "0");
		UpdateWindVector();
	}
	void TearDown() override
	{
		EndCurrentView();
		m_rain.reset();
		m_calm.reset();
		m_level.reset();
	}
	// A volume of the type over a box of the world, its material and speeds fixed.
	CClient_Precipitation& Volume(int type, const Vector& mins, const Vector& maxs)
	{
		m_rain = std::make_unique<CClient_Precipitation>();
		m_rain->m_nPrecipType = type;
		m_rain->CollisionProp()->m_vecMins = mins;
		m_rain->CollisionProp()->m_vecMaxs = maxs;
		m_rain->PrepareMaterial();
		m_rain->m_flFallTime = (maxs.z - mins.z) / m_rain->m_flFallSpeed;
		return *m_rain;
	}
	PrecipDrop& AddDrop(const Vector& at, const Vector& velocity, float spawnTime)
	{
		PrecipDrop& drop = m_rain->m_DropList[m_rain->m_DropList.AddToTail()];
		drop.m_Pos = at;
		drop.m_Velocity = velocity;
		drop.m_SpawnTime = spawnTime;
		drop.m_Mass = 1.0f;
		drop.m_Ramp = m_rain->m_flStartStreakFactor;
		return drop;
	}

	std::unique_ptr<ClientLevel> m_level;
	std::unique_ptr<ScopedVar> m_calm;
	std::unique_ptr<CClient_Precipitation> m_rain;
	ClientGlobals* m_globals = nullptr;
	Vector m_player;
};

// --- precipitation -------------------------------------------------------------------------------

TEST_F(WeatherTest, DropsAFrameFollowTheDensityTheAreaAndAShortFrameWithTheFractionCarried)
{
	// A 100 x 100 patch of open courtyard west of the player, 512 high.
	const Vector mins(m_player.x - 600.0f, m_player.y - 50.0f, 0.0f);
	const Vector maxs(m_player.x - 500.0f, m_player.y + 50.0f, 512.0f);
	struct Row
	{
		const char* density;
		float dt;
		int drops;
		float carry;
	} rows[] = {
		{"0.01", 0.05f, 5, 0.0f},	// 0.01 x 10000 x 0.05
		{"1", 0.05f, 5, 0.0f},		// at most 0.01 a square unit
		{"0.01", 0.2f, 7, 0.5f},	// a long frame counts as 0.075 s
		{"0.001", 0.016f, 0, 0.16f}, // too few for a drop: the fraction waits
		{"0", 0.05f, 0, 0.0f},
	};
	for (const Row& row : rows)
	{
		ScopedVar density(r_raindensity, row.density);
		CClient_Precipitation& rain = Volume(PRECIPITATION_TYPE_RAIN, mins, maxs);
		rain.EmitParticles(row.dt);
		EXPECT_EQ(rain.DropCount(), row.drops) << row.density << " " << row.dt;
		EXPECT_NEAR(rain.m_flEmitCarry, row.carry, 1e-3f) << row.density << " " << row.dt;
	}
	// The fraction carried makes the rate exact over frames: 0.16 a frame is a drop by the seventh.
	ScopedVar density(r_raindensity, "0.001");
	CClient_Precipitation& rain = Volume(PRECIPITATION_TYPE_RAIN, mins, maxs);
	for (int frame = 0; frame < 7; ++frame)
		rain.EmitParticles(0.016f);
	EXPECT_EQ(rain.DropCount(), 1);
	for (int i = rain.m_DropList.Head(); i != rain.m_DropList.InvalidIndex(); i = rain.m_DropList.Next(i))
	{
		const PrecipDrop& drop = rain.m_DropList[i];
		EXPECT_GE(drop.m_Pos.x, mins.x);
		EXPECT_LE(drop.m_Pos.x, maxs.x);
		EXPECT_FLOAT_EQ(drop.m_Pos.z, std::min(maxs.z, m_player.z + 512.0f));
		EXPECT_FLOAT_EQ(drop.m_Velocity.z, -600.0f);
		EXPECT_GE(drop.m_Mass, 0.5f);
		EXPECT_LE(drop.m_Mass, 1.5f);
		EXPECT_FLOAT_EQ(drop.m_SpawnTime, m_globals->curtime);
	}
}

TEST_F(WeatherTest, NoDropStartsUnderTheRoofAndTheSquareFollowsThePlayerUpwind)
{
	ScopedVar density(r_raindensity, "0.01");
	// The volume's only part near the player lies under the walkway's roof (x 100..900, y -700..-100).
	CClient_Precipitation& roofed = Volume(PRECIPITATION_TYPE_RAIN, Vector(150, -600, 0), Vector(700, -150, 512));
	Vector origin, size;
	ASSERT_TRUE(roofed.ComputeEmissionArea(origin, size));
	EXPECT_GT(size.x * size.y, 100000.0f);
	for (int frame = 0; frame < 10; ++frame)
		roofed.EmitParticles(0.05f);
	EXPECT_EQ(roofed.DropCount(), 0) << "the roof stands over every spot";

	// Out of reach of the square around the player: no area at all.
	CClient_Precipitation& far = Volume(PRECIPITATION_TYPE_RAIN, Vector(5000, 5000, 0), Vector(5100, 5100, 512));
	EXPECT_FALSE(far.ComputeEmissionArea(origin, size));

	// A wind of 300 along +x over the 0.85 s a drop takes to fall 512: the square moves 256 upwind.
	CClient_Precipitation& wide = Volume(PRECIPITATION_TYPE_RAIN, Vector(-4000, -4000, 0), Vector(4000, 4000, 512));
	ScopedVar speed(cl_windspeed, "300");
	UpdateWindVector();
	const Vector wind = PrecipitationWindVector();
	ASSERT_GT(wind.x, 200.0f);
	ASSERT_TRUE(wide.ComputeEmissionArea(origin, size));
	const float top = std::min(512.0f, m_player.z + 512.0f);
	const float fall = (top - m_player.z) / 600.0f;
	EXPECT_NEAR(origin.x, m_player.x - wind.x * fall - 750.0f, 0.01f);
	EXPECT_NEAR(origin.y, m_player.y - wind.y * fall - 750.0f, 0.01f);
	EXPECT_NEAR(size.x, 1500.0f, 0.01f);
	EXPECT_FLOAT_EQ(origin.z, top);
}

// The host's boxes have no sky: this answers the host's traces, and a hit at or above a
// height reports the sky's surface flag there.
class SkyAboveTrace final : public IEngineTrace
{
public:
	SkyAboveTrace(IEngineTrace* host, float skyZ) : m_host(host), m_skyZ(skyZ) {}
	int GetPointContents(const Vector& position, IHandleEntity** entity) override
	{
		return m_host->GetPointContents(position, entity);
	}
	void ClipRayToEntity(const Ray& ray, unsigned int mask, IHandleEntity* entity, TraceResult* trace) override
	{
		m_host->ClipRayToEntity(ray, mask, entity, trace);
	}
	int GetPointContents_Collideable(ICollideable*, const Vector&) override { return 0; }
	void ClipRayToCollideable(const Ray& ray, unsigned int mask, ICollideable* shape, TraceResult* trace) override
	{
		m_host->ClipRayToCollideable(ray, mask, shape, trace);
	}
	void TraceRay(const Ray& ray, unsigned int mask, ITraceFilter* filter, TraceResult* trace) override
	{
		m_host->TraceRay(ray, mask, filter, trace);
		if (trace->fraction < 1.0f && trace->endpos.z >= m_skyZ)
			trace->surface.flags |= 0x4;
	}
	void SetupLeafAndEntityListRay(const Ray& ray, CTraceListData* data) override
	{
		m_host->SetupLeafAndEntityListRay(ray, data);
	}
	void TraceRayAgainstLeafAndEntityList(const Ray& ray, CTraceListData* data, unsigned int mask,
										  ITraceFilter* filter, TraceResult* trace) override
	{
		m_host->TraceRayAgainstLeafAndEntityList(ray, data, mask, filter, trace);
	}
	void SweepCollideable(ICollideable* shape, const Vector& start, const Vector& end, const QAngle& angles,
						  unsigned int mask, ITraceFilter* filter, TraceResult* trace) override
	{
		m_host->SweepCollideable(shape, start, end, angles, mask, filter, trace);
	}
	int GetStatByIndex(int index, bool clear) override { return m_host->GetStatByIndex(index, clear); }

private:
	IEngineTrace* m_host;
	float m_skyZ;
};

TEST_F(WeatherTest, UnderASkyCeilingDropsStartAtTheSkyAndUnderAnotherCeilingNone)
{
	ScopedVar density(r_raindensity, "0.01");
	// Two ceilings over open courtyard west of the player: sky at 300 over one patch, a plain
	// ceiling at 200 over the other.
	ClientTestHost().EngineTrace().AddWorldBox(Vector(-700, -100, 300), Vector(-500, 100, 310), 1);
	ClientTestHost().EngineTrace().AddWorldBox(Vector(-700, 200, 200), Vector(-500, 400, 210), 1);
	SkyAboveTrace sky(enginetrace, 250.0f);
	struct Swap
	{
		explicit Swap(IEngineTrace* with) : old(enginetrace) { enginetrace = with; }
		~Swap() { enginetrace = old; }
		IEngineTrace* old;
	} swap(&sky);
	CClient_Precipitation& underSky = Volume(PRECIPITATION_TYPE_RAIN, Vector(-650, -50, 0), Vector(-550, 50, 512));
	underSky.EmitParticles(0.05f);
	ASSERT_EQ(underSky.DropCount(), 5);
	for (int i = underSky.m_DropList.Head(); i != underSky.m_DropList.InvalidIndex(); i = underSky.m_DropList.Next(i))
		EXPECT_NEAR(underSky.m_DropList[i].m_Pos.z, 300.0f, 0.1f) << "at the sky, not the volume's top";
	CClient_Precipitation& underRoof = Volume(PRECIPITATION_TYPE_RAIN, Vector(-650, 250, 0), Vector(-550, 350, 512));
	underRoof.EmitParticles(0.05f);
	EXPECT_EQ(underRoof.DropCount(), 0);
}

TEST_F(WeatherTest, RainDiesAtItsLifetimeOrInSolidAndSnowOnlyInSolid)
{
	ScopedVar splashes(r_RainSplashPercentage, "0");
	const float now = m_globals->curtime;
	CClient_Precipitation& rain = Volume(PRECIPITATION_TYPE_RAIN, Vector(-1024, -1024, 0), Vector(1024, 1024, 425));
	ASSERT_FLOAT_EQ(rain.m_flFallTime, 1.0f);
	const Vector open(-500, 0, 300), down(0, 0, -600), still(0, 0, 0);
	struct Row
	{
		Vector at;
		Vector velocity;
		float age;
		bool kept;
	} rows[] = {
		{open, still, 0.99f, true},	  // not yet its lifetime
		{open, still, 1.01f, false},  // past it, in the open air
		{Vector(-500, 0, 5), down, 0.1f, false}, // into the ground
		{Vector(400, -400, 102), Vector(0, 0, -300), 0.1f, false}, // into the roof
	};
	for (const Row& row : rows)
	{
		PrecipDrop& drop = AddDrop(row.at, row.velocity, now - row.age);
		EXPECT_EQ(rain.SimulateRain(drop, 0.016f), row.kept) << row.age << " " << row.at.z;
	}

	CClient_Precipitation& snow = Volume(PRECIPITATION_TYPE_SNOW, Vector(-1024, -1024, 0), Vector(1024, 1024, 80));
	ASSERT_FLOAT_EQ(snow.m_flFallSpeed, 80.0f);
	PrecipDrop& old = AddDrop(open, Vector(0, 0, -80), now - 100.0f);
	EXPECT_TRUE(snow.SimulateSnow(old, 0.016f)) << "snow never ages out";
	PrecipDrop& buried = AddDrop(Vector(-500, 0, -4), Vector(0, 0, -80), now);
	EXPECT_FALSE(snow.SimulateSnow(buried, 0.016f));
	// A flake moved by the wind's pull is drawn shorter from then on.
	ScopedVar speed(cl_windspeed, "100");
	UpdateWindVector();
	PrecipDrop& blown = AddDrop(open, Vector(0, 0, -80), now);
	ASSERT_TRUE(snow.SimulateSnow(blown, 0.016f));
	EXPECT_FLOAT_EQ(blown.m_Ramp, 0.5f);
	const Vector wind = PrecipitationWindVector();
	// 5 a step towards the wind on each of x and y for a mass of 1, never past it.
	EXPECT_NEAR(blown.m_Velocity.x, std::min(5.0f, wind.x), 1e-4f);
	EXPECT_NEAR(std::fabs(blown.m_Velocity.y), std::min(5.0f, std::fabs(wind.y)), 1e-4f);
}

// A frame's step drops the dead from anywhere in the list; the rest keep the order they were
// made in, which is the order their streaks are drawn in.
TEST_F(WeatherTest, AFramesStepKeepsTheSurvivorsInTheOrderMade)
{
	ScopedVar none(r_raindensity, "0");
	ScopedVar splashes(r_RainSplashPercentage, "0");
	const float now = m_globals->curtime;
	CClient_Precipitation& rain = Volume(PRECIPITATION_TYPE_RAIN, Vector(-1024, -1024, 0), Vector(1024, 1024, 425));
	// Drops older than the fall time (1 s) die, and so do those falling into the ground (z 5).
	struct Row
	{
		float z;
		float age;
		bool kept;
	} rows[] = {{300.0f, 2.0f, false}, {300.0f, 0.1f, true},  {5.0f, 0.1f, false}, {300.0f, 0.5f, true},
				{300.0f, 0.9f, true},  {300.0f, 1.5f, false}, {5.0f, 0.2f, false}, {300.0f, 0.2f, true}};
	std::vector<float> survivors;
	for (size_t n = 0; n < std::size(rows); ++n)
	{
		const float x = -500.0f + 10.0f * static_cast<float>(n);
		AddDrop(Vector(x, 0, rows[n].z), Vector(0, 0, rows[n].z < 10.0f ? -600.0f : 0.0f), now - rows[n].age);
		if (rows[n].kept)
			survivors.push_back(x);
	}
	rain.Simulate(0.016f);
	ASSERT_EQ(rain.DropCount(), static_cast<int>(survivors.size()));
	std::vector<float> walked;
	for (int i = rain.m_DropList.Head(); i != rain.m_DropList.InvalidIndex(); i = rain.m_DropList.Next(i))
		walked.push_back(rain.m_DropList[i].m_Pos.x);
	EXPECT_EQ(walked, survivors);
	// Only dead drops: none is left to walk.
	rain.m_DropList.RemoveAll();
	for (int n = 0; n < 3; ++n)
		AddDrop(Vector(0, 0, 300), Vector(0, 0, 0), now - 2.0f);
	rain.Simulate(0.016f);
	EXPECT_EQ(rain.DropCount(), 0);
	EXPECT_EQ(rain.m_DropList.Head(), rain.m_DropList.InvalidIndex());
}

TEST_F(WeatherTest, RainThatCrossedWaterBeforeTheGroundLeavesASplash)
{
	ScopedVar splashes(r_RainSplashPercentage, "101");
	CClient_Precipitation& rain = Volume(PRECIPITATION_TYPE_RAIN, Vector(-1024, -1024, 0), Vector(1024, 1024, 512));
	// The courtyard has no water: a drop into the ground leaves none.
	PrecipDrop& dry = AddDrop(Vector(-500, 0, 2), Vector(0, 0, -600), m_globals->curtime);
	EXPECT_FALSE(rain.SimulateRain(dry, 0.016f));
	EXPECT_EQ(rain.m_SplashPoints.Count(), 0);
	// A puddle's surface just above the ground, then no more than 20 a frame.
	ClientTestHost().EngineTrace().AddWorldBox(Vector(-520, -20, 0), Vector(-480, 20, 4), 0x20);
	for (int i = 0; i < 30; ++i)
	{
		PrecipDrop& wet = AddDrop(Vector(-500, 0, 6), Vector(0, 0, -600), m_globals->curtime);
		EXPECT_FALSE(rain.SimulateRain(wet, 0.016f));
	}
	ASSERT_EQ(rain.m_SplashPoints.Count(), kMaxPrecipSplashPoints);
	EXPECT_NEAR(rain.m_SplashPoints[0].z, 4.0f, 0.1f);
	rain.CreateWaterSplashes();
	EXPECT_EQ(rain.m_SplashPoints.Count(), 0);
}

TEST_F(WeatherTest, AStreakUnderAPixelIsDrawnOnePixelWideAndFainter)
{
	ScopedVar width(r_rainwidth, "0.5");
	ScopedVar alpha(r_rainalpha, "0.4");
	ScopedVar power(r_rainalphapow, "0.8");
	CClient_Precipitation& rain = Volume(PRECIPITATION_TYPE_RAIN, Vector(-1024, -1024, 0), Vector(1024, 1024, 512));
	rain.m_flHalfViewWidth = 320.0f;
	const Vector eye(-900, 0, 64);
	BeginCurrentView(VIEW_ID_MAIN, eye, QAngle(0, 0, 0));
	// Half a unit at d ahead covers 160 / d pixels of a screen 640 wide.
	struct Row
	{
		float distance; // ahead of the eye
		float width;	// in world units
		float alpha;	// before the power
	} rows[] = {
		{100.0f, 0.5f, 0.4f},			// 1.6 pixels: as set
		{320.0f, 1.0f, 0.2f},			// half a pixel: one pixel (a unit there), half as bright
		{1280.0f, 4.0f, 0.4f * 0.125f}, // an eighth of a pixel: one pixel (4 units there), an eighth as bright
	};
	for (const Row& row : rows)
	{
		rain.m_DropList.RemoveAll();
		Materials().BeginFrame(1);
		AddDrop(eye + Vector(row.distance, 0, 0), Vector(0, 0, -600), m_globals->curtime);
		rain.Render();
		ASSERT_EQ(Materials().Draws().size(), 1u) << row.distance;
		const HostMeshDraw& draw = Materials().Draws()[0];
		EXPECT_EQ(draw.material, "particle/rain");
		ASSERT_EQ(draw.vertices.size(), 4u);
		// The quad's two corners at the streak's start lie a width apart; the streak runs 60 units
		// down (0.1 s of a 600 fall).
		EXPECT_NEAR((draw.vertices[0].position - draw.vertices[1].position).Length(), row.width, 1e-2f)
			<< row.distance;
		EXPECT_NEAR((draw.vertices[1].position - draw.vertices[2].position).Length(), 60.0f, 1e-2f);
		const int expected = static_cast<int>(std::pow(row.alpha, 0.8f) * 255.0f);
		EXPECT_NEAR(draw.vertices[0].color[3], expected, 1) << row.distance;
	}
	// Behind the eye, or nearer than a unit in front of it: nothing.
	rain.m_DropList.RemoveAll();
	Materials().BeginFrame(2);
	AddDrop(eye + Vector(-50, 0, 0), Vector(0, 0, -600), m_globals->curtime);
	AddDrop(eye + Vector(0.5f, 0, 0), Vector(0, 0, -600), m_globals->curtime);
	rain.Render();
	for (const HostMeshDraw& draw : Materials().Draws())
		EXPECT_TRUE(draw.vertices.empty());
	// Switched off: no draw at all.
	AddDrop(eye + Vector(100, 0, 0), Vector(0, 0, -600), m_globals->curtime);
	{
		ScopedVar off(r_DrawRain, "0");
		Materials().BeginFrame(3);
		DrawPrecipitation();
		EXPECT_TRUE(Materials().Draws().empty());
	}
}

TEST_F(WeatherTest, SnowIsDrawnShortAndHeavyFlakesSwirl)
{
	CClient_Precipitation& snow = Volume(PRECIPITATION_TYPE_SNOW, Vector(-1024, -1024, 0), Vector(1024, 1024, 512));
	snow.m_flHalfViewWidth = 320.0f;
	const Vector eye(-900, 0, 64);
	BeginCurrentView(VIEW_ID_MAIN, eye, QAngle(0, 0, 0));
	const Vector at = eye + Vector(100, 0, 0);
	for (float mass : {1.0f, 1.5f})
	{
		snow.m_DropList.RemoveAll();
		AddDrop(at, Vector(0, 0, -80), m_globals->curtime).m_Mass = mass;
		Materials().BeginFrame(1);
		snow.Render();
		ASSERT_EQ(Materials().Draws().size(), 1u);
		const std::vector<HostDrawVertex>& v = Materials().Draws()[0].vertices;
		ASSERT_EQ(v.size(), 4u);
		const Vector start = (v[0].position + v[1].position) * 0.5f;
		const Vector end = (v[2].position + v[3].position) * 0.5f;
		if (mass <= 1.0f)
		{
			// 0.1 s of an 80 fall at a third of the length: 2.4 units straight down from the flake.
			EXPECT_NEAR((start - at).Length(), 0.0f, 1e-3f);
			EXPECT_NEAR((end - start).Length(), 2.4f, 1e-3f);
		}
		else
		{
			// A heavy flake is drawn 28 units off its place, somewhere on a level circle.
			EXPECT_NEAR((start - at).Length(), 28.0f, 1e-2f);
			EXPECT_NEAR(start.z, at.z, 1e-2f);
		}
	}
}

TEST_F(WeatherTest, ManyStreaksDrawInBatchesTheMeshCanHold)
{
	CClient_Precipitation& rain = Volume(PRECIPITATION_TYPE_RAIN, Vector(-1024, -1024, 0), Vector(1024, 1024, 512));
	rain.m_flHalfViewWidth = 320.0f;
	const Vector eye(-900, 0, 64);
	BeginCurrentView(VIEW_ID_MAIN, eye, QAngle(0, 0, 0));
	const int count = kMaxPrecipQuadsPerBatch + 100;
	for (int i = 0; i < count; ++i)
		AddDrop(eye + Vector(200.0f + static_cast<float>(i % 100), static_cast<float>(i / 100) - 50.0f, 0),
				Vector(0, 0, -600), m_globals->curtime);
	Materials().BeginFrame(1);
	rain.Render();
	size_t vertices = 0;
	for (const HostMeshDraw& draw : Materials().Draws())
		vertices += draw.vertices.size();
	EXPECT_EQ(Materials().Draws().size(), 2u);
	EXPECT_EQ(vertices, static_cast<size_t>(4 * count));
}

TEST_F(WeatherTest, TheRainHackMakesAWorldWideRainNextFrameAndSwitchedOffReleasesIt)
{
	ASSERT_EQ(PrecipHackEntity(), nullptr);
	// The rain fills the bounds the server's world sends with the level (the map's
	// "world_mins" and "world_maxs").
	{
		ScopedVar hack(r_RainHack, "1");
		ClientTestHost().RunTicks(1);
		CClient_Precipitation* rain = PrecipHackEntity();
		ASSERT_NE(rain, nullptr);
		EXPECT_EQ(rain->m_nPrecipType, PRECIPITATION_TYPE_RAIN);
		Vector mins, maxs;
		rain->GetPrecipitationBounds(mins, maxs);
		EXPECT_EQ(mins, Vector(-1024, -1024, -16));
		EXPECT_EQ(maxs, Vector(1024, 1024, 512));
		ClientTestHost().RunTicks(3);
		EXPECT_GT(rain->DropCount(), 0) << "it thinks every frame";
	}
	ClientTestHost().RunTicks(1);
	EXPECT_EQ(PrecipHackEntity(), nullptr);
}

TEST_F(WeatherTest, TheLevelsRainFallsAroundThePlayerAndNotUnderTheRoof)
{
	ClientTestHost().RunTicks(60);
	const CUtlVector<CClient_Precipitation*>& all = PrecipitationEntities();
	CClient_Precipitation* rain = nullptr;
	for (int i = 0; i < all.Count(); ++i)
		if (all[i]->entindex() > 0)
			rain = all[i];
	ASSERT_NE(rain, nullptr);
	ASSERT_GT(rain->DropCount(), 100);
	// The view drew every streak of the volume in one batch, once in the frame.
	int batches = 0;
	for (const HostMeshDraw& draw : Materials().Draws())
		batches += draw.material == "particle/rain" ? 1 : 0;
	EXPECT_EQ(batches, 1);
	for (int i = rain->m_DropList.Head(); i != rain->m_DropList.InvalidIndex(); i = rain->m_DropList.Next(i))
	{
		const Vector& at = rain->m_DropList[i].m_Pos;
		// The wind may blow a drop a little way under the roof's edge, never deep beneath it.
		const bool underRoof = at.x > 160.0f && at.x < 840.0f && at.y > -640.0f && at.y < -160.0f && at.z < 96.0f;
		EXPECT_FALSE(underRoof) << at.x << " " << at.y << " " << at.z;
	}
}

TEST(PrecipitationWithoutPlayer, EmitsNothing)
{
	ClientTestHost();
	ASSERT_EQ(C_BasePlayer::GetLocalPlayer(), nullptr);
	auto rain = std::make_unique<CClient_Precipitation>();
	rain->CollisionProp()->m_vecMaxs = Vector(100, 100, 100);
	rain->Simulate(0.05f);
	Vector origin, size;
	EXPECT_FALSE(rain->ComputeEmissionArea(origin, size));
	EXPECT_EQ(rain->DropCount(), 0);
}

// --- wind ------------------------------------------------------------------------------------------

TEST_F(WeatherTest, TheWindRunsTheServersGustsFromTheReceivedSeed)
{
	ClientTestHost().RunTicks(200);
	C_EnvWind* wind = FindClientEntity<C_EnvWind>();
	ASSERT_NE(wind, nullptr);
	const CEnvWindShared& shared = wind->m_EnvWindShared;
	EXPECT_EQ(shared.m_iMinWind, 20);
	EXPECT_EQ(shared.m_iMaxGust, 80);
	EXPECT_EQ(shared.m_iGustDirChange, 20);
	EXPECT_EQ(shared.m_iInitialWindDir, 45);
	EXPECT_FALSE(wind->ShouldDraw());
	// The same steps from the same start reach the same wind.
	const float now = g_engineGlobals->curtime;
	EXPECT_NEAR(shared.m_flSimulatedTime, now, 0.02f);
	CEnvWindShared again;
	again.m_iMinWind = shared.m_iMinWind;
	again.m_iMaxWind = shared.m_iMaxWind;
	again.m_iMinGust = shared.m_iMinGust;
	again.m_iMaxGust = shared.m_iMaxGust;
	again.m_flMinGustDelay = shared.m_flMinGustDelay;
	again.m_flMaxGustDelay = shared.m_flMaxGustDelay;
	again.m_iGustDirChange = shared.m_iGustDirChange;
	again.Init(wind->entindex(), shared.m_iWindSeed, shared.m_flStartTime, shared.m_iInitialWindDir,
			   shared.m_flInitialWindSpeed);
	again.WindThinkAt(shared.m_flSimulatedTime, shared.m_flSimulatedTime);
	EXPECT_EQ(again.m_iWindDir, shared.m_iWindDir);
	EXPECT_NEAR(again.m_flWindSpeed, shared.m_flWindSpeed, 0.01f);
	Vector velocity;
	GetCurrentWindVelocity(now, velocity);
	EXPECT_GT(velocity.Length(), 10.0f) << "the client's effects feel it";
}

// --- embers ----------------------------------------------------------------------------------------

class EmbersTest : public WeatherTest
{
protected:
	C_Embers& Embers()
	{
		C_Embers* embers = FindClientEntity<C_Embers>();
		EXPECT_NE(embers, nullptr);
		return *embers;
	}
};

TEST_F(EmbersTest, DensityTenAtSixtyFramesASecondMakesAnEmberEverySixthFrame)
{
	C_Embers& embers = Embers();
	ASSERT_EQ(embers.m_nDensity, 30);
	embers.m_nDensity = 10;
	embers.m_bEmit = true;
	embers.OnDataChanged(UPDATE_KIND_CREATED);
	ASSERT_FLOAT_EQ(embers.m_flSpawnInterval, 0.1f);
	std::vector<int> frames;
	int total = 0;
	for (int frame = 0; frame < 600; ++frame)
	{
		const int made = embers.SpawnForFrame(1.0f / 60.0f);
		ASSERT_LE(made, 1);
		if (made)
			frames.push_back(frame);
		total += made;
	}
	EXPECT_NEAR(total, 100, 1);
	ASSERT_GE(frames.size(), 2u);
	EXPECT_EQ(frames[0], 0) << "the first frame starts with an empty timer";
	for (size_t i = 1; i < frames.size(); ++i)
	{
		EXPECT_GE(frames[i] - frames[i - 1], 5);
		EXPECT_LE(frames[i] - frames[i - 1], 7);
	}
	// Switched off: nothing, and the timer stands still.
	embers.m_bEmit = false;
	const float timer = embers.m_flSpawnTimer;
	EXPECT_EQ(embers.SpawnForFrame(0.5f), 0);
	EXPECT_EQ(embers.m_flSpawnTimer, timer);
}

TEST_F(EmbersTest, AnEmberStartsInTheVolumeAndGoesBlackExactlyAtItsDieTimeHavingSlowed)
{
	C_Embers& embers = Embers();
	ASSERT_TRUE(embers.SpawnEmber());
	Particle* live[MAX_TOTAL_PARTICLES];
	const int count = embers.m_pEmitter->GetBinding().GetParticles(MAX_TOTAL_PARTICLES, live);
	ASSERT_GT(count, 0);
	SimpleParticle p = *static_cast<const SimpleParticle*>(live[count - 1]);
	// The volume *2 and the brazier's colour 255 160 40, a little dimmed.
	EXPECT_GE(p.m_Pos.x, 300.0f);
	EXPECT_LE(p.m_Pos.x, 340.0f);
	EXPECT_GE(p.m_Pos.z, 0.0f);
	EXPECT_LE(p.m_Pos.z, 24.0f);
	EXPECT_GE(p.m_uchColor[0], 191);
	EXPECT_FLOAT_EQ(p.m_flDieTime, 3.0f);
	// Facing straight up at speed 40, each axis jittered by at most 40 / 8.
	EXPECT_NEAR(p.m_vecVelocity.z, 40.0f, 5.0f);
	EXPECT_LE(std::fabs(p.m_vecVelocity.x), 5.0f);

	CEmberEmitter& emitter = *embers.m_pEmitter;
	struct Row
	{
		float age;
		float left;
	} rows[] = {{0.0f, 1.0f}, {1.5f, 0.5f}, {3.0f, 0.0f}};
	for (const Row& row : rows)
	{
		p.m_flLifetime = row.age;
		const Vector colour = emitter.UpdateColor(&p);
		EXPECT_NEAR(colour.x, p.m_uchColor[0] / 255.0f * row.left, 1e-5f) << row.age;
		EXPECT_NEAR(colour.z, p.m_uchColor[2] / 255.0f * row.left, 1e-5f) << row.age;
	}
	const float speed = p.m_vecVelocity.Length();
	for (int step = 0; step < 20; ++step)
		emitter.UpdateVelocity(&p, 0.1f);
	EXPECT_NEAR(p.m_vecVelocity.Length(), speed - 2.0f, 1e-3f) << "a unit a second";
}

TEST_F(EmbersTest, NoDensityNoSpeedOrAFullPoolNeitherHangsNorBreaks)
{
	C_Embers& embers = Embers();
	embers.m_bEmit = true;
	// No density: the interval has no end, so the first frame's ember is the only one. A negative
	// density from the network spawns nothing, where its interval would spawn for ever.
	struct Row
	{
		int density;
		int first, later;
	} rows[] = {{0, 1, 0}, {-5, 0, 0}};
	for (const Row& row : rows)
	{
		embers.m_nDensity = row.density;
		embers.OnDataChanged(UPDATE_KIND_CREATED);
		EXPECT_EQ(embers.SpawnForFrame(0.1f), row.first) << row.density;
		int later = 0;
		for (int frame = 0; frame < 100; ++frame)
			later += embers.SpawnForFrame(1.0f);
		EXPECT_EQ(later, row.later) << row.density;
	}
	// A still ember stays still rather than turning into numbers that are none.
	embers.m_nDensity = 10;
	embers.m_nSpeed = 0;
	embers.OnDataChanged(UPDATE_KIND_CREATED);
	ASSERT_EQ(embers.SpawnForFrame(0.01f), 1);
	SimpleParticle still = {};
	still.m_flDieTime = 1.0f;
	embers.m_pEmitter->UpdateVelocity(&still, 0.1f);
	EXPECT_EQ(still.m_vecVelocity, Vector(0, 0, 0));
	// One slower than a frame's slowing turns about, as slow as it overshot.
	SimpleParticle slow = {};
	slow.m_vecVelocity = Vector(0, 0, 0.05f);
	embers.m_pEmitter->UpdateVelocity(&slow, 0.1f);
	EXPECT_LT(slow.m_vecVelocity.z, 0.0f);
	EXPECT_NEAR(slow.m_vecVelocity.Length(), 0.05f, 1e-5f);
	still.m_flDieTime = 0.0f;
	EXPECT_EQ(embers.m_pEmitter->UpdateColor(&still), Vector(0, 0, 0));
	// Two billion a second: the particle pool fills and the frame ends.
	embers.m_nDensity = 2000000000;
	embers.OnDataChanged(UPDATE_KIND_CREATED);
	const int made = embers.SpawnForFrame(0.1f);
	EXPECT_GT(made, 100);
	EXPECT_LE(made, 4096);
}

TEST_F(EmbersTest, AnEmberThePoolRefusesLeavesTheFramesLaterEmbersToBeMade)
{
	C_Embers& embers = Embers();
	embers.m_nDensity = 10;
	embers.m_bEmit = true;
	embers.OnDataChanged(UPDATE_KIND_CREATED);
	// The pool refuses about seven particles in ten: each frame's ten embers are still tried one by one.
	ScopedVar overflow(particle_simulateoverflow, "1");
	int made = 0;
	for (int frame = 0; frame < 20; ++frame)
	{
		const int now = embers.SpawnForFrame(1.0f);
		EXPECT_LE(now, 11);
		made += now;
	}
	EXPECT_GT(made, 30) << "about three in ten of 200";
	EXPECT_LT(made, 100);
}
} // namespace
