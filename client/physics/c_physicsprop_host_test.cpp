// The client side of the server's props under the host: distance fading,
// static lighting for sleeping physics props and hitbox render boxes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/c_physicsprop.h"
#include "client/view/clientshadowmgr.h"
#include "client/view/clientthinklist.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientnetworkable.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/box_recording_overlay.h"
#include "platform/testing/qv_testing.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Holds a console variable at a value for the length of a scope. The destructor puts the old text
// back, so a test that returns early on a failed ASSERT still leaves the variable as it found it.
struct SetCvar
{
	// The name must belong to a registered variable, as the pointer is used unchecked. m_var has
	// to stay declared before m_saved: members are initialized in declaration order, and m_saved
	// reads its text through m_var.
	SetCvar(const char* name, const char* value) : m_var(cvar->FindVar(name)), m_saved(m_var->GetString())
	{
		m_var->SetValueString(value);
	}
	~SetCvar() { m_var->SetValueString(m_saved.c_str()); }
	ConVar* m_var;
	std::string m_saved;
};

// Keeps the flags of every model draw; the engine's fades stay full.
class CDrawFlagsRecord final : public IModelRender
{
public:
	int DrawModel(const ModelDrawInfo& info) override
	{
		flags.push_back(info.flags);
		return 1;
	}
	unsigned char ComputeViewScreenFade(const Vector&, float, float) override { return 255; }
	unsigned char ComputeLevelScreenFade(const Vector&, float, float) override { return 255; }
	// A fixed, recognizable number: the lighting test looks for this same 7 in the prop's model
	// instance and in the refreshed list.
	unsigned short CreateInstance(IClientRenderable*) override { return 7; }
	void RefreshStaticLighting(unsigned short instance) override { refreshed.push_back(instance); }
	std::vector<unsigned short> refreshed;
	void DestroyInstance(unsigned short) override {}
	bool ChangeInstance(unsigned short, IClientRenderable*) override { return false; }
	void AddDecal(unsigned short, const Ray&, const Vector&, int, int) override {}
	void RemoveAllDecals(unsigned short) override {}
	std::vector<int> flags;
};

// Gives each test a level, two precached models and a way to make props that are released
// afterwards. Tests may freely change the clock, the frame count, the main view origin and
// modelrender, because TearDown puts them back.
class ClientServerProps : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		ClientTestHost();
		// Search paths belong to the process-wide host, while the suite's set-up runs again for
		// every repetition of the tests; the static keeps the path from being added twice.
		static bool added = false;
		if (!added)
		{
			HostFileSystem().AddSearchPath((qv::SourceDir() + "/client/physics/testdata/props").c_str(), "GAME",
										   true);
			added = true;
		}
	}
	void SetUp() override
	{
		// Saved before the level is made, so that whatever the level changes in the globals is
		// undone along with the test's own changes.
		m_saved = *g_engineGlobals;
		m_savedRender = modelrender;
		m_level.reset(new ClientLevel("client_props_demo"));
		for (const char* model : {"cprop_plain", "cprop_hinged"})
			ClientTestHost().Engine().PrecacheModel((std::string("models/tests/") + model + ".mdl").c_str(), true);
	}
	void TearDown() override
	{
		// The props go first, while modelrender still points at the renderer that made their
		// instances and the level still exists. Everything in m_entities is released here, so an
		// entity that releases itself must never be put in the list.
		for (C_BaseEntity* entity : m_entities)
			entity->Release();
		modelrender = m_savedRender;
		SetMainViewOrigin(Vector(0, 0, 0));
		m_level.reset();
		*g_engineGlobals = m_saved;
	}
	template <class T> T* Make(const char* model)
	{
		T* entity = new T;
		// EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. An
		// entity that failed to initialize is still listed and returned, so TearDown releases it
		// too.
		EXPECT_TRUE(entity->InitializeAsClientEntity((std::string("models/tests/") + model + ".mdl").c_str(), 0));
		m_entities.push_back(entity);
		return entity;
	}

	std::unique_ptr<ClientLevel> m_level;
	std::vector<C_BaseEntity*> m_entities;
	ClientGlobals m_saved;
	IModelRender* m_savedRender = nullptr;
	// Stands in for the model renderer in the drawing tests; it outlives their props.
	CDrawFlagsRecord m_record;
};
} // namespace

TEST_F(ClientServerProps, BreakablePropsFadeByDistanceAndScale)
{
	C_BreakableProp* prop = Make<C_BreakableProp>("cprop_plain");
	EXPECT_FLOAT_EQ(prop->m_fadeMinDist, -1.0f);
	EXPECT_FLOAT_EQ(prop->m_fadeMaxDist, 0.0f);
	EXPECT_FLOAT_EQ(prop->m_flFadeScale, 1.0f);
	EXPECT_EQ(prop->m_nTakeDamage, 2) << "the base's shot handling acts on props";

	CDrawFlagsRecord& record = m_record;
	modelrender = &record;
	// With 100 and 200 the squares are 10000 and 40000. A view 150 away squares to 22500, which
	// leaves (40000 - 22500) / 30000 = 0.583 of 255, about 148; a fade over plain distance would
	// give about 127.
	prop->SetFadeMinMax(100.0f, 200.0f);
	// The fade runs over squared distances: half way out is well over half opaque.
	struct Row
	{
		float viewX;
		int alpha;
	} rows[] = {{50.0f, 255}, {100.0f, 255}, {250.0f, 0}, {150.0f, 148}};
	for (const Row& row : rows)
	{
		SetMainViewOrigin(Vector(row.viewX, 0, 0));
		EXPECT_NEAR(prop->GetFadeAlpha(), row.alpha, 1) << "view at " << row.viewX;
	}

	C_BreakableProp* other = Make<C_BreakableProp>("cprop_plain");
	other->m_flFadeScale = 0.5f;
	other->SetFadeMinMax(10.0f, 20.0f);
	prop->CopyFadeFrom(*other);
	EXPECT_FLOAT_EQ(prop->m_flFadeScale, 0.5f);
	EXPECT_FLOAT_EQ(prop->m_fadeMinDist, 100.0f) << "only the scale is copied";
	EXPECT_FLOAT_EQ(prop->m_fadeMaxDist, 200.0f);
}

TEST_F(ClientServerProps, SleepingPhysicsPropsDrawWithStaticLighting)
{
	CDrawFlagsRecord& record = m_record;
	modelrender = &record;
	C_PhysicsProp* prop = Make<C_PhysicsProp>("cprop_plain");
	SetCvar tint("r_visualizeproplightcaching", "1");
	// A reference into the host's render view, so each check below reads the tint left by the
	// latest draw. It starts white to make any change visible.
	Vector& modulation = ClientTestHost().ClientRender().renderView.colorModulation;
	modulation = Vector(1, 1, 1);

	// m_bAwakeLastTime starts true, so a first draw while awake counts as no change of state and
	// leaves the tint alone.
	prop->m_bAwake = true;
	prop->InternalDrawModel(1);
	EXPECT_EQ(modulation, Vector(1, 1, 1)) << "awake as it was: no change of lighting";
	EXPECT_EQ(prop->GetModelInstance(), 7) << "the instance is made when first drawn";
	prop->m_bAwake = false;
	// Drawn twice on purpose: the first draw sees the change from awake to asleep and refreshes
	// the lighting, the second finds the prop already asleep and must not refresh again.
	prop->InternalDrawModel(1);
	prop->InternalDrawModel(1);
	EXPECT_EQ(modulation, Vector(0, 1, 0)) << "asleep: green";
	EXPECT_EQ(record.refreshed, std::vector<unsigned short>{7}) << "lit once as it falls asleep";
	prop->m_bAwake = true;
	prop->InternalDrawModel(1);
	EXPECT_EQ(modulation, Vector(1, 0, 0)) << "woken: red";
	EXPECT_EQ(record.refreshed.size(), 1u) << "waking refreshes nothing";
	// An ASSERT, since the lines below index the first four entries. The draws were awake, asleep,
	// asleep, awake, so only the middle two carry the extra 0x10.
	ASSERT_EQ(record.flags.size(), 4u);
	EXPECT_EQ(record.flags[0], 1);
	EXPECT_EQ(record.flags[1], 1 | 0x10);
	EXPECT_EQ(record.flags[2], 1 | 0x10);
	EXPECT_EQ(record.flags[3], 1);

	// The prop falls asleep a second time, but now the draw must pass its flags through unchanged,
	// add no refresh, and leave the red of the previous draw standing.
	SetCvar off("r_PhysPropStaticLighting", "0");
	prop->m_bAwake = false;
	prop->InternalDrawModel(1);
	EXPECT_EQ(record.flags.back(), 1) << "static lighting switched off";
	EXPECT_EQ(modulation, Vector(1, 0, 0)) << "nor any tint";
	EXPECT_EQ(record.refreshed.size(), 1u);
}

TEST_F(ClientServerProps, HitboxRenderBoxesAreWorkedOutOnceAFrame)
{
	C_DynamicProp* prop = Make<C_DynamicProp>("cprop_hinged");
	Vector mins, maxs;
	prop->GetRenderBounds(mins, maxs);
	EXPECT_EQ(mins, Vector(-16, -16, 0)) << "without hitbox render boxes, the model's";
	EXPECT_EQ(maxs, Vector(16, 16, 32));

	prop->m_bUseHitboxesForRenderBox = true;
	prop->SetHitboxSetByName("small");
	// The cached frame starts at -1, so the first call in frame 40 has to work the box out.
	// Switching to the large set within frame 40 changes nothing; only frame 41 makes the cache
	// stale.
	g_engineGlobals->framecount = 40;
	prop->GetRenderBounds(mins, maxs);
	EXPECT_EQ(mins, Vector(-2, -2, 0));
	EXPECT_EQ(maxs, Vector(2, 2, 4));
	prop->SetHitboxSetByName("large");
	prop->GetRenderBounds(mins, maxs);
	EXPECT_EQ(maxs, Vector(2, 2, 4)) << "the same frame keeps its box";
	g_engineGlobals->framecount = 41;
	prop->GetRenderBounds(mins, maxs);
	EXPECT_EQ(mins, Vector(-10, -10, 0));
	EXPECT_EQ(maxs, Vector(10, 10, 30));

	// The frame count is still 41, so without this reset the call would return the box cached a
	// moment ago and never reach the case of a missing sequence.
	prop->m_iCachedFrameCount = -1;
	prop->SetSequence(-1);
	prop->GetRenderBounds(mins, maxs);
	EXPECT_EQ(mins, Vector(0, 0, 0)) << "no sequence: both corners at the origin";
	EXPECT_EQ(maxs, Vector(0, 0, 0));
	EXPECT_FALSE(prop->AnimatesItself());
	prop->SetSequence(0);
	EXPECT_TRUE(prop->AnimatesItself());
}

TEST_F(ClientServerProps, PropDoorsCollideThroughTheirPhysicsModel)
{
	C_BasePropDoor* door = Make<C_BasePropDoor>("cprop_plain");
	door->SetAbsOrigin(Vector(100, 0, 0));
	Ray ray;
	ray.Init(Vector(0, 0, 4), Vector(200, 0, 4));
	TraceResult trace;
	// The physics object is made by OnDataChanged, not by initialization, so until the first
	// update arrives the door lets every ray through.
	EXPECT_FALSE(door->TestCollision(ray, 0xFFFFFFFF, trace)) << "no physics object yet";

	door->OnDataChanged(UPDATE_KIND_CREATED);
	EXPECT_EQ(door->CollisionProp()->m_Solid, SHAPE_VPHYSICS);
	ASSERT_NE(door->VPhysicsGetObject(), nullptr);
	struct Row
	{
		Vector start, end;
		bool hits;
	} rows[] = {
		{Vector(0, 0, 4), Vector(200, 0, 4), true},	  // straight through the box
		{Vector(0, 20, 4), Vector(200, 20, 4), false}, // beside it
		{Vector(0, 0, 4), Vector(50, 0, 4), false},	  // stopping short
		{Vector(100, 0, 4), Vector(100, 0, 6), true},  // inside from the start
	};
	for (const Row& row : rows)
	{
		ray.Init(row.start, row.end);
		// A new result for each row, so that the surface found by one hit cannot satisfy the check
		// of the next. The surface is compared only on hits.
		TraceResult result;
		EXPECT_EQ(door->TestCollision(ray, 0xFFFFFFFF, result), row.hits) << row.start.y << " " << row.end.x;
		if (row.hits)
		{
			EXPECT_EQ(result.surface.surfaceProps, door->VPhysicsGetObject()->GetMaterialIndex());
		}
	}
}

TEST_F(ClientServerProps, PhysicsBoxesCastShadowsUnlessHiddenAndSleepOnTheClient)
{
	C_PhysBox* box = Make<C_PhysBox>("cprop_plain");
	EXPECT_EQ(box->GetShadowCastType(), SHADOW_CAST_RENDER_TO_TEXTURE);
	// Either effect on its own must be enough to stop the shadow, so each is tried on a box of its
	// own.
	for (int effect : {EFFECTF_NOSHADOW, EFFECTF_NODRAW})
	{
		C_PhysBox* hidden = Make<C_PhysBox>("cprop_plain");
		hidden->AddEffects(effect);
		EXPECT_EQ(hidden->GetShadowCastType(), SHADOW_CAST_NONE) << effect;
	}

	CPhysBoxMultiplayer* shared = Make<CPhysBoxMultiplayer>("cprop_plain");
	shared->m_iPhysicsMode = 1;
	shared->m_fMass = 30.0f;
	// Called through the interface, which is the second base of the class, to prove that the
	// overrides are reached from there and not just from the concrete type.
	IMultiplayerPhysics* physics = shared;
	EXPECT_EQ(physics->GetMultiplayerPhysicsMode(), 1);
	EXPECT_FLOAT_EQ(physics->GetMass(), 30.0f);
	EXPECT_TRUE(physics->IsAsleep());

	CPhysicsPropMultiplayer* prop = Make<CPhysicsPropMultiplayer>("cprop_plain");
	prop->m_bAwake = true;
	EXPECT_FALSE(static_cast<IMultiplayerPhysics*>(prop)->IsAsleep());
	prop->m_bAwake = false;
	EXPECT_TRUE(static_cast<IMultiplayerPhysics*>(prop)->IsAsleep());

	// A magnet's shadow falls straight down, whatever the level's shadow direction.
	C_PhysMagnet* magnet = Make<C_PhysMagnet>("cprop_plain");
	// The shadow direction belongs to the shared shadow manager, not to the fixture, so the test
	// has to put it back itself. The checks in between are EXPECTs, which do not return early, so
	// the last line is reached.
	const Vector levelDirection = ClientShadowMgr()->GetShadowDirection();
	// Already of unit length (0.36 + 0.64 = 1), so the comparison below holds whether or not the
	// manager normalizes it.
	ClientShadowMgr()->SetShadowDirection(Vector(0.6f, 0.0f, -0.8f));
	EXPECT_EQ(ClientShadowMgr()->GetShadowCastDirection(magnet, SHADOW_CAST_RENDER_TO_TEXTURE), Vector(0, 0, -1));
	EXPECT_NEAR(
		(ClientShadowMgr()->GetShadowCastDirection(box, SHADOW_CAST_RENDER_TO_TEXTURE) - Vector(0.6f, 0.0f, -0.8f))
			.Length(),
		0.0f, 1e-5f)
		<< "a box keeps the level's";
	ClientShadowMgr()->SetShadowDirection(levelDirection);
}

TEST_F(ClientServerProps, GibsTumbleForTheirLifetimeThenFadeAndGo)
{
	g_engineGlobals->curtime = 10.0f;
	{
		qv::LogCapture quiet;
		EXPECT_EQ(C_Gib::CreateClientsideGib("models/tests/no_such_gib.mdl", Vector(0, 0, 100), Vector(), Vector(), 5.0f),
				  nullptr)
			<< "a model that fails makes no gib";
	}

	// Not made through Make: the gib releases itself at the end of the test, and TearDown would
	// release it a second time.
	C_Gib* gib =
		C_Gib::CreateClientsideGib("models/tests/cprop_plain.mdl", Vector(0, 0, 100), Vector(0, 0, 50), Vector(), 5.0f);
	ASSERT_NE(gib, nullptr);
	// The pointer is no use once the gib has gone, so its end is checked by looking up the handle,
	// which then gives null.
	const CHandleBase handle = gib->GetRefEHandle();
	EXPECT_EQ(gib->GetAbsOrigin(), Vector(0, 0, 100));
	EXPECT_EQ(gib->GetCollisionGroup(), 1);
	IPhysicsObject* physics = gib->VPhysicsGetObject();
	ASSERT_NE(physics, nullptr);
	// Masked and compared with the whole of 0xC, so that a single one of the two bits is not
	// enough to pass.
	EXPECT_EQ(physics->GetCallbackFlags() & 0xC, 0xC);
	Vector velocity, spin;
	physics->GetVelocity(&velocity, &spin);
	EXPECT_NEAR(velocity.z, 50.0f, 1.0f) << "the push is the velocity times the mass";

	// At time 10 the touch is accepted and the next is allowed from 10.1. The touch at 10.05 falls
	// inside that wait and must leave the time as it is.
	gib->m_flTouchDelta = 0.0f;
	gib->StartTouch(nullptr);
	EXPECT_FLOAT_EQ(gib->m_flTouchDelta, 10.1f);
	g_engineGlobals->curtime = 10.05f;
	gib->StartTouch(nullptr);
	EXPECT_FLOAT_EQ(gib->m_flTouchDelta, 10.1f) << "a tenth of a second between reactions";

	// Moves the clock by hand and runs what has fallen due. Made at 10 with a lifetime of 5, the
	// gib first acts at 15 and looks again at 16, so the runs at 14.9 and 15.5 find nothing to do.
	auto thinkAt = [](float now) {
		g_engineGlobals->curtime = now;
		ClientThinkList()->RunDueThinks();
	};
	thinkAt(14.9f);
	EXPECT_EQ(gib->GetRenderFX(), 0) << "still within its lifetime";
	thinkAt(15.0f);
	EXPECT_EQ(gib->GetRenderFX(), 6) << "its time is up: a fast fade";
	// Nothing is drawn in this test to carry the fade on, so the alpha is set to zero by hand. The
	// gib notices it at its next think, at 16, and releases itself.
	gib->SetRenderColor(255, 255, 255, 0);
	thinkAt(15.5f);
	EXPECT_NE(ClientEntityFromHandle(handle), nullptr) << "the next look comes a second after the last";
	thinkAt(16.0f);
	EXPECT_EQ(ClientEntityFromHandle(handle), nullptr)<< "faded out: released";
}

TEST_F(ClientServerProps, TheCollisionWireframeOfAOnePiecePropIsDrawnWhereItStands)
{
	CDrawFlagsRecord& record = m_record;
	modelrender = &record;
	// The host records these lines for the whole process, so lines left by earlier tests are
	// cleared before the first draw.
	std::vector<std::string>& drawn = ClientTestHost().EngineClient().m_wireframes;
	drawn.clear();
	C_PhysicsProp* prop = Make<C_PhysicsProp>("cprop_plain");
	prop->SetAbsOrigin(Vector(0, 0, 100));
	prop->InternalDrawModel(1);
	EXPECT_TRUE(drawn.empty()) << "only when asked for";
	{
		// The inner scope switches the wireframe off again as soon as the one draw is done.
		SetCvar wireframe("vcollide_wireframe", "1");
		prop->InternalDrawModel(1);
	}
	// The engine's own collision drawing, at the prop's place.
	ASSERT_FALSE(drawn.empty());
	for (const std::string& line : drawn)
		EXPECT_EQ(line, "wireframe 0 255 255 at 0 0 100");
}
