// The jeep on the client: the eye damper, step by step against its rules; the
// view's drift back to the road after the mouse rests; and the headlight that
// follows the networked switch, on the jeep of the jeep sample.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/effects.h"
#include "client/effects/particles_test_util.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_vehicle_jeep.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientshadowmgr.h"
#include "client/view/flashlighteffect.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/random.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_shadowmgr.h"
#include "platform/host/qvhost.h"
#include "platform/quenlib/random.h"
#include "shared/effects/effect_data.h"
#include "shared/entry/usercmd.h"

extern ConVar r_JeepViewBlendTo;

namespace
{
void ExpectNear(const Vector& a, const Vector& b, float tolerance, const char* what)
{
	EXPECT_NEAR(a.x, b.x, tolerance) << what;
	EXPECT_NEAR(a.y, b.y, tolerance) << what;
	EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

C_PropJeep* FindJeep()
{
	const auto& all = ClientEntityList().BaseEntities();
	for (unsigned short i = all.Head(); i != all.InvalidIndex(); i = all.Next(i))
		if (auto* jeep = dynamic_cast<C_PropJeep*>(all[i]))
			return jeep;
	return nullptr;
}

// A jeep of the client's own, without a model: its driver's eyes are its own origin and angles.
struct LooseJeep
{
	LooseJeep()
	{
		jeep = new C_PropJeep;
		EXPECT_TRUE(jeep->InitializeAsClientEntity(nullptr, 0));
		jeep->SetAbsAngles(QAngle(0.0f, 90.0f, 0.0f));
	}
	~LooseJeep() { jeep->Release(); }
	C_PropJeep* operator->() const { return jeep; }
	C_PropJeep* jeep;
};
} // namespace

// Facing +x (level), the damper lags only along +x, keeps sideways and vertical
// motion, follows a jump at once, and adds 10 units of height along the jeep's up.
TEST(JeepEyeDamper, LagsOnlyAlongTheJeepsForwardDirection)
{
	const QAngle level(0.0f, 0.0f, 0.0f);
	const QAngle upsideDown(0.0f, 0.0f, 180.0f);
	struct Row
	{
		const char* what;
		QAngle angles;
		float dt;
		Vector smooth, raw, speed; // the damper before the step
		Vector eye;                // the raw eye given
		Vector expectEye;
		Vector expectSmooth;
	} rows[] = {
		{"a still vehicle leaves the eye as given", level, 0.015f, Vector(3, 4, 5), Vector(100, 0, 50),
		 Vector(0, 0, 0), Vector(100, 0, 50), Vector(100, 0, 60), Vector(3, 4, 5)},
		{"upside down the eye is never pushed down", upsideDown, 0.015f, Vector(100, 0, 50), Vector(100, 0, 50),
		 Vector(0, 0, 0), Vector(100, 0, 50), Vector(100, 0, 50), Vector(100, 0, 50)},
		{"a jump of 100 units is followed at once", level, 0.015f, Vector(0, 0, 0), Vector(0, 0, 0),
		 Vector(0, 0, 0), Vector(100, 0, 0), Vector(100, 0, 10), Vector(100, 0, 0)},
		{"a sideways jump is followed at once too", level, 0.015f, Vector(0, 0, 0), Vector(0, 0, 0),
		 Vector(0, 0, 0), Vector(0, 60, 0), Vector(0, 60, 10), Vector(0, 60, 0)},
		{"50 units ahead the lag is clamped to 12", level, 0.015f, Vector(0, 0, 0), Vector(0, 0, 0),
		 Vector(0, 0, 0), Vector(50, 0, 0), Vector(38, 0, 10), Vector(38, 0, 0)},
		{"a frame time of 0 gives the last smoothed eye", level, 0.0f, Vector(5, 6, 7), Vector(1, 1, 1),
		 Vector(9, 9, 9), Vector(100, 100, 100), Vector(5, 6, 17), Vector(5, 6, 7)},
		{"a small step ahead lags the whole step", level, 0.015f, Vector(0, 0, 0), Vector(0, 0, 0),
		 Vector(0, 0, 0), Vector(5, 0, 0), Vector(0, 0, 10), Vector(0, 0, 0)},
		{"a small step sideways passes through", level, 0.015f, Vector(0, 0, 0), Vector(0, 0, 0),
		 Vector(0, 0, 0), Vector(0, 5, 0), Vector(0, 5, 10), Vector(0, 0, 0)},
		{"a small step up passes through", level, 0.015f, Vector(0, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0),
		 Vector(0, 0, 5), Vector(0, 0, 15), Vector(0, 0, 0)},
	};
	for (const Row& row : rows)
	{
		Vector eye = row.eye, smooth = row.smooth, raw = row.raw, speed = row.speed;
		C_PropJeep::DampenEye(eye, row.angles, row.dt, smooth, raw, speed);
		ExpectNear(eye, row.expectEye, 1e-3f, row.what);
		ExpectNear(smooth, row.expectSmooth, 1e-3f, row.what);
		// The raw eye is remembered whenever time passed.
		ExpectNear(raw, row.dt > 0.0f ? row.eye : row.raw, 1e-4f, row.what);
	}
}

// Driving straight ahead at a steady 300 units/s the lag shrinks to nothing and the
// damper's speed becomes the jeep's; slowing down makes the view lead for a while.
TEST(JeepEyeDamper, SettlesOnASteadySpeedAndLeadsWhenBraking)
{
	const QAngle ahead(0.0f, 90.0f, 0.0f); // facing +y
	const float dt = 0.015f;
	Vector smooth, raw, speed, eye;
	float lagAfterStart = 0.0f;
	for (int frame = 0; frame < 400; ++frame)
	{
		eye = Vector(0.0f, 300.0f * dt * static_cast<float>(frame + 1), 40.0f);
		const Vector given = eye;
		C_PropJeep::DampenEye(eye, ahead, dt, smooth, raw, speed);
		if (frame == 10)
			lagAfterStart = given.y - eye.y;
		EXPECT_LE(given.y - eye.y, 12.0f + 1e-3f) << "never more than 12 units behind, frame " << frame;
		EXPECT_NEAR(eye.x, given.x, 1e-4f);
		EXPECT_NEAR(eye.z, given.z + 10.0f, 1e-4f);
	}
	EXPECT_GT(lagAfterStart, 1.0f) << "the view trails the start";
	EXPECT_NEAR(raw.y - eye.y, 0.0f, 0.05f) << "at a steady speed the view has caught up";
	EXPECT_NEAR(speed.y, 300.0f, 1.0f);

	// Slowing to a crawl of 30 units/s: the view swings on ahead of the eye, then settles.
	float lead = 0.0f;
	for (int frame = 0; frame < 400; ++frame)
	{
		const Vector given = raw + Vector(0.0f, 30.0f * dt, 0.0f);
		eye = given;
		C_PropJeep::DampenEye(eye, ahead, dt, smooth, raw, speed);
		lead = std::fmax(lead, eye.y - given.y);
	}
	EXPECT_GT(lead, 1.0f);
	EXPECT_NEAR(eye.y, raw.y, 0.05f) << "and settles again";
	EXPECT_NEAR(speed.y, 30.0f, 1.0f);

	// Stopped dead, nothing lags: the eye is where the jeep put it.
	eye = raw;
	C_PropJeep::DampenEye(eye, ahead, dt, smooth, raw, speed);
	EXPECT_NEAR(eye.y, raw.y, 1e-4f);
}

// With the jeep moving and the mouse at rest, the view waits 1.5 s, then moves 3 % of
// the way toward the driver's eyes each command; any mouse movement or a standing jeep
// starts the wait again.
TEST(JeepViewReturn, WaitsForTheMouseToRestWhileTheJeepMoves)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("jeep_demo");
	ASSERT_TRUE(level.Started());
	ClientGlobals& globals = host.ClientGlobalsRecord();
	const float savedFrameTime = globals.frametime;
	globals.frametime = 0.25f;
	LooseJeep jeep;
	jeep->m_flThrottle = 1.0f;

	// The row's command, then whether the view moved toward yaw 90.
	struct Step
	{
		int mouseDx;
		float throttle;
		bool moves;
	} steps[] = {
		// 1.5 s of rest is not yet more than 1.5 s: the seventh quarter second moves the view.
		{0, 1.0f, false}, {0, 1.0f, false}, {0, 1.0f, false}, {0, 1.0f, false}, {0, 1.0f, false},
		{0, 1.0f, false}, {0, 1.0f, true}, {0, 1.0f, true},
		// A nudge of the mouse, and the wait begins again.
		{1, 1.0f, false}, {0, 1.0f, false}, {0, 1.0f, false}, {0, 1.0f, false}, {0, 1.0f, false},
		{0, 1.0f, false}, {0, 1.0f, false}, {0, 1.0f, true},
		// A jeep that stands (throttle below 0.01) keeps the view where the driver put it.
		{0, 0.005f, false}, {0, 0.005f, false}, {0, 1.0f, false},
	};
	int index = 0;
	for (const Step& step : steps)
	{
		CUserCmd cmd;
		cmd.viewAngles = QAngle(0.0f, 0.0f, 0.0f);
		cmd.mouseDx = static_cast<int16_t>(step.mouseDx);
		jeep->m_flThrottle = step.throttle;
		jeep->AdjustCommandView(0, &cmd);
		if (step.moves)
			EXPECT_NEAR(cmd.viewAngles.y, 0.03f * 90.0f, 0.05f) << "step " << index;
		else
			EXPECT_EQ(cmd.viewAngles.y, 0.0f) << "step " << index;
		++index;
	}

	// Left alone long enough the view comes round to the road the shorter way, level.
	jeep->SetAbsAngles(QAngle(0.0f, -90.0f, 0.0f));
	QAngle view(0.0f, 63.0f, 0.0f);
	for (int i = 0; i < 400; ++i)
	{
		CUserCmd cmd;
		cmd.viewAngles = view;
		jeep->m_flThrottle = 1.0f;
		jeep->AdjustCommandView(0, &cmd);
		view = cmd.viewAngles;
		ASSERT_NEAR(std::sin(view.x * 3.14159265f / 180.0f), 0.0f, 1e-3f) << "command " << i;
	}
	EXPECT_NEAR(std::cos((view.y + 90.0f) * 3.14159265f / 180.0f), 1.0f, 1e-4f) << view.y;

	r_JeepViewBlendTo.SetValueInt(0);
	for (int i = 0; i < 10; ++i)
	{
		CUserCmd cmd;
		jeep->m_flThrottle = 1.0f;
		jeep->AdjustCommandView(0, &cmd);
		EXPECT_EQ(cmd.viewAngles.y, 0.0f) << "switched off";
	}
	r_JeepViewBlendTo.SetValueInt(1);
	globals.frametime = savedFrameTime;
}

// The headlight follows the jeep's networked switch in the same frame: on, a projected
// light from the "headlight" attachment along its three directions, reaching 1000 units;
// off, the light is gone; on again, a new one.
TEST(JeepHeadlight, FollowsTheSwitchInTheSameFrame)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("jeep_demo");
	ASSERT_TRUE(level.Started());
	host.RunTicks(2);
	C_PropJeep* jeep = FindJeep();
	ASSERT_NE(jeep, nullptr) << "the jeep reaches the client as its own class";
	EXPECT_FALSE(jeep->m_bHeadlightIsOn);
	EXPECT_EQ(jeep->m_flVehicleFOV, 90.0f) << "r_JeepFOV";
	CClientShadowMgr& shadows = *ClientShadowMgr();
	const int before = shadows.LiveCount();
	// The projected light as the engine's shadow manager holds it.
	auto engineLight = [&](uint16_t id) -> const CHostShadowMgr::Record* {
		const CClientShadowMgr::ShadowRecord* record = shadows.Find(id);
		return record ? host.ClientRender().shadowMgr.Find(record->m_ShadowHandle) : nullptr;
	};

	jeep->m_bHeadlightIsOn = true;
	jeep->Simulate();
	ASSERT_NE(jeep->m_pHeadlight, nullptr);
	const CHostShadowMgr::Record* light = engineLight(jeep->m_pHeadlight->ProjectionHandle());
	ASSERT_NE(light, nullptr);
	EXPECT_EQ(light->kind, 2);
	Vector origin;
	QAngle angles;
	ASSERT_TRUE(jeep->GetAttachment(jeep->LookupAttachment("headlight"), origin, angles));
	Vector forward;
	AnglesToForward(angles, forward);
	ExpectNear(light->flashlight.direction, forward, 1e-3f, "along the attachment's forward");
	EXPECT_LT((light->flashlight.origin - origin).Length(), 8.0f) << "at the attachment";
	EXPECT_EQ(shadows.LiveCount(), before + 1);
	// The manager projects the light's one field of view (75) both ways: a square frustum, though
	// the state also carries a wider 90 for the engine.
	EXPECT_EQ(light->flashlight.horizontalFOV, 90.0f);
	EXPECT_EQ(light->flashlight.verticalFOV, 75.0f);
	const VMatrix& toTexture = shadows.Find(jeep->m_pHeadlight->ProjectionHandle())->m_WorldToShadow;
	auto spread = [&](int row)
	{
		Vector axis;
		for (int column = 0; column < 3; ++column)
			(&axis.x)[column] = toTexture[row][column] - 0.5f * toTexture[3][column];
		return axis.Length();
	};
	const float expected = 0.5f / std::tan(37.5f * 3.14159265f / 180.0f);
	EXPECT_NEAR(spread(0), expected, 1e-4f) << "across";
	EXPECT_NEAR(spread(1), expected, 1e-4f) << "up and down";

	jeep->m_bHeadlightIsOn = false;
	jeep->Simulate();
	EXPECT_EQ(jeep->m_pHeadlight, nullptr);
	EXPECT_EQ(shadows.LiveCount(), before);

	jeep->m_bHeadlightIsOn = true;
	jeep->Simulate();
	ASSERT_NE(jeep->m_pHeadlight, nullptr);
	EXPECT_EQ(shadows.LiveCount(), before + 1);
	jeep->m_bHeadlightIsOn = false;
	jeep->Simulate();

	// Starting over puts the damper on the driver's eyes, at rest.
	jeep->m_vecSmoothEyeSpeed = Vector(5, 5, 5);
	jeep->ResetEyeSmoothing();
	Vector eyes;
	ASSERT_TRUE(jeep->GetAttachment(jeep->LookupAttachment("vehicle_driver_eyes"), eyes, angles));
	ExpectNear(jeep->m_vecSmoothEyePos, eyes, 1e-4f, "smoothed");
	ExpectNear(jeep->m_vecRawEyePos, eyes, 1e-4f, "raw");
	EXPECT_EQ(jeep->m_vecSmoothEyeSpeed, Vector(0, 0, 0));
}

// "WheelDust" makes one puff of smoke-grenade dust a scale above the ground, rising.
TEST(JeepWheelDust, OnePuffRisesFromAboveTheWheel)
{
	ClientTestHost();
	ClientLevel level("jeep_demo");
	ASSERT_TRUE(level.Started());
	for (float scale : {1.0f, 2.0f})
	{
		ClearParticles();
		CEffectData data;
		data.m_vOrigin = Vector(100.0f, 50.0f, 0.0f);
		data.m_vNormal = Vector(0.0f, 0.0f, 1.0f);
		data.m_flScale = scale;
		DispatchEffect("WheelDust", data);
		const Found dust = EffectParticles("dust");
		ASSERT_EQ(dust.particles.size(), 1u) << scale;
		EXPECT_EQ(dust.materials[0], "particle/particle_smokegrenade");
		const auto* puff = static_cast<const SimpleParticle*>(dust.particles[0]);
		const Vector centre = data.m_vOrigin + data.m_vNormal * scale;
		for (int axis = 0; axis < 3; ++axis)
			EXPECT_LE(std::fabs(puff->m_Pos[axis] - centre[axis]), 16.0f * scale + 1e-3f) << axis;
		EXPECT_GE(puff->m_vecVelocity.z, 32.0f * scale - 1.0f) << "rising";
		EXPECT_LE(puff->m_vecVelocity.z, 64.0f * scale + 1.0f);
		EXPECT_GE(puff->m_flDieTime, 0.25f);
		EXPECT_LE(puff->m_flDieTime, 0.5f);
		EXPECT_GE(puff->m_uchStartSize, 16.0f * scale);
		EXPECT_LE(puff->m_uchStartSize, 24.0f * scale);
		EXPECT_GE(puff->m_uchEndSize, 32.0f * scale);
		EXPECT_LE(puff->m_uchEndSize, 48.0f * scale);
		EXPECT_EQ(puff->m_uchEndAlpha, 0);
	}
	ClearParticles();

	// Every draw is the engine stream's: the library's own stream changes nothing, and the offset is
	// the stream's first three draws.
	ASSERT_NE(enginerandom, nullptr);
	std::vector<Vector> positions, velocities;
	for (int librarySeed : {1, 99})
	{
		ClearParticles();
		RandomSeed(librarySeed);
		enginerandom->SetSeed(7);
		CEffectData data;
		data.m_vOrigin = Vector(100.0f, 50.0f, 0.0f);
		data.m_vNormal = Vector(0.0f, 0.0f, 1.0f);
		data.m_flScale = 1.0f;
		DispatchEffect("WheelDust", data);
		const Found dust = EffectParticles("dust");
		ASSERT_EQ(dust.particles.size(), 1u);
		const auto* puff = static_cast<const SimpleParticle*>(dust.particles[0]);
		positions.push_back(puff->m_Pos);
		velocities.push_back(puff->m_vecVelocity);
	}
	EXPECT_EQ(positions[0], positions[1]);
	EXPECT_EQ(velocities[0], velocities[1]);
	enginerandom->SetSeed(7);
	Vector offset;
	offset.x = enginerandom->RandomFloat(-16.0f, 16.0f);
	offset.y = enginerandom->RandomFloat(-16.0f, 16.0f);
	offset.z = enginerandom->RandomFloat(-16.0f, 16.0f);
	EXPECT_EQ(positions[0], Vector(100.0f, 50.0f, 1.0f) + offset);
	ClearParticles();
}
