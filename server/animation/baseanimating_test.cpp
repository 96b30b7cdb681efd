// The animated entity, with the server running in-process under the host on
// the tests' own map and walker model (testdata/game).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/collision.h"
#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_entities.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/animation_test_util.h"
#include "server/animation/baseanimating.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/sendprop.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_game.h"
#include "shared/animation/activities.h"
#include "shared/animation/bone_cache.h"
#include "shared/animation/bone_ik.h"
#include "shared/animation/studio_queries.h"

// An animated entity that plays the sequence its map names, every tick, and
// keeps the events it is handed.
class CTestAnimating : public CBaseAnimating
{
public:
	QV_CLASS(CTestAnimating, CBaseAnimating);
	DATA_DECLARE();

	// One delivered event together with the entity's animation state at that moment. The state has
	// moved on by the time a test looks, so the event's time could not be checked without this
	// snapshot.
	struct Event
	{
		int number;
		float cycle, time;
		// A copy of the text, so the record does not depend on the event structure after the
		// handler returns.
		std::string options;
		float animTime, currentCycle; // the entity's when it was handed over
	};

	void Precache() override { PrecacheModel(STRING(GetModelName())); }
	void Spawn() override
	{
		Precache();
		SetModel(STRING(GetModelName()));
		SetSolid(SHAPE_BBOX);
		AddSolidFlags(0x1); // rays test the hitboxes
		SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
		// The "ik" key must be set before Spawn runs, since it is read here once.
		if (m_ik)
			EnableServerIK();
		ResetSequence(LookupSequence(STRING(m_sequenceName)));
		SetThink(&CTestAnimating::Animate);
		// The first step comes one tick after the spawn; from then on Animate schedules itself.
		SetNextThink(g_engineGlobals->curtime + g_engineGlobals->interval_per_tick);
	}
	void Activate() override
	{
		m_activated = true;
		BaseClass::Activate();
	}
	void Animate()
	{
		// The cycle has to advance first: DispatchAnimEvents looks from the last check up to the
		// current cycle, so the other order would hand events over a tick late.
		StudioFrameAdvance();
		DispatchAnimEvents(this);
		// A think time of now is already due when the next tick comes, which gives one step per
		// tick. The cycle counts in the tests rely on it: 40 ticks of 0.015 s make 0.6 s.
		SetNextThink(g_engineGlobals->curtime);
	}
	void HandleAnimEvent(animevent_t* event) override
	{
		// Runs inside DispatchAnimEvents, after the cycle has advanced, so m_flCycle is the end of
		// the window the event was found in.
		m_events.push_back(
			Event{event->event, event->cycle, event->eventtime, event->options, m_flAnimTime, m_flCycle});
		EXPECT_EQ(event->pSource, this);
	}
	void SetupBones(Matrix3x4* boneToWorld, int boneMask) override
	{
		// Counts the real bone calculations. A request answered from cached bones does not come
		// through here, which is how the reuse test tells the two apart.
		++m_setups;
		BaseClass::SetupBones(boneToWorld, boneMask);
	}

	string_t m_sequenceName;
	bool m_ik = false;
	// Set by Activate, so a test can tell an entity that was just spawned from one that was also
	// activated.
	bool m_activated = false;
	int m_setups = 0;
	std::vector<Event> m_events;
};

DATA_BEGIN(CTestAnimating)
DATA_KEYFIELD(m_sequenceName, FIELD_STRING, "sequence_name")
DATA_KEYFIELD(m_ik, FIELD_BOOLEAN, "ik")
DATA_THINKFUNC(Animate)
DATA_END()
QV_ENTITY_FACTORY(test_animating, CTestAnimating);

// A plain networked point entity.
class CTestBadge : public CBaseEntity
{
public:
	QV_CLASS(CTestBadge, CBaseEntity);
};
QV_ENTITY_FACTORY(test_badge, CTestBadge);

namespace
{
CQvHost& Host() { return AnimationTestHost(); }

// Starts the map afresh for each test and ends it afterwards, so the changes a test makes to
// entities do not reach the next one. The ticks run only when a test asks for them, which keeps
// the elapsed time exact.
class AnimatedLevel : public ::testing::Test
{
protected:
	void SetUp() override
	{
		qv::LogCapture log;
		// Raised just while the level starts, so that messages meant for developers land in the
		// captured log.
		SetDeveloperLevel(1);
		ASSERT_TRUE(Host().StartLevel("animated")) << Host().LastError();
		SetDeveloperLevel(0);
		// Complaints about bad lighting names are raised during the start, before a test body
		// runs; LightingOrigins reads them from this copy.
		m_startLog = log.Text();
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		Host().EndLevel();
	}
	void RunTicks(int count) { Host().RunTicks(count); }
	template <class T = CTestAnimating> T* Find(const char* name)
	{
		// Null both for an unknown name and for an entity of another class, so a wrong type fails
		// the caller's null check instead of being misread.
		return dynamic_cast<T*>(gEntList.FindEntityByName(nullptr, name));
	}
	Vector BoneOrigin(CBaseAnimating* entity, const char* bone)
	{
		Matrix3x4 m;
		entity->GetBoneTransform(entity->LookupBone(bone), m);
		Vector v;
		MatrixGetColumn(m, 3, v);
		return v;
	}

	std::string m_startLog;
};

TEST_F(AnimatedLevel, CyclesWrapAndFinish)
{
	CTestAnimating* walker = Find("walker");
	ASSERT_NE(walker, nullptr);
	EXPECT_TRUE(walker->m_bSequenceLoops);
	EXPECT_NEAR(walker->SequenceDuration(), 1.0f, 1e-5f);
	// 40 ticks of 0.015 s are 0.6 s, which is cycle 0.6 in a sequence of one second at rate 1.
	RunTicks(40);
	EXPECT_NEAR(walker->GetCycle(), 0.6f, 1e-3f);
	EXPECT_FALSE(walker->IsSequenceFinished());
	// 70 ticks make 1.05 s; the whole loop drops out and 0.05 is left.
	RunTicks(30);
	EXPECT_NEAR(walker->GetCycle(), 0.05f, 1e-3f) << "a looping sequence wraps";
	// For a looping sequence the flag records that the end was passed at least once; playback goes
	// on regardless.
	EXPECT_TRUE(walker->IsSequenceFinished());
	RunTicks(10);
	EXPECT_TRUE(walker->IsSequenceFinished()) << "until the next reset";

	// Restarting the playing looping sequence changes nothing; another sequence resets.
	int parity = walker->m_nNewSequenceParity;
	walker->ResetSequence(walker->LookupSequence("nod"));
	EXPECT_EQ(walker->m_nNewSequenceParity, parity);
	EXPECT_TRUE(walker->IsSequenceFinished());
	walker->ResetSequence(walker->LookupSequence("wave"));
	// The parity is a counter of three bits, the width it is networked with, so 7 is followed by
	// 0.
	EXPECT_EQ(walker->m_nNewSequenceParity, (parity + 1) & 7);
	EXPECT_FALSE(walker->IsSequenceFinished());
	EXPECT_FALSE(walker->m_bSequenceLoops);
	EXPECT_NEAR(walker->LastVisibleCycle(walker->GetSequence()), 0.8f, 1e-5f) << "fade-out 0.2 s of a 1 s sequence";
	walker->SetCycle(0.0f);
	// 54 ticks reach cycle 0.81, just past the last visible cycle of 0.8; 53 ticks would stop at
	// 0.795.
	RunTicks(54);
	EXPECT_TRUE(walker->IsSequenceFinished()) << "past its last visible cycle";
	// 74 ticks in all would be cycle 1.11, so the value below comes from the clamp and not from
	// the clock.
	RunTicks(20);
	EXPECT_FLOAT_EQ(walker->GetCycle(), 0.999f) << "a sequence that stops holds just short of 1";
	// The same call on the looping "nod" left everything alone. What differs here is that "wave"
	// does not loop.
	walker->ResetSequence(walker->GetSequence());
	EXPECT_EQ(walker->GetCycle(), 0.0f) << "restarting a sequence that stops plays it again";
}

TEST_F(AnimatedLevel, EventsAreDeliveredOnceWithTheirTimes)
{
	CTestAnimating* walker = Find("walker");
	ASSERT_NE(walker, nullptr);
	RunTicks(40);
	// At cycle 0.6 the window has passed the event at 0.5 but not yet event 101, which lies later
	// in the loop.
	ASSERT_EQ(walker->m_events.size(), 1u);
	const CTestAnimating::Event& foot = walker->m_events[0];
	EXPECT_EQ(foot.number, 1) << "AE_NPC_LEFTFOOT";
	EXPECT_FLOAT_EQ(foot.cycle, 0.5f);
	// At rate 1 in a sequence of one second, a distance in cycles equals seconds. The event is
	// found on tick 34, at cycle 0.51, so its time is animTime + 0.015 - 0.01, or 0.005 s after
	// animTime.
	EXPECT_NEAR(foot.time, foot.animTime + 0.015f + (foot.cycle - foot.currentCycle), 1e-4f);
	RunTicks(40);
	ASSERT_EQ(walker->m_events.size(), 2u);
	EXPECT_EQ(walker->m_events[1].number, 101);
	EXPECT_EQ(walker->m_events[1].options, "ninety");

	// A window that wraps hands over the previous loop's event first, earlier in time.
	walker->m_events.clear();
	walker->SetCycle(0.85f);
	// The window starts at the last check and not at the cycle, so both must be moved for it to
	// begin at 0.85.
	walker->m_flLastEventCheck = 0.85f;
	// 0.85 + 0.7 is 1.55, which wraps to 0.55. The window therefore covers the end of one loop and
	// the start of the next.
	walker->AdvanceCycleManually(0.7f);
	walker->DispatchAnimEvents(walker);
	ASSERT_EQ(walker->m_events.size(), 2u);
	EXPECT_EQ(walker->m_events[0].number, 1);
	EXPECT_EQ(walker->m_events[1].number, 101);
	// The order of delivery is not the order in time. Event 101 lies beyond the current cycle of
	// 0.55, so DispatchAnimEvents takes a whole loop off its cycle and dates it before event 1,
	// although it is handed over second.
	EXPECT_LT(walker->m_events[1].time, walker->m_events[0].time);

	// At rate 0 nothing is dispatched, even past an event.
	walker->m_events.clear();
	// DispatchAnimEvents returns before it touches the last check, and the division by the rate is
	// never reached.
	walker->SetPlaybackRate(0.0f);
	walker->SetCycle(0.95f);
	walker->DispatchAnimEvents(walker);
	EXPECT_TRUE(walker->m_events.empty());
	// HasAnimEvent searches the sequence from 0 to 1 whatever the entity is playing or how fast,
	// so a rate of 0 does not matter. Event 102 belongs to "wave".
	EXPECT_TRUE(walker->HasAnimEvent(walker->GetSequence(), 101));
	EXPECT_FALSE(walker->HasAnimEvent(walker->GetSequence(), 102));
}

TEST_F(AnimatedLevel, AStoppedSequenceFiresItsEndEventOnce)
{
	CTestAnimating* walker = Find("walker");
	walker->ResetSequence(walker->LookupSequence("wave"));
	// 50 ticks are cycle 0.75, short of the 0.8 at which "wave" counts as finished.
	RunTicks(50);
	EXPECT_TRUE(walker->m_events.empty()) << "an event at 1.0 lies beyond every window of the playing sequence";
	// At 60 ticks the cycle is 0.9 and the sequence is finished, so DispatchAnimEvents stretches
	// the window's end to 1.01 and takes in the event at 1.0.
	RunTicks(10);
	ASSERT_EQ(walker->m_events.size(), 1u) << "finished (past its last visible cycle): the window reaches 1.0";
	EXPECT_EQ(walker->m_events[0].number, 102);
	// The last check now stands at 1.01 and each later window ends there too, so it is empty and
	// the event does not repeat.
	RunTicks(40);
	EXPECT_EQ(walker->m_events.size(), 1u);
}

TEST_F(AnimatedLevel, AChildOnAnAttachmentFollowsItsBone)
{
	CTestAnimating* walker = Find("walker");
	CBaseEntity* badge = Find<CTestBadge>("badge");
	ASSERT_NE(badge, nullptr);
	variant_t hat;
	hat.SetString(AllocPooledString("hat"));
	{
		qv::LogCapture log;
		// The walker is passed as activator and caller; the value names the attachment on the
		// parent.
		badge->AcceptInput("SetParentAttachment", walker, walker, hat, 0);
		EXPECT_EQ(log.Warnings(), "");
	}
	for (int step = 0; step < 3; ++step)
	{
		// 11 ticks are 0.165 s, so the three steps compare the badge with the attachment at
		// different points of the nod.
		RunTicks(11); // the head nods
		Vector origin;
		QAngle angles;
		ASSERT_TRUE(walker->GetAttachment(walker->LookupAttachment("hat"), origin, angles));
		EXPECT_TRUE(Near(badge->GetAbsOrigin(), origin, 0.01f)) << "step " << step;
		EXPECT_NEAR(badge->GetAbsAngles().x, angles.x, 0.05f);
	}
	// A point in parent space goes to the world by the parent's own frame, not the attachment's.
	Vector inParent(10, 0, 0), world, expected;
	badge->ParentSpaceToWorld(inParent, &world);
	MatrixTransformPoint(inParent, walker->EntityToWorldTransform(), expected);
	EXPECT_TRUE(Near(world, expected, 0.001f));
	// Taken before more ticks run; without a real movement, the comparisons above would also pass
	// for a badge that never follows.
	Vector first = badge->GetAbsOrigin();
	RunTicks(20);
	EXPECT_FALSE(Near(badge->GetAbsOrigin(), first, 0.5f)) << "the head moved, and the badge with it";

	variant_t missing;
	missing.SetString(AllocPooledString("tail"));
	qv::LogCapture log;
	badge->AcceptInput("SetParentAttachment", walker, walker, missing, 0);
	EXPECT_TRUE(log.Contains("but it has no attachment named tail")) << log.Text();
}

TEST_F(AnimatedLevel, Attachments)
{
	CTestAnimating* walker = Find("walker");
	walker->SetAbsAngles(QAngle(0, 90, 0));
	walker->ResetSequence(walker->LookupSequence("look"));
	walker->SetPoseParameterByName("head_yaw", 90.0f);
	RunTicks(1);
	// 0 means not found, so valid attachment numbers start at 1.
	EXPECT_EQ(walker->LookupAttachment("tail"), 0);
	Vector origin;
	QAngle angles;
	// The call reports failure but still fills the origin with the entity's own, so a caller that
	// ignores the result gets a usable position.
	EXPECT_FALSE(walker->GetAttachment(0, origin, angles));
	EXPECT_EQ(origin, walker->GetAbsOrigin());
	Matrix3x4 world;
	ASSERT_TRUE(walker->GetAttachmentMatrix(walker->LookupAttachment("level"), world));
	// The entity was turned by 90 degrees above, so an attachment that followed it would have 0
	// here instead of 1.
	EXPECT_EQ(world[0][0], 1.0f) << "a world-aligned attachment keeps the identity rotation";
	EXPECT_EQ(world[1][1], 1.0f);
	ASSERT_TRUE(walker->GetAttachment(walker->LookupAttachment("hat"), origin, angles));
	EXPECT_TRUE(Near(origin, Vector(0, 0, 68), 0.01f));
	// 90 degrees from the entity and 90 from the head_yaw pose parameter.
	EXPECT_NEAR(angles.y, 180.0f, 0.1f) << "the entity's yaw plus the head's";

	qv::LogCapture log;
	// The model has no attachment 3, so the call logs an error and falls back to the entity's
	// origin.
	walker->GetDispatchEffectPosition("3", &origin, &angles);
	EXPECT_TRUE(
		log.Contains("ERROR: Mapmaker tried to spawn DispatchEffect 3, but models/walker.mdl has no attachment 3"))
		<< log.Text();
	EXPECT_EQ(origin, walker->GetAbsOrigin());

	// The input's leading digits name the attachment the effect plays at; the rest is the effect's name.
	ClearEffectLines(&Host());
	variant_t value;
	// Builds a number directly followed by a name: attachment 2 would give "2Sparks".
	value.SetString(AllocPooledString((std::to_string(walker->LookupAttachment("hat")) + "Sparks").c_str()));
	EXPECT_TRUE(walker->AcceptInput("DispatchEffect", nullptr, nullptr, value, 0));
	const std::vector<std::string> lines = TempEntLines("effect Sparks ", &Host());
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_NEAR(TempEntValue(lines[0], "m_EffectData.m_vOrigin[2]"), 68.0f, 0.25f) << "at the hat: " << lines[0];
}

TEST_F(AnimatedLevel, HostTracesReportTheHitGroup)
{
	CTestAnimating* walker = Find("walker");
	RunTicks(1);
	Ray ray;
	// The ray crosses the walker along x at head height. Hitting the collision box alone would not
	// give a hit group, so the results below show that the hitboxes were tested.
	ray.Init(Vector(50, 0, 62), Vector(-50, 0, 62));
	TraceResult trace;
	enginetrace->TraceRay(ray, 0x1, nullptr, &trace);
	ASSERT_LT(trace.fraction, 1.0f);
	EXPECT_EQ(static_cast<IServerUnknown*>(trace.m_pEnt)->GetBaseEntity(), walker);
	EXPECT_EQ(trace.hitgroup, 1) << "the head";
	EXPECT_EQ(trace.physicsbone, 2);
	EXPECT_STREQ(trace.surface.name, "**studio**");
	EXPECT_EQ(trace.surface.flags, 0x8000);
	EXPECT_TRUE(trace.contents & 0x40000000);

	// Through the entity's box but no hitbox: nothing.
	ray.Init(Vector(50, 10, 66), Vector(-50, 10, 66));
	enginetrace->TraceRay(ray, 0x1, nullptr, &trace);
	// The line at y 10 and z 66 is inside the box of 16 units each way and 72 high, so a trace
	// against the box would have ended early.
	EXPECT_EQ(trace.fraction, 1.0f);
}

TEST_F(AnimatedLevel, HitboxSurroundingBoundsEncloseTheHitboxes)
{
	CTestAnimating* walker = Find("walker");
	RunTicks(1);
	walker->CollisionProp()->SetSurroundingBoundsType(SURROUND_HITBOXES);
	Vector mins, maxs, hitMins, hitMaxs;
	walker->CollisionProp()->WorldSpaceSurroundingBounds(&mins, &maxs);
	// Computed separately from the same pose, as no tick runs between the two calls.
	ASSERT_TRUE(walker->ComputeHitboxSurroundingBox(&hitMins, &hitMaxs));
	EXPECT_TRUE(Near(mins, hitMins, 0.001f) && Near(maxs, hitMaxs, 0.001f))
		<< mins.x << " " << mins.y << " " << mins.z << " / " << maxs.x << " " << maxs.y << " " << maxs.z;
	EXPECT_GT(mins.x, -16.0f) << "narrower than the collision box";
	EXPECT_LT(maxs.z, 72.0f);

	// A model without hitboxes falls back to its collision box.
	CTestBadge* badge = Find<CTestBadge>("badge");
	ASSERT_NE(badge, nullptr);
	badge->CollisionProp()->SetCollisionBounds(Vector(-2, -2, -2), Vector(2, 2, 2));
	badge->CollisionProp()->SetSurroundingBoundsType(SURROUND_HITBOXES);
	badge->CollisionProp()->WorldSpaceSurroundingBounds(&mins, &maxs);
	// The size is compared and not the corners, which leaves the badge's position in the world out
	// of it.
	EXPECT_EQ(maxs - mins, Vector(4, 4, 4));
}

TEST_F(AnimatedLevel, HitboxTestsReuseBonesForATenthOfASecond)
{
	CTestAnimating* walker = Find("walker");
	walker->SetPlaybackRate(0.0f); // the cycle stands still
	// With no think and a rate of 0 the pose cannot change, so elapsed time is the one reason left
	// to set the bones up again.
	walker->SetThink(nullptr);
	Ray ray;
	ray.Init(Vector(50, 0, 60), Vector(-50, 0, 60));
	TraceResult trace;
	// Drops the setups made before the first test, so the counts below start with it.
	walker->m_setups = 0;
	walker->TestHitboxes(ray, 1, trace);
	RunTicks(3); // 0.045 s
	walker->TestHitboxes(ray, 1, trace);
	EXPECT_EQ(walker->m_setups, 1);
	// 10 ticks after the first test are 0.15 s, beyond the tenth of a second for which bones are
	// reused.
	RunTicks(7); // 0.15 s after the first
	walker->TestHitboxes(ray, 1, trace);
	EXPECT_EQ(walker->m_setups, 2);
}

TEST_F(AnimatedLevel, AFootGoalLandsOnAStep)
{
	CTestAnimating* stepper = Find("stepper");
	ASSERT_NE(stepper, nullptr);
	// Exists because the spawn enabled IK, which it does when the "ik" key is set.
	ASSERT_NE(stepper->GetIKState(), nullptr);
	RunTicks(2);
	Matrix3x4 bones[STUDIO_MAX_BONES];
	stepper->SetupBones(bones, BONE_USED_BY_ANYTHING);
	Vector left, right;
	MatrixGetColumn(bones[stepper->LookupBone("foot_l")], 3, left);
	MatrixGetColumn(bones[stepper->LookupBone("foot_r")], 3, right);
	// Both feet belong to one pose; the difference in height comes from the ground found under
	// each foot.
	EXPECT_NEAR(left.z, 4.0f, 0.1f) << "on the step";
	EXPECT_NEAR(right.z, 0.0f, 0.1f) << "on the floor";
	EXPECT_NEAR(left.x, 100.0f, 0.5f);
	CIKGoal& goal = stepper->GetIKState()->Goal(0);
	EXPECT_TRUE(goal.IsActive());
	EXPECT_NEAR(goal.idealPos.z, 4.0f, 0.1f);
}

TEST_F(AnimatedLevel, LightingOrigins)
{
	EXPECT_NE(m_startLog.find("info_lighting_relative: Could not find lighting landmark 'nowhere'!"), std::string::npos)
		<< m_startLog;
	EXPECT_NE(m_startLog.find("test_badge: Specified entity 'badge' must be a info_lighting_relative!"),
			  std::string::npos);
	EXPECT_NE(m_startLog.find("test_animating: Could not find info_lighting_relative 'nobody'!"), std::string::npos);
	CTestAnimating* lit = Find("lit");
	EXPECT_EQ(lit->m_hLightingOrigin.Get(), Find<CInfoLightingRelative>("lamp"));
	// This entity named something that is not an info_lighting_relative, so its handle stayed
	// empty.
	EXPECT_EQ(Find("misled")->m_hLightingOrigin.Get(), nullptr);

	variant_t empty;
	empty.SetString(AllocPooledString(""));
	lit->AcceptInput("SetLightingOriginHack", lit, lit, empty, 0);
	EXPECT_EQ(lit->m_hLightingOrigin.Get(), nullptr) << "an empty name clears the origin";
}

TEST_F(AnimatedLevel, WhatClientsReceiveOfAnAnimatedEntity)
{
	CTestAnimating* lit = Find("lit");
	ServerClass* serverClass = lit->GetServerClass();
	ASSERT_NE(serverClass, nullptr);
	EXPECT_STREQ(serverClass->GetName(), "CBaseAnimating");
	const SendTable* table = serverClass->m_pTable;
	EXPECT_STREQ(table->GetName(), "DT_BaseAnimating");
	std::vector<std::string> names;
	for (int i = 0; i < table->GetNumProps(); ++i)
		names.push_back(table->GetProp(i)->GetName());
	const std::vector<std::string> expected = {"baseclass",
											   "m_nForceBone",
											   "m_vecForce",
											   "m_nSkin",
											   "m_nBody",
											   "m_nHitboxSet",
											   "m_flModelWidthScale",
											   "m_flPoseParameter",
											   "m_flPoseParameter",
											   "m_nSequence",
											   "m_flPlaybackRate",
											   "m_flEncodedController",
											   "m_flEncodedController",
											   "m_bClientSideAnimation",
											   "m_bClientSideFrameReset",
											   "m_nNewSequenceParity",
											   "m_nResetEventsParity",
											   "m_nMuzzleFlashParity",
											   "m_hLightingOrigin",
											   "serveranimdata"};
	EXPECT_EQ(names, expected);
	// Each array follows the entry that describes one of its elements.
	for (int array : {8, 12})
	{
		// Entries 7 and 8 are the pose parameters, 11 and 12 the bone controllers: the first of
		// each pair describes a single float, the second the array made of it. That is why both
		// names appear twice in the list.
		EXPECT_EQ(table->GetProp(array)->m_pArrayProp, table->GetProp(array - 1));
	}
	EXPECT_EQ(table->GetProp(8)->m_nElements, STUDIO_MAX_POSE_PARAMS);
	EXPECT_EQ(table->GetProp(12)->m_nElements, STUDIO_MAX_BONE_CTRLS);

	// The animation time and the server's cycle go only while the server animates the model.
	const SendProp* animTimeFirst = table->GetProp(0)->GetDataTable()->GetProp(0);
	ASSERT_STREQ(animTimeFirst->GetName(), "AnimTimeMustBeFirst");
	// The nested cycle table is the last entry; moving it in the send table would break this
	// lookup.
	const SendProp* serverData = table->GetProp(table->GetNumProps() - 1);
	CSendProxyRecipients recipients;
	// Calls the entry's table proxy as for one client. Null means that the nested table is
	// withheld.
	auto sends = [&](const SendProp* prop)
	{ return prop->m_DataTableProxyFn(prop, lit, lit, &recipients, 0) != nullptr; };
	EXPECT_TRUE(sends(animTimeFirst));
	EXPECT_TRUE(sends(serverData));
	// Both proxies look at the entity on each call, so the same two entries now give the opposite
	// answer.
	lit->UseClientSideAnimation();
	EXPECT_FALSE(sends(animTimeFirst));
	EXPECT_FALSE(sends(serverData));
	EXPECT_STREQ(serverData->GetDataTable()->GetProp(0)->GetName(), "m_flCycle");

	// Sending the entity sends its lighting origin with it.
	CEdictBitSet transmit;
	TransmitCheck info;
	info.m_pTransmitEdict = &transmit;
	// Starts from an empty set, so the lamp's bit can come only from following the lighting
	// origin.
	lit->SetTransmit(&info, false);
	EXPECT_TRUE(transmit.Get(lit->entindex()));
	EXPECT_TRUE(transmit.Get(Find<CInfoLightingRelative>("lamp")->entindex()));
	EXPECT_STREQ(Find<CInfoLightingRelative>("lamp")->GetServerClass()->GetName(), "CInfoLightingRelative");
}

TEST_F(AnimatedLevel, PoseParametersControllersAndBodyOnTheEntity)
{
	CTestAnimating* walker = Find("walker");
	// The model's name is in lower case; the lookup ignores case.
	int yaw = walker->LookupPoseParameter("HEAD_YAW");
	EXPECT_EQ(yaw, 0);
	// The value is clamped to the parameter's range, and the clamped value is returned.
	EXPECT_FLOAT_EQ(walker->SetPoseParameter(yaw, 120.0f), 90.0f);
	// The member holds the position within the range from 0 to 1, the form in which it is
	// networked; 90 degrees is the upper end and therefore 1.
	EXPECT_FLOAT_EQ(walker->m_flPoseParameter[yaw], 1.0f);
	EXPECT_FLOAT_EQ(walker->GetPoseParameter(yaw), 90.0f);
	EXPECT_EQ(walker->SetPoseParameter(1, 5.0f), 0.0f) << "beyond the model's parameters";
	// Index 30 must be turned away before the array of 24 is touched.
	EXPECT_EQ(walker->SetPoseParameter(30, 5.0f), 0.0f) << "beyond the entity's 24";
	EXPECT_EQ(walker->LookupPoseParameter("missing"), -1);
	EXPECT_FLOAT_EQ(walker->EdgeLimitPoseParameter(yaw, 0.0f), 0.0f);
	EXPECT_NEAR(walker->EdgeLimitPoseParameter(yaw, 90.0f), 78.48f, 0.01f) << "eased near the edge";
	EXPECT_TRUE(walker->SequenceUsesPoseParameter(walker->LookupSequence("look"), "head_yaw"));
	EXPECT_FALSE(walker->SequenceUsesPoseParameter(walker->LookupSequence("nod"), "head_yaw"));

	EXPECT_EQ(walker->GetSequenceActivity(walker->LookupSequence("nod")), ACT_IDLE);
	EXPECT_STREQ(walker->GetSequenceName(-1), "Not Found!");
	EXPECT_TRUE(walker->CanBecomeRagdoll());

	// Changes are marked for the network only when a value changes.
	EdictSlot* edict = walker->edict();
	ASSERT_NE(edict, nullptr);
	// Cleared by hand, so a mark found later comes from the calls below.
	edict->m_fStateFlags = 0;
	// The parameter already stands at 90 from the clamped call above, and the skin is still 0, so
	// neither call changes a value.
	walker->SetPoseParameter(yaw, 90.0f);
	walker->SetSkin(0);
	EXPECT_EQ(edict->m_fStateFlags & FL_EDICT_CHANGED, 0);
	walker->SetSkin(2);
	EXPECT_NE(edict->m_fStateFlags & FL_EDICT_CHANGED, 0);
}

TEST_F(AnimatedLevel, TheRagdollHandOff)
{
	CTestAnimating* walker = Find("walker");
	// The handle turns null once the entity is removed, while the plain pointer would dangle;
	// after the ticks below the test uses just the handle.
	EHANDLE handle = walker;
	ASSERT_TRUE(walker->BecomeRagdollOnClient(Vector(0, 0, 100)));
	EXPECT_TRUE(walker->IsRagdoll());
	EXPECT_TRUE(walker->GetSolidFlags() & SOLIDF_NOT_SOLID);
	EXPECT_EQ(walker->m_vecForce, Vector(0, 0, 100));
	EXPECT_FALSE(walker->CanBecomeRagdoll()) << "already handed over";
	// 120 ticks are 1.8 s and the entity is still there; the next 20 bring it to 2.1 s, past the
	// two seconds.
	RunTicks(120);
	EXPECT_NE(handle.Get(), nullptr);
	RunTicks(20);
	EXPECT_EQ(handle.Get(), nullptr) << "removed two seconds later";
}

TEST_F(AnimatedLevel, ParsedEntitiesAreNotActivated)
{
	const char* text =
		"{\n\"classname\" \"test_animating\"\n\"targetname\" \"late\"\n\"model\" \"models/walker.mdl\"\n}\n";
	// Spawns the entities in the text but leaves activation undone, so code that relies on
	// Activate cannot count on it here.
	g_ServerGameDLL.ParseLevelEntities(text);
	CTestAnimating* late = Find("late");
	ASSERT_NE(late, nullptr);
	EXPECT_FALSE(late->m_activated);
	EXPECT_TRUE(Find("walker")->m_activated);
}

TEST_F(AnimatedLevel, RenderColour)
{
	CTestAnimating* walker = Find("walker");
	EdictSlot* edict = walker->edict();
	// Written directly to the member, so the colour is in place before the flags are cleared and
	// the setter is tried.
	walker->m_clrRender = color32{255, 0, 255, 128};
	edict->m_fStateFlags = 0;
	walker->SetRenderColorRGB(255, 0, 255);
	EXPECT_EQ(edict->m_fStateFlags, 0) << "the same colour marks nothing";
	walker->SetRenderColorRGB(255, 255, 255);
	EXPECT_NE(edict->m_fStateFlags & FL_EDICT_CHANGED, 0);
	// The setter changes the three colours and leaves the alpha alone.
	EXPECT_EQ(walker->m_clrRender.a, 128);

	struct Case
	{
		color32 before;
		int amount, threshold;
		color32 after;
	};
	// A channel above the threshold loses the full amount, even if that takes it below: 51 becomes
	// 46. A channel at the threshold stays, as 50 does, and alpha is left alone.
	const Case cases[] = {
		{{255, 51, 50, 7}, 5, 50, {250, 46, 50, 7}},
		{{60, 60, 60, 7}, 5, 50, {55, 55, 55, 7}},
		{{55, 55, 55, 7}, 5, 50, {50, 50, 50, 7}},
		{{50, 50, 50, 7}, 5, 50, {50, 50, 50, 7}},
	};
	for (const Case& c : cases)
	{
		walker->m_clrRender = c.before;
		walker->DarkenRenderColor(c.amount, c.threshold);
		// The casts print the channels as numbers; as bytes they would come out as characters.
		EXPECT_TRUE(walker->m_clrRender == c.after) << int(c.before.r) << " " << int(c.before.g);
	}
}
TEST_F(AnimatedLevel, ShownHitboxesAreDrawnByEntityIndexOrName)
{
	CTestAnimating* walker = Find("walker");
	ConVar* shown = cvar->FindVar("sv_showhitboxes");
	ASSERT_NE(shown, nullptr);
	// A reference to the host's own log, so clearing it here empties what the next ticks draw
	// into.
	std::vector<std::string>& drawn = Host().DebugOverlay().m_log;
	auto boxes = [&]
	{
		int count = 0;
		for (const std::string& line : drawn)
			count += line.compare(0, 4, "box ") == 0;
		return count;
	};
	drawn.clear();
	RunTicks(1);
	EXPECT_EQ(boxes(), 0) << "-1 draws nothing";
	// A number is taken as an entity index, other text as a name, as the "stepper" case below
	// shows.
	shown->SetValueInt(walker->entindex());
	RunTicks(1);
	EXPECT_EQ(boxes(), 3) << "one box per hitbox";
	std::string all;
	for (const std::string& line : drawn)
		all += line + "\n";
	for (const char* colour : {"rgba 255 127 127 0", "rgba 127 255 127 0", "rgba 255 255 127 0"})
		EXPECT_NE(all.find(colour), std::string::npos) << "coloured by hit group: " << colour << "\n" << all;
	drawn.clear();
	shown->SetValueString("stepper");
	RunTicks(1);
	EXPECT_EQ(boxes(), 3) << "by name";
	// Ending the level does not set the variable back, so the test restores the value that draws
	// nothing.
	shown->SetValueString("-1");
}

TEST_F(AnimatedLevel, SequenceKeyValues)
{
	CTestAnimating* walker = Find("walker");
	// The model's text is not terminated; what follows it in the model must not be read.
	KeyValues* values = walker->GetSequenceKeyValues(walker->LookupSequence("wave"));
	ASSERT_NE(values, nullptr);
	KeyValues* wave = values->FindKey("wave");
	ASSERT_NE(wave, nullptr);
	EXPECT_STREQ(wave->GetString("hand", ""), "right");
	// The caller owns the returned tree and has to release it; "wave" is part of it and must not
	// be used afterwards.
	values->deleteThis();
	// A sequence without text of its own gives null and not an empty tree.
	EXPECT_EQ(walker->GetSequenceKeyValues(walker->LookupSequence("nod")), nullptr);
}

TEST_F(AnimatedLevel, StepOriginFollowsTheGroundContact)
{
	CTestAnimating* walker = Find("walker");
	RunTicks(20); // past the first 0.2 s
	// Edict 0 is the world, so the walker counts as standing on the ground.
	walker->SetGroundEntity(CBaseEntity::FromEdictIndex(0));
	// The lowest contact is -5, and four fifths of the way from 0 to it is -4.
	walker->SetIKGroundContactInfo(-5.0f, 20.0f);
	walker->UpdateStepOrigin();
	// The floor estimate moves four fifths of the way to the contact's minimum.
	EXPECT_NEAR(walker->m_flEstIkOffset, -4.0f, 1e-4f);
	EXPECT_NEAR(walker->GetStepOrigin().z, -4.0f, 1e-4f);
	// 20 ticks are 0.3 s, so the contact no longer counts and the offset goes from -4 to -2.
	RunTicks(20); // the contact is older than 0.2 s: the offset halves
	walker->UpdateStepOrigin();
	EXPECT_NEAR(walker->m_flEstIkOffset, -2.0f, 1e-4f);
}

TEST_F(AnimatedLevel, ModelWidthScaleChangesOverTime)
{
	CTestAnimating* walker = Find("walker");
	walker->SetModelWidthScale(3.0f, 1.5f);
	// From 1 to 3 in 1.5 s: after 0.75 s the scale is 1 + 2 * 0.5 = 2.
	RunTicks(50); // 0.75 s: halfway
	EXPECT_NEAR(walker->GetModelWidthScale(), 2.0f, 0.02f);
	// 110 ticks are 1.65 s, past the end, so the scale rests exactly on its target.
	RunTicks(60);
	EXPECT_FLOAT_EQ(walker->GetModelWidthScale(), 3.0f);
	EXPECT_FALSE(walker->HasDataObjectType(3)) << "the change is over";
	// Without a duration the new scale holds at once, with no tick needed.
	walker->SetModelWidthScale(0.5f);
	EXPECT_FLOAT_EQ(walker->GetModelWidthScale(), 0.5f);
}

TEST_F(AnimatedLevel, NonFiniteCycleAndRateKeysAreIgnored)
{
	CTestAnimating* walker = Find("walker");
	walker->SetCycle(0.25f);
	for (const char* text : {"nan", "inf", "-inf"})
	{
		// These words parse as floating-point numbers, and a NaN that got into the cycle would
		// spread through each later advance.
		walker->KeyValue("cycle", text);
		walker->KeyValue("playbackrate", text);
	}
	EXPECT_EQ(walker->GetCycle(), 0.25f);
	EXPECT_EQ(walker->GetPlaybackRate(), 1.0f);
	// An ordinary number still gets through, so the filter has not disabled the key.
	walker->KeyValue("cycle", "0.5");
	EXPECT_EQ(walker->GetCycle(), 0.5f);
}

// A model with bones and no sequence still animates: every sequence query has an answer and nothing stops.
TEST_F(AnimatedLevel, AModelWithoutSequencesAdvancesWithoutStopping)
{
	qv::LogCapture log;
	auto* bare = static_cast<CTestAnimating*>(CreateEntityByName("test_animating"));
	ASSERT_NE(bare, nullptr);
	// Keys go in before DispatchSpawn, because Spawn reads the model and sequence names.
	bare->KeyValue("model", "models/tests/bare.mdl");
	bare->KeyValue("sequence_name", "idle");
	DispatchSpawn(bare);
	RunTicks(10);
	// A sequence length of zero used as a divisor would show up here as an infinite or NaN cycle.
	EXPECT_TRUE(std::isfinite(bare->GetCycle()));
	EXPECT_TRUE(bare->m_events.empty());
}
} // namespace
