// Client entities that think, fly, bounce, swim, touch and stand on each
// other, simulated tick by tick in the damage-demo room (a floor, a crate and
// a pool of water) under the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/client_util.h"
#include "client/panex/toolkit.h"
#include "client/player/c_baseplayer.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_services.h"
#include "platform/host/host_materialstub.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/physics/entity_links.h"

namespace
{
// One list for all boxes, so a test can check the order of events between different entities and
// not just within one.
std::vector<std::string>& Events()
{
	static std::vector<std::string> events;
	return events;
}

// A small box that records its thinks and touches as "tag:what:other".
class CSimBox : public C_BaseEntity
{
public:
	// The box is 8 units on a side with its origin at the centre of its bottom face, so the z of
	// the origin is also the height of its feet. No model name is given; the bounds are set by
	// hand.
	explicit CSimBox(const char* tag, int solid = SHAPE_BBOX, int solidFlags = 0) : m_tag(tag)
	{
		InitializeAsClientEntity(nullptr, 0);
		m_Collision.m_Solid = static_cast<uint8_t>(solid);
		m_Collision.m_usSolidFlags = static_cast<uint16_t>(solidFlags);
		m_Collision.m_vecMins = Vector(-4, -4, 0);
		m_Collision.m_vecMaxs = Vector(4, 4, 8);
		m_flElasticity = 1.0f;
	}
	void CountThink()
	{
		// A slow think is faked by moving the host engine's clock instead of waiting.
		// DispatchThink reads that clock before and after the call, so m_thinkMs of 12 is measured
		// as 12 ms.
		++m_thinks;
		if (m_thinkMs > 0.0f)
			ClientTestHost().EngineClient().m_time += m_thinkMs / 1000.0f;
		// This survives the call because RunOneThink clears the old schedule before it runs the
		// think, not after.
		if (m_reschedule)
			SetNextThink(g_engineGlobals->curtime + g_engineGlobals->interval_per_tick);
	}
	void RemoveSelf() { AddEFlags(EFLAG_KILLME); }
	void StartTouch(C_BaseEntity* other) override { Record("start", other); }
	void Touch(C_BaseEntity* other) override { Record("touch", other); }
	void EndTouch(C_BaseEntity* other) override { Record("end", other); }

	std::string m_tag;
	int m_thinks = 0;
	float m_thinkMs = 0.0f;
	bool m_reschedule = false;

private:
	void Record(const char* what, C_BaseEntity* other)
	{
		CSimBox* box = dynamic_cast<CSimBox*>(other);
		// Entity index 0 is the world; anything else that is not a CSimBox is written as "?".
		Events().push_back(m_tag + ":" + what + ":" + (box ? box->m_tag : other->entindex() == 0 ? "world" : "?"));
	}
};

// The name has to belong to a registered variable, since the result of the lookup is used
// unchecked.
void SetVar(const char* name, const char* value) { cvar->FindVar(name)->SetValueString(value); }

// Ticks of the client's own simulation clock, driven by the test.
class ClientSimulation : public ::testing::Test
{
protected:
	// Tick count and time must agree, because thinks are scheduled by time and compared by tick:
	// 100 ticks of 0.015 s make 1.5 s. With the two out of step, a think set for curtime would not
	// be due at once.
	void SetUp() override
	{
		Events().clear();
		m_saved = *g_engineGlobals;
		g_engineGlobals->tickcount = 100;
		g_engineGlobals->interval_per_tick = 0.015f;
		g_engineGlobals->frametime = 0.015f;
		g_engineGlobals->curtime = 1.5f;
	}
	// The boxes are released while the test's clock is still in place; then the globals are put
	// back. The think limit is reset as well, since console variables outlive the test.
	void TearDown() override
	{
		for (CSimBox* box : m_boxes)
			box->Release();
		*g_engineGlobals = m_saved;
		SetVar("think_limit", "10");
	}
	// The fixture keeps the box and releases it in TearDown. A test that releases one itself has
	// to call Forget first.
	CSimBox* Box(const char* tag, const Vector& origin, int moveType = MOVETYPE_FLYGRAVITY, int collide = 0)
	{
		CSimBox* box = new CSimBox(tag);
		box->SetAbsOrigin(origin);
		box->SetMoveType(moveType, collide);
		m_boxes.push_back(box);
		return box;
	}
	// The box is released by the test itself.
	void Forget(CSimBox* box) { m_boxes.erase(std::find(m_boxes.begin(), m_boxes.end(), box)); }
	// Moves the clock only. Each test calls PhysicsSimulate itself, so it decides which entities
	// step and how often within a tick.
	static void NextTick()
	{
		++g_engineGlobals->tickcount;
		g_engineGlobals->curtime += g_engineGlobals->interval_per_tick;
	}

	// As a member it is loaded before SetUp saves the globals and destroyed after TearDown, so the
	// boxes come and go while the level is up.
	ClientLevel m_level{"damage_demo"};
	std::vector<CSimBox*> m_boxes;
	ClientGlobals m_saved;
};

using Strings = std::vector<std::string>;
} // namespace

TEST_F(ClientSimulation, OneStepATickAndAThinkThatDoesNotRescheduleRunsOnce)
{
	CSimBox* box = Box("box", Vector(0, -200, 150));
	box->SetThink(&CSimBox::CountThink);
	// The current time rounds to the current tick, 100, and a think is due once its tick is not
	// later than the current one, so this runs in the very next step.
	box->SetNextThink(g_engineGlobals->curtime);
	box->PhysicsSimulate();
	const Vector afterOne = box->GetAbsOrigin();
	box->PhysicsSimulate(); // the same tick: nothing more
	EXPECT_EQ(box->GetAbsOrigin(), afterOne);
	EXPECT_LT(afterOne.z, 150.0f);
	EXPECT_EQ(box->m_thinks, 1);
	// The schedule was cleared before the think ran and the think set no new one, so -1, meaning
	// never, is left.
	EXPECT_EQ(box->GetNextThinkTick(), -1);
	EXPECT_TRUE(box->IsEFlagSet(EFLAG_NO_THINK_FUNCTION)) << "nothing else is scheduled";
	for (int i = 0; i < 3; ++i)
	{
		NextTick();
		box->PhysicsSimulate();
	}
	EXPECT_EQ(box->m_thinks, 1);

	// One that schedules itself again runs every tick.
	NextTick();
	box->m_reschedule = true;
	box->SetNextThink(g_engineGlobals->curtime);
	// Each pass simulates first and then moves to a fresh tick. The three thinks here and the one
	// from the start of the test make four.
	for (int i = 0; i < 3; ++i)
	{
		box->PhysicsSimulate();
		NextTick();
	}
	EXPECT_EQ(box->m_thinks, 4);
}

TEST_F(ClientSimulation, ThinksLongerThanTheLimitAreReportedOnceAndALimitOfZeroMeasuresNothing)
{
	// The limit is in milliseconds and has to be exceeded. With 0 the clock is not read at all, so
	// even the 12 ms think goes unreported.
	const struct
	{
		const char* limit;
		float thinkMs;
		int messages;
	} cases[] = {{"10", 12.0f, 1}, {"10", 5.0f, 0}, {"0", 12.0f, 0}};
	for (const auto& c : cases)
	{
		SetVar("think_limit", c.limit);
		CSimBox* box = Box("slow", Vector(0, -200, 100), MOVETYPE_NONE);
		box->m_thinkMs = c.thinkMs;
		box->SetThink(&CSimBox::CountThink);
		box->SetNextThink(g_engineGlobals->curtime);
		// Capturing begins after the set-up, so the log holds just what the two simulated ticks
		// print.
		qv::LogCapture log;
		box->PhysicsSimulate();
		// A second tick shows that the report belongs to the think and not to the entity: nothing
		// was rescheduled, so nothing more is measured.
		NextTick();
		box->PhysicsSimulate();
		size_t count = 0;
		// The search resumes one character after the last match, so repeated reports in the same
		// log are counted one by one.
		for (size_t at = log.Text().find("CLIENT:  "); at != std::string::npos; at = log.Text().find("CLIENT:  ", at + 1))
			++count;
		EXPECT_EQ(count, static_cast<size_t>(c.messages)) << c.limit << " " << c.thinkMs << ": " << log.Text();
		if (c.messages)
		{
			EXPECT_TRUE(log.Contains("CSimBox(C_BaseEntity*) thinking for 12.00 ms!!!\n")) << log.Text();
		}
	}
}

TEST_F(ClientSimulation, TheTouchLinkPoolGrowsPastItsFirstBlock)
{
	// A hub touching 300 others, two links a pair: more than the first block's 512. (The ground
	// links' pool grows the same way; a level holds too few entities to fill its 2048.)
	CSimBox* hub = Box("hub", Vector(0, -200, 0), MOVETYPE_NONE);
	// Counts are compared with this starting value, because the pool is shared and the level's own
	// entities may already hold links.
	const int touches = TouchLinksInUse();
	// Each pair takes a link on both sides, so 300 spokes need 600 links, and the pool has to add
	// a block on the way.
	for (int i = 0; i < 300; ++i)
		hub->PhysicsTouchPair(Box("spoke", Vector(0, -200, 8), MOVETYPE_NONE), TraceResult());
	EXPECT_EQ(TouchLinksInUse() - touches, 600);
	// Removing the hub's links also has to free the matching link on each spoke; otherwise 300
	// would stay in use.
	C_BaseEntity::PhysicsRemoveAllTouchLinks(hub);
	EXPECT_EQ(TouchLinksInUse(), touches);
	Events().clear();
}

TEST_F(ClientSimulation, GravityScaleZeroMeansFullGravity)
{
	const float gravity = cvar->FindVar("sv_gravity")->GetFloat();
	const struct
	{
		float scale;
		float fall; // of sv_gravity, in one tick
	} cases[] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {2.0f, 2.0f}};
	for (const auto& c : cases)
	{
		CSimBox* box = Box("faller", Vector(0, -200, 150));
		box->SetGravity(c.scale);
		box->PhysicsSimulate();
		// One tick adds gravity x scale x 0.015 to the downward speed. With sv_gravity at 800, for
		// instance, a scale of 0.5 gives 6 units a second, while 0 and 1 both give 12.
		EXPECT_NEAR(box->GetAbsVelocity().z, -gravity * c.fall * 0.015f, 1e-3f) << c.scale;
	}
	// Flying without gravity keeps its speed.
	CSimBox* flyer = Box("flyer", Vector(0, -200, 150), MOVETYPE_FLY);
	flyer->SetAbsVelocity(Vector(10, 0, 0));
	flyer->PhysicsSimulate();
	EXPECT_EQ(flyer->GetAbsVelocity(), Vector(10, 0, 0));
	// A speed of 10 over one tick of 0.015 s moves it 0.15 units.
	EXPECT_NEAR(flyer->GetAbsOrigin().x, 0.15f, 1e-4f);
	// Where the client moved it is where it is networked from now.
	EXPECT_EQ(flyer->GetNetworkOrigin(), flyer->GetLocalOrigin());
}

TEST_F(ClientSimulation, ASlowBounceOnTheFloorLandsAndAFastOneRisesAgain)
{
	// Both balls start 0.2 above the floor and reach it in the first tick even before gravity is
	// counted: 20 x 0.015 is 0.3 units and 300 x 0.015 is 4.5. Only the speed left after the
	// bounce decides whether the ball lands.
	const struct
	{
		float downward;
		bool lands;
	} cases[] = {{20.0f, true}, {300.0f, false}};
	for (const auto& c : cases)
	{
		// The list is emptied for each case because the previous ball's touches are still in it.
		Events().clear();
		CSimBox* box = Box("ball", Vector(0, -200, 0.2f), MOVETYPE_FLYGRAVITY, COLLIDEMODE_FLY_BOUNCE);
		box->m_flElasticity = 0.5f;
		box->SetAbsVelocity(Vector(0, 0, -c.downward));
		box->PhysicsSimulate();
		if (c.lands)
		{
			EXPECT_EQ(box->GetAbsVelocity(), Vector(0, 0, 0)) << c.downward;
			EXPECT_EQ(box->GetLocalAngularVelocity(), QAngle(0, 0, 0));
			EXPECT_TRUE(box->GetFlags() & FL_ONGROUND) << "on the world";
			EXPECT_EQ(Events(), (Strings{"ball:start:world", "ball:touch:world"}));
		}
		else
		{
			EXPECT_GT(box->GetAbsVelocity().z, 30.0f) << c.downward;
			EXPECT_EQ(box->GetGroundEntity(), nullptr);
		}
	}
}

TEST_F(ClientSimulation, EnteringWaterHalvesTheFallOnce)
{
	// Just above the pool (water up to z 48): one tick takes the feet under.
	CSimBox* box = Box("diver", Vector(0, 300, 49));
	// At this speed the box drops at least 1.5 units in the tick, from 49 to 47.5 or lower. Its
	// feet are then below the surface at 48, which is what the water level is judged by.
	box->SetAbsVelocity(Vector(0, 0, -100));
	// A reference to the host's live log, not a copy: clearing it here drops earlier sounds, and
	// the splash appears in it during the step.
	std::vector<std::string>& sounds = ClientTestHost().ClientEngineSound().m_log;
	sounds.clear();
	box->PhysicsSimulate();
	const float gravity = cvar->FindVar("sv_gravity")->GetFloat();
	// The order shows in the numbers: gravity is added for the tick first, and the sum is then
	// halved.
	EXPECT_NEAR(box->GetAbsVelocity().z, (-100.0f - gravity * 0.015f) * 0.5f, 1e-3f);
	EXPECT_TRUE(box->GetWaterLevel() >= 1);
	EXPECT_TRUE(std::any_of(sounds.begin(), sounds.end(), [](const std::string& line) {
		return line.find("qvsfx/player/water_enter.wav BaseEntity.EnterWater") != std::string::npos;
	})) << "the splash plays its script sound";
	// Still in the water next tick: no second halving.
	NextTick();
	// The speed is read again so that the second tick is judged by itself. Gravity alone may
	// change it now.
	const float before = box->GetAbsVelocity().z;
	box->PhysicsSimulate();
	EXPECT_NEAR(box->GetAbsVelocity().z, before - gravity * 0.015f, 1e-3f);
}

TEST_F(ClientSimulation, LeavingWaterPlaysItsSoundOnceAndKeepsTheClimb)
{
	// Feet 8 units under the pool's surface (z 48), rising 3 units a tick.
	CSimBox* box = Box("swimmer", Vector(0, 300, 40), MOVETYPE_FLY);
	// The first step is there to register the box as being in the water. Leaving is noticed as a
	// change of water level, so without it there would be nothing to leave.
	box->SetAbsVelocity(Vector(0, 0, 200));
	box->PhysicsSimulate();
	ASSERT_GE(box->GetWaterLevel(), 1) << "starts in the water";
	box->SetAbsVelocity(Vector(0, 0, 200)); // going in halved it
	std::vector<std::string>& sounds = ClientTestHost().ClientEngineSound().m_log;
	// The lambda holds the log by reference, so it counts what is there when it is called, after
	// the clear below.
	const auto exits = [&sounds] {
		return std::count_if(sounds.begin(), sounds.end(), [](const std::string& line) {
			return line.find("qvsfx/player/water_exit.wav BaseEntity.ExitWater") != std::string::npos;
		});
	};
	sounds.clear();
	// The feet need 8 units and rise 3 a tick, so they are out by the third tick at the latest.
	// The last tick is there to catch a sound that plays twice.
	for (int tick = 0; tick < 4; ++tick)
	{
		NextTick();
		box->PhysicsSimulate();
	}
	EXPECT_EQ(box->GetWaterLevel(), 0);
	EXPECT_EQ(exits(), 1) << "once, on the tick it leaves";
	EXPECT_EQ(box->GetAbsVelocity(), Vector(0, 0, 200)) << "leaving takes nothing of the speed";
}

TEST_F(ClientSimulation, TouchesStartOnlyWhereOneSideIsSolidAndEndWithRemoval)
{
	// Being linked and being told are checked separately: in the second case a link is made, yet
	// neither box gets a start or touch event.
	const struct
	{
		int solidA, flagsA, solidB, flagsB;
		bool linked;
		Strings events;
	} cases[] = {
		// Two triggers never touch unless one of them is solid.
		{SHAPE_BBOX, SOLIDF_NOT_SOLID | SOLIDF_TRIGGER, SHAPE_NONE, SOLIDF_TRIGGER, false, {}},
		{SHAPE_BBOX, SOLIDF_TRIGGER, SHAPE_BBOX, SOLIDF_NOT_SOLID | SOLIDF_TRIGGER, true, {}},
		// A trigger and a solid: only the trigger's link starts.
		{SHAPE_BBOX, SOLIDF_NOT_SOLID | SOLIDF_TRIGGER, SHAPE_BBOX, 0, true, {"a:start:b", "a:touch:b"}},
		// Two solids: both start.
		{SHAPE_BBOX, 0, SHAPE_BBOX, 0, true, {"a:start:b", "a:touch:b", "b:start:a", "b:touch:a"}},
	};
	for (const auto& c : cases)
	{
		Events().clear();
		// The boxes are never simulated here. The impact is reported by hand, so the solid type
		// and flags set below are what decides the outcome, not a trace.
		CSimBox* a = Box("a", Vector(0, -200, 50), MOVETYPE_NONE);
		CSimBox* b = Box("b", Vector(0, -200, 50), MOVETYPE_NONE);
		a->m_Collision.m_Solid = static_cast<uint8_t>(c.solidA);
		a->m_Collision.m_usSolidFlags = static_cast<uint16_t>(c.flagsA);
		b->m_Collision.m_Solid = static_cast<uint8_t>(c.solidB);
		b->m_Collision.m_usSolidFlags = static_cast<uint16_t>(c.flagsB);
		a->PhysicsReportImpact(b, TraceResult());
		EXPECT_EQ(a->IsCurrentlyTouching(), c.linked) << c.flagsA << " " << c.flagsB;
		EXPECT_EQ(Events(), c.events) << c.flagsA << " " << c.flagsB;
	}

	// Removal ends the others' touches of the entity and takes it off every ground list.
	Events().clear();
	// A stack of boxes 8 units high, at z 0, 8 and 16. The crate in the middle both stands on
	// something and carries something, so its removal has to clean up in both directions.
	CSimBox* floor = Box("floor", Vector(0, -200, 0), MOVETYPE_NONE);
	CSimBox* crate = Box("crate", Vector(0, -200, 8), MOVETYPE_NONE);
	CSimBox* cup = Box("cup", Vector(0, -200, 16), MOVETYPE_NONE);
	crate->SetGroundEntity(floor);
	cup->SetGroundEntity(crate);
	cup->PhysicsReportImpact(crate, TraceResult());
	floor->PhysicsReportImpact(crate, TraceResult());
	// Emptied after the impacts, so that the list checked below holds the events of the removal
	// alone.
	Events().clear();
	const int touchLinks = TouchLinksInUse();
	const int groundLinks = GroundLinksInUse();
	// Has to come before the release, while the pointer is still good and before TearDown can find
	// it in the list.
	Forget(crate);
	crate->Release();
	EXPECT_EQ(Events(), (Strings{"floor:end:crate", "cup:end:crate"}));
	// The crate had two touches, with the cup and with the floor, and each touch holds a link on
	// both sides: 2 x 2 = 4.
	EXPECT_EQ(TouchLinksInUse(), touchLinks - 4);
	// A ground link is held once per entity standing on another: the crate on the floor and the
	// cup on the crate.
	EXPECT_EQ(GroundLinksInUse(), groundLinks - 2);
	EXPECT_FALSE(floor->HasDataObjectType(GROUNDLINK));
	EXPECT_EQ(cup->GetGroundEntity(), nullptr) << "what it stood on is gone";
}

TEST_F(ClientSimulation, AnOldTouchEndsAtTheUntouchCheckAndAFreshOneSurvives)
{
	CSimBox* a = Box("a", Vector(0, -200, 50), MOVETYPE_NONE);
	CSimBox* b = Box("b", Vector(0, -200, 50), MOVETYPE_NONE);
	a->PhysicsReportImpact(b, TraceResult());
	Events().clear();
	// The request starts a new stamp. Touches reported before it count as old and are ended by the
	// check, unless an impact reports them again in between.
	a->SetCheckUntouch(true);
	EXPECT_TRUE(a->NeedsUntouchCheck());
	a->PhysicsReportImpact(b, TraceResult()); // refreshed in the new stamp
	a->PhysicsCheckUntouch();
	// Touch events without a start, because the links existed already and were merely refreshed.
	EXPECT_EQ(Events(), (Strings{"a:touch:b", "b:touch:a"}));
	EXPECT_FALSE(a->NeedsUntouchCheck());
	Events().clear();
	// This time no impact follows the request, so the links still carry the earlier stamp and the
	// check ends the touch for both boxes.
	a->SetCheckUntouch(true);
	a->PhysicsCheckUntouch();
	EXPECT_EQ(Events(), (Strings{"b:end:a", "a:end:b"}));
	EXPECT_FALSE(a->IsCurrentlyTouching());
}

TEST(ClientThinkContexts, NextThinksRoundToTicksAndKeepTheNoThinkBit)
{
	// A bare entity without a level or the fixture's clock. That is why the globals may be missing
	// below and a tick of 0.015 s is assumed in their place.
	C_BaseEntity entity;
	// -1 is never, and with nothing else scheduled the entity stops thinking.
	entity.SetNextThink(-1.0f);
	EXPECT_EQ(entity.GetNextThinkTick(), -1);
	EXPECT_FLOAT_EQ(entity.GetNextThink(), -1.0f);
	EXPECT_TRUE(entity.IsEFlagSet(EFLAG_NO_THINK_FUNCTION));

	const float tick = g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f;
	// 10.4 ticks from zero is rounded to tick 10, so a think can come slightly before the time
	// that was asked for.
	entity.SetNextThink(tick * 10.4f, "blink");
	EXPECT_EQ(entity.GetNextThinkTick("blink"), 10);
	EXPECT_FALSE(entity.IsEFlagSet(EFLAG_NO_THINK_FUNCTION));
	// Named contexts are numbered from 0. The main think is not among them and goes by -1, the
	// same value that here means a name was not found.
	EXPECT_EQ(entity.FindThinkContext("blink"), 0);
	EXPECT_EQ(entity.AddThinkContext("blink"), 0) << "registered once";
	EXPECT_EQ(entity.FindThinkContext("Blink"), -1) << "names keep their case";
	EXPECT_EQ(entity.GetNextThinkTick("unknown"), -1);
	EXPECT_FLOAT_EQ(entity.GetLastThink("unknown"), -1.0f);
	EXPECT_TRUE(entity.HasScheduledThink());
	// The main think ending leaves the context scheduled.
	entity.SetNextThink(-1.0f);
	// The bit covers the main think and all contexts together. It may be set only when none of
	// them is scheduled, since RunThinkFunctions skips everything once it is set.
	EXPECT_FALSE(entity.IsEFlagSet(EFLAG_NO_THINK_FUNCTION));
	entity.SetNextThink(-1.0f, "blink");
	EXPECT_TRUE(entity.IsEFlagSet(EFLAG_NO_THINK_FUNCTION));
}

TEST_F(ClientSimulation, DataObjectsAreMadeOnceZeroFilledAndOnlyForKnownKinds)
{
	CSimBox* box = Box("owner", Vector(0, -200, 50), MOVETYPE_NONE);
	void* first = box->CreateDataObject(STEPSIMULATION);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(box->CreateDataObject(STEPSIMULATION), first) << "made once";
	const auto* bytes = static_cast<const unsigned char*>(first);
	bool zero = true;
	// The object is checked byte by byte, so padding counts as well as the fields.
	for (size_t i = 0; i < sizeof(StepSimulationData); ++i)
		zero = zero && bytes[i] == 0;
	EXPECT_TRUE(zero);
	EXPECT_TRUE(box->HasDataObjectType(STEPSIMULATION));
	// Destroying a kind the entity does not have changes nothing.
	box->DestroyDataObject(MODELWIDTHSCALE);
	EXPECT_EQ(box->GetDataObject(STEPSIMULATION), first);
	// -1 and 32 lie just outside the range 0 to 31. 31 lies inside it and still gets no object, so
	// a kind has to be known and not just in range.
	for (int kind : {-1, 32, 31})
	{
		EXPECT_EQ(box->CreateDataObject(kind), nullptr) << kind;
		EXPECT_FALSE(box->HasDataObjectType(kind)) << kind;
	}
	box->DestroyDataObject(STEPSIMULATION);
	EXPECT_FALSE(box->HasDataObjectType(STEPSIMULATION));
	EXPECT_EQ(box->GetDataObject(STEPSIMULATION), nullptr);
}

TEST(ClientUtilities, TextWidthSumsTheSurfacesCharacterWidthsAndTheEngineHasNoTextMessages)
{
	// Called for its effect alone: the host has to be up before its schemes and surface are used.
	ClientTestHost();
	panex::IScheme* scheme = panex::GetSchemeManager();
	const panex::HFont font = scheme->GetSchemeData(scheme->GetDefaultScheme())->GetFont("Default");
	const int one = UTIL_TextWidth(font, u"m");
	EXPECT_GT(one, 0);
	EXPECT_EQ(UTIL_TextWidth(font, u"mmm"), 3 * one);
	int wide = 0, tall = 0;
	// The sum of the single widths is compared with the surface's own measure of the whole string,
	// using letters of different widths so that a fixed width per character would not pass.
	panex::GetSurface()->GetTextSize(font, u"mix", wide, tall);
	EXPECT_EQ(UTIL_TextWidth(font, u"mix"), wide);
	EXPECT_EQ(UTIL_TextWidth(font, nullptr), 0);
	const client_textmessage_t* title = GetEngineTextMessage("GAMETITLE");
	ASSERT_NE(title, nullptr);
	EXPECT_STREQ(title->pName, "GAMETITLE");
	EXPECT_EQ(GetEngineTextMessage("NO_SUCH_TITLE"), nullptr);
}

TEST(ClientUtilities, WithMatStubOnTheSceneOfAFrameGoesToAStubbedMaterialSystem)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("damage_demo");
	// Live lists of the host, cleared before each measured stretch, so the indexes below count
	// from the first switch of that stretch.
	std::vector<std::string>& switches = host.Materials().m_stubSwitches;
	switches.clear();
	host.RunTicks(1);
	EXPECT_TRUE(switches.empty()) << "off by default";
	std::vector<IMaterialSystem*>& swaps = host.EngineClient().m_materialSwaps;
	swaps.clear();
	// The counter runs on for the life of the host, so the test looks for growth and not for a
	// fixed number.
	const int dropped = host.MaterialStub().DroppedDraws();
	// The variable is on for a single call and off again before anything is checked, so a failing
	// assertion cannot leave later tests drawing into the stub.
	SetVar("mat_stub", "1");
	host.RunTicks(1);
	SetVar("mat_stub", "0");
	// One call may draw more than one frame, so there is a lower bound and just the first three
	// switches are compared.
	ASSERT_GE(switches.size(), 3u) << "at least one frame drawn";
	EXPECT_EQ((Strings{switches[0], switches[1], switches[2]}), (Strings{"stub on", "stub off", "refresh 1 1 0"}));
	EXPECT_FALSE(host.Materials().m_stubbed) << "back to drawing after the frame";
	// The stub itself stood in: the engine drew with it, then with the real one again.
	ASSERT_GE(swaps.size(), 2u);
	EXPECT_EQ(swaps[0], static_cast<IMaterialSystem*>(&host.MaterialStub()));
	EXPECT_EQ(swaps[1], static_cast<IMaterialSystem*>(&host.Materials()));
	EXPECT_EQ(host.MaterialStub().RealMaterialSystem(), static_cast<IMaterialSystem*>(&host.Materials()));
	EXPECT_GT(host.MaterialStub().DroppedDraws(), dropped) << "the scene's draws went to the stub";
	// The client's own global has to point to the real system again as well, not just the
	// engine's.
	EXPECT_EQ(materials, static_cast<IMaterialSystem*>(&host.Materials()));
}

TEST_F(ClientSimulation, APlayerSimulatedEntityIsOnItsOwnersListUntilCleared)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	CSimBox* box = Box("carried", Vector(0, -200, 50), MOVETYPE_NONE);
	// The player may already own simulated entities, so changes are counted from here.
	const int before = player->NumPlayerSimulatedEntities();
	box->MarkPlayerSimulated(player);
	// Marking twice must not list the entity twice, or a single clear would leave an entry behind.
	box->MarkPlayerSimulated(player);
	EXPECT_TRUE(box->m_bIsPlayerSimulated);
	EXPECT_EQ(player->NumPlayerSimulatedEntities(), before + 1);
	box->ClearPlayerSimulated();
	EXPECT_FALSE(box->m_bIsPlayerSimulated);
	EXPECT_EQ(player->NumPlayerSimulatedEntities(), before);
	// Clearing an entity that is no longer listed leaves the count alone.
	box->ClearPlayerSimulated();
	EXPECT_EQ(player->NumPlayerSimulatedEntities(), before);
}
