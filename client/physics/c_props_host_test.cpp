// Client-side props under the host: prop data and break blocks read through the
// client's binding, the map's props, damage, touches, fading, the prop limit,
// and breaking into listed pieces and into chunks in the client's physics world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/effects/c_tempentssystem.h"
#include "client/effects/fx_impact.h"
#include "client/effects/tempentsmgr.h"
#include "client/physics/c_props.h"
#include "client/physics/physics.h"
#include "client/view/clientthinklist.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/spatial_partition.h"
#include "brodel1/studio/studio.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_services.h"
#include "platform/host/host_soundscripts.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/physics/props_data.h"

namespace
{
struct CvarValue
{
	CvarValue(const char* name, const char* value) : m_var(cvar->FindVar(name)), m_saved(m_var->GetString())
	{
		m_var->SetValueString(value);
	}
	~CvarValue() { m_var->SetValueString(m_saved.c_str()); }
	ConVar* m_var;
	std::string m_saved;
};

// Counts the touches it reacts to.
class CTouchCounter final : public C_PhysPropClientside
{
public:
	void OnTouchSurface(C_BaseEntity*) override { ++m_reactions; }
	int m_reactions = 0;
};

std::vector<C_PhysPropClientside*> PropsOf(const char* model)
{
	std::vector<C_PhysPropClientside*> found;
	for (int i = 0; i < C_PhysPropClientside::Count(); ++i)
	{
		const char* name = C_PhysPropClientside::Get(i)->GetModelName();
		if (name && strcasecmp(name, model) == 0)
			found.push_back(C_PhysPropClientside::Get(i));
	}
	return found;
}

int PropsOfModel(const char* model) { return static_cast<int>(PropsOf(model).size()); }

// Stands in for the temporary-entity system: the name of each effect dispatched, and the entity
// its record gives the impact effects, read as they read it.
class CShotEffectKeeper final : public C_TempEntsSystem
{
public:
	void DispatchEffect(IRecipientFilter&, float, const Vector&, const char* name, const CEffectData& data) override
	{
		Vector origin, start, direction;
		short surfaceProp = 0;
		int material = 0, damageType = 0, hitbox = 0;
		names.push_back(name ? name : "");
		entities.push_back(
			ParseImpactData(data, &origin, &start, &direction, surfaceProp, material, damageType, hitbox));
	}
	std::vector<std::string> names;
	std::vector<C_BaseEntity*> entities;
};

// A world point in a transform's own frame.
Vector ToLocal(const Matrix3x4& m, const Vector& point)
{
	Vector d = point - Vector(m[0][3], m[1][3], m[2][3]);
	return Vector(d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0], d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
				  d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]);
}

bool Gone(const CHandleBase& handle) { return ClientEntityFromHandle(handle) == nullptr; }

class ClientProps : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		ClientTestHost();
		static bool added = false;
		if (!added)
		{
			// Ahead of the sample game: its own prop-data script wins.
			HostFileSystem().AddSearchPath((qv::SourceDir() + "/client/physics/testdata/props").c_str(), "GAME",
										   true);
			added = true;
		}
	}
	void SetUp() override
	{
		m_saved = *g_engineGlobals;
		m_level.reset(new ClientLevel("client_props_demo"));
		g_engineGlobals->curtime = 10.0f;
		// The server precaches what its props break into; here the tests' own models stand in.
		for (const char* model : {"cprop_plain", "cprop_sturdy", "cprop_missingbase", "cprop_selfish", "cprop_big",
								  "cprop_flat", "cprop_pieces", "shard_a", "shard_b", "shard_c", "shard_d"})
			ClientTestHost().Engine().PrecacheModel((std::string("models/tests/") + model + ".mdl").c_str(), true);
	}
	void TearDown() override
	{
		m_level.reset();
		*g_engineGlobals = m_saved;
	}

	// A prop of a test model at the place, initialised; null when initialising refused it.
	C_PhysPropClientside* Prop(const char* model, const Vector& origin = Vector(0, 0, 200),
							   const char* angles = "0 0 0", C_PhysPropClientside* prop = nullptr)
	{
		if (!prop)
			prop = C_PhysPropClientside::CreateNew(true);
		std::string name = std::string("models/tests/") + model + ".mdl";
		char where[64];
		snprintf(where, sizeof(where), "%g %g %g", origin.x, origin.y, origin.z);
		prop->KeyValue("model", name.c_str());
		prop->KeyValue("origin", where);
		prop->KeyValue("angles", angles);
		if (!prop->Initialize())
		{
			prop->Release();
			return nullptr;
		}
		return prop;
	}

	static TraceResult Shot(const Vector& from, const Vector& to)
	{
		TraceResult trace;
		trace.startpos = from;
		trace.endpos = to;
		trace.fraction = 1.0f;
		return trace;
	}

	void Think(float now)
	{
		g_engineGlobals->curtime = now;
		ClientThinkList()->RunDueThinks();
	}

	std::unique_ptr<ClientLevel> m_level;
	ClientGlobals m_saved;
};
} // namespace

TEST_F(ClientProps, PropDataThroughTheClientBinding)
{
	C_PhysPropClientside* sturdy = Prop("cprop_sturdy");
	ASSERT_NE(sturdy, nullptr);
	EXPECT_EQ(sturdy->GetHealth(), 60) << "from the script's Sturdy section";
	EXPECT_FLOAT_EQ(sturdy->GetDmgModClub(), 2.0f);
	EXPECT_FLOAT_EQ(sturdy->GetDmgModBullet(), 1.0f);
	EXPECT_STREQ(STRING(sturdy->GetBasePropData()), "Sturdy");
	EXPECT_TRUE(sturdy->m_bBlockLOSSetByPropData);
	EXPECT_TRUE(sturdy->HasInteraction(PROPINT_FLAMMABLE)) << "values compare without case";
	EXPECT_FALSE(sturdy->HasInteraction(PROPINT_IGNITE_AT_HALF_HEALTH));
	EXPECT_TRUE(sturdy->TakesDamage());

	struct Case
	{
		const char* model;
		int result;
		const char* warning; // "" for none
	} cases[] = {
		{"cprop_plain", PROPDATA_NONE, ""},
		{"cprop_sturdy", PROPDATA_OK, ""},
		{"cprop_missingbase", PROPDATA_BAD,
		 "has a base specified as 'Nowhere', but there is no matching entry in propdata.txt"},
		{"cprop_selfish", PROPDATA_BAD, "a base names itself"},
	};
	for (const Case& c : cases)
	{
		C_PhysPropClientside* prop = Prop(c.model);
		ASSERT_NE(prop, nullptr) << c.model;
		prop->SetHealth(7);
		bool blocks = prop->BlocksLOS();
		qv::LogCapture log;
		EXPECT_EQ(LoadModelPropData(prop), c.result) << c.model;
		if (*c.warning)
		{
			EXPECT_TRUE(log.Contains(c.warning)) << c.model << ": " << log.Text();
		}
		if (c.result != PROPDATA_OK)
		{
			// Nothing further is read: neither the section's health nor its sight blocking.
			EXPECT_EQ(prop->GetHealth(), 7) << c.model;
			EXPECT_EQ(prop->BlocksLOS(), blocks) << c.model;
		}
	}
}

TEST_F(ClientProps, SightBlockingAndChunkSizeFromPropData)
{
	// "blockLOS" 1 turns blocking on, 0 off, and no key leaves it alone.
	C_PhysPropClientside* sturdy = Prop("cprop_sturdy");
	ASSERT_NE(sturdy, nullptr);
	sturdy->SetBlocksLOS(false);
	LoadModelPropData(sturdy);
	EXPECT_TRUE(sturdy->BlocksLOS());
	C_PhysPropClientside* plain = Prop("cprop_plain");
	ASSERT_NE(plain, nullptr);
	EXPECT_FALSE(plain->BlocksLOS()) << "client props start not blocking sight";
	EXPECT_FALSE(plain->m_bBlockLOSSetByPropData);

	// 64 x 32 x 8: the smallest side counts as 1, floor(64 * 32 / 1024) = 2.
	C_PhysPropClientside* flat = Prop("cprop_flat");
	ASSERT_NE(flat, nullptr);
	EXPECT_EQ(flat->GetMaxBreakableSize(), 2);
	EXPECT_EQ(flat->m_iNumBreakPieces, 4) << "no break blocks: its chunk count";
	EXPECT_EQ(flat->GetHealth(), 10);
}

TEST_F(ClientProps, BreakBlocksOfAModel)
{
	std::vector<breakpiece_t> pieces;
	BuildBreakPieceList(pieces, modelinfo->GetModelIndex("models/tests/cprop_pieces.mdl"), 7.0f, 9);
	ASSERT_EQ(pieces.size(), 5u);
	struct Expect
	{
		const char* model;
		int collisionGroup;
		float fadeTime;
		float burst;
		bool ragdoll;
		const char* placement;
		bool bone;
	} expected[] = {
		{"models/tests/shard_a.mdl", 9, 20.0f, 0.0f, false, "", false},
		{"models/tests/shard_b.mdl", 1, 4.0f, 7.0f, false, "lid", true},
		{"models/tests/shard_c.mdl", 9, 20.0f, 7.0f, false, "spout", false},
		{"models/tests/shard_d.mdl", 9, 20.0f, 7.0f, true, "", false},
		// Already in the folder with its extension in capitals: kept; "debris" 0 before "fadetime" holds.
		{"models/tests/shard_a.MDL", 4, 3.0f, 7.0f, false, "", false},
	};
	for (size_t i = 0; i < pieces.size(); ++i)
	{
		const breakpiece_t& piece = pieces[i];
		const Expect& e = expected[i];
		EXPECT_STREQ(piece.modelName, e.model) << i;
		EXPECT_EQ(piece.collisionGroup, e.collisionGroup) << i;
		EXPECT_FLOAT_EQ(piece.fadeTime, e.fadeTime) << i;
		EXPECT_FLOAT_EQ(piece.burstScale, e.burst) << i;
		EXPECT_EQ(piece.isRagdoll, e.ragdoll) << i;
		EXPECT_STREQ(piece.placementName, e.placement) << i;
		EXPECT_EQ(piece.placementIsBone, e.bone) << i;
	}
	EXPECT_EQ(pieces[0].offset, Vector(0, 0, 2));
	EXPECT_FLOAT_EQ(pieces[3].health, 0.0f);
	EXPECT_FLOAT_EQ(pieces[0].health, 1.0f);
}

TEST_F(ClientProps, ChunksOfASmallPropComeFromTheStartOfTheirSet)
{
	std::vector<int> drawn(4, 0);
	for (int i = 0; i < 200; ++i)
	{
		string_t model = g_PropData.PickChunkModel("Shards", 1);
		ASSERT_NE(model, STRING_NONE);
		const char* name = STRING(model);
		drawn[name[strlen(name) - 5] - 'a']++;
	}
	EXPECT_GT(drawn[0], 0);
	EXPECT_GT(drawn[1], 0);
	EXPECT_EQ(drawn[2] + drawn[3], 0) << "a size of 1 reaches the first two models only";
	EXPECT_EQ(g_PropData.PickChunkModel("shards", -1), STRING_NONE) << "set names compare with case";
	struct
	{
		float mass;
		const char* name;
	} masses[] = {{0.001f, "ping-pong ball"}, {8.0f, "bowling ball"}, {1e30f, "really freaking heavy"}};
	for (const auto& m : masses)
		EXPECT_STREQ(MassName(m.mass), m.name) << m.mass;
}

TEST_F(ClientProps, WhichMapPropsLiveOnTheClient)
{
	struct
	{
		Vector size;
		float mass;
		int mode;
	} modes[] = {
		{Vector(14, 14, 14), 100.0f, 3}, {Vector(15, 15, 15), 7.9f, 2}, {Vector(16, 16, 16), 8.0f, 1},
		{Vector(64, 32, 1), 50.0f, 3},
	};
	for (const auto& m : modes)
		EXPECT_EQ(ChooseMultiplayerPhysicsMode(m.size, m.mass), m.mode) << m.size.x << " " << m.mass;

	// The demo map: three bottles made, the heavy crate left to the server.
	EXPECT_EQ(PropsOfModel("models/props/bottle.mdl"), 3);
	EXPECT_EQ(PropsOfModel("models/props/crate.mdl"), 0);
	for (C_PhysPropClientside* bottle : PropsOf("models/props/bottle.mdl"))
	{
		EXPECT_EQ(bottle->GetMultiplayerPhysicsMode(), 3);
		EXPECT_EQ(bottle->GetCollisionGroup(), 17);
		EXPECT_FLOAT_EQ(bottle->m_fadeMaxDist, 1200.0f);
		EXPECT_FLOAT_EQ(bottle->m_fadeMinDist, 900.0f);
		EXPECT_FLOAT_EQ(bottle->GetMass(), 1.0f);
	}

	const char* text = "{ \"classname\" \"worldspawn\" }\n"
					   "{ \"classname\" \"prop_physics_multiplayer\" \"model\" \"models/tests/cprop_plain.mdl\" "
					   "\"origin\" \"0 0 100\" \"fademindist\" \"50\" \"fademaxdist\" \"80\" }\n"
					   "{ \"classname\" \"prop_physics_multiplayer\" \"model\" \"models/tests/cprop_big.mdl\" }\n"
					   "{ \"classname\" \"Prop_Physics_Multiplayer\" \"model\" \"models/tests/cprop_plain.mdl\" }\n";
	C_PhysPropClientside::MapEntity_ParseAllEntities(text);
	std::vector<C_PhysPropClientside*> plain = PropsOf("models/tests/cprop_plain.mdl");
	ASSERT_EQ(plain.size(), 1u) << "the class name compares with case";
	EXPECT_FLOAT_EQ(plain[0]->m_fadeMinDist, 50.0f) << "the map's own fade distances stay";
	EXPECT_EQ(PropsOfModel("models/tests/cprop_big.mdl"), 0) << "mass 20 and 16 units a side: solid, the server's";

	// Switched off: the next level start makes none, and still releases these.
	{
		CvarValue off("cl_phys_props_enable", "0");
		C_PhysPropClientside::RecreateAll();
		EXPECT_EQ(C_PhysPropClientside::Count(), 0);
	}
	C_PhysPropClientside::RecreateAll();
	EXPECT_EQ(C_PhysPropClientside::Count(), 3);
}

namespace
{
// The client entities the host's partition holds in the lists within a box.
std::vector<C_BaseEntity*> InPartition(PartitionListMask lists, const Vector& mins, const Vector& maxs)
{
	struct Collect final : IPartitionEnumerator
	{
		IterationReply EnumElement(IHandleEntity* handle) override
		{
			if (C_BaseEntity* entity = ClientEntityFromHandle(handle->GetRefHandle()))
				found.push_back(entity);
			return ITERATION_CONTINUE;
		}
		std::vector<C_BaseEntity*> found;
	} collect;
	partition->EnumerateElementsInBox(lists, mins, maxs, false, &collect);
	return collect.found;
}

bool Holds(const std::vector<C_BaseEntity*>& entities, C_BaseEntity* entity)
{
	return std::find(entities.begin(), entities.end(), entity) != entities.end();
}
} // namespace

// The server's physics-prop event asks for a prop the client keeps, whatever its size and mass
// would choose; the physics object it then gets makes it a physics solid.
TEST_F(ClientProps, APhysicsPropEventMakesAClientPropEvenOfAHeavyModel)
{
	const int big = modelinfo->GetModelIndex("models/tests/cprop_big.mdl");
	ASSERT_GT(big, 0);
	g_pTempEnts->PhysicsProp(big, Vector(0, 0, 200), QAngle(0, 0, 0), Vector(0, 0, 50), 0);
	std::vector<C_PhysPropClientside*> props = PropsOf("models/tests/cprop_big.mdl");
	ASSERT_EQ(props.size(), 1u) << "mass 20 and 16 units a side would leave a map's prop to the server";
	EXPECT_EQ(props[0]->GetMultiplayerPhysicsMode(), 3);
	EXPECT_EQ(props[0]->GetSolid(), 6);
	ASSERT_NE(props[0]->VPhysicsGetObject(), nullptr);
	Vector velocity;
	props[0]->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
	EXPECT_EQ(velocity, Vector(0, 0, 50));
}

// A map prop is filed in the partition as a solid at its model's render box, so the client's
// searches find it, casts a shadow, and is drawn in the two-pass group whatever its blend.
TEST_F(ClientProps, AMapPropStandsInThePartitionAndCastsAShadow)
{
	std::vector<C_PhysPropClientside*> bottles = PropsOf("models/props/bottle.mdl");
	ASSERT_EQ(bottles.size(), 3u);
	C_PhysPropClientside* bottle = bottles[0];
	Vector mins, maxs;
	modelinfo->GetModelRenderBounds(bottle->GetModel(), mins, maxs);
	EXPECT_EQ(bottle->CollisionProp()->m_vecMins, mins);
	EXPECT_EQ(bottle->CollisionProp()->m_vecMaxs, maxs);
	EXPECT_GT(bottle->CollisionProp()->BoundingRadius(), 0.0f);

	const Vector at = bottle->GetAbsOrigin();
	const Vector probe(1, 1, 1);
	EXPECT_TRUE(Holds(InPartition(SPATIAL_CLIENT_SOLID_EDICTS, at - probe, at + probe), bottle));
	EXPECT_TRUE(Holds(InPartition(SPATIAL_CLIENT_NON_STATIC_EDICTS, at - probe, at + probe), bottle));
	EXPECT_FALSE(Holds(InPartition(SPATIAL_CLIENT_SOLID_EDICTS, at + Vector(500, 0, 0), at + Vector(501, 1, 1)), bottle));

	EXPECT_NE(bottle->GetShadowHandle(), 0xFFFF);
	C_BaseEntity* asEntity = bottle;
	EXPECT_TRUE(asEntity->IsClientCreated());
	bottle->SetRenderAlpha(255);
	EXPECT_EQ(asEntity->ChooseRenderGroup(), 2);
}

TEST_F(ClientProps, MapTextThatIsNotEntityTextIsFatal)
{
	struct
	{
		const char* text;
		const char* report;
	} cases[] = {
		{"\"classname\" \"worldspawn\"", "found classname when expecting {"},
		{"{ \"model\" \"a\" }", "classname missing from entity!"},
	};
	for (const auto& c : cases)
	{
		try
		{
			C_PhysPropClientside::MapEntity_ParseAllEntities(c.text);
			ADD_FAILURE() << c.text;
		}
		catch (const qv::FatalError& error)
		{
			EXPECT_NE(std::string(error.what()).find(c.report), std::string::npos) << error.what();
		}
	}
	// Unterminated text ends the reading quietly.
	C_PhysPropClientside::MapEntity_ParseAllEntities("{ \"classname\" \"prop_physics_multiplayer\" \"model\"");
}

TEST_F(ClientProps, ShotsDamageAndBreak)
{
	struct
	{
		const char* model;
		int damageType;
		int shotsToBreak; // 0: never
	} cases[] = {
		{"cprop_plain", 2, 0},  // health 0 takes no damage
		{"cprop_sturdy", 2, 2}, // 60 health, 30 a shot
		{"cprop_sturdy", 8, 2}, // 50 a shot of any other kind
	};
	for (const auto& c : cases)
	{
		C_PhysPropClientside* prop = Prop(c.model);
		ASSERT_NE(prop, nullptr);
		CHandleBase handle = prop->GetRefEHandle();
		int shots = 0;
		while (!Gone(handle) && shots < 4)
		{
			++shots;
			prop->ImpactTrace(Shot(Vector(-100, 0, 204), Vector(0, 0, 204)), c.damageType, nullptr);
		}
		EXPECT_EQ(Gone(handle) ? shots : 0, c.shotsToBreak) << c.model << " type " << c.damageType;
		if (!Gone(handle))
			prop->Release();
	}

	// A blast's damage is the length of its trace, and it pushes the prop along it.
	C_PhysPropClientside* prop = Prop("cprop_sturdy");
	ASSERT_NE(prop, nullptr);
	prop->ImpactTrace(Shot(Vector(0, -40, 204), Vector(0, 0, 204)), 64, nullptr);
	EXPECT_EQ(prop->GetHealth(), 20);
	C_PhysPropClientside* shotAt = Prop("cprop_sturdy", Vector(40, 0, 200));
	ASSERT_NE(shotAt, nullptr);
	shotAt->ImpactTrace(Shot(Vector(-60, 0, 204), Vector(40, 0, 204)), 2, nullptr);
	EXPECT_EQ(shotAt->GetHealth(), 30);
	Vector velocity, spin;
	shotAt->VPhysicsGetObject()->GetVelocity(&velocity, &spin);
	EXPECT_GT(velocity.x, 0.0f) << "pushed along the shot";
}

TEST_F(ClientProps, AShotsEffectFindsTheClientSidePropItHit)
{
	C_PhysPropClientside* prop = Prop("cprop_plain"); // takes no damage, so it stays for every shot
	ASSERT_NE(prop, nullptr);
	ASSERT_EQ(prop->entindex(), -1) << "a client-only entity: its index names nothing";
	CShotEffectKeeper keeper;
	C_TempEntsSystem* saved = g_pTempEntsSystem;
	g_pTempEntsSystem = &keeper;
	prop->ImpactTrace(Shot(Vector(-100, 0, 204), Vector(0, 0, 204)), 2, nullptr);
	prop->ImpactTrace(Shot(Vector(-100, 0, 204), Vector(0, 0, 204)), 2, "Blood");
	// A blast's push dispatches no effect.
	prop->ImpactTrace(Shot(Vector(0, -40, 204), Vector(0, 0, 204)), 64, nullptr);
	g_pTempEntsSystem = saved;
	EXPECT_EQ(keeper.names, (std::vector<std::string>{"Impact", "Blood"}));
	ASSERT_EQ(keeper.entities.size(), 2u);
	EXPECT_EQ(keeper.entities[0], prop) << "the record carries the prop itself";
	EXPECT_EQ(keeper.entities[1], prop);
	prop->Release();
}

TEST_F(ClientProps, TouchesReactTenTimesASecondAtMost)
{
	struct
	{
		float gap;
		int reactions;
	} cases[] = {{0.05f, 1}, {0.2f, 2}};
	for (const auto& c : cases)
	{
		auto* prop = static_cast<CTouchCounter*>(Prop("cprop_plain", Vector(0, 0, 200), "0 0 0", new CTouchCounter));
		ASSERT_NE(prop, nullptr);
		g_engineGlobals->curtime = 20.0f;
		prop->StartTouch(nullptr);
		g_engineGlobals->curtime = 20.0f + c.gap;
		prop->StartTouch(nullptr);
		EXPECT_EQ(prop->m_reactions, c.reactions) << c.gap;
		prop->Release();
	}
}

TEST_F(ClientProps, FadingOutOverTheLastSecond)
{
	C_PhysPropClientside* prop = Prop("cprop_plain");
	ASSERT_NE(prop, nullptr);
	CHandleBase handle = prop->GetRefEHandle();
	Think(30.0f);
	prop->StartFadeOut(2.0f);
	struct
	{
		float at;
		int alpha; // -1: released
	} steps[] = {{31.0f, 255}, {31.99f, 255}, {32.0f, 255}, {32.5f, 128}, {32.75f, 64}, {33.0f, -1}};
	for (const auto& step : steps)
	{
		Think(step.at);
		if (step.alpha < 0)
		{
			EXPECT_TRUE(Gone(handle)) << step.at;
			continue;
		}
		ASSERT_FALSE(Gone(handle)) << step.at;
		EXPECT_EQ(prop->GetRenderColor().a, step.alpha) << step.at;
	}
}

TEST_F(ClientProps, TheListOfPropsIsBounded)
{
	C_PhysPropClientside::DestroyAll();
	CvarValue max("cl_phys_props_max", "2");
	C_PhysPropClientside* a = C_PhysPropClientside::CreateNew();
	C_PhysPropClientside* b = C_PhysPropClientside::CreateNew();
	ASSERT_NE(a, nullptr);
	ASSERT_NE(b, nullptr);
	{
		CvarValue developer("developer", "1");
		qv::LogCapture log;
		EXPECT_EQ(C_PhysPropClientside::CreateNew(), nullptr);
		EXPECT_TRUE(log.Contains("Warning! Client physic props overflow *max 2)."));
	}
	C_PhysPropClientside* forced = C_PhysPropClientside::CreateNew(true);
	ASSERT_NE(forced, nullptr);
	EXPECT_EQ(C_PhysPropClientside::Count(), 3);
	// The map's props are not limited either.
	C_PhysPropClientside::MapEntity_ParseAllEntities(
		"{ \"classname\" \"prop_physics_multiplayer\" \"model\" \"models/tests/cprop_plain.mdl\" }");
	EXPECT_EQ(PropsOfModel("models/tests/cprop_plain.mdl"), 1);
	// The destructor takes each off the list.
	b->Release();
	EXPECT_EQ(C_PhysPropClientside::Count(), 3);
	EXPECT_EQ(C_PhysPropClientside::Get(0), a);
	EXPECT_EQ(C_PhysPropClientside::Get(1), forced);
}

TEST_F(ClientProps, BreakingIntoTheListedPieces)
{
	C_PhysPropClientside* prop = Prop("cprop_pieces", Vector(0, 0, 200), "0 90 0");
	ASSERT_NE(prop, nullptr);
	CHandleBase handle = prop->GetRefEHandle();
	IPhysicsObject* physics = prop->VPhysicsGetObject();
	ASSERT_NE(physics, nullptr);
	Vector still;
	physics->SetVelocity(&still, &still);
	prop->SetHealth(1);
	HostSoundEntry scrape; // the sample game's glass has no scrape sound of its own
	scrape.name = "Test.GlassScrape";
	scrape.waves = {"test/glass_scrape.wav"};
	ClientTestHost().SoundEmitter().AddScriptEntry(scrape);
	UpdateFrictionSound(prop, physics, "Test.GlassScrape", 0.5f);
	ASSERT_GT(FrictionSoundVolume(prop), 0.0f);

	CvarValue developer("developer", "1");
	qv::LogCapture log;
	prop->OnTakeDamage(5);
	EXPECT_TRUE(Gone(handle));
	EXPECT_LT(FrictionSoundVolume(prop), 0.0f) << "its friction sound went with it";
	EXPECT_TRUE(log.Contains("BreakModelCreateSingle: clientside doesn't support ragdoll breakmodels."));

	std::vector<C_PhysPropClientside*> a = PropsOf("models/tests/shard_a.mdl");
	std::vector<C_PhysPropClientside*> b = PropsOf("models/tests/shard_b.mdl");
	std::vector<C_PhysPropClientside*> c = PropsOf("models/tests/shard_c.mdl");
	std::vector<C_PhysPropClientside*> d = PropsOf("models/tests/shard_d.mdl");
	ASSERT_EQ(a.size(), 2u);
	ASSERT_EQ(b.size(), 1u);
	ASSERT_EQ(c.size(), 1u);
	ASSERT_EQ(d.size(), 1u) << "the ragdoll piece is an ordinary prop";

	// By offset: turned with the prop; without a burst it keeps the prop's (zero) velocity.
	C_PhysPropClientside* byOffset = a[0]->m_flFadeOutEnd > a[1]->m_flFadeOutEnd ? a[0] : a[1];
	EXPECT_NEAR(byOffset->GetAbsOrigin().z, 202.0f, 0.01f);
	EXPECT_NEAR(byOffset->GetAbsAngles().y, 90.0f, 0.01f);
	// At the bone "lid" (10 up, turned 90): the bone's place and turn on the prop.
	EXPECT_NEAR(b[0]->GetAbsOrigin().z, 210.0f, 0.01f);
	EXPECT_NEAR(b[0]->GetAbsOrigin().x, 0.0f, 0.01f);
	EXPECT_NEAR(std::fabs(AngleNormalize(b[0]->GetAbsAngles().y)), 180.0f, 0.01f);
	// At the attachment "spout" (2 forward, 6 up, rolled 90): forward is +y once the prop is turned.
	EXPECT_NEAR(c[0]->GetAbsOrigin().y, 2.0f, 0.01f);
	EXPECT_NEAR(c[0]->GetAbsOrigin().z, 206.0f, 0.01f);
	EXPECT_NEAR(c[0]->GetAbsAngles().z, 90.0f, 0.01f);

	// The burst pushes each piece away from the prop's origin by the default scale (100).
	Vector velocity, spin;
	b[0]->VPhysicsGetObject()->GetVelocity(&velocity, &spin);
	EXPECT_NEAR(velocity.z, 100.0f, 1.0f);
	EXPECT_NEAR(velocity.x, 0.0f, 1.0f);
	c[0]->VPhysicsGetObject()->GetVelocity(&velocity, &spin);
	Vector along = c[0]->GetAbsOrigin() - Vector(0, 0, 200);
	NormalizeVector(along);
	EXPECT_GT(DotProduct(velocity, along), 95.0f);
	// A piece's health 0: no damage, no collisions; a fade time starts its fade-out.
	EXPECT_FALSE(d[0]->TakesDamage());
	EXPECT_EQ(d[0]->GetCollisionGroup(), 0);
	EXPECT_GT(d[0]->m_flFadeOutEnd, 0.0f) << "every listed piece fades after 20 s by default";
}

// The pieces show the broken prop's skin unless it is past the skins their own models have
// (one each here): then their first.
TEST_F(ClientProps, APieceShowsTheBrokenPropsSkinOnlyWithinItsOwnSkins)
{
	for (int skin : {1, 2})
	{
		C_PhysPropClientside::DestroyAll();
		C_PhysPropClientside* prop = Prop("cprop_pieces");
		ASSERT_NE(prop, nullptr);
		prop->SetSkin(skin);
		prop->Break();
		std::vector<C_PhysPropClientside*> shards = PropsOf("models/tests/shard_b.mdl");
		ASSERT_EQ(shards.size(), 1u) << skin;
		EXPECT_EQ(shards[0]->GetSkin(), skin == 1 ? 1 : 0) << skin;
	}
}

TEST_F(ClientProps, ThePieceLimitCapsHowManyPiecesAreTried)
{
	struct
	{
		const char* limit;
		int pieces;
	} cases[] = {{"3", 3}, {"-1", 5}};
	for (const auto& c : cases)
	{
		CvarValue limit("props_break_max_pieces", c.limit);
		C_PhysPropClientside* prop = Prop("cprop_pieces");
		ASSERT_NE(prop, nullptr);
		int before = C_PhysPropClientside::Count();
		prop->Break();
		EXPECT_EQ(C_PhysPropClientside::Count() - (before - 1), c.pieces) << c.limit;
		C_PhysPropClientside::DestroyAll();
	}
}

TEST_F(ClientProps, BreakingIntoChunksAlongTheProp)
{
	C_PhysPropClientside* prop = Prop("cprop_flat", Vector(0, 0, 200), "0 30 0");
	ASSERT_NE(prop, nullptr);
	Matrix3x4 propMatrix;
	AnglesToMatrix(prop->GetAbsAngles(), propMatrix);
	Vector propLong;
	MatrixGetColumn(propMatrix, 0, propLong);
	const Matrix3x4 propTransform = prop->EntityToWorldTransform();
	prop->Break();
	int chunks = 0;
	for (int i = 0; i < C_PhysPropClientside::Count(); ++i)
	{
		C_PhysPropClientside* chunk = C_PhysPropClientside::Get(i);
		const char* name = chunk->GetModelName();
		if (!name || strncmp(name, "models/tests/shard_", 19) != 0)
			continue;
		++chunks;
		EXPECT_NE(name[19], 'd') << "a 64 x 32 board draws from the first three of the set";
		// The shard's longest side (its y) lies along the board's longest (its x).
		Matrix3x4 chunkMatrix;
		AnglesToMatrix(chunk->GetAbsAngles(), chunkMatrix);
		Vector chunkLong;
		MatrixGetColumn(chunkMatrix, 1, chunkLong);
		EXPECT_NEAR(std::fabs(DotProduct(chunkLong, propLong)), 1.0f, 1e-3f) << name;
		// Within the board, at its middle height.
		Vector local = ToLocal(propTransform, chunk->GetAbsOrigin());
		EXPECT_NEAR(local.z, 4.0f, 0.01f);
		EXPECT_LE(std::fabs(local.x), 32.0f);
		EXPECT_GT(chunk->m_flFadeOutEnd, 10.0f + 5.0f);
	}
	EXPECT_EQ(chunks, 4);
}

TEST_F(ClientProps, AFullListRefusesEachLaterChunkInTurn)
{
	auto count = [](const std::string& text, const char* what) {
		size_t n = 0;
		for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
			++n;
		return n;
	};
	// A chunk count of the model's data, the chunks made, the chunks refused.
	struct
	{
		int chunks;
		int made;
		size_t refused;
	} cases[] = {{5, 2, 3}, {1000000, 2, 1022}};
	for (const auto& c : cases)
	{
		C_PhysPropClientside* prop = Prop("cprop_flat");
		ASSERT_NE(prop, nullptr);
		prop->SetBreakableCount(c.chunks);
		CvarValue max("cl_phys_props_max", std::to_string(C_PhysPropClientside::Count() + 2).c_str());
		CvarValue developer("developer", "1");
		qv::LogCapture log;
		prop->Break();
		EXPECT_EQ(PropsOfModel("models/tests/shard_a.mdl") + PropsOfModel("models/tests/shard_b.mdl") +
					  PropsOfModel("models/tests/shard_c.mdl"),
				  c.made)
			<< "the breaking prop still holds its own place";
		EXPECT_EQ(count(log.Text(), "Warning! Client physic props overflow *max"), c.refused) << c.chunks;
		EXPECT_EQ(count(log.Text(), "PropBreakableCreateAll: Could not create model models/tests/shard_"), c.refused);
		C_PhysPropClientside::DestroyAll();
	}
}

namespace
{
constexpr int kPanel = 320;
constexpr float kPropsPictureScale = 4.0f;

// Seen from the side (-y): x to the right, z up, the panel's floor at z = 170.
void DrawProp(CGuiSurface& surface, C_PhysPropClientside* prop, int panel)
{
	auto px = [&](const Vector& p) { return panel * kPanel + kPanel / 2 + static_cast<int>(p.x * kPropsPictureScale); };
	auto py = [&](const Vector& p) { return kPanel - 20 - static_cast<int>((p.z - 170.0f) * kPropsPictureScale); };
	const Matrix3x4& toWorld = prop->EntityToWorldTransform();
	const Vector& mins = prop->CollisionProp()->m_vecMins;
	const Vector& maxs = prop->CollisionProp()->m_vecMaxs;
	Vector corners[8];
	for (int i = 0; i < 8; ++i)
	{
		Vector local((i & 1) ? maxs.x : mins.x, (i & 2) ? maxs.y : mins.y, (i & 4) ? maxs.z : mins.z);
		MatrixTransformPoint(local, toWorld, corners[i]);
	}
	surface.SetDrawColor(120, 170, 230, 255);
	for (int i = 0; i < 8; ++i)
		for (int bit = 1; bit < 8; bit <<= 1)
			if (!(i & bit))
				surface.DrawLine(px(corners[i]), py(corners[i]), px(corners[i | bit]), py(corners[i | bit]));
	const StudioHdr* header = prop->GetModelPtr();
	Matrix3x4 bones[STUDIO_MAX_BONES];
	if (!header || !prop->SetupBones(bones, STUDIO_MAX_BONES, BONE_USED_BY_ANYTHING, g_engineGlobals->curtime))
		return;
	surface.SetDrawColor(240, 200, 90, 255);
	for (int i = 0; i < StudioHeader_BoneCount(header) && i < STUDIO_MAX_BONES; ++i)
	{
		Vector at(bones[i][0][3], bones[i][1][3], bones[i][2][3]);
		surface.DrawLine(px(at) - 3, py(at), px(at) + 3, py(at));
		surface.DrawLine(px(at), py(at) - 3, px(at), py(at) + 3);
		int parent = StudioBone_Parent(StudioHeader_Bone(header, i));
		if (parent < 0)
			continue;
		Vector from(bones[parent][0][3], bones[parent][1][3], bones[parent][2][3]);
		surface.DrawLine(px(from), py(from), px(at), py(at));
	}
}

void DrawPanel(CGuiSurface& surface, int panel)
{
	surface.SetDrawColor(90, 90, 100, 255);
	surface.DrawLine(panel * kPanel + 10, kPanel - 20, panel * kPanel + kPanel - 10, kPanel - 20);
	for (int i = 0; i < C_PhysPropClientside::Count(); ++i)
		if (const char* name = C_PhysPropClientside::Get(i)->GetModelName())
			if (strstr(name, "models/tests/"))
				DrawProp(surface, C_PhysPropClientside::Get(i), panel);
}
} // namespace

// Three props seen from the side, then a moment after the middle one breaks.
TEST_F(ClientProps, ClientPropsPicture)
{
	C_PhysPropClientside::DestroyAll();
	C_PhysPropClientside* props[3];
	for (int i = 0; i < 3; ++i)
	{
		props[i] = Prop("cprop_pieces", Vector(-25.0f + 25.0f * static_cast<float>(i), 0, 190), "0 0 0");
		ASSERT_NE(props[i], nullptr);
	}
	CHostGui gui;
	gui.SetScreenSize(kPanel * 2, kPanel);
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	DrawPanel(surface, 0);
	props[1]->Break();
	g_engineGlobals->frametime = 0.016f;
	for (int frame = 0; frame < 6; ++frame)
	{
		g_engineGlobals->curtime += 0.016f;
		PhysicsSimulateFrame();
	}
	EXPECT_EQ(C_PhysPropClientside::Count(), 2 + 5) << "two whole props and five pieces";
	DrawPanel(surface, 1);
	CGuiRaster picture(kPanel * 2, kPanel);
	picture.Replay(surface);
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/client_props.png").c_str()));
}

TEST_F(ClientProps, AClonedPropCarriesItsSettingsAndIsThrown)
{
	C_PhysPropClientside* prop = Prop("cprop_sturdy", Vector(0, 0, 200));
	ASSERT_NE(prop, nullptr);
	prop->m_spawnflags = 0x8 | 0x100;
	prop->SetDmgModBullet(0.25f);
	prop->SetSkin(1);
	prop->SetHealth(45);
	prop->m_intCameraZone = 3;
	C_PhysPropClientside* copy = prop->Clone(Vector(0, 300, 0));
	ASSERT_NE(copy, nullptr);
	EXPECT_STREQ(copy->GetModelName(), prop->GetModelName());
	EXPECT_EQ(copy->m_spawnflags, 0x100);
	// Its spawn sets the damage scales again, from the model's prop data.
	EXPECT_FLOAT_EQ(copy->GetDmgModBullet(), 1.0f);
	EXPECT_FLOAT_EQ(copy->GetDmgModClub(), 2.0f);
	EXPECT_EQ(copy->GetSkin(), 1);
	EXPECT_EQ(copy->GetHealth(), 45);
	EXPECT_EQ(copy->m_intCameraZone, 3);
	EXPECT_EQ(copy->GetOwnerEntityHandle(), prop->GetRefEHandle());
	EXPECT_EQ(copy->GetAbsOrigin(), prop->GetAbsOrigin());
	Vector velocity, spin;
	copy->VPhysicsGetObject()->GetVelocity(&velocity, &spin);
	EXPECT_GE(velocity.y, 270.0f);
	EXPECT_LE(velocity.y, 330.0f);

	CvarValue max("cl_phys_props_max", std::to_string(C_PhysPropClientside::Count()).c_str());
	EXPECT_EQ(prop->Clone(Vector()), nullptr) << "the copy counts against the limit";
}
