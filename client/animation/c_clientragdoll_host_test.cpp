// Client ragdolls under the host: a dying animated entity hands its body to a
// client-only ragdoll that falls, eases its joint friction, fades, carries
// flames over and survives a saved game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "client/animation/c_baseanimating.h"
#include "client/animation/c_clientragdoll.h"
#include "client/effects/c_entity_dissolve.h"
#include "client/effects/c_fire_smoke.h"
#include "client/effects/c_te_kinds.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/tempentsmgr.h"
#include "client/entities/c_rope.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clientshadowmgr.h"
#include "client/physics/physics.h"
#include "client/physics/ragdoll.h"
#include "client/physics/ragdoll_effects.h"
#include "client/physics/ragdoll_retirement.h"
#include "client/player/c_ai_basenpc.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/spatial_partition.h"
#include "shared/effects/effect_data.h"
#include "client/physics/ragdoll_test_util.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
// The ragdoll of this model has three elements in a chain, pelvis 0, chest 1 and head 2, standing
// 16 units apart, and no friction settings. The tests' element numbers and heights rest on that.
constexpr const char* kBody = "models/tests/ragdoll3.mdl";
// Friction runs from 2 to 40 here, in over 0.5 s, held 3 s, and out over 1.5 s. The next model has
// the same two limits with ramps of no length.
constexpr const char* kFrictionBody = "models/tests/ragdoll3_rules_pair.mdl";
constexpr const char* kInstantFrictionBody = "models/tests/ragdoll3_friction_now.mdl";
constexpr const char* kDeathPoseBody = "models/tests/ragdoll3_deathpose.mdl";
constexpr const char* kLeashedBody = "models/tests/ragdoll3_leashed.mdl";

// An animated entity of the client's own standing in for a networked one about to die.
class CDyingBody : public C_BaseAnimating
{
public:
	// Kept by default, so the tests' ragdolls stay off the fading list; without it, the entity's own answer.
	bool ShouldFadeCorpse() const override { return !keepCorpse && C_BaseAnimating::ShouldFadeCorpse(); }
	bool keepCorpse = true;
	int SequenceToRestore() const { return m_nSequenceToRestore; }
};

// Returned by value, so TearDown can release the ragdolls while it walks the list.
std::vector<C_ClientRagdoll*> ClientRagdolls() { return ClientEntitiesOf<C_ClientRagdoll>(); }

// The tests share one host but start with an empty retirement list and put the engine globals
// back, because many of them change the clock, the tick or the frame time. Bodies are tracked by
// handle; the ragdoll copies are found by type when the test ends.
class ClientRagdollEntity : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		ClientTestHost();
		AddRagdollTestGame();
	}
	void SetUp() override
	{
		m_saved = *g_engineGlobals;
		g_RagdollRetirement.Clear();
	}
	void TearDown() override
	{
		// Handles and not pointers, since a test may have released an entity itself or lost it to
		// a loaded game; such a handle gives null and is skipped.
		for (const CHandleBase& handle : m_handles)
			if (C_BaseEntity* entity = ClientEntityFromHandle(handle))
				entity->Release();
		for (C_ClientRagdoll* ragdoll : ClientRagdolls())
			ragdoll->Release();
		// Cleared after the releases, so no entry for a ragdoll of this test reaches the next one.
		g_RagdollRetirement.Clear();
		*g_engineGlobals = m_saved;
	}
	// Makes the body without a model and then sets one, which must be precached first. The checks
	// are EXPECT because ASSERT needs a function returning void. The handle is noted so that
	// TearDown releases the body.
	CDyingBody* Body(const char* model, const Vector& origin = Vector(0, 0, 100))
	{
		ClientTestHost().Engine().PrecacheModel(model, true);
		auto* body = new CDyingBody;
		EXPECT_TRUE(body->InitializeAsClientEntity(nullptr, 0));
		EXPECT_TRUE(body->SetModel(model)) << model;
		body->SetAbsOrigin(origin);
		m_handles.push_back(body->GetRefEHandle());
		return body;
	}
	C_ClientRagdoll* Ragdoll(const char* model, const Vector& origin = Vector(0, 0, 100))
	{
		// Null when no copy was made or it is of another type; the tests assert on the result
		// before using it.
		return dynamic_cast<C_ClientRagdoll*>(Body(model, origin)->BecomeRagdollOnClient(true));
	}
	// One step of the client's physics, a hundredth of a second long, as each frame makes.
	static void PhysicsStep()
	{
		// The step length is passed through the global frame time, so it is swapped for the call
		// and put back for whatever the test does next.
		const float frameTime = g_engineGlobals->frametime;
		g_engineGlobals->frametime = 0.01f;
		PhysicsSimulateFrame();
		g_engineGlobals->frametime = frameTime;
	}
	// One client think after frameTime seconds.
	static void Think(C_ClientRagdoll* ragdoll, float frameTime)
	{
		// Both clocks matter: the friction phases compare against the current time, while the fade
		// multiplies by the frame time. The think may release the ragdoll, so a caller that fades
		// one watches its handle and does not use the pointer again.
		g_engineGlobals->curtime += frameTime;
		g_engineGlobals->frametime = frameTime;
		ragdoll->ClientThink();
	}

	// A member of the fixture, so the level is still loaded while TearDown releases the entities.
	ClientLevel m_level{"ragdoll_room"};
	std::vector<CHandleBase> m_handles;
	ClientGlobals m_saved;
};

// The ropes among the client's entities, by the entity each starts on.
std::vector<C_BaseEntity*> RopeStarts()
{
	std::vector<C_BaseEntity*> starts;
	for (C_RopeKeyframe* rope : ClientEntitiesOf<C_RopeKeyframe>())
		starts.push_back(ClientEntityFromHandle(rope->m_hStartPoint));
	return starts;
}

// Comparing whole lists checks the number of ropes along with their owner: a second leash, or one
// left on the body, would make the lists differ.
TEST_F(ClientRagdollEntity, TheBodysModelCablesGoWithItToTheCopy)
{
	CDyingBody* body = Body(kLeashedBody);
	ASSERT_EQ(RopeStarts(), std::vector<C_BaseEntity*>{body}) << "the leash of the model";
	auto* ragdoll = dynamic_cast<C_ClientRagdoll*>(body->BecomeRagdollOnClient(true));
	ASSERT_NE(ragdoll, nullptr);
	EXPECT_EQ(RopeStarts(), std::vector<C_BaseEntity*>{ragdoll}) << "one leash, on the copy now";
}

TEST_F(ClientRagdollEntity, ACopyTakesTheBodyOnceAndTheShadowRuleWithIt)
{
	for (bool noShadow : {false, true})
	{
		CDyingBody* body = Body(kBody);
		// Set before the copy is made, because the copy takes the rule over from the body at that
		// moment.
		if (noShadow)
			body->AddEffects(EFFECTF_NOSHADOW);
		body->SetRenderColor(10, 20, 30, 255);
		C_BaseAnimating* shown = body->BecomeRagdollOnClient(true);
		auto* ragdoll = dynamic_cast<C_ClientRagdoll*>(shown);
		ASSERT_NE(ragdoll, nullptr) << noShadow;
		EXPECT_TRUE(ragdoll->IsClientRagdoll());
		EXPECT_TRUE(ragdoll->IsRagdoll()) << "the copy is shown as a ragdoll";
		EXPECT_EQ(ragdoll->GetRagdoll()->GetElementCount(), 3);
		// The entity's own physics object is the root element, not an extra one beside the three.
		EXPECT_EQ(ragdoll->VPhysicsGetObject(), ragdoll->GetRagdoll()->GetElementObject(0));
		EXPECT_EQ(ragdoll->GetRenderColor().r, 10);
		EXPECT_TRUE(body->IsEffectActive(EFFECTF_NODRAW)) << "the source hides";
		EXPECT_EQ(body->GetRagdoll(), nullptr);
		EXPECT_EQ(body->GetRagdollShown(), ragdoll);
		EXPECT_TRUE(IsRagdollNewThisTick(ragdoll));
		EXPECT_EQ(ragdoll->IsEffectActive(EFFECTF_NOSHADOW), noShadow);
		EXPECT_EQ(ragdoll->GetShadowCastType() == SHADOW_CAST_NONE, noShadow);
		EXPECT_EQ(body->BecomeRagdollOnClient(true), nullptr) << "a second request gets none";
		// The copy from the first round is still alive in the second, hence two.
		EXPECT_EQ(ClientRagdolls().size(), noShadow ? 2u : 1u);
	}
	// In place: the entity itself becomes the ragdoll, and lets it go when asked.
	CDyingBody* body = Body(kBody);
	EXPECT_EQ(body->BecomeRagdollOnClient(false), body);
	ASSERT_NE(body->GetRagdoll(), nullptr);
	IPhysicsObject* list[8] = {};
	EXPECT_EQ(body->VPhysicsGetObjectList(list, 8), 3);
	// A list too short for the three elements is filled to its length, and the count tells how
	// many were written.
	EXPECT_EQ(body->VPhysicsGetObjectList(list, 2), 2);
	// Dropping has to clear three things together: the ragdoll, the entity's pointer to its root
	// element, and the mark that a ragdoll was built.
	body->DropRagdoll();
	EXPECT_EQ(body->GetRagdoll(), nullptr);
	EXPECT_EQ(body->VPhysicsGetObject(), nullptr);
	EXPECT_FALSE(body->IsRagdollBuilt());
}

namespace
{
// Every ray clipped to an entity strikes its chest halfway along.
class CChestTrace final : public IEngineTrace
{
public:
	int GetPointContents(const Vector&, IHandleEntity**) override { return 0; }
	// No shape here is asked about on its own.
	int GetPointContents_Collideable(ICollideable*, const Vector&) override { return 0; }
	void ClipRayToCollideable(const Ray&, unsigned int, ICollideable*, TraceResult* trace) override { *trace = TraceResult(); }
	// Physics bone 1 is the chest of the test model. Whatever ragdoll the ray is clipped against,
	// the answer is a hit on that element, so the tests depend on which ragdolls are tried and not
	// on their exact shapes.
	void ClipRayToEntity(const Ray& ray, unsigned int, IHandleEntity* entity, TraceResult* trace) override
	{
		*trace = TraceResult();
		trace->fraction = 0.5f;
		trace->endpos = ray.m_vecStart + ray.m_vecDelta * 0.5f;
		trace->physicsbone = 1;
		trace->m_pEnt = entity;
	}
	// The remaining queries leave the caller's result untouched; the effects under test are driven
	// by the clip above.
	void TraceRay(const Ray&, unsigned int, ITraceFilter*, TraceResult*) override {}
	void SetupLeafAndEntityListRay(const Ray&, CTraceListData*) override {}
	void TraceRayAgainstLeafAndEntityList(const Ray&, CTraceListData*, unsigned int, ITraceFilter*,
										  TraceResult*) override
	{
	}
	void SweepCollideable(ICollideable*, const Vector&, const Vector&, const QAngle&, unsigned int, ITraceFilter*,
						  TraceResult*) override
	{
	}
	int GetStatByIndex(int, bool) override { return 0; }
};
} // namespace

// A crossbow bolt pins the first ragdoll limb the partition reports along its path, doubling its
// weight each time; the other ragdoll on the path is left alone.
TEST_F(ClientRagdollEntity, LeavingTheVisibleSetDropsTheShadowAndComingBackCastsItAgain)
{
	C_ClientRagdoll* ragdoll = Ragdoll(kBody);
	ASSERT_NE(ragdoll, nullptr);
	ASSERT_EQ(ragdoll->GetVisibilityNotifier(), ragdoll);
	// A shadow must exist beforehand, or the check after leaving the visible set would pass
	// without anything having been dropped.
	ASSERT_NE(ragdoll->GetShadowHandle(), SHADOW_HANDLE_INVALID);
	ragdoll->NotifyPVSStatus(false);
	EXPECT_EQ(ragdoll->GetShadowHandle(), SHADOW_HANDLE_INVALID);
	ragdoll->NotifyPVSStatus(true);
	EXPECT_NE(ragdoll->GetShadowHandle(), SHADOW_HANDLE_INVALID);
}

TEST_F(ClientRagdollEntity, ABoltPinsOnlyOneRagdollLimbAlongItsPath)
{
	C_ClientRagdoll* first = Ragdoll(kBody, Vector(0, 0, 100));
	C_ClientRagdoll* second = Ragdoll(kBody, Vector(-40, 0, 100));
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	IPhysicsObject* firstChest = first->GetRagdoll()->GetElementObject(1);
	IPhysicsObject* secondChest = second->GetRagdoll()->GetElementObject(1);
	// Read before any bolt lands, as the unit that the later masses are compared with. Both
	// ragdolls come from the same model, so one chest speaks for both.
	const float mass = firstChest->GetMass();
	// The frame's physics step puts each copy where its ragdoll lies.
	PhysicsStep();

	// The host's own partition finds the ragdolls: each copy files itself with the bodies shots push.
	CChestTrace chest;
	// Swapped in after the physics step and put back before the checks, so that a failing check
	// cannot leave the global pointing at a local object.
	IEngineTrace* savedTrace = enginetrace;
	enginetrace = &chest;
	CEffectData bolt;
	bolt.m_vOrigin = Vector(10, 0, 120);
	bolt.m_vNormal = Vector(1, 0, 0);
	DispatchEffectToCallback("BoltImpact", bolt);
	DispatchEffectToCallback("BoltImpact", bolt);
	enginetrace = savedTrace;

	// The test does not fix which of the two ragdolls the partition reports first, so the chests
	// are sorted by mass. Two bolts in one chest give 1 * 2 * 2 = 4 times the mass and leave the
	// other at 1; bolts spread over both would give 2 and 2.
	const float heavier = std::max(firstChest->GetMass(), secondChest->GetMass());
	const float lighter = std::min(firstChest->GetMass(), secondChest->GetMass());
	EXPECT_FLOAT_EQ(heavier, mass * 4.0f) << "both bolts pinned the same limb";
	EXPECT_FLOAT_EQ(lighter, mass);
	// Whatever the bolts left among the temporary entities is cleared, so that it does not outlast
	// the ragdolls.
	g_pTempEnts->Clear();
}

namespace
{
// The null second argument means the spin is not asked for.
Vector RootVelocity(C_ClientRagdoll* ragdoll)
{
	Vector velocity;
	ragdoll->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
	return velocity;
}
} // namespace

// A shot pushes the first ragdoll along its path that was not made in this tick (the one that
// was took the shot that made it); a blast pushes each ragdoll near it that nothing pushed yet
// in this tick.
TEST_F(ClientRagdollEntity, AShotAndABlastBothPassARagdollMadeInTheSameTick)
{
	// The tick is set by hand, because being new is judged by tick: two ragdolls belong to tick
	// 500, and the third is made in 501, the same tick as the shot and the first blast.
	g_engineGlobals->tickcount = 500;
	C_ClientRagdoll* older = Ragdoll(kBody, Vector(0, 0, 100));
	C_ClientRagdoll* other = Ragdoll(kBody, Vector(0, 60, 100));
	g_engineGlobals->tickcount = 501;
	C_ClientRagdoll* fresh = Ragdoll(kBody, Vector(-40, 0, 100));
	ASSERT_TRUE(older && other && fresh);
	PhysicsStep();
	// The physics step has already set the bodies falling. With the speeds zeroed, any later
	// velocity comes from the shot or the blast.
	for (C_ClientRagdoll* ragdoll : {older, other, fresh})
		ragdoll->VPhysicsGetObject()->SetVelocity(&vec3_origin, &vec3_origin);

	CChestTrace chest;
	IEngineTrace* savedTrace = enginetrace;
	enginetrace = &chest;
	CEffectData shot;
	// The shot runs along +x at y 0, so it comes to the fresh ragdoll at x -40 before the older
	// one at x 0. The third stands 60 units to the side, out of its path.
	shot.m_vStart = Vector(-200, 0, 120);
	shot.m_vOrigin = Vector(200, 0, 120);
	// Any type but 64 takes the ordinary push in ImpactTrace, not the blast one.
	shot.m_nDamageType = 2;
	DispatchEffectToCallback("RagdollImpact", shot);
	enginetrace = savedTrace;
	EXPECT_EQ(RootVelocity(fresh), vec3_origin) << "made this tick: the shot passes it";
	// Kept so that the blast's share can be told apart from the shot's: a further change in this
	// velocity must come from the blast.
	const Vector shotOnly = RootVelocity(older);
	EXPECT_GT(shotOnly.Length(), 0.0f);

	// The point lies midway between the older ragdoll at y 0 and the other at y 60.
	ASSERT_TRUE(PushRagdollsNear(Vector(0, 30, 60), 300, 1000));
	EXPECT_EQ(RootVelocity(fresh), vec3_origin) << "made this tick: the blast passes it too";
	EXPECT_NE(RootVelocity(older), shotOnly) << "shot this tick, still pushed by the blast";
	EXPECT_GT(RootVelocity(other).Length(), 0.0f);
	// Nothing changes but the tick, so it alone decides that the same blast now moves the fresh
	// ragdoll.
	g_engineGlobals->tickcount = 502;
	ASSERT_TRUE(PushRagdollsNear(Vector(0, 30, 60), 300, 1000));
	EXPECT_GT(RootVelocity(fresh).Length(), 0.0f) << "a new tick: the blast reaches it";
}

TEST_F(ClientRagdollEntity, BonesComeFromTheFallingElements)
{
	C_ClientRagdoll* ragdoll = Ragdoll(kBody);
	ASSERT_NE(ragdoll, nullptr);
	// The whole body lies 40 units along and 68 up from where it died.
	for (int i = 0; i < 3; ++i)
	{
		Matrix3x4 moved;
		ragdoll->GetRagdoll()->GetElementObject(i)->GetPositionMatrix(&moved);
		// The fourth column holds the position; the matrix was read first, so the element keeps
		// its rotation. The elements land at heights 168, 184 and 200, and the last is what the
		// head bone must show.
		MatrixSetColumn(Vector(40, 0, 168 + 16.0f * static_cast<float>(i)), 3, moved);
		ragdoll->GetRagdoll()->GetElementObject(i)->SetPositionMatrix(moved, true);
	}
	// Called by hand in place of a physics step, which would also let gravity move the elements
	// away from the exact heights expected.
	ragdoll->VPhysicsUpdate(ragdoll->VPhysicsGetObject());
	EXPECT_NEAR(ragdoll->GetAbsOrigin().x, 40.0f, 1e-3f) << "the entity follows the root element";
	EXPECT_NEAR(ragdoll->GetAbsOrigin().z, 168.0f, 1e-3f);
	g_engineGlobals->framecount += 1;
	Matrix3x4 bones[STUDIO_MAX_BONES];
	ASSERT_TRUE(ragdoll->SetupBones(bones, STUDIO_MAX_BONES, BONE_USED_BY_ANYTHING, g_engineGlobals->curtime));
	Vector headOrigin;
	MatrixGetColumn(bones[2], 3, headOrigin);
	EXPECT_NEAR(headOrigin.x, 40.0f, 1e-3f);
	EXPECT_NEAR(headOrigin.z, 200.0f, 1e-3f);
}

TEST_F(ClientRagdollEntity, FadingReleasesAnOpaqueRagdollAfterAboutFourTenthsOfASecond)
{
	// Set here so that the expected time does not depend on what another test left in the
	// variable.
	cvar->FindVar("g_ragdoll_fadespeed")->SetValueString("600");
	C_ClientRagdoll* ragdoll = Ragdoll(kBody);
	ASSERT_NE(ragdoll, nullptr);
	// The loop watches the handle because the last think releases the entity and leaves the
	// pointer dangling.
	const CHandleBase handle = ragdoll->GetRefEHandle();
	ragdoll->SetRenderAlpha(255);
	ragdoll->SUB_Remove();
	EXPECT_TRUE(ragdoll->m_bFadingOut);
	float elapsed = 0.0f;
	// The limit of two seconds ends the loop if the ragdoll is never released, and the checks
	// below then fail.
	while (ClientEntityFromHandle(handle) && elapsed < 2.0f)
	{
		// Each think takes 600 * 0.01 = 6 from the alpha. After 42 thinks 3 is left, the 43rd
		// reaches zero and the 44th releases, which gives 0.44 s.
		Think(ragdoll, 0.01f);
		elapsed += 0.01f;
	}
	EXPECT_EQ(ClientEntityFromHandle(handle), nullptr);
	// 255 / 600 = 0.425 s to clear, and the release at the think after.
	EXPECT_NEAR(elapsed, 0.44f, 0.015f);
}

TEST_F(ClientRagdollEntity, FrictionRampsInHoldsAndRampsOut)
{
	// The steps of a case run in order on one ragdoll. The first number is the time since the step
	// before, and the phase and friction are those expected once that think has run.
	struct Step
	{
		float after;
		int phase;
		int friction;
	};
	struct Case
	{
		const char* model;
		std::vector<Step> steps;
	} cases[] = {
		// No "animatedfriction": over after the first think.
		{kBody, {{0.0f, -2, 0}}},
		// In over 0.5 s from 2 to 40, hold 3 s, out over 1.5 s back to 2.
		{kFrictionBody,
		 {{0.0f, 0, 2}, {0.25f, 0, 21}, {0.26f, 1, 40}, {3.05f, 2, 40}, {0.75f, 2, 21}, {0.76f, -2, 2}}},
		// Phases of no length end at once at their end values, never dividing by their zero length.
		{kInstantFrictionBody, {{0.0f, 0, 2}, {0.01f, 1, 40}, {1.05f, 2, 40}, {0.01f, -2, 2}}},
	};
	// In the second case the ramp in ends at 0.51 s, so the hold lasts until 3.51. The think at
	// 3.56 starts the ramp out, which ends at 5.06. At 4.31 half of it is left, 40 - 38 * 0.5 =
	// 21, and at 5.07 it is over.
	for (const Case& c : cases)
	{
		C_ClientRagdoll* ragdoll = Ragdoll(c.model);
		ASSERT_NE(ragdoll, nullptr) << c.model;
		for (size_t i = 0; i < c.steps.size(); ++i)
		{
			Think(ragdoll, c.steps[i].after);
			EXPECT_EQ(ragdoll->m_iFrictionAnimState, c.steps[i].phase) << c.model << ", step " << i;
			// The tolerance of one allows for the cast to int, which can turn 20.99 into 20.
			EXPECT_NEAR(ragdoll->m_iCurrentFriction, c.steps[i].friction, 1) << c.model << ", step " << i;
		}
	}
}

TEST_F(ClientRagdollEntity, RetirementFadesTheCopyRatherThanDroppingIt)
{
	// With room for one, the second ragdoll is one too many. The list is not trimmed on entry, so
	// both are counted until Update runs.
	cvar->FindVar("g_ragdoll_maxcount")->SetValueString("1");
	std::vector<C_ClientRagdoll*> ragdolls;
	for (int i = 0; i < 2; ++i)
	{
		CDyingBody* body = Body(kBody, Vector(200.0f + 50.0f * static_cast<float>(i), 0, 100));
		// An animated entity that says nothing of its corpse (a prop, a player) lets it fade.
		body->keepCorpse = false;
		ragdolls.push_back(dynamic_cast<C_ClientRagdoll*>(body->BecomeRagdollOnClient(true)));
		ASSERT_NE(ragdolls.back(), nullptr);
		EXPECT_TRUE(ragdolls.back()->m_bFadeOut);
	}
	EXPECT_EQ(g_RagdollRetirement.Count(), 2);
	g_RagdollRetirement.Update(0.016f);
	// Put back before the checks, so a failure does not carry the small limit into later tests.
	cvar->FindVar("g_ragdoll_maxcount")->SetValueString("8");
	EXPECT_EQ(g_RagdollRetirement.Count(), 1);
	// Leaving the list starts the fade and does not remove the entity, so both pointers are still
	// good here.
	EXPECT_TRUE(ragdolls[0]->m_bFadingOut) << "the oldest fades";
	EXPECT_FALSE(ragdolls[1]->m_bFadingOut);
}

TEST_F(ClientRagdollEntity, APushHitsTheCentreForABlastAndTheHitPointOtherwise)
{
	struct Case
	{
		int damageType;
		Vector expected; // the root element's velocity after the push, per unit of inverse mass
	} cases[] = {
		{64, Vector(100 * 500, 0, 0)},
		{2, Vector(4000, 0, 0)},
	};
	for (const Case& c : cases)
	{
		C_ClientRagdoll* ragdoll = Ragdoll(kBody);
		ASSERT_NE(ragdoll, nullptr);
		IPhysicsObject* root = ragdoll->VPhysicsGetObject();
		// Starts from rest, so the velocity read later is due to the push alone.
		root->SetVelocity(&vec3_origin, &vec3_origin);
		TraceResult trace{};
		// The trace is 100 units long and ends at the root element. A blast scales with that
		// length, 100 * 500 = 50000, while the other push is normalized and comes to 4000.
		trace.startpos = Vector(-100, 0, 100);
		trace.endpos = Vector(0, 0, 100);
		trace.fraction = 1.0f;
		ragdoll->ImpactTrace(trace, c.damageType, nullptr);
		Vector velocity;
		root->GetVelocity(&velocity, nullptr);
		// Velocity times mass gives back the push that was applied, so the expected numbers hold
		// whatever the element weighs.
		EXPECT_NEAR(velocity.x * root->GetMass(), c.expected.x, 1.0f) << c.damageType;
	}
}
} // namespace

namespace
{
struct ElementState
{
	Vector position;
	Vector velocity;
};

std::vector<ElementState> ElementsOf(C_ClientRagdoll* ragdoll)
{
	std::vector<ElementState> states;
	// A ragdoll that was lost gives an empty list, which the size checks report before any element
	// is compared.
	for (int i = 0; ragdoll->GetRagdoll() && i < ragdoll->GetRagdoll()->GetElementCount(); ++i)
	{
		ElementState state;
		IPhysicsObject* object = ragdoll->GetRagdoll()->GetElementObject(i);
		object->GetPosition(&state.position, nullptr);
		object->GetVelocity(&state.velocity, nullptr);
		states.push_back(state);
	}
	return states;
}

TEST_F(ClientRagdollEntity, ARagdollSavedMidFallComesBackWithItsElementsFadeAndFlames)
{
	CQvHost& host = ClientTestHost();
	C_ClientRagdoll* ragdoll = Ragdoll(kBody, Vector(0, 0, 300));
	ASSERT_NE(ragdoll, nullptr);
	// Flag and list entry are set by hand, because the test bodies keep their corpses and the copy
	// would otherwise stay off the list.
	ragdoll->m_bFadeOut = true;
	g_RagdollRetirement.NoteRagdollUse(ragdoll);
	float first[kRagdollFlames], second[kRagdollFlames], third[kRagdollFlames];
	for (int k = 0; k < kRagdollFlames; ++k)
	{
		// No two slots of an array hold the same value, so fires restored in the wrong order would
		// show. Slot 3, for instance, gets about 0.3, 4 and 23.
		first[k] = 0.1f * static_cast<float>(k);
		second[k] = 1.0f + static_cast<float>(k);
		third[k] = 20.0f + static_cast<float>(k);
	}
	C_EntityFlame* flame = CreateRagdollFlame(ragdoll, first, second, third);
	ASSERT_NE(flame, nullptr);
	ragdoll->m_hEffectEntity = flame->GetRefEHandle();
	// A few ticks let the ragdoll pick up speed, so that the save has velocities to carry and not
	// just positions.
	host.RunTicks(5);
	const std::vector<ElementState> before = ElementsOf(ragdoll);
	ASSERT_EQ(before.size(), 3u);
	EXPECT_LT(before[0].velocity.z, 0.0f) << "falling when saved";
	{
		qv::LogCapture log;
		ASSERT_TRUE(host.SaveGame("client_ragdoll_fall")) << host.LastError();
	}
	qv::LogCapture log;
	ASSERT_TRUE(host.LoadGame("client_ragdoll_fall")) << host.LastError();
	// Removed as soon as it is loaded, so the file does not stay behind when a later check fails.
	std::remove(host.SavePath("client_ragdoll_fall").c_str());
	// The load replaces the entities, so the ragdoll is looked up again and the earlier pointer is
	// not used from here on.
	std::vector<C_ClientRagdoll*> back = ClientRagdolls();
	ASSERT_EQ(back.size(), 1u) << log.Text();
	C_ClientRagdoll* restored = back[0];
	ASSERT_NE(restored->GetRagdoll(), nullptr) << log.Text();
	const std::vector<ElementState> after = ElementsOf(restored);
	ASSERT_EQ(after.size(), before.size());
	const ragdollbody_t& body = static_cast<CRagdoll*>(restored->GetRagdoll())->Body();
	for (size_t i = 0; i < after.size(); ++i)
	{
		EXPECT_NEAR((after[i].position - before[i].position).Length(), 0.0f, 0.01f) << i;
		EXPECT_NEAR((after[i].velocity - before[i].velocity).Length(), 0.0f, 0.01f) << i;
		// The elements form a chain, so the parents are -1, 0 and 1. The root has no parent and so
		// no joint.
		EXPECT_EQ(body.list[i].parentIndex, static_cast<int>(i) - 1) << i;
		EXPECT_EQ(body.list[i].pConstraint != nullptr, i > 0) << "joined again, element " << i;
		// The physics object must name the new entity as its owner, not the one the load took
		// away.
		EXPECT_EQ(body.list[i].pObject->GetGameData(), restored) << i;
	}
	EXPECT_NE(body.pGroup, nullptr);
	EXPECT_EQ(restored->VPhysicsGetObject(), body.list[0].pObject);
	EXPECT_EQ(body.m_iAnimFrictionMax, 0) << "the friction settings are read again, and this model has none";
	EXPECT_NE(restored->GetShadowHandle(), SHADOW_HANDLE_INVALID) << "its shadow is made again";
	EXPECT_TRUE(restored->m_bFadeOut);
	// The entry of the ragdoll the load took away goes at the next pass.
	g_RagdollRetirement.Update(0.0f);
	EXPECT_EQ(g_RagdollRetirement.Count(), 1) << "back in the fading list";
	EXPECT_TRUE(restored->GetFlags() & FL_ONFIRE);
	auto* flameBack = dynamic_cast<C_EntityFlame*>(ClientEntityFromHandle(restored->m_hEffectEntity));
	ASSERT_NE(flameBack, nullptr) << "the flames are lit again";
	for (int k = 0; k < kRagdollFlames; ++k)
	{
		// The saved arrays reach the new fires slot by slot through CreateRagdollFlame, so
		// comparing them with the starting values covers both OnSave and OnRestore.
		const C_FireSmoke* fire = flameBack->HitboxFire(k);
		ASSERT_NE(fire, nullptr) << "a fire on a hitbox, " << k;
		EXPECT_FLOAT_EQ(fire->m_flBlendEndScale, first[k]) << k;
		EXPECT_FLOAT_EQ(fire->m_flBlendStartTime, second[k]) << k;
		EXPECT_FLOAT_EQ(fire->m_flBlendEndTime, third[k]) << k;
	}
}
} // namespace

namespace
{
TEST_F(ClientRagdollEntity, ADissolvingBodyHandsItsDissolveToTheRagdoll)
{
	// The sprite is one of the game's resources, precached with every level.
	ClientTestHost().Engine().PrecacheModel("sprites/blueglow1.vmt", true);
	CDyingBody* body = Body(kBody);
	auto* old = new C_EntityDissolve;
	ASSERT_TRUE(old->InitializeAsClientEntity(nullptr, 0));
	m_handles.push_back(old->GetRefEHandle());
	// Values picked to stand out from defaults, so finding them on the new dissolve shows that
	// they were copied.
	old->m_flStartTime = 3.5f;
	old->m_nRenderMode = 5;
	body->m_hEffectEntity = old->GetRefEHandle();

	auto* ragdoll = dynamic_cast<C_ClientRagdoll*>(body->BecomeRagdollOnClient(true));
	ASSERT_NE(ragdoll, nullptr);
	auto* dissolve = dynamic_cast<C_EntityDissolve*>(ClientEntityFromHandle(ragdoll->m_hEffectEntity));
	ASSERT_NE(dissolve, nullptr);
	// The new dissolve is an entity of its own, so it is noted for TearDown like the old one.
	m_handles.push_back(dissolve->GetRefEHandle());
	EXPECT_EQ(dissolve->GetModelIndex(), modelinfo->GetModelIndex("sprites/blueglow1.vmt"));
	EXPECT_NE(dissolve->GetModelIndex(), -1);
	EXPECT_FLOAT_EQ(dissolve->m_flStartTime, 3.5f);
	// The ragdoll keeps the start time as well, since OnRestore passes its own copy on when it
	// makes the dissolve again.
	EXPECT_FLOAT_EQ(ragdoll->m_flEffectTime, 3.5f);
	EXPECT_EQ(dissolve->m_nRenderMode, 5);
	EXPECT_TRUE(ragdoll->GetFlags() & FL_DISSOLVING);
	// The old dissolve is made invisible but not released, which is why its handle stays on the
	// list.
	EXPECT_EQ(old->GetRenderColor().a, 0) << "the body's own dissolve is hidden";
}

// OnRestore is called directly on a live ragdoll whose body was spoiled, which stands in for
// reading a bad save. The model has three elements and three bones, so 3 is the first index out of
// range for either.
TEST_F(ClientRagdollEntity, ASavedRagdollWhoseIndicesDoNotFitIsDroppedAndReleased)
{
	struct Case
	{
		const char* what;
		// The lambdas below capture nothing, so they convert to this plain function pointer.
		void (*spoil)(ragdollbody_t& body);
	} cases[] = {
		{"no elements", [](ragdollbody_t& body) { body.listCount = 0; }},
		{"a count past the list", [](ragdollbody_t& body) { body.listCount = 25; }},
		{"a negative count", [](ragdollbody_t& body) { body.listCount = -3; }},
		{"a parent past the elements", [](ragdollbody_t& body) { body.list[2].parentIndex = 3; }},
		{"a parent below -1", [](ragdollbody_t& body) { body.list[1].parentIndex = -2; }},
		{"a bone past the model", [](ragdollbody_t& body) { body.boneIndex[1] = 3; }},
		{"a negative bone", [](ragdollbody_t& body) { body.boneIndex[0] = -1; }},
		{"an element without its object", [](ragdollbody_t& body)
		 {
			 g_PhysicsEnvironment->DestroyObject(body.list[2].pObject);
			 // Nulled after the object is destroyed, so that letting the ragdoll go does not reach
			 // a freed object.
			 body.list[2].pObject = nullptr;
		 }},
	};
	for (const Case& c : cases)
	{
		C_ClientRagdoll* ragdoll = Ragdoll(kBody);
		ASSERT_NE(ragdoll, nullptr) << c.what;
		// The entity goes at its next think, so its absence has to be checked through the handle.
		const CHandleBase handle = ragdoll->GetRefEHandle();
		const int objectsBefore = g_PhysicsEnvironment->GetActiveObjectCount();
		c.spoil(static_cast<CRagdoll*>(ragdoll->GetRagdoll())->Body());
		ragdoll->OnRestore();
		EXPECT_EQ(ragdoll->GetRagdoll(), nullptr) << c.what;
		EXPECT_EQ(ragdoll->VPhysicsGetObject(), nullptr) << c.what;
		EXPECT_TRUE(ragdoll->m_bReleaseRagdoll) << c.what;
		// The spoiled count may be 0, 25 or -3, yet physics objects still have to leave the
		// environment.
		EXPECT_LT(g_PhysicsEnvironment->GetActiveObjectCount(), objectsBefore) << c.what << ": objects let go";
		// OnRestore only raises the release flag; ClientThink is what acts on it.
		Think(ragdoll, 0.01f);
		EXPECT_EQ(ClientEntityFromHandle(handle), nullptr) << c.what << ": released at its next think";
	}
}
} // namespace

namespace
{
constexpr int kPicturePanel = 160;
// The position is the last column of the three rows.
Vector Origin(const Matrix3x4& m) { return Vector(m[0][3], m[1][3], m[2][3]); }
// Pixels per unit: a bone 50 units up is drawn 90 pixels above the ground line, inside a panel of
// 160.
constexpr float kPictureScale = 1.8f;

// A body that dies with a push: the killing blow on its chest, along +x.
class CPushedBody : public CDyingBody
{
public:
	// Has to be called before the body becomes a ragdoll, because the force is handed over at that
	// moment.
	void Push(const Vector& force, int element)
	{
		m_vecForce = force;
		m_nForceBone = element;
	}
};

TEST_F(ClientRagdollEntity, RagdollFallPicture)
{
	const char* model = "models/walker.mdl";
	ClientTestHost().Engine().PrecacheModel(model, true);
	auto* body = new CPushedBody;
	ASSERT_TRUE(body->InitializeAsClientEntity(nullptr, 0));
	ASSERT_TRUE(body->SetModel(model));
	m_handles.push_back(body->GetRefEHandle());
	body->SetAbsOrigin(Vector(0, 0, 0));
	body->Push(Vector(3000, 0, 0), 1);
	auto* ragdoll = dynamic_cast<C_ClientRagdoll*>(body->BecomeRagdollOnClient(true));
	ASSERT_NE(ragdoll, nullptr);
	ASSERT_EQ(ragdoll->GetRagdoll()->GetElementCount(), 11);
	const StudioHdr* header = ragdoll->GetModelPtr();

	constexpr int kPanels = 10;
	CHostGui gui;
	gui.SetScreenSize(kPicturePanel * kPanels, kPicturePanel);
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	float headHeight[kPanels] = {};
	float worstGap = 0.0f;
	for (int panel = 0; panel < kPanels; ++panel)
	{
		// The first panel is drawn before any tick runs, so it shows the pose in which the body
		// died.
		if (panel > 0)
			ClientTestHost().RunTicks(7); // a tenth of a second, and a little more
		Matrix3x4 bones[STUDIO_MAX_BONES];
		ASSERT_TRUE(ragdoll->SetupBones(bones, STUDIO_MAX_BONES, BONE_USED_BY_ANYTHING, g_engineGlobals->curtime));
		// Seen from the side: forward (x) to the right, up (z) up.
		auto px = [&](const Vector& p)
		{ return panel * kPicturePanel + kPicturePanel / 3 + static_cast<int>(p.x * kPictureScale); };
		// Heights are subtracted because screen rows count downwards: z 50 lands on row 160 - 16 -
		// 90 = 54.
		auto py = [&](const Vector& p) { return kPicturePanel - 16 - static_cast<int>(p.z * kPictureScale); };
		surface.SetDrawColor(90, 90, 100, 255);
		// The ground, at height 0.
		surface.DrawLine(panel * kPicturePanel + 6, kPicturePanel - 16, panel * kPicturePanel + kPicturePanel - 6,
						 kPicturePanel - 16);
		for (int i = 0; i < StudioHeader_BoneCount(header); ++i)
		{
			const int parent = StudioBone_Parent(StudioHeader_Bone(header, i));
			// A root bone has no parent to draw a line to.
			if (parent < 0)
				continue;
			const Vector a = Origin(bones[parent]), b = Origin(bones[i]);
			// Bones with _l in their name are drawn blue and the rest yellow, which keeps the
			// limbs of the two sides apart in a side view.
			const bool left = std::string(StudioBone_Name(StudioHeader_Bone(header, i))).find("_l") != std::string::npos;
			surface.SetDrawColor(left ? 120 : 230, left ? 170 : 230, left ? 230 : 120, 255);
			surface.DrawLine(px(a), py(a), px(b), py(b));
			// The joints hold: no bone lies further from its parent than the longest limb, 17 units.
			worstGap = std::max(worstGap, (b - a).Length());
		}
		headHeight[panel] = Origin(bones[4]).z;
	}
	CGuiRaster picture(kPicturePanel * kPanels, kPicturePanel);
	// The surface has only recorded the drawing calls so far; the raster turns them into pixels
	// here.
	picture.Replay(surface);
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/client_ragdoll.png").c_str()));
	EXPECT_GT(headHeight[0], 50.0f) << "standing when it dies";
	EXPECT_LT(headHeight[kPanels - 1], headHeight[0] - 20.0f) << "fallen a second later";
	// Taken over all the panels, so a joint that stretched for a moment during the fall counts
	// too. The limit leaves 3 units above the longest limb.
	EXPECT_LT(worstGap, 20.0f) << "no limb pulled far from its parent";
}
} // namespace

namespace
{
TEST_F(ClientRagdollEntity, TheCollisionWireframeShowsEachElementWhereItLies)
{
	C_ClientRagdoll* ragdoll = Ragdoll(kBody, Vector(0, 0, 100));
	ASSERT_NE(ragdoll, nullptr);
	// A reference to the list that the host's engine client keeps, so it fills as the ragdoll
	// draws. It is cleared first because earlier drawing may have left entries.
	std::vector<std::string>& drawn = ClientTestHost().EngineClient().m_wireframes;
	drawn.clear();
	ragdoll->GetRagdoll()->DrawCollisionWireframe();
	// Each element's collision model where the bind pose put it: pelvis at 100, chest at 116, head at 132.
	const std::vector<std::string> expected = {
		"wireframe 0 255 255 at 0 0 100",
		"wireframe 0 255 255 at 0 0 116",
		"wireframe 0 255 255 at 0 0 132",
	};
	EXPECT_EQ(drawn, expected);
}
} // namespace

namespace
{
// An NPC that the server says died bent over ("die" at its last frame) falls from that
// pose; one without a death pose falls from how it stood.
TEST_F(ClientRagdollEntity, AnNPCsRagdollStartsFromThePoseItDiedIn)
{
	ClientTestHost().Engine().PrecacheModel(kDeathPoseBody, true);
	for (bool bent : {false, true})
	{
		auto* npc = new C_AI_BaseNPC;
		ASSERT_TRUE(npc->InitializeAsClientEntity(nullptr, 0));
		m_handles.push_back(npc->GetRefEHandle());
		ASSERT_TRUE(npc->SetModel(kDeathPoseBody));
		// The two bodies stand 120 units apart, so the first ragdoll does not get in the way of
		// the second.
		npc->SetAbsOrigin(Vector(bent ? 60.0f : -60.0f, 0, 0));
		npc->SetSequence(npc->LookupSequence("idle"));
		npc->m_iDeathPose = bent ? npc->LookupSequence("die") : -1;
		npc->m_iDeathFrame = 6; // the end of the sequence
		if (bent)
		{
			// A missing sequence would give -1, which means no death pose, and the bent case would
			// then quietly test the standing one.
			ASSERT_GE(npc->m_iDeathPose, 0);
		}
		// The ragdoll is asked for as the server does it, by the render effect followed by a data
		// change, and not by a direct call.
		npc->m_nRenderFX = kDrawFxRagdoll;
		npc->OnDataChanged(UPDATE_KIND_CHANGED);
		auto* copy = dynamic_cast<C_ClientRagdoll*>(npc->GetRagdollShown());
		ASSERT_NE(copy, nullptr);
		ASSERT_NE(copy->GetRagdoll(), nullptr);
		Matrix3x4 chest, head;
		copy->GetRagdoll()->GetElementObject(1)->GetPositionMatrix(&chest);
		copy->GetRagdoll()->GetElementObject(2)->GetPositionMatrix(&head);
		Vector chestAt, headAt;
		MatrixGetColumn(chest, 3, chestAt);
		MatrixGetColumn(head, 3, headAt);
		// The head is 16 units from the chest. Standing, all of that is height; bent over, all of
		// it is sideways. The length of the flat part is used, so it does not matter which way the
		// body bends.
		const Vector along = headAt - chestAt;
		EXPECT_NEAR(std::hypot(along.x, along.y), bent ? 16.0f : 0.0f, 1e-2f) << bent;
		EXPECT_NEAR(along.z, bent ? 0.0f : 16.0f, 1e-2f) << bent;
	}
}

TEST_F(ClientRagdollEntity, TheRagdollRenderEffectTurnsABodyIntoACopyAndBack)
{
	CDyingBody* body = Body(kBody, Vector(40, 0, 0));
	body->CreateModelInstance(); // as its first drawing does
	const unsigned short drawnWith = body->GetModelInstance();
	// 0xFFFF stands for no instance, so the body must really have one before its move to the copy
	// can be checked.
	ASSERT_NE(drawnWith, 0xFFFF);
	body->m_nRenderFX = kDrawFxRagdoll;
	body->OnDataChanged(UPDATE_KIND_CHANGED);
	ASSERT_EQ(ClientRagdolls().size(), 1u) << "the copy takes the body";
	EXPECT_EQ(ClientRagdolls()[0]->GetModelInstance(), drawnWith) << "and draws with the body's model instance";
	// The instance is moved and not shared: the body is left with none.
	EXPECT_EQ(body->GetModelInstance(), 0xFFFF);
	EXPECT_TRUE(body->IsRagdollBuilt());
	EXPECT_TRUE(body->IsEffectActive(EFFECTF_NODRAW));
	// Clears the hiding flag as a later update might. The next data change has to hide the body
	// again without making a second copy.
	body->RemoveEffects(EFFECTF_NODRAW);
	body->OnDataChanged(UPDATE_KIND_CHANGED);
	EXPECT_EQ(ClientRagdolls().size(), 1u) << "one copy only";
	EXPECT_TRUE(body->IsEffectActive(EFFECTF_NODRAW)) << "still hidden while the copy shows it";

	// Shown in place, the ragdoll goes when the effect does.
	CDyingBody* inPlace = Body(kBody, Vector(-40, 0, 0));
	// Made directly, because the render effect alone would produce a separate copy, as it did
	// above.
	ASSERT_EQ(inPlace->BecomeRagdollOnClient(false), inPlace);
	inPlace->m_nRenderFX = kDrawFxRagdoll;
	EXPECT_TRUE(inPlace->IsRagdoll());
	// Shown as a ragdoll it is bounded by the ragdoll and casts a plain texture shadow.
	Vector mins, maxs, ragdollMins, ragdollMaxs;
	inPlace->GetRenderBounds(mins, maxs);
	inPlace->GetRagdoll()->GetLocalBounds(ragdollMins, ragdollMaxs);
	EXPECT_EQ(mins, ragdollMins);
	EXPECT_EQ(maxs, ragdollMaxs);
	EXPECT_EQ(inPlace->GetShadowCastType(), SHADOW_CAST_RENDER_TO_TEXTURE);
	// With the effect gone, the next data change drops the ragdoll and clears the mark that one
	// was built.
	inPlace->m_nRenderFX = 0;
	inPlace->OnDataChanged(UPDATE_KIND_CHANGED);
	EXPECT_EQ(inPlace->GetRagdoll(), nullptr);
	EXPECT_FALSE(inPlace->IsRagdollBuilt());
}
TEST_F(ClientRagdollEntity, ARagdollHoldsTheSequenceItFellInAndGivesItBackAfterwards)
{
	ClientTestHost().Engine().PrecacheModel(kDeathPoseBody, true);
	CDyingBody* body = Body(kDeathPoseBody, Vector(0, 40, 0));
	const int idle = body->LookupSequence("idle"), die = body->LookupSequence("die");
	ASSERT_TRUE(idle >= 0 && die >= 0);
	// The data change lets the body settle in this sequence before it falls, so this is the one to
	// be held.
	body->SetSequence(die);
	body->OnDataChanged(UPDATE_KIND_CHANGED);
	ASSERT_EQ(body->BecomeRagdollOnClient(false), body);
	EXPECT_EQ(body->SequenceToRestore(), die);
	body->m_nRenderFX = kDrawFxRagdoll;

	// What the server plays meanwhile is held back, and the ragdoll's bones stand still.
	body->SetSequence(idle);
	// A rate that would play the animation; holding the pose must bring it back to zero.
	body->SetPlaybackRate(1.0f);
	body->OnDataChanged(UPDATE_KIND_CHANGED);
	EXPECT_EQ(body->GetSequence(), die);
	EXPECT_EQ(body->GetPlaybackRate(), 0.0f);
	const Vector fellAt = body->GetLocalOrigin();
	// A full second ahead, so any history in use would have moved the body.
	EXPECT_TRUE(body->Interpolate(g_engineGlobals->curtime + 1.0f));
	EXPECT_EQ(body->GetLocalOrigin(), fellAt) << "no history moves a ragdoll";

	// Gone, the ragdoll gives the sequence back once; the server's next choice then stands.
	body->m_nRenderFX = 0;
	body->OnDataChanged(UPDATE_KIND_CHANGED);
	ASSERT_EQ(body->GetRagdoll(), nullptr);
	// The order matters. The drop leaves the held sequence pending, so the next data change puts
	// it back over the server's idle and sets the value to -1. With nothing pending, the idle set
	// after that stands.
	body->SetSequence(idle);
	body->OnDataChanged(UPDATE_KIND_CHANGED);
	EXPECT_EQ(body->GetSequence(), die);
	EXPECT_EQ(body->SequenceToRestore(), -1);
	body->SetSequence(idle);
	body->OnDataChanged(UPDATE_KIND_CHANGED);
	EXPECT_EQ(body->GetSequence(), idle);
}

TEST_F(ClientRagdollEntity, ANewModelOrAJumpStartsTheHistoriesAndTheSavedPoseAfresh)
{
	CDyingBody* body = Body(kBody, Vector(0, -40, 0));
	body->OnDataChanged(UPDATE_KIND_CHANGED);
	// Three positions at different times give the history samples that differ from where the body
	// ends up.
	for (int i = 1; i <= 3; ++i)
	{
		body->SetLocalOrigin(Vector(0, -40, static_cast<float>(i)));
		body->m_flSimulationTime = g_engineGlobals->curtime + 0.1f * static_cast<float>(i);
		body->LatchInterpolatedValues(LATCH_SIMULATION_VAR);
	}
	// True when all samples equal the present origin, which is how a history looks after a fresh
	// start.
	auto heldOnlyWhereItIs = [body]()
	{
		const auto& history = body->OriginHistory();
		for (int i = 0; i < history.HistoryCount(); ++i)
			if (*history.SampleValues(i) != body->GetLocalOrigin())
				return false;
		return true;
	};
	// Shows that the samples were recorded; without this, an empty history would also count as a
	// fresh start.
	ASSERT_FALSE(heldOnlyWhereItIs());
	body->OnDataChanged(UPDATE_KIND_CHANGED);
	ASSERT_FALSE(heldOnlyWhereItIs()) << "the same model keeps its history";
	ClientTestHost().Engine().PrecacheModel(kDeathPoseBody, true);
	ASSERT_TRUE(body->SetModel(kDeathPoseBody));
	body->OnDataChanged(UPDATE_KIND_CHANGED);
	EXPECT_TRUE(heldOnlyWhereItIs()) << "another model starts from where it is";

	// The smallest pose that counts as saved: active, with a single bone.
	RagdollInfo_t pose{};
	pose.m_bActive = true;
	pose.m_nNumBones = 1;
	body->SetSavedRagdollPose(pose);
	// This effect marks a jump, after which a pose saved at the old place no longer applies.
	body->AddEffects(EFFECTF_NOINTERP);
	qv::LogCapture log;
	body->OnDataChanged(UPDATE_KIND_CHANGED);
	// The message names the reason, so a pose dropped on some other path would not pass.
	EXPECT_TRUE(log.Contains("delete ragdoll due to nointerp")) << log.Text();
	EXPECT_EQ(body->SavedRagdollPose(), nullptr);
}
} // namespace
