// Fire on the client under the host: fires that blend their scale and smoke
// under a ceiling, entity flames that trail particles or burn on hitboxes and
// fade out, plasma that grows and scorches, dissolves that tint, float and arc,
// and fire that creeps over the world. Each test drives the client's clock itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "client/animation/c_baseanimating.h"
#include "client/animation/c_clientragdoll.h"
#include "client/effects/c_entity_dissolve.h"
#include "client/effects/c_fire_smoke.h"
#include "client/effects/c_particle_fire.h"
#include "client/effects/c_plasma.h"
#include "client/effects/particles_litsmoke.h"
#include "client/effects/particles_test_util.h"
#include "client/effects/viewrenderbeams_internal.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/physics.h"
#include "client/physics/ragdoll.h"
#include "client/physics/ragdoll_effects.h"
#include "client/physics/ragdoll_test_util.h"
#include "client/view/clientthinklist.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"

namespace
{
// The model has three hitboxes of known volumes, on which the hitbox tests base their numbers.
constexpr const char* kBody = "models/tests/ragdoll3.mdl";
// High above the ragdoll room, where nothing of its world stands.
const Vector kHigh(0.0f, 0.0f, 6000.0f);

// Each test gets a fresh level, no particles and a clock that stands at 100 until Step moves it.
// Entities are remembered by handle and not by pointer, because some of them delete themselves
// during a test; a handle to one that is gone gives null and is passed over at the end.
class FireTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		ClientTestHost();
		AddRagdollTestGame();
	}
	void SetUp() override
	{
		// Saved before the level starts and put back once it has ended, since the tests overwrite
		// the clock that the whole host shares.
		m_saved = *g_engineGlobals;
		m_level = std::make_unique<ClientLevel>("ragdoll_room");
		ASSERT_TRUE(m_level->Started());
		ClearParticles();
		g_engineGlobals->curtime = 100.0f;
		g_engineGlobals->frametime = 0.0f;
		ClientTestHost().Engine().PrecacheModel("sprites/fire1.vmt", true);
	}
	void TearDown() override
	{
		// The test's entities have to go while their level still runs.
		ReleaseAll();
		m_level.reset();
		*g_engineGlobals = m_saved;
	}
	// The test's entities go, then every effect: effects first would leave the entities
	// holding emitters the manager deleted.
	void ReleaseAll()
	{
		// Newest first, so a flame or a dissolve, made after the body it belongs to, is released
		// before that body.
		for (auto it = m_handles.rbegin(); it != m_handles.rend(); ++it)
			if (C_BaseEntity* entity = ClientEntityFromHandle(*it))
				entity->Release();
		m_handles.clear();
		ClearParticles();
	}
	// The clock moves on by dt, a new frame of that length.
	static void Step(float dt)
	{
		// Effects read the time as well as the frame's length, so both move together. A step of 0
		// is a frame without duration: the time stands still and the frame length is 0.
		g_engineGlobals->curtime += dt;
		g_engineGlobals->frametime = dt;
		++g_engineGlobals->framecount;
	}
	// The entity is created with new and then belongs to the client's entity list; it is freed by
	// Release and must not be deleted by a test. Tests set its fields after this call and then
	// announce them with OnDataChanged, as an update from the network would.
	template <class T> T* Make(const Vector& origin = kHigh)
	{
		T* entity = new T;
		EXPECT_TRUE(entity->InitializeAsClientEntity(nullptr, 0));
		entity->SetAbsOrigin(origin);
		m_handles.push_back(entity->GetRefEHandle());
		return entity;
	}
	// An animated body of three hitboxes: pelvis 1152, chest 1400 and head 512 cubic units.
	C_BaseAnimating* Body(const Vector& origin = kHigh)
	{
		// The model must be precached before SetModel can find it.
		ClientTestHost().Engine().PrecacheModel(kBody, true);
		auto* body = Make<C_BaseAnimating>(origin);
		EXPECT_TRUE(body->SetModel(kBody));
		return body;
	}
	static void AddBox(const Vector& mins, const Vector& maxs)
	{
		ClientTestHost().EngineTrace().AddWorldBox(mins, maxs, 1);
	}

	std::unique_ptr<ClientLevel> m_level;
	std::vector<CHandleBase> m_handles;
	ClientGlobals m_saved;
};

// --- fires --------------------------------------------------------------------------------------

TEST_F(FireTest, AFireBlendsItsScaleOverTheTimeGivenOrJumps)
{
	// The scale runs evenly from 1 to 3. Over 2 seconds it is 1 + 2 * 1/2 = 2 after one second and
	// 1.5 after half a second; after 2.5 seconds it stays at 3. A time of -1 or 0 means no blend,
	// so the new scale is there at the next frame.
	struct Row
	{
		float seconds;	// "m_flScaleTime" sent with the new scale 3
		float after;	// seconds later
		float expected; // current scale
	} rows[] = {{2.0f, 1.0f, 2.0f}, {2.0f, 0.5f, 1.5f}, {2.0f, 2.5f, 3.0f}, {-1.0f, 0.01f, 3.0f}, {0.0f, 0.01f, 3.0f}};
	for (const Row& row : rows)
	{
		auto* fire = Make<C_FireSmoke>(kHigh);
		fire->m_nFlags = FIRE_FLAG_BURNING;
		// The scale goes in before its time, the order in which the network table lists the two.
		fire->ReceiveScale(1.0f);
		fire->ReceiveScaleTime(-1.0f);
		fire->OnDataChanged(UPDATE_KIND_CREATED);
		Step(0.1f);
		fire->Simulate();
		ASSERT_FLOAT_EQ(fire->m_flCurrentScale, 1.0f) << "started at once";
		fire->ReceiveScale(3.0f);
		fire->ReceiveScaleTime(row.seconds);
		Step(row.after);
		fire->Simulate();
		EXPECT_NEAR(fire->m_flCurrentScale, row.expected, 1e-3f) << row.seconds << " s, after " << row.after;
		// After each Simulate the start scale equals the current one.
		EXPECT_FLOAT_EQ(fire->m_flStartScale, fire->m_flCurrentScale);
		EXPECT_FLOAT_EQ(fire->m_FlameSprites[0].m_flSpriteScale, fire->m_flCurrentScale) << "flame 0 at full size";
		// The other flames each have a random share between a half and the full size; only flame 0
		// is fixed.
		for (int i = 1; i < NUM_CHILD_FLAMES; ++i)
		{
			EXPECT_GE(fire->m_FlameSizeFactors[i], 0.5f);
			EXPECT_LE(fire->m_FlameSizeFactors[i], 1.0f);
		}
	}
}

TEST_F(FireTest, ACeilingCutsTheSmokeShortOrOff)
{
	// Smoke starts a hundred units above the fire. A ceiling at 60 lies below that, so there is no
	// smoke; one at 150 leaves room for about 0.41 of the usual life, 0.61 to 0.82 seconds instead
	// of 1.5 to 2.
	struct Row
	{
		float ceiling; // height above the fire; 0: none
		bool smokes;
		float shortest, longest; // smoke lives
	} rows[] = {{60.0f, false, 0, 0}, {150.0f, true, 0.61f, 0.82f}, {0.0f, true, 1.5f, 2.0f}};
	float x = 0.0f;
	for (const Row& row : rows)
	{
		// Boxes added to the world stay there, so each row moves 1000 units on and its fire does
		// not stand under an earlier row's ceiling.
		const Vector at = kHigh + Vector(x += 1000.0f, 0.0f, 0.0f);
		if (row.ceiling > 0.0f)
			AddBox(at + Vector(-64, -64, row.ceiling), at + Vector(64, 64, row.ceiling + 16));
		// Removes the previous row's fire and smoke, so the count below belongs to this row alone.
		ReleaseAll();
		auto* fire = Make<C_FireSmoke>(at);
		fire->m_nFlags = FIRE_FLAG_BURNING | FIRE_FLAG_SMOKE;
		fire->ReceiveScale(1.0f);
		fire->ReceiveScaleTime(-1.0f);
		fire->OnDataChanged(UPDATE_KIND_CREATED);
		// Ten quarter-second frames make 2.5 seconds. The particle manager is not run here, so
		// smoke that lives only 0.61 seconds is still there to be counted at the end.
		for (int frame = 0; frame < 10; ++frame)
		{
			Step(0.25f);
			fire->Simulate();
		}
		// The fire changes its own flags: too low a ceiling clears the smoke flag, a higher one
		// that still limits the smoke sets the ceiling flag, and open sky does neither.
		EXPECT_EQ((fire->m_nFlags & FIRE_FLAG_SMOKE) != 0, row.smokes) << row.ceiling;
		EXPECT_EQ((fire->m_nFlags & FIRE_FLAG_CEILING) != 0, row.smokes && row.ceiling > 0.0f) << row.ceiling;
		const std::vector<const Particle*> smoke = LiveParticlesNamed("C_FireSmoke::m_pSmokeEmitter");
		if (!row.smokes)
		{
			EXPECT_TRUE(smoke.empty()) << row.ceiling;
			continue;
		}
		EXPECT_EQ(smoke.size(), 6u) << "one every half second for 2.5 s, the first at once";
		for (const Particle* p : smoke)
		{
			const float life = static_cast<const LitSmokeParticle*>(p)->m_flDieTime;
			EXPECT_GE(life, row.shortest - 0.01f) << row.ceiling;
			EXPECT_LE(life, row.longest + 0.01f) << row.ceiling;
			EXPECT_GE(p->m_Pos.z, at.z + 100.0f - 8.0f) << "smoke starts a hundred units up";
		}
	}
}

TEST_F(FireTest, AFireWhoseOwnerTurnsInvisibleGoesDarkAndStopsSmokingForGood)
{
	auto* owner = Make<C_BaseEntity>();
	auto* fire = Make<C_FireSmoke>(kHigh);
	fire->m_hOwnerEntity = owner->GetRefEHandle();
	// The fire has the smoke flag but not the burning flag.
	fire->m_nFlags = FIRE_FLAG_SMOKE;
	fire->ReceiveScale(1.0f);
	fire->ReceiveScaleTime(-1.0f);
	fire->OnDataChanged(UPDATE_KIND_CREATED);
	EXPECT_TRUE(fire->ShouldDraw());
	// An alpha of 0 makes the owner invisible. ShouldDraw follows at once, while the smoke flag
	// and the flames change only at the next Simulate.
	owner->SetRenderColor(255, 255, 255, 0);
	EXPECT_FALSE(fire->ShouldDraw());
	Step(0.1f);
	fire->Simulate();
	EXPECT_EQ(fire->m_nFlags & FIRE_FLAG_SMOKE, 0);
	for (const C_FireSprite& flame : fire->m_FlameSprites)
	{
		EXPECT_EQ(flame.m_nBrightness, 0);
		EXPECT_EQ(flame.GetRenderColor().r, 0);
	}
	// The fire cleared its own flag, and the owner's return does not set it again.
	owner->SetRenderColor(255, 255, 255, 255);
	fire->Simulate();
	EXPECT_EQ(fire->m_nFlags & FIRE_FLAG_SMOKE, 0) << "it never smokes again";
}

TEST_F(FireTest, AFireDrawsItsFlamesAsSpritesOfItsModelWhiteWhenLitAndBlackWhenHidden)
{
	auto* owner = Make<C_BaseEntity>();
	auto* fire = Make<C_FireSmoke>(kHigh);
	fire->m_hOwnerEntity = owner->GetRefEHandle();
	// The index is set before OnDataChanged, which is where the flames get to know their model.
	fire->m_nFlameModelIndex = modelinfo->GetModelIndex("sprites/fire1.vmt");
	ASSERT_GT(fire->m_nFlameModelIndex, 0);
	fire->m_nFlags = FIRE_FLAG_BURNING;
	fire->ReceiveScale(1.0f);
	fire->ReceiveScaleTime(-1.0f);
	fire->OnDataChanged(UPDATE_KIND_CREATED);
	Step(0.1f);
	fire->Simulate();
	CHostMaterialSystem& materials = ClientTestHost().Materials();
	// The brightest and darkest colour byte of the flames' quads this frame.
	auto drawn = [&](int& lowest, int& highest)
	{
		// A new frame number begins a new list of draws, so the quads read below come from this
		// call only.
		materials.BeginFrame(++g_engineGlobals->framecount);
		for (C_FireSprite& flame : fire->m_FlameSprites)
			EXPECT_EQ(flame.DrawModel(0), 1);
		// The limits start at the wrong ends, so the first vertex sets both. The first use below
		// also checks the number of quads, so its lowest value of 255 cannot come from an empty
		// list.
		lowest = 255, highest = 0;
		for (const HostMeshDraw& draw : materials.Draws())
		{
			EXPECT_NE(draw.material.find("fire1"), std::string::npos) << draw.material;
			for (const HostDrawVertex& v : draw.vertices)
				lowest = std::min<int>(lowest, v.color[0]), highest = std::max<int>(highest, v.color[0]);
		}
		return materials.Draws().size();
	};
	int lowest = 0, highest = 0;
	EXPECT_EQ(drawn(lowest, highest), static_cast<size_t>(NUM_CHILD_FLAMES));
	EXPECT_EQ(lowest, 255);
	// A fire that is not burning any more and whose owner turned invisible goes dark.
	fire->m_nFlags = 0;
	owner->SetRenderColor(255, 255, 255, 0);
	Step(0.1f);
	fire->Simulate();
	drawn(lowest, highest);
	EXPECT_EQ(highest, 0);
}

// --- entity flames ------------------------------------------------------------------------------

TEST_F(FireTest, AMovingFlameTrailsParticlesOneEveryHalfItsSizeUpToEight)
{
	// A flame of size 4 leaves a particle every 2 units: 6 units give 3, and 100 units would give
	// 50 but stop at 8. A short move or none still gives 1. Size 0 has no spacing to divide by and
	// gives the full 8.
	struct Row
	{
		float size, moved;
		int particles;
	} rows[] = {{4.0f, 100.0f, 8}, {4.0f, 6.0f, 3}, {4.0f, 1.0f, 1}, {4.0f, 0.0f, 1}, {0.0f, 10.0f, 8}};
	for (const Row& row : rows)
	{
		ReleaseAll();
		auto* burning = Make<C_BaseEntity>();
		auto* flame = Make<C_EntityFlame>(kHigh);
		flame->m_flSize = row.size;
		flame->m_hEntAttached = burning->GetRefEHandle();
		flame->OnDataChanged(UPDATE_KIND_CREATED);
		ASSERT_FALSE(flame->m_bHitboxFires) << "a plain entity trails particles";
		// The move comes after the creation update, so the trail runs from the old place to this
		// one.
		flame->SetAbsOrigin(kHigh + Vector(row.moved, 0.0f, 0.0f));
		Step(0.1f);
		flame->Simulate();
		const std::vector<const Particle*> made = LiveParticlesNamed("C_EntityFlame::Create");
		EXPECT_EQ(static_cast<int>(made.size()), row.particles) << row.size << " moved " << row.moved;
		for (const Particle* p : made)
		{
			EXPECT_GT(p->m_Pos.x, kHigh.x - 1e-3f) << "along the way it came";
			EXPECT_LE(p->m_Pos.x, kHigh.x + row.moved + 1e-3f);
			const auto* simple = static_cast<const SimpleParticle*>(p);
			EXPECT_FLOAT_EQ(simple->m_flDieTime, 0.4f);
			EXPECT_GE(simple->m_vecVelocity.z, 32.0f);
		}
		// The flame jumps back, far enough in most rows for a new trail, but the frame has no
		// length and so nothing may be added.
		Step(0.0f);
		flame->SetAbsOrigin(kHigh);
		flame->Simulate();
		EXPECT_EQ(LiveParticlesNamed("C_EntityFlame::Create").size(), made.size()) << "no frame time, no flames";
	}
}

TEST_F(FireTest, AFlameWithoutAnEntityOrWithoutHitboxesMakesNothing)
{
	// This flame is attached to nothing: although it is told to use hitboxes and then moves, it
	// must create neither fires nor an emitter.
	auto* flame = Make<C_EntityFlame>();
	flame->m_bUseHitboxes = true;
	flame->OnDataChanged(UPDATE_KIND_CREATED);
	Step(0.1f);
	flame->SetAbsOrigin(kHigh + Vector(50, 0, 0));
	flame->Simulate();
	EXPECT_FALSE(flame->m_bHitboxFires);
	EXPECT_FALSE(flame->m_pFlameEmitter.IsValid());
	EXPECT_EQ(AllLiveParticles(), 0u);

	// An animated entity whose model has no hitboxes: no fires, and no particles either.
	auto* plain = Make<C_BaseAnimating>();
	auto* second = Make<C_EntityFlame>();
	second->m_hEntAttached = plain->GetRefEHandle();
	second->m_bUseHitboxes = true;
	second->OnDataChanged(UPDATE_KIND_CREATED);
	EXPECT_FALSE(second->m_bHitboxFires);
	// Asking for hitboxes that the model lacks does not fall back to trailing particles.
	EXPECT_FALSE(second->m_pFlameEmitter.IsValid());
}

TEST_F(FireTest, HitboxFiresTakeTheLargestHitboxesFirstThenRandomOnes)
{
	C_BaseAnimating* body = Body();
	auto* flame = Make<C_EntityFlame>();
	flame->m_hEntAttached = body->GetRefEHandle();
	flame->m_bUseHitboxes = true;
	flame->OnDataChanged(UPDATE_KIND_CREATED);
	ASSERT_TRUE(flame->m_bHitboxFires);
	// Chest 1400, pelvis 1152, head 512: the three in volume order.
	const int order[] = {1, 0, 2};
	// The end scale is the hitbox's volume times 0.00012, with the volume taken as 1000 at least.
	// The chest gives 1400 * 0.00012 = 0.168 and the pelvis 0.138; the head's 512 is raised to
	// 1000 and gives 0.12.
	const float endScale[] = {1400.0f * 0.00012f, 1152.0f * 0.00012f, 1000.0f * 0.00012f};
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_EQ(flame->HitboxIndex(i), order[i]) << i;
		ASSERT_NE(flame->HitboxFire(i), nullptr) << i;
		EXPECT_NEAR(flame->HitboxFire(i)->m_flBlendEndScale, endScale[i], 1e-5f) << i;
	}
	const StudioHitboxSet* set = body->GetCurrentHitboxSet();
	ASSERT_NE(set, nullptr);
	// Once each of the three hitboxes has its fire, the remaining fires choose among them at
	// random, so only the range 0 to 2 can be checked for those.
	for (int i = 0; i < NUM_HITBOX_FIRES; ++i)
	{
		C_FireSmoke* fire = flame->HitboxFire(i);
		ASSERT_NE(fire, nullptr) << i;
		EXPECT_GE(flame->HitboxIndex(i), 0);
		EXPECT_LT(flame->HitboxIndex(i), 3);
		EXPECT_EQ(fire->m_nFlags, FIRE_FLAG_BURNING);
		EXPECT_FLOAT_EQ(fire->m_flFlameSpread, 20.0f);
		EXPECT_EQ(ClientEntityFromHandle(fire->m_hOwnerEntity), body) << "it hides with the body";
		EXPECT_EQ(ClientEntityFromHandle(fire->GetRefEHandle()), fire) << "one of the client's entities";
		// Each fire stands inside its hitbox, placed through the hitbox's bone.
		const StudioBBox* box = StudioHitboxSet_Hitbox(set, flame->HitboxIndex(i));
		Matrix3x4 bone;
		// A hitbox's corners are given in its bone's own space, so the fire's world position has
		// to be taken back through the bone before the two can be compared.
		ASSERT_TRUE(body->GetCachedBoneMatrix(StudioHitbox_Bone(box), bone));
		Matrix3x4 toBone;
		// This quick inverse is right for a matrix that only turns and moves, as a bone's does
		// here.
		MatrixInvertRigid(bone, toBone);
		Vector local;
		MatrixTransformPoint(fire->GetAbsOrigin(), toBone, local);
		for (int axis = 0; axis < 3; ++axis)
		{
			EXPECT_GE(local[axis], StudioHitbox_Mins(box)[axis] - 1e-3f) << i;
			EXPECT_LE(local[axis], StudioHitbox_Maxs(box)[axis] + 1e-3f) << i;
		}
	}
	// The body moves: the fires go with it.
	const Vector before = flame->HitboxFire(0)->GetAbsOrigin();
	body->SetAbsOrigin(kHigh + Vector(0, 100, 0));
	Step(0.1f);
	flame->Simulate();
	// Only the body was moved; the flame's Simulate carries its fires along, by the same 100
	// units.
	EXPECT_NEAR((flame->HitboxFire(0)->GetAbsOrigin() - before).y, 100.0f, 1e-2f);

	// The list may let a fire go before its flame, as at a level's end: the flame forgets it.
	flame->HitboxFire(0)->Release();
	// The slot must answer null and not a pointer to the freed fire. Simulate and Release below
	// then have to cope with the gap.
	EXPECT_EQ(flame->HitboxFire(0), nullptr);
	Step(0.1f);
	flame->Simulate();
	flame->Release();
}

// The result is read as a sort order: -1 puts the first volume ahead, 1 puts it behind. 200
// against 100 is 100 larger and goes first; 120 against 100 is only 20 larger and goes behind; 150
// against 100 is exactly 50 larger and gives 0.
TEST(HitboxVolumeOrder, LargerByMoreThanFiftyGoesFirstAndExactlyFiftyIsAToss)
{
	EXPECT_EQ(CompareHitboxVolumes(200.0f, 100.0f), -1);
	EXPECT_EQ(CompareHitboxVolumes(100.0f, 200.0f), 1);
	EXPECT_EQ(CompareHitboxVolumes(120.0f, 100.0f), 1) << "within 50 counts as smaller";
	EXPECT_EQ(CompareHitboxVolumes(150.0f, 100.0f), 0);
}

TEST_F(FireTest, AFlameToldToStopFadesItsFiresAndEndsTheBurning)
{
	C_BaseAnimating* body = Body();
	// The burning flag, and below it the effect handle, are set by hand here, so that the end of
	// the test can see the flame clear them.
	body->AddFlag(FL_ONFIRE);
	auto* flame = Make<C_EntityFlame>();
	flame->m_hEntAttached = body->GetRefEHandle();
	flame->m_bUseHitboxes = true;
	flame->OnDataChanged(UPDATE_KIND_CREATED);
	body->m_hEffectEntity = flame->GetRefEHandle();
	ASSERT_TRUE(flame->m_bHitboxFires);
	// The flame and its fires will be deleted during the test; the handles can still be asked
	// about them afterwards, the pointers cannot.
	const CHandleBase handle = flame->GetRefEHandle();
	C_FireSmoke* first = flame->HitboxFire(0);
	const CHandleBase firstHandle = first->GetRefEHandle();
	const float lit = first->m_flBlendEndScale;

	flame->StopBurning();
	flame->ClientThink();
	EXPECT_TRUE(first->m_bDying);
	EXPECT_FLOAT_EQ(first->m_flBlendStartScale, lit);
	// The fade runs over two seconds to a tiny scale and not to exactly 0.
	EXPECT_FLOAT_EQ(first->m_flBlendEndScale, 0.00001f);
	EXPECT_FLOAT_EQ(first->m_flBlendEndTime, g_engineGlobals->curtime + 2.0f);
	// Nineteen tenths bring the clock to 1.9 seconds, with the flame still there. The last step
	// goes to 2.05 and not to 2.0, so that rounding in the added tenths cannot decide the result.
	for (int tenth = 0; tenth < 19; ++tenth)
	{
		Step(0.1f);
		flame->ClientThink();
		ASSERT_EQ(ClientEntityFromHandle(handle), flame) << "still fading at " << tenth;
	}
	EXPECT_TRUE(body->GetFlags() & FL_ONFIRE);
	Step(0.15f);
	flame->ClientThink();
	EXPECT_EQ(ClientEntityFromHandle(handle), nullptr) << "the flame went when its fires were out";
	EXPECT_EQ(ClientEntityFromHandle(firstHandle), nullptr) << "and its fires with it";
	// The body outlives its flame, which must clear both the burning flag and the handle that
	// pointed to it.
	EXPECT_FALSE(body->GetFlags() & FL_ONFIRE);
	EXPECT_FALSE(body->m_hEffectEntity.IsValid());
}

// --- plasma -------------------------------------------------------------------------------------

TEST_F(FireTest, GrowingPlasmaRaisesItsFlamesByTheirShareAndTheGlowBySixteen)
{
	auto* plasma = Make<C_Plasma>(kHigh);
	// Without this flag plasma does not change at all, as the next test shows with a cold one.
	plasma->m_nFlags = 1;
	plasma->ReceiveScale(0.5f);
	plasma->ReceiveScaleTime(-1.0f);
	plasma->OnDataChanged(UPDATE_KIND_CREATED);
	EXPECT_FLOAT_EQ(plasma->m_FlameSizeFactors[0], 1.0f);
	EXPECT_FLOAT_EQ(plasma->m_FlameSizeFactors[5], 1.0f / 6.0f);
	// The shares fall by a sixth from flame to flame: 1, 5/6, 4/6 and so on to 1/6 for flame 5.
	for (int i = 1; i < NUM_PLASMA_FLAMES; ++i)
		EXPECT_FLOAT_EQ(plasma->m_FlameSizeFactors[i], 1.0f - static_cast<float>(i) / 6.0f) << i;
	Step(0.01f);
	plasma->Simulate();
	ASSERT_FLOAT_EQ(plasma->m_flCurrentScale, 0.5f);
	float flameZ[NUM_PLASMA_FLAMES];
	// The flames' starting heights are not assumed; they are noted here at scale 0.5, and only the
	// rise from them is checked.
	for (int i = 0; i < NUM_PLASMA_FLAMES; ++i)
		flameZ[i] = plasma->m_FlameSprites[i].GetLocalOrigin().z;
	const float glowZ = plasma->m_GlowSprite.GetLocalOrigin().z;

	plasma->ReceiveScale(1.0f);
	plasma->ReceiveScaleTime(0.5f);
	// 0.6 seconds is past the half-second blend, so the scale is exactly 1. It grew by 0.5, so
	// flame 0 rises 64 * 0.5 = 32 units and flame 5, with its sixth, about 5.3.
	Step(0.6f);
	plasma->Simulate();
	ASSERT_FLOAT_EQ(plasma->m_flCurrentScale, 1.0f);
	for (int i = 0; i < NUM_PLASMA_FLAMES; ++i)
	{
		EXPECT_NEAR(plasma->m_FlameSprites[i].GetLocalOrigin().z - flameZ[i], 64.0f * 0.5f * plasma->m_FlameSizeFactors[i],
					1e-3f)
			<< i;
		EXPECT_FLOAT_EQ(plasma->m_FlameSprites[i].m_flSpriteScale, plasma->m_FlameSizeFactors[i]) << i;
	}
	EXPECT_NEAR(plasma->m_GlowSprite.GetLocalOrigin().z - glowZ, 16.0f, 1e-3f);
	const float glow = plasma->m_GlowSprite.m_flSpriteScale;
	// Flicker is called again here and must give the value Simulate used, so it may depend on the
	// clock, which has not moved, but not on a fresh random draw.
	EXPECT_NEAR(glow, 1.5f + C_Plasma::Flicker(), 1e-4f) << "one and a half times the plasma, flickering";
}

TEST_F(FireTest, PlasmaScorchesTwentyTimesASecondOnlyAboveATenth)
{
	// The limit itself does not scorch: at a scale of exactly 0.1 there are no decals. At 0.5 each
	// of the twenty frames is just long enough for one.
	struct Row
	{
		float scale;
		int decals; // in one second of twentieth-second frames
	} rows[] = {{0.5f, 20}, {0.1f, 0}, {0.05f, 0}};
	for (const Row& row : rows)
	{
		auto* plasma = Make<C_Plasma>(kHigh);
		plasma->m_nFlags = 1;
		plasma->ReceiveScale(row.scale);
		plasma->ReceiveScaleTime(-1.0f);
		plasma->OnDataChanged(UPDATE_KIND_CREATED);
		// The first frame brings the scale in (and lays the first); count the second after it.
		Step(0.05f);
		plasma->Simulate();
		const int before = plasma->m_nDecalsLaid;
		for (int frame = 0; frame < 20; ++frame)
		{
			Step(0.05f);
			plasma->Simulate();
		}
		EXPECT_EQ(plasma->m_nDecalsLaid - before, row.decals) << row.scale;
	}
	// Not burning: frozen.
	auto* cold = Make<C_Plasma>(kHigh);
	// This plasma has no flag set. It is told to jump to scale 1, yet its current scale stays at 0
	// and it lays no decal, because Simulate leaves it alone.
	cold->ReceiveScale(1.0f);
	cold->ReceiveScaleTime(-1.0f);
	cold->OnDataChanged(UPDATE_KIND_CREATED);
	Step(0.5f);
	cold->Simulate();
	EXPECT_EQ(cold->m_nDecalsLaid, 0);
	EXPECT_FLOAT_EQ(cold->m_flCurrentScale, 0.0f);
}

// Plasma and fire treat a repeated time differently. Plasma keeps the end it had. The fire gets
// its first 2 seconds at time 101 and the same again at 102, which moves its end from 103 to 104.
TEST_F(FireTest, PlasmaTakesOnlyARepeatedScaleTimeOnce)
{
	auto* plasma = Make<C_Plasma>(kHigh);
	plasma->ReceiveScaleTime(2.0f);
	const float end = plasma->m_flBlendEndTime;
	Step(1.0f);
	plasma->ReceiveScaleTime(2.0f);
	EXPECT_FLOAT_EQ(plasma->m_flBlendEndTime, end) << "the same time again restarts nothing";
	auto* fire = Make<C_FireSmoke>(kHigh);
	fire->ReceiveScaleTime(2.0f);
	Step(1.0f);
	fire->ReceiveScaleTime(2.0f);
	EXPECT_FLOAT_EQ(fire->m_flBlendEndTime, g_engineGlobals->curtime + 2.0f) << "a fire restarts its blend";
}

// --- dissolving ---------------------------------------------------------------------------------

class DissolveTest : public FireTest
{
protected:
	// Builds a dissolve on the parent with fixed spans, counted in seconds from now: it fades in
	// from 0 to 1, and both the effect and the model fade out from 2 to 4. The fields are filled
	// before OnDataChanged, as they would be when an update arrives.
	C_EntityDissolve* Dissolve(C_BaseEntity* parent, int type, bool serverOwned)
	{
		auto* dissolve = Make<C_EntityDissolve>(parent->GetAbsOrigin());
		dissolve->m_bServerOwned = serverOwned;
		dissolve->SetParent(parent, 0);
		dissolve->m_flStartTime = g_engineGlobals->curtime;
		dissolve->m_flFadeInStart = 0.0f;
		dissolve->m_flFadeInLength = 1.0f;
		dissolve->m_flFadeOutStart = 2.0f;
		dissolve->m_flFadeOutLength = 2.0f;
		dissolve->m_flFadeOutModelStart = 2.0f;
		dissolve->m_flFadeOutModelLength = 2.0f;
		dissolve->m_nDissolveType = type;
		dissolve->OnDataChanged(UPDATE_KIND_CREATED);
		return dissolve;
	}
};

TEST_F(DissolveTest, TheBodyGreysFadesAndTheDissolveEndsAtFourSeconds)
{
	// The grey falls from 255 to 0 during the first second: at 0.5 it is 127.5, cut to 127. The
	// alpha falls between 2 and 4 seconds: at 3.0 half of 255 is left, also cut to 127, and at 3.9
	// a twentieth, 12.75, cut to 12.
	struct Row
	{
		float at;
		int grey, alpha;
		float fadeOut;
	} rows[] = {{0.5f, 127, 255, 1.0f}, {1.0f, 0, 255, 1.0f}, {3.0f, 0, 127, 0.5f}, {3.9f, 0, 12, 0.05f}};
	for (bool serverOwned : {true, false})
	{
		C_BaseAnimating* body = Body();
		C_EntityDissolve* dissolve = Dissolve(body, 1, serverOwned);
		// A client-made dissolve is deleted by its last think, after which only the handle may be
		// used.
		const CHandleBase handle = dissolve->GetRefEHandle();
		const float start = g_engineGlobals->curtime;
		for (const Row& row : rows)
		{
			// Each time is set from the start and not added to the last one, so no rounding builds
			// up.
			g_engineGlobals->curtime = start + row.at;
			dissolve->ClientThink();
			EXPECT_EQ(body->GetRenderColor().r, row.grey) << row.at;
			EXPECT_EQ(body->GetRenderColor().g, row.grey) << row.at;
			EXPECT_EQ(body->GetRenderColor().a, row.alpha) << row.at;
			EXPECT_NEAR(dissolve->FadeOutFraction(), row.fadeOut, 1e-3f) << row.at;
			EXPECT_EQ(body->m_nRenderMode, 1);
		}
		EXPECT_FALSE(dissolve->m_bFinished);
		g_engineGlobals->curtime = start + 4.0f;
		dissolve->ClientThink();
		// Ownership decides the end. The server's entity must stay until the server removes it, so
		// it only stops drawing and thinking; one the client made has nobody else to remove it.
		if (serverOwned)
		{
			ASSERT_EQ(ClientEntityFromHandle(handle), dissolve) << "the server's dissolve waits to be removed";
			EXPECT_TRUE(dissolve->m_bFinished);
			EXPECT_FALSE(dissolve->IsInLeafSystem());
			EXPECT_EQ(dissolve->GetThinkHandle(), INVALID_THINK_HANDLE) << "a finished dissolve leaves the think list";
		}
		else
			EXPECT_EQ(ClientEntityFromHandle(handle), nullptr) << "a client-made dissolve deletes itself";
	}
}

TEST(DissolveFractions, FadeInOutAndModelFadeAcrossTheirSpans)
{
	ClientTestHost();
	const ClientGlobals saved = *g_engineGlobals;
	// The fractions depend on the fields and the clock alone, so a dissolve that was never put in
	// the entity list, in no level, is enough here.
	C_EntityDissolve dissolve;
	dissolve.m_flStartTime = 10.0f;
	dissolve.m_flFadeInStart = 0.0f;
	dissolve.m_flFadeInLength = 1.0f;
	dissolve.m_flFadeOutStart = 2.0f;
	dissolve.m_flFadeOutLength = 2.0f;
	dissolve.m_flFadeOutModelStart = 1.0f;
	dissolve.m_flFadeOutModelLength = 2.0f;
	// The times are seconds after the start, with the model fading from 1 to 3 and the effect from
	// 2 to 4. At 2.5 the model has 0.25 left and the effect 0.75. Before the start, at -1, nothing
	// has faded in and nothing has faded out.
	struct Row
	{
		float d, in, out, model;
	} rows[] = {{-1.0f, 0.0f, 1.0f, 1.0f}, {0.25f, 0.25f, 1.0f, 1.0f}, {1.5f, 1.0f, 1.0f, 0.75f},
				{2.5f, 1.0f, 0.75f, 0.25f}, {5.0f, 1.0f, 0.0f, 0.0f}};
	for (const Row& row : rows)
	{
		g_engineGlobals->curtime = 10.0f + row.d;
		EXPECT_NEAR(dissolve.FadeInFraction(), row.in, 1e-4f) << row.d;
		EXPECT_NEAR(dissolve.FadeOutFraction(), row.out, 1e-4f) << row.d;
		EXPECT_NEAR(dissolve.ModelFadeFraction(), row.model, 1e-4f) << row.d;
	}
	// Spans of no length end at once rather than dividing by nothing.
	dissolve.m_flFadeOutLength = 0.0f;
	dissolve.m_flFadeOutModelLength = 0.0f;
	// 2.5 seconds after the start is past the beginning of both fades; with no length to spread
	// over, they are already complete.
	g_engineGlobals->curtime = 12.5f;
	EXPECT_EQ(dissolve.FadeOutFraction(), 0.0f);
	EXPECT_EQ(dissolve.ModelFadeFraction(), 0.0f);
	*g_engineGlobals = saved;
}

TEST_F(DissolveTest, AFloatingRagdollRisesButIsBrakedAboveFiftyUnitsASecond)
{
	C_BaseAnimating* source = Body(Vector(0, 0, 100));
	auto* ragdoll = dynamic_cast<C_ClientRagdoll*>(source->BecomeRagdollOnClient(true));
	ASSERT_NE(ragdoll, nullptr);
	// Ragdolls are not made through Make, so their handles are added by hand for ReleaseAll to
	// free them.
	m_handles.push_back(ragdoll->GetRefEHandle());
	C_EntityDissolve* dissolve = Dissolve(ragdoll, 0, true);
	dissolve->ClientThink();
	ASSERT_NE(dissolve->FloatController(), nullptr) << "a plain dissolve floats its ragdoll";
	EXPECT_EQ(dissolve->FloatController()->CountObjects(), 3);

	IPhysicsObject* object = ragdoll->GetRagdoll()->GetElementObject(0);
	// The lift is slightly more than gravity, so about two hundredths of gravity remain to carry
	// the body upwards.
	const float lift = 1.02f * cvar->FindVar("sv_gravity")->GetFloat();
	// The brake acts on the speed the lift would give by the end of the step. If sv_gravity were
	// 600, the lift would be 612 and a body at rest would reach 61.2 in 0.1 seconds; a brake of
	// (50 - 61.2) / 0.1 = -112 brings it to 50. At 1000 units a second the same sum goes far
	// beyond the limit, so the brake is -400.
	struct Row
	{
		float vz, dt, expected; // the upward acceleration answered
	} rows[] = {
		{0.0f, 0.1f, lift + std::max((50.0f - lift * 0.1f) / 0.1f, -400.0f)}, // just over 50: braked to 50
		{1000.0f, 0.1f, lift - 400.0f},										   // far over: the most braking
		{-100.0f, 0.1f, lift},												   // falling: slower than 50
		{0.0f, 0.0f, lift},													   // no time: no brake
	};
	for (const Row& row : rows)
	{
		const Vector velocity(0.0f, 0.0f, row.vz);
		object->SetVelocity(&velocity, nullptr);
		// The angular part starts as ones, so the zeros checked below must have been written by
		// Simulate.
		Vector linear, angular(1, 1, 1);
		EXPECT_EQ(dissolve->Simulate(dissolve->FloatController(), object, row.dt, linear, angular),
				  SIM_GLOBAL_ACCELERATION);
		EXPECT_NEAR(linear.z, row.expected, 1e-2f) << row.vz;
		EXPECT_EQ(angular, Vector(0, 0, 0));
	}
	// Not every kind floats.
	C_BaseAnimating* other = Body(Vector(0, 0, 100));
	auto* second = dynamic_cast<C_ClientRagdoll*>(other->BecomeRagdollOnClient(true));
	ASSERT_NE(second, nullptr);
	m_handles.push_back(second->GetRefEHandle());
	// Kind 1 gets no float controller, even though its parent is a ragdoll like the first.
	C_EntityDissolve* arcs = Dissolve(second, 1, true);
	arcs->ClientThink();
	EXPECT_EQ(arcs->FloatController(), nullptr);
}

TEST_F(DissolveTest, OnlyTheArcingKindsThrowArcsAndOnlyWhileFadingIn)
{
	ClientTestHost().Engine().PrecacheModel("sprites/lgtning.vmt", true);
	// Kind 0 throws no arcs. Kind 1 does so at 0.5 seconds, during its fade-in, and no longer at
	// 1.5. Kind 2 still does at 3.0, in the middle of the fade-out.
	struct Row
	{
		int type;
		float at;
		bool arcs;
	} rows[] = {{0, 0.5f, false}, {1, 0.5f, true}, {2, 0.5f, true}, {1, 1.5f, false}, {2, 3.0f, true}};
	for (const Row& row : rows)
	{
		// The number of beams is counted for the whole view, so the previous row's must go first.
		beams->ClearBeams();
		C_BaseAnimating* body = Body();
		C_EntityDissolve* dissolve = Dissolve(body, row.type, true);
		const float start = dissolve->m_flStartTime;
		g_engineGlobals->curtime = start + row.at;
		g_engineGlobals->frametime = 0.1f;
		// Set by hand because no think runs before the draw in this test.
		dissolve->m_bReadyToDraw = true;
		EXPECT_EQ(dissolve->DrawModel(0), 1) << row.type;
		// A next arc time later than the start shows that an arc was planned; the line after it
		// checks that a beam really exists.
		EXPECT_EQ(dissolve->m_flNextArcTime > start, row.arcs) << row.type << " at " << row.at;
		EXPECT_EQ(static_cast<CViewRenderBeams*>(beams)->ActiveCount() > 0, row.arcs) << row.type << " at " << row.at;
		EXPECT_FALSE(LiveParticlesNamed("C_EntityDissolve").empty() && row.at < 2.0f) << "sparks and glows";
	}
}

// --- spreading fire -----------------------------------------------------------------------------

class ParticleFireTest : public FireTest
{
protected:
	// The fire looks from the origin along the direction for a surface to burn on. Both are set
	// before the creation update, like the other networked fields in these tests.
	C_ParticleFire* Fire(const Vector& origin, const Vector& direction)
	{
		auto* fire = Make<C_ParticleFire>(origin);
		fire->m_vOrigin = origin;
		fire->m_vDirection = direction;
		fire->OnDataChanged(UPDATE_KIND_CREATED);
		return fire;
	}
	static std::vector<const FireParticle*> Flames(C_ParticleFire* fire)
	{
		// GetParticles writes into an array of the largest possible size and returns how many it
		// wrote; the array is then cut to that number. The cast below holds because the binding
		// belongs to the fire alone.
		std::vector<Particle*> all(MAX_TOTAL_PARTICLES);
		all.resize(static_cast<size_t>(fire->ParticleBinding().GetParticles(MAX_TOTAL_PARTICLES, all.data())));
		std::vector<const FireParticle*> flames;
		for (Particle* p : all)
			flames.push_back(static_cast<const FireParticle*>(p));
		return flames;
	}
	// Sixteenth-second frames of the particle manager, which updates the fire and moves its flames.
	static void Run(float seconds)
	{
		// A sixteenth is exact in binary, so the sum has no rounding error and Run(1.0f) is
		// exactly 16 frames. The clock moves first, so the manager sees the time of the frame it
		// works on.
		for (float t = 0.0f; t < seconds; t += 0.0625f)
		{
			Step(0.0625f);
			g_ParticleMgr.Simulate(0.0625f);
		}
	}
};

TEST_F(ParticleFireTest, AFireWhoseRayMissesShowsNothing)
{
	// Straight up from here there is nothing to hit, so the fire finds no first node, and without
	// a node there are no flames.
	C_ParticleFire* fire = Fire(kHigh, Vector(0, 0, 1));
	Run(5.0f);
	EXPECT_EQ(fire->NodeCount(), 0);
	EXPECT_EQ(fire->ParticleBinding().GetNumActiveParticles(), 0);
}

TEST_F(ParticleFireTest, AFireOnAThinLedgeStaysOneNodeThatFlamesOnceASecondForTwoSeconds)
{
	// A slab one unit thick: every corner point around a neighbour is open, so nothing spreads.
	AddBox(kHigh + Vector(-200, -200, -1), kHigh + Vector(200, 200, 0));
	// The ray comes down from 100 units above the slab and meets its top, which is at kHigh.
	C_ParticleFire* fire = Fire(kHigh + Vector(0, 0, 100), Vector(0, 0, -1));
	Run(0.0625f);
	ASSERT_EQ(fire->NodeCount(), 1);
	EXPECT_NEAR(fire->Node(0).m_Pos.z, kHigh.z + 19.0f, 0.1f) << "19 units off the surface";
	EXPECT_EQ(fire->ParticleBinding().GetNumActiveParticles(), 1) << "the first flame at once";
	// Together with the first frame this makes exactly 5 seconds. With one new flame a second and
	// a life of two, the count settles at 2 and must stay there in the loop below.
	Run(4.9375f);
	EXPECT_EQ(fire->NodeCount(), 1);
	EXPECT_EQ(fire->ParticleBinding().GetNumActiveParticles(), 2) << "one a second, each living two";
	for (int second = 0; second < 3; ++second)
	{
		Run(1.0f);
		EXPECT_EQ(fire->ParticleBinding().GetNumActiveParticles(), 2) << second;
	}
	for (const FireParticle* flame : Flames(fire))
	{
		EXPECT_LE(flame->m_Lifetime, 2.0f);
		EXPECT_LE(flame->m_iRamp, 1);
		EXPECT_GE(flame->m_Pos.z, fire->Node(0).m_Pos.z) << "flames rise";
		EXPECT_LE(flame->m_Pos.z, fire->Node(0).m_Pos.z + 22.5f);
	}
}

TEST(ParticleFireFlames, BrightestAtOneSecondRampingFromRedToYellowOrOliveToBlack)
{
	// The rise is (1 - cos(age * pi / 2)) / 2: 0 at the start, 0.146 at 0.5, a half at one second
	// and 1 at two. The first ramp's green equals the rise; the second ramp's red and green are
	// half of what is left, so at 0.5 they are 0.5 * (1 - 0.146) = 0.427.
	struct Row
	{
		float age, alpha, rise;
		Vector ramp0, ramp1;
	} rows[] = {
		{0.0f, 0.0f, 0.0f, Vector(1, 0, 0), Vector(0.5f, 0.5f, 0)},
		{0.5f, 0.5f, 1.0f - (std::cos(0.25f * 3.14159265f) + 1.0f) * 0.5f, Vector(1, 0.1464466f, 0),
		 Vector(0.4267767f, 0.4267767f, 0)},
		{1.0f, 1.0f, 0.5f, Vector(1, 0.5f, 0), Vector(0.25f, 0.25f, 0)},
		{2.0f, 0.0f, 1.0f, Vector(1, 1, 0), Vector(0, 0, 0)},
	};
	for (const Row& row : rows)
	{
		EXPECT_NEAR(C_ParticleFire::FlameAlpha(row.age), row.alpha, 1e-4f) << row.age;
		EXPECT_NEAR(C_ParticleFire::RiseFraction(row.age), row.rise, 1e-4f) << row.age;
		for (int ramp = 0; ramp < 2; ++ramp)
		{
			const Vector colour = C_ParticleFire::FlameColour(ramp, row.age);
			const Vector& expected = ramp == 0 ? row.ramp0 : row.ramp1;
			for (int c = 0; c < 3; ++c)
				EXPECT_NEAR(colour[c], expected[c], 1e-4f) << row.age << " ramp " << ramp;
		}
	}
	// Tries the whole life in eighths of a second, so a peak away from one second would show up
	// between the rows above.
	for (float age = 0.0f; age <= 2.0f; age += 0.125f)
		EXPECT_LE(C_ParticleFire::FlameAlpha(age), C_ParticleFire::FlameAlpha(1.0f)) << age;
}

TEST_F(ParticleFireTest, AFloorFireSpreadsAlongTheFloorToAtMost128Nodes)
{
	// A thick floor whose top is at kHigh; a step from a node only ever moves one corner away.
	AddBox(kHigh + Vector(-600, -600, -200), kHigh + Vector(600, 600, 0));
	C_ParticleFire* fire = Fire(kHigh + Vector(0, 0, 100), Vector(0, 0, -1));
	int last = 0;
	// Spreading has a random side, so the loop waits for the full number instead of a fixed time,
	// and gives up after 60 seconds; the check behind it then fails.
	for (int second = 0; second < 60 && fire->NodeCount() < MAX_FIRE_NODES; ++second)
	{
		Run(1.0f);
		EXPECT_GE(fire->NodeCount(), last);
		last = fire->NodeCount();
	}
	ASSERT_EQ(fire->NodeCount(), MAX_FIRE_NODES);
	float reach = 0.0f;
	for (int i = 0; i < fire->NodeCount(); ++i)
	{
		const Vector at = fire->Node(i).m_Pos - kHigh;
		// Only corner points where floor and air meet: 19 units up, 4 up or 11 down into it.
		EXPECT_GE(at.z, -11.5f) << i;
		EXPECT_LE(at.z, 19.5f) << i;
		// The reach is the greatest distance from the start along x or y, whichever is larger.
		reach = std::max(reach, std::max(std::fabs(at.x), std::fabs(at.y)));
	}
	EXPECT_GE(reach, 45.0f) << "it crept out over the floor";
	// Three seconds are longer than a flame's life, so even the nodes added last have reached
	// their steady two flames: 2 * 128 = 256.
	Run(3.0f);
	EXPECT_EQ(fire->NodeCount(), MAX_FIRE_NODES) << "no more";
	EXPECT_EQ(fire->ParticleBinding().GetNumActiveParticles(), 2 * MAX_FIRE_NODES) << "every node keeps flaming";

	// The fire from above, 1 pixel for 1 unit around the start: build/bin/shots/particle_fire_spread.png.
	// Nodes are squares, yellow 19 units up, orange 4 up, dark red 11 into the floor; each flame a
	// dot in its colour, as opaque as it is bright.
	CGuiRaster picture(512, 512, Color(20, 20, 24, 255));
	// Position 0 lands on pixel 256, the middle of the picture; a node at 45.4 is drawn at 301.
	auto pixel = [](float v) { return static_cast<int>(std::lround(v)) + 256; };
	for (int i = 0; i < fire->NodeCount(); ++i)
	{
		const Vector at = fire->Node(i).m_Pos - kHigh;
		const Color colour = at.z > 10.0f ? Color(255, 220, 60, 255)
										  : (at.z > 0.0f ? Color(255, 130, 30, 255) : Color(140, 20, 10, 255));
		// The y axis is turned over because the rows of the picture count downwards.
		picture.Dot(pixel(at.x), pixel(-at.y), 3, colour, 255);
	}
	for (const FireParticle* flame : Flames(fire))
	{
		// Colours are computed between 0 and 1 and scaled here to the raster's 0 to 255.
		const Vector colour = C_ParticleFire::FlameColour(flame->m_iRamp, flame->m_Lifetime) * 255.0f;
		const Vector at = flame->m_Pos - kHigh;
		picture.Dot(pixel(at.x), pixel(-at.y), 1,
					Color(static_cast<int>(colour.x), static_cast<int>(colour.y), static_cast<int>(colour.z), 255),
					static_cast<int>(C_ParticleFire::FlameAlpha(flame->m_Lifetime) * 255.0f));
	}
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/particle_fire_spread.png").c_str()));
}

// --- the client classes -------------------------------------------------------------------------

TEST(FireClientClasses, EachTakesTheServersTableInItsOrder)
{
	ClientTestHost();
	const struct Row
	{
		const char* network;
		const char* table;
		std::vector<const char*> props;
	} rows[] = {
		{"CFireSmoke", "DT_FireSmoke",
		 {"baseclass", "m_flStartScale", "m_flScale", "m_flScaleTime", "m_nFlags", "m_nFlameModelIndex"}},
		{"CEntityFlame", "DT_EntityFlame", {"baseclass", "m_flSize", "m_hEntAttached", "m_bUseHitboxes"}},
		{"CPlasma", "DT_Plasma",
		 {"baseclass", "m_flScale", "m_flScaleTime", "m_nFlags", "m_nPlasmaModelIndex", "m_nPlasmaModelIndex2",
		  "m_nGlowModelIndex"}},
		{"CEntityDissolve", "DT_EntityDissolve",
		 {"baseclass", "m_flStartTime", "m_flFadeInStart", "m_flFadeInLength", "m_flFadeOutModelStart",
		  "m_flFadeOutModelLength", "m_flFadeOutStart", "m_flFadeOutLength", "m_nDissolveType"}},
		{"CParticleFire", "DT_ParticleFire", {"m_vOrigin", "m_vDirection"}},
	};
	for (const Row& row : rows)
	{
		ClientClass* clientClass = FindClientClass(row.network);
		ASSERT_NE(clientClass, nullptr) << row.network;
		RecvTable* table = clientClass->m_pRecvTable;
		EXPECT_STREQ(table->GetName(), row.table) << row.network;
		ASSERT_EQ(table->GetNumProps(), static_cast<int>(row.props.size())) << row.network;
		// Names are compared position by position, so two properties that changed places fail as
		// surely as one that is missing.
		for (int i = 0; i < table->GetNumProps(); ++i)
			EXPECT_STREQ(table->GetProp(i)->m_pVarName, row.props[static_cast<size_t>(i)]) << row.network;
	}
}

TEST_F(FireTest, AModelIndexFromTheNetworkThatNamesNothingStillBurns)
{
	// One index is negative and one lies far beyond the model list; both must be taken as no
	// model, and neither may stop the scale from blending.
	for (int index : {-7, 1 << 20})
	{
		auto* fire = Make<C_FireSmoke>(kHigh);
		fire->m_nFlags = FIRE_FLAG_BURNING;
		fire->m_nFlameModelIndex = index;
		fire->ReceiveScale(1.0f);
		fire->ReceiveScaleTime(-1.0f);
		fire->OnDataChanged(UPDATE_KIND_CREATED);
		auto* plasma = Make<C_Plasma>(kHigh);
		plasma->m_nFlags = 1;
		plasma->m_nPlasmaModelIndex = plasma->m_nPlasmaModelIndex2 = plasma->m_nGlowModelIndex = index;
		plasma->OnDataChanged(UPDATE_KIND_CREATED);
		for (int frame = 0; frame < 5; ++frame)
		{
			Step(0.1f);
			fire->Simulate();
			plasma->Simulate();
		}
		for (const C_FireSprite& flame : fire->m_FlameSprites)
		{
			EXPECT_EQ(flame.GetModel(), nullptr) << index;
			// With no model there is no frame count to wrap at, so the animation has to run as if
			// there were a single frame and stay below 1.
			EXPECT_LT(flame.m_flFrame, 1.0f) << "one frame, wrapped";
		}
		EXPECT_FLOAT_EQ(fire->m_flCurrentScale, 1.0f);
	}
}
} // namespace

namespace
{
// The fire sample through the network: the server's fires and burning prop reach the client as
// the client classes, with their tables read.
TEST(FireDemoOnTheClient, TheServersFiresAndFlameArriveAsTheirClientClasses)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("fire_demo");
	ASSERT_TRUE(level.Started());
	host.RunTicks(200);
	std::vector<C_FireSmoke*> burning;
	// A positive entity index marks what came from the server; fires the client made for itself,
	// such as those on hitboxes, are left out.
	for (C_FireSmoke* fire : ClientEntitiesOf<C_FireSmoke>())
		if (fire->entindex() > 0 && (fire->m_nFlags & FIRE_FLAG_BURNING))
			burning.push_back(fire);
	ASSERT_FALSE(burning.empty()) << "the lit desk fire";
	for (C_FireSmoke* fire : burning)
	{
		EXPECT_EQ(modelinfo->GetModelFrameCount(modelinfo->GetModel(fire->m_nFlameModelIndex)) > 0, true);
		EXPECT_GT(fire->m_flCurrentScale, 0.0f) << "growing towards the server's scale";
		EXPECT_GT(fire->m_flBlendEndScale, 0.0f);
		// The index has travelled from the server's table through the fire to its first flame.
		EXPECT_EQ(fire->m_FlameSprites[0].GetModelIndex(), fire->m_nFlameModelIndex);
	}
	std::vector<C_EntityFlame*> flames = ClientEntitiesOf<C_EntityFlame>();
	ASSERT_EQ(flames.size(), 1u) << "the igniter's flame on the barrel";
	// The flame arrives with a handle only; this turns it into the client's own copy of the
	// burning prop.
	C_BaseEntity* barrel = flames[0]->AttachedEntity();
	ASSERT_NE(barrel, nullptr);
	EXPECT_GT(barrel->entindex(), 0);
	EXPECT_NE(barrel->GetModel(), nullptr);
	EXPECT_GT(flames[0]->m_flSize, 4.0f) << "sized by the server to the crate";
	// The crate is animated but has no hitboxes to burn on: it shows neither fires nor flamelets.
	EXPECT_FALSE(flames[0]->m_bHitboxFires);
	EXPECT_FALSE(flames[0]->m_pFlameEmitter.IsValid());
}
} // namespace
