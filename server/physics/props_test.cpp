// Prop data, breaking and physics props, on the tests' own models (testdata/game).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "platform/host/world/host_physics.h"
#include "server/effects/soundent.h"
#include "server/physics/props_test_util.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_impact.h"
#include "server/physics/physics_pushaway.h"
#include "server/physics/props.h"
#include "server/physics/props_break.h"
#include "server/player/player.h"
#include "server/animation/basecombatcharacter.h"
#include "server/animation/relationships.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "platform/host/host_console.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/studio.h"
#include "brodel1/studio/studio.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Prop data, breaking, damage and physics behaviour are checked by spawning props of small test
// models into a running level. Spawn() feeds an entity its key values as a map would, and
// PropsOfModel() counts the pieces a break leaves. Tests then deal damage, call the physics gun's
// methods or set velocities directly, advance the level by ticks, and read back health, flags,
// positions and logged effects. A tick lasts 0.015 seconds, so the tick counts stand for exact
// moments before or after an expected event.
class PropsTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		// The models have to be in place before the base starts the level, and are taken away
		// after the base has finished with it.
		AddPropTestData();
		EntityLevelTest::SetUp();
	}
	void TearDown() override
	{
		EntityLevelTest::TearDown();
		RemovePropTestData();
	}

	// A prop of the class and test model, spawned; null when its spawn removed it.
	CBreakableProp* Spawn(const char* className, const char* model, const Vector& origin = Vector(0, 0, 300),
						  std::vector<std::pair<const char*, const char*>> keys = {})
	{
		CBaseEntity* entity = CreateEntityByName(className);
		EXPECT_NE(entity, nullptr) << className;
		if (!entity)
			return nullptr;
		std::string modelName = std::string("models/tests/") + model + ".mdl";
		entity->KeyValue("model", modelName.c_str());
		char where[64];
		snprintf(where, sizeof(where), "%g %g %g", origin.x, origin.y, origin.z);
		entity->KeyValue("origin", where);
		for (const auto& key : keys)
			entity->KeyValue(key.first, key.second);
		// The keys have to be in before this, since spawning reads the model, health and flags
		// from them.
		DispatchSpawn(entity);
		// Null stands both for a prop that its own spawn rejected and for an entity that is no
		// breakable prop.
		return entity->IsMarkedForDeletion() ? nullptr : dynamic_cast<CBreakableProp*>(entity);
	}

	// Leaves out props marked for deletion, which stay listed until a later tick. Names are
	// compared without case, as a model may list a piece as "piece.MDL". Props made as
	// prop_physics_override are found too, since spawning renames them.
	static std::vector<CBaseEntity*> PropsOfModel(const char* model)
	{
		std::vector<CBaseEntity*> found;
		std::string name = std::string("models/tests/") + model + ".mdl";
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "prop_physics"); e;
			 e = gEntList.FindEntityByClassname(e, "prop_physics"))
			if (!e->IsMarkedForDeletion() && !strcasecmp(STRING(e->GetModelName()), name.c_str()))
				found.push_back(e);
		return found;
	}
};
} // namespace

TEST_F(PropsTest, PropDataAppliesTheInnermostBaseFirst)
{
	CBreakableProp* prop = Spawn("prop_physics", "layered");
	ASSERT_NE(prop, nullptr);
	// Outer's health over Inner's; each section's own multipliers; the model's empty table clears Inner's.
	EXPECT_EQ(prop->GetHealth(), 30);
	EXPECT_FLOAT_EQ(prop->GetDmgModBullet(), 0.5f);
	EXPECT_FLOAT_EQ(prop->GetDmgModClub(), 3.0f);
	EXPECT_EQ(prop->GetPhysicsDamageTable(), STRING_NONE);
	EXPECT_STREQ(STRING(prop->GetBasePropData()), "Outer") << "the base the model itself names";
	EXPECT_TRUE(prop->m_bBlockLOSSetByPropData);
	EXPECT_FALSE(prop->BlocksLineOfSight());
	EXPECT_TRUE(prop->HasInteraction(PROPINT_EXPLODE_FIRE_ON_BREAK));
	EXPECT_TRUE(prop->HasInteraction(PROPINT_LAUNCH_SPIN_Z)) << "values compare without case";
	EXPECT_FALSE(prop->HasInteraction(PROPINT_FLAMMABLE));
	EXPECT_EQ(prop->GetTakeDamage(), DAMAGEABLE_YES);
	// The map's health stays on an override class.
	CBreakableProp* kept = Spawn("prop_physics_override", "layered", Vector(40, 0, 300), {{"health", "77"}});
	ASSERT_NE(kept, nullptr);
	EXPECT_EQ(kept->GetHealth(), 77);
	// The override name lasts only through the base spawn.
	EXPECT_STREQ(kept->GetClassname(), "prop_physics");
}

TEST_F(PropsTest, BadPropDataRemovesThePropAtSpawn)
{
	struct Case
	{
		const char* className;
		const char* model;
		const char* warning; // empty: the prop stays
	} cases[] = {
		{"prop_physics", "bare", "has no propdata"},
		{"prop_physics_override", "bare", ""},
		{"prop_physics", "missingbase", "invalid prop_data type"},
		{"prop_physics", "looped", "invalid prop_data type"},
	};
	DeveloperLevel developer(1);
	// A prop without data is refused under the ordinary class and accepted under the override
	// class; a base that is missing or loops back on itself is refused.
	for (const Case& c : cases)
	{
		qv::LogCapture log;
		CBreakableProp* prop = Spawn(c.className, c.model);
		if (*c.warning)
		{
			EXPECT_EQ(prop, nullptr) << c.model;
			EXPECT_TRUE(log.Contains(c.warning)) << c.model << ": " << log.Text();
		}
		else
		{
			EXPECT_NE(prop, nullptr) << c.model;
		}
	}
	qv::LogCapture log;
	Spawn("prop_physics", "missingbase");
	EXPECT_TRUE(log.Contains("has a base specified as 'Nowhere', but there is no matching entry in propdata.txt"));
	// Clears the first model's messages, so the next check can be met only by the looped one.
	log.Clear();
	Spawn("prop_physics", "looped");
	EXPECT_TRUE(log.Contains("more than 16 bases")) << "a cycle of bases ends with a warning naming the section";
}

TEST_F(PropsTest, ScaledDamageAndMassNames)
{
	CBreakableProp* prop = Spawn("prop_physics", "layered");
	ASSERT_NE(prop, nullptr);
	struct Case
	{
		int type;
		IBreakableWithPropData* propData;
		float expected;
	} cases[] = {
		{DMG_BULLET, prop, 5.0f},
		{DMG_BULLET | 0x20000000, prop, 10.0f},
		{DMG_BULLET | 0x20000000, nullptr, 10.0f},
		{DMG_CLUB, prop, 30.0f},
		{DMG_BLAST, nullptr, 12.5f},
		{DMG_SLASH | DMG_CRUSH, prop, 100.0f},
		{DMG_BULLET | 0x8000, prop, 0.0f},
	};
	// Each case starts from 10 damage. The model's bullet factor of 0.5 gives 5 and its club
	// factor of 3 gives 30. With the bit 0x20000000 a bullet does 10 with the prop's data or
	// without, so the factor of 0.5 does not show.
	for (const Case& c : cases)
		EXPECT_FLOAT_EQ(ScaleBreakableDamage(CTakeDamageInfo(nullptr, nullptr, 10.0f, c.type), c.propData), c.expected)
			<< std::hex << c.type;
	const std::pair<float, const char*> masses[] = {{0.0f, "snowflake"},    {8.0f, "bowling ball"},
													{10.0f, "dog"},         {85.0f, "adult male human"},
													{9200000.0f, "the Earth"}, {7e24f, "really freaking heavy"}};
	for (const auto& m : masses)
		EXPECT_STREQ(MassName(m.first), m.second) << m.first;
}

TEST_F(PropsTest, BreakPiecesFollowTheModelAndTheCaps)
{
	int modelIndex = CBaseEntity::PrecacheModel("models/tests/fivepieces.mdl");
	std::vector<breakpiece_t> list;
	// The 7 and the 9 are the burst scale and collision group for pieces that set none of their
	// own. Piece 0 takes both, while piece 4 keeps its own burst of 50.
	BuildBreakPieceList(list, modelIndex, 7.0f, 9);
	ASSERT_EQ(list.size(), 5u);
	EXPECT_STREQ(list[0].modelName, "models/tests/piece.mdl");
	EXPECT_EQ(list[0].collisionGroup, 9);
	EXPECT_EQ(list[1].collisionGroup, 4) << "debris 0 then fadetime keeps group 4";
	EXPECT_EQ(list[3].collisionGroup, 1) << "fadetime alone gives group 1";
	EXPECT_STREQ(list[3].modelName, "models/tests/piece.MDL");
	EXPECT_FLOAT_EQ(list[4].burstScale, 50.0f);
	EXPECT_FLOAT_EQ(list[0].burstScale, 7.0f);

	// Breaking: one piece's model is missing; the cap counts listed pieces, found or not.
	ConVar* maxPieces = cvar->FindVar("props_break_max_pieces");
	for (int cap : {-1, 2})
	{
		maxPieces->SetValueInt(cap);
		CBreakableProp* prop = Spawn("prop_physics", "fivepieces");
		ASSERT_NE(prop, nullptr);
		EXPECT_EQ(prop->m_iNumBreakableChunks, 5);
		// Pieces from the earlier round are still in the level, so the count is taken as a
		// difference.
		size_t before = PropsOfModel("piece").size();
		prop->Break(nullptr, CTakeDamageInfo(prop, prop, 0.0f, 0));
		EXPECT_EQ(PropsOfModel("piece").size() - before, cap == -1 ? 4u : 2u) << "cap " << cap;
		RunTicks(1);
	}
	// Console variables outlive the test, so the cap goes back to no limit.
	maxPieces->SetValueInt(-1);
}

// A piece with a fade time begins to fade once that time is up and stays solid while it does; the others
// stay as they are.
TEST_F(PropsTest, APieceWithAFadeTimeFadesAfterItStillSolid)
{
	CBreakableProp* prop = Spawn("prop_physics", "fivepieces", Vector(0, 0, 300));
	ASSERT_NE(prop, nullptr);
	const std::vector<CBaseEntity*> before = PropsOfModel("piece");
	prop->Break(nullptr, CTakeDamageInfo(prop, prop, 0.0f, 0));
	// Handles, because a piece may be removed during the wait; a handle then reads as null where a
	// plain pointer would dangle.
	std::vector<EHANDLE> pieces;
	for (CBaseEntity* piece : PropsOfModel("piece"))
		if (std::find(before.begin(), before.end(), piece) == before.end())
			pieces.push_back(piece);
	ASSERT_EQ(pieces.size(), 4u);
	auto fading = [&]
	{
		int count = 0;
		for (const EHANDLE& piece : pieces)
		{
			// Full alpha means the fade has not begun. Pieces already gone are not counted.
			if (!piece.Get() || piece->m_clrRender.a == 255)
				continue;
			++count;
			EXPECT_FALSE(piece->GetSolidFlags() & SOLIDF_NOT_SOLID) << "a fading piece stays solid";
		}
		return count;
	};
	RunTicks(186); // 2.8 s
	EXPECT_EQ(fading(), 0) << "not before its 3 seconds";
	// 220 ticks in all are 3.3 seconds, a little past the fade time of 3.
	RunTicks(34);
	EXPECT_EQ(fading(), 2) << "the two pieces with a fade time of 3";
}

TEST_F(PropsTest, BreakPiecesArePlacedByTheModelsPlacementOrigins)
{
	int modelIndex = CBaseEntity::PrecacheModel("models/tests/placed.mdl");
	std::vector<breakpiece_t> list;
	BuildBreakPieceList(list, modelIndex, 0.0f, 0);
	ASSERT_EQ(list.size(), 4u);
	EXPECT_TRUE(list[3].isRagdoll) << "a model key after the ragdoll key keeps it a ragdoll";
	EXPECT_STREQ(list[3].modelName, "models/tests/nothing.mdl");

	CBreakableProp* prop = Spawn("prop_physics", "placed", Vector(0, 0, 300), {{"skin", "2"}});
	ASSERT_NE(prop, nullptr);
	ASSERT_EQ(prop->m_nSkin, 2);
	prop->Break(nullptr, CTakeDamageInfo(prop, prop, 0.0f, 0));
	std::vector<CBaseEntity*> plain = PropsOfModel("piece"), placed = PropsOfModel("placedpiece");
	ASSERT_EQ(plain.size(), 1u);
	// 300 + 10 - 4 = 306.
	EXPECT_NEAR(plain[0]->GetAbsOrigin().z, 306.0f, 0.01f) << "offset 10 less the breaking model's placement origin 4";
	EXPECT_EQ(plain[0]->GetBaseAnimating()->m_nSkin, 0) << "a one-skin piece does not take skin 2";
	ASSERT_EQ(placed.size(), 2u);
	EXPECT_EQ(placed[0]->GetBaseAnimating()->m_nSkin, 2) << "two skins: the parent's number is not above them";
	// The order in which the two pieces are found is not part of the test, so their heights are
	// sorted first.
	std::vector<float> heights = {placed[0]->GetAbsOrigin().z, placed[1]->GetAbsOrigin().z};
	std::sort(heights.begin(), heights.end());
	// The piece has a placement origin of its own, so the difference counts: 300 + 10 - (1 - 4) =
	// 313.
	EXPECT_NEAR(heights[0], 313.0f, 0.01f) << "offset 10 less (its own placement origin 1 less the parent's 4)";
	EXPECT_NEAR(heights[1], 340.0f, 0.01f) << "slot0 is the piece model's third attachment: the owner's third";
	RunTicks(1);
}

TEST_F(PropsTest, ABreakKeepsSixtyFourEntitySlotsFree)
{
	ConVar* maxPieces = cvar->FindVar("props_break_max_pieces");
	maxPieces->SetValueInt(4);
	DeveloperLevel developer(1);
	CHostEngineServer& engineServer = TestHost().Engine();
	// The two counts lie on either side of the limit. With four pieces allowed, 1980 + 4 = 1984
	// makes none, while 1979 + 4 = 1983 goes through.
	for (int count : {1980, 1979})
	{
		CBreakableProp* prop = Spawn("prop_physics", "fivepieces");
		ASSERT_NE(prop, nullptr);
		std::vector<EdictSlot*> filler;
		// Empty slots bring the level up to the wanted count. The prop is spawned before this, so
		// it is included in the number.
		while (engineServer.GetEntityCount() < count)
			filler.push_back(engineServer.CreateEdict(-1));
		size_t before = PropsOfModel("piece").size();
		qv::LogCapture log;
		prop->Break(nullptr, CTakeDamageInfo(prop, prop, 0.0f, 0));
		// The filler goes as soon as the break is over, before any check, so a failure does not
		// leave the level full.
		for (EdictSlot* e : filler)
			engineServer.RemoveEdict(e);
		size_t made = PropsOfModel("piece").size() - before;
		if (count == 1980)
		{
			EXPECT_EQ(made, 0u);
			EXPECT_TRUE(log.Contains("would exceed MAX_EDICTS"));
		}
		else
		{
			EXPECT_EQ(made, 3u) << "four allowed, one of them without a model";
		}
		RunTicks(1);
	}
	maxPieces->SetValueInt(-1);
}

TEST_F(PropsTest, ChunkGroupsArePickedByPrefix)
{
	EXPECT_STREQ(STRING(g_PropData.PickChunkModel("Wood", -1)), "models/tests/chunk.mdl");
	EXPECT_EQ(g_PropData.PickChunkModel("wood", -1), STRING_NONE) << "the prefix is case-sensitive";
	EXPECT_EQ(g_PropData.PickChunkModel("Empty", -1), STRING_NONE) << "an empty group has nothing to draw";
	CBreakableProp* prop = Spawn("prop_physics", "chunked");
	ASSERT_NE(prop, nullptr);
	// This count comes from the chunk group, not from pieces listed by the model.
	EXPECT_EQ(prop->m_iNumBreakableChunks, 3);
	prop->Break(nullptr, CTakeDamageInfo(prop, prop, 0.0f, 0));
	EXPECT_EQ(PropsOfModel("chunk").size(), 3u);
}

TEST_F(PropsTest, TheRestoresPrecacheCountsOnlyTheModelsOwnPieces)
{
	// A restore reads the saved count and then precaches, which counts the model's own pieces
	// (none here): a chunk group's count made at spawn is not counted again.
	CBreakableProp* prop = Spawn("prop_physics", "chunked");
	ASSERT_NE(prop, nullptr);
	ASSERT_EQ(prop->m_iNumBreakableChunks, 3);
	// Precache() assigns the model's own piece count, which replaces the 3.
	prop->Precache();
	prop->OnRestore();
	EXPECT_EQ(prop->m_iNumBreakableChunks, 0) << "the precache counts only what the model gives";
}

TEST_F(PropsTest, DamageBreaksAPropButNotOnItsFirstTick)
{
	CBreakableProp* prop = Spawn("prop_physics", "fivepieces", Vector(0, 0, 300), {{"targetname", "target"}});
	ASSERT_NE(prop, nullptr);
	EHANDLE handle(prop);
	// The same blow is dealt twice, a tick apart, so only the prop's age can explain the different
	// results.
	prop->TakeDamage(CTakeDamageInfo(prop, prop, Vector(0, 0, 1), prop->GetAbsOrigin(), 100.0f, DMG_CLUB));
	EXPECT_FALSE(prop->IsMarkedForDeletion()) << "damage on the tick of creation never breaks";
	RunTicks(1);
	prop->TakeDamage(CTakeDamageInfo(prop, prop, Vector(0, 0, 1), prop->GetAbsOrigin(), 100.0f, DMG_CLUB));
	EXPECT_TRUE(prop->IsMarkedForDeletion());
}

TEST_F(PropsTest, APropFallingIntoWaterSplashesAndTouchesTheFluid)
{
	{
		// Holds back what changing the level logs. The prop is spawned after the change, since it
		// belongs to the new level.
		qv::LogCapture quiet;
		TestHost().EndLevel();
		ASSERT_TRUE(TestHost().StartLevel("tests/pool")) << TestHost().LastError();
	}
	// Earlier effects are dropped, so a water effect found below comes from this fall.
	ClearEffectLines();
	CBreakableProp* prop = Spawn("prop_physics", "chunk", Vector(0, 0, 100));
	ASSERT_NE(prop, nullptr);
	// 150 ticks are 2.25 seconds, time for the prop to fall, enter the water and reach the floor.
	RunTicks(150);
	EXPECT_TRUE(prop->IsEFlagSet(EFLAG_TOUCHING_FLUID));
	bool splashed = false;
	for (const std::string& line : TempEntLines("effect "))
		splashed = splashed || line.find("water") != std::string::npos;
	EXPECT_TRUE(splashed);
	EXPECT_NEAR(prop->GetAbsOrigin().z, -64.0f, 0.5f) << "no buoyancy: it sinks to the pool's floor";
}

TEST_F(PropsTest, CarryAnglesComeFromTheModel)
{
	auto* chunk = dynamic_cast<CPhysicsProp*>(Spawn("prop_physics", "chunk"));
	auto* piece = dynamic_cast<CPhysicsProp*>(Spawn("prop_physics", "piece"));
	ASSERT_TRUE(chunk && piece);
	QAngle angles;
	ASSERT_TRUE(chunk->GetModelCarryAngles(angles));
	// The three numbers are the "preferred_carryangles" of the model's "physgun_interactions"
	// section, in the order x, y, z.
	EXPECT_EQ(angles, QAngle(10, 20, 30));
	EXPECT_FALSE(piece->GetModelCarryAngles(angles));
}

TEST_F(PropsTest, MultiplayerPropsChooseTheirModeFromSizeAndMass)
{
	// Mode 3 makes the multiplayer class remove itself during its spawn, which the helper reports
	// as null.
	EXPECT_EQ(Spawn("prop_physics_multiplayer", "small10"), nullptr) << "smaller than 15 cubed: client-side, removed";
	CBreakableProp* cube = Spawn("prop_physics_multiplayer", "cube20");
	ASSERT_NE(cube, nullptr);
	EXPECT_EQ(cube->GetPhysicsMode(), 2) << "20 cubed but lighter than 8: non-solid";
	EXPECT_EQ(cube->GetCollisionGroup(), 17);
	// The push-away sees the prop through the one interface every networked object shares.
	auto* networked = dynamic_cast<IMultiplayerPhysics*>(cube);
	ASSERT_NE(networked, nullptr);
	EXPECT_EQ(networked->GetNetworkPhysicsMode(), 2);
	EXPECT_FLOAT_EQ(networked->GetNetworkMass(), cube->VPhysicsGetObject()->GetMass());

	// A mode the prop data gives is kept, and the rest holds all the same.
	CBreakableProp* solid = Spawn("prop_physics_multiplayer", "mode1");
	ASSERT_NE(solid, nullptr);
	EXPECT_EQ(solid->GetPhysicsMode(), 1);
	EXPECT_EQ(solid->GetCollisionGroup(), 17);
	// The mass is sent even though the mode was given in advance and the choice by size and mass
	// was skipped.
	EXPECT_FLOAT_EQ(dynamic_cast<IMultiplayerPhysics*>(solid)->GetNetworkMass(), 5.0f);
	EXPECT_EQ(Spawn("prop_physics_multiplayer", "mode3"), nullptr) << "client-side by its prop data: removed";
}

TEST_F(PropsTest, SpheresAndTheVariantsOfMotion)
{
	CBreakableProp* sphere = Spawn("prop_sphere", "bare", Vector(0, 0, 100));
	ASSERT_NE(sphere, nullptr) << "a sphere needs no prop data";
	ASSERT_NE(sphere->VPhysicsGetObject(), nullptr);
	EXPECT_FLOAT_EQ(sphere->VPhysicsGetObject()->GetSphereRadius(), 12.0f);

	// Asleep at spawn: "OnAwakened" fires at the first wake only.
	CBreakableProp* sleeper =
		Spawn("prop_physics", "cube20", Vector(100, 0, 100), {{"spawnflags", "1"}, {"OnAwakened", "!self,FireUser1,,0,-1"}});
	ASSERT_NE(sleeper, nullptr);
	EXPECT_TRUE(sleeper->VPhysicsGetObject()->IsAsleep());
	qv::LogCapture log;
	// At this developer level the log shows the inputs that get fired, which is how the output is
	// counted below.
	cvar->FindVar("developer")->SetValueInt(2);
	sleeper->VPhysicsGetObject()->Wake();
	// The output is fired from the physics update, so ticks have to pass after waking the object.
	// That update also drops the start-asleep flag, and so the second wake finds nothing to
	// report.
	RunTicks(2);
	sleeper->VPhysicsGetObject()->Sleep();
	sleeper->VPhysicsGetObject()->Wake();
	RunTicks(2);
	cvar->FindVar("developer")->SetValueInt(0);
	size_t fired = 0;
	// Each search starts one character after the last match, so that every occurrence is counted.
	for (size_t at = log.Text().find("(!self,FireUser1)"); at != std::string::npos;
		 at = log.Text().find("(!self,FireUser1)", at + 1))
		++fired;
	EXPECT_EQ(fired, 1u);

	// Motion comes once health falls below "damagetoenablemotion".
	CBreakableProp* held = Spawn("prop_physics", "layered", Vector(200, 0, 100), {{"damagetoenablemotion", "20"}});
	ASSERT_NE(held, nullptr);
	EXPECT_FALSE(held->VPhysicsGetObject()->IsMotionEnabled());
	// Gets past the tick of creation before the damage begins.
	RunTicks(1);
	held->TakeDamage(CTakeDamageInfo(held, held, Vector(0, 0, 1), held->GetAbsOrigin(), 5.0f, DMG_GENERIC));
	EXPECT_FALSE(held->VPhysicsGetObject()->IsMotionEnabled()) << "health 30 - 5 is not below 20";
	held->TakeDamage(CTakeDamageInfo(held, held, Vector(0, 0, 1), held->GetAbsOrigin(), 6.0f, DMG_GENERIC));
	// 25 - 6 leaves 19, below the limit of 20.
	EXPECT_TRUE(held->VPhysicsGetObject()->IsMotionEnabled());
}

namespace
{
// One contact point of a collision, as the physics engine reports it.
class CContactAt final : public IPhysicsCollisionData
{
public:
	explicit CContactAt(const Vector& at) : point(at) {}
	void GetSurfaceNormal(Vector& out) override { out = Vector(1, 0, 0); }
	void GetContactPoint(Vector& out) override { out = point; }
	void GetContactSpeed(Vector& out) override { out = vec3_origin; }
	Vector point;
};
} // namespace

TEST_F(PropsTest, AStrikeHardEnoughFreesThePropAndPushesItWithTheStrikersSpin)
{
	// Spawn flag 2 turns off physics damage to the struck prop, so its motion comes from the
	// strike alone. The force limit of 400 freezes it from the start.
	CBreakableProp* prop = Spawn("prop_physics", "cube20", Vector(0, 0, 300), {{"forcetoenablemotion", "400"}, {"spawnflags", "2"}});
	CBreakableProp* striker = Spawn("prop_physics", "cube20", Vector(-30, 0, 300));
	ASSERT_TRUE(prop && striker);
	IPhysicsObject* self = prop->VPhysicsGetObject();
	IPhysicsObject* other = striker->VPhysicsGetObject();
	ASSERT_TRUE(self && other);
	ASSERT_FALSE(self->IsMotionEnabled());
	// The expected speeds and both force sums rest on this mass.
	ASSERT_FLOAT_EQ(other->GetMass(), 5.0f);
	// The striker moves at 100 along x and spins a full turn a second about z; it strikes with its
	// corner 10 units ahead and 10 to the side of its mass centre (-30 0 310), where the spin takes
	// 20 pi off its speed along x and adds as much along y.
	const Vector contact(-20, 10, 310);
	// A full turn a second is 2 pi radians, which at 10 units gives 62.8 units a second.
	const float spinSpeed = 2.0f * float(M_PI) * 10.0f;
	struct Case
	{
		float collisionSpeed;
		bool frees;
	} cases[] = {{70.0f, false}, {80.0f, true}}; // 5 kg: 350 is short of 400, 400 is enough
	// The weaker strike comes first and leaves the prop frozen with its limit intact, so the same
	// prop can serve for the second.
	for (const Case& c : cases)
	{
		CContactAt data(contact);
		gamevcollisionevent_t event;
		// Index 0 is the struck prop throughout the event, matching the 0 passed to
		// VPhysicsCollision().
		event.pObjects[0] = self;
		event.pObjects[1] = other;
		event.pEntities[0] = prop;
		event.pEntities[1] = striker;
		event.isCollision = true;
		event.collisionSpeed = c.collisionSpeed;
		event.deltaCollisionTime = 1.0f;
		event.preVelocity[1] = Vector(100, 0, 0);
		event.preAngularVelocity[1] = Vector(0, 0, 360);
		// The contact point is read through this pointer, so the data object has to outlive the
		// call.
		event.pInternalData = &data;
		prop->VPhysicsCollision(0, &event);
		// Ends the frame for the collision code before the result is read, as the engine is not
		// run here.
		g_Collisions.PostSimulationFrame();
		EXPECT_EQ(self->IsMotionEnabled(), c.frees) << c.collisionSpeed;
	}
	Vector velocity, spin;
	self->GetVelocity(&velocity, &spin);
	// Both weigh 5 kg, so the prop takes on the striker's speed at the contact: 100 - 62.8 = 37.2
	// along x and 62.8 along y.
	EXPECT_NEAR(velocity.x, 100.0f - spinSpeed, 0.05f) << "the striker's momentum where it struck, on 5 kg";
	EXPECT_NEAR(velocity.y, spinSpeed, 0.05f);
	// The contact lies (-20, 10) from the prop's mass centre and the push is along (37.2, 62.8).
	// Then -20 x 62.8 - 10 x 37.2 is negative, so the spin about z is too.
	EXPECT_LT(spin.z, -1.0f) << "struck off its centre, the prop turns as well";
}

TEST_F(PropsTest, ThePlayerLiftsWhatIsLightSmallAndFreeToMove)
{
	struct Case
	{
		const char* name;
		const char* spawnflags;
		float massLimit, sizeLimit;
		bool frozen, noPickupFlag, hinged;
		bool liftable;
	} cases[] = {
		{"a loose 5 kg cube", "0", 35.0f, 128.0f, false, false, false, true},
		{"heavier than the limit", "0", 3.0f, 128.0f, false, false, false, false},
		{"no mass limit", "0", 0.0f, 128.0f, false, false, false, true},
		{"bigger than the limit", "0", 35.0f, 15.0f, false, false, false, false},
		{"held fast", "0", 35.0f, 128.0f, true, false, false, false},
		{"held fast, freed by the pickup", "64", 35.0f, 128.0f, true, false, false, true},
		{"marked as no pickup", "0", 35.0f, 128.0f, false, true, false, false},
		{"hinged to the world", "0", 35.0f, 128.0f, false, false, true, false},
	};
	for (const Case& c : cases)
	{
		CBreakableProp* prop = Spawn("prop_physics", "cube20", Vector(0, 0, 300), {{"spawnflags", c.spawnflags}});
		ASSERT_NE(prop, nullptr) << c.name;
		IPhysicsObject* object = prop->VPhysicsGetObject();
		ASSERT_NE(object, nullptr) << c.name;
		// Spawning leaves the cube free, so the frozen cases are made here. Spawn flag 64 lets a
		// pickup free a frozen prop, which is why that one counts as liftable.
		object->EnableMotion(!c.frozen);
		if (c.noPickupFlag)
			object->SetGameFlags(object->GetGameFlags() | 0x80);
		IPhysicsConstraint* hinge = nullptr;
		if (c.hinged)
		{
			constraint_hingeparams_t params;
			params.worldPosition = prop->GetAbsOrigin();
			params.worldAxisDirection = Vector(0, 0, 1);
			// Ties the cube to the world object. A constraint on it rules out lifting, however
			// light it is.
			hinge = physenv->CreateHingeConstraint(g_PhysWorldObject, object, nullptr, params);
			ASSERT_NE(hinge, nullptr);
		}
		EXPECT_EQ(CBasePlayer::CanPickupObject(prop, c.massLimit, c.sizeLimit), c.liftable) << c.name;
		// The constraint refers to the cube's physics object, so it is destroyed before the cube
		// is removed.
		if (hinge)
			physenv->DestroyConstraint(hinge);
		UTIL_Remove(prop);
		// The cubes share one spot; a tick lets the old one go before the next is spawned there.
		RunTicks(1);
	}
}

TEST_F(PropsTest, ARespawnablePropComesBackWhereItStarted)
{
	CBreakableProp* prop = Spawn("prop_physics_respawnable", "cube20", Vector(0, 0, 200), {{"RespawnTime", "1"}});
	ASSERT_NE(prop, nullptr);
	EHANDLE handle(prop);
	// 0.45 seconds of falling take the cube away from its start, so finding it at z 200 after the
	// damage shows that it was put back.
	RunTicks(30);
	prop->TakeDamage(CTakeDamageInfo(prop, prop, Vector(0, 0, 1), prop->GetAbsOrigin(), 100.0f, DMG_CLUB));
	ASSERT_EQ(handle.Get(), prop) << "it stays for its respawn";
	EXPECT_EQ(prop->VPhysicsGetObject(), nullptr);
	EXPECT_TRUE(prop->GetEffects() & 0x20) << "hidden";
	EXPECT_EQ(prop->GetAbsOrigin(), Vector(0, 0, 200));
	// A think is pending, the one that brings the prop back.
	EXPECT_GT(prop->GetNextThink(), 0.0f);
	// 80 ticks are 1.2 seconds, just past the respawn time of 1.
	RunTicks(80);
	EXPECT_FALSE(prop->GetEffects() & 0x20);
	EXPECT_NE(prop->VPhysicsGetObject(), nullptr);

	// A burning one leaves its fire behind when it goes.
	CBreakableProp* torch = Spawn("prop_physics_respawnable", "torch", Vector(100, 0, 200), {{"RespawnTime", "1"}});
	ASSERT_NE(torch, nullptr);
	RunTicks(30);
	torch->Ignite(30.0f, false);
	// A handle, since the flame is expected to be gone later and must then read as null.
	EHANDLE flame(torch->GetEffectEntity());
	ASSERT_NE(flame.Get(), nullptr);
	torch->TakeDamage(CTakeDamageInfo(torch, torch, Vector(0, 0, 1), torch->GetAbsOrigin(), 100.0f, DMG_CLUB));
	ASSERT_TRUE(torch->GetEffects() & 0x20) << "broken and hidden";
	// Removal takes effect on a later tick, so the flame is looked for after one.
	RunTicks(1);
	EXPECT_EQ(flame.Get(), nullptr);
}

TEST_F(PropsTest, StandingOnAPressurePropBreaksItAfterItsDelay)
{
	CBreakableProp* prop =
		Spawn("prop_physics", "cube20", Vector(0, 0, 300), {{"spawnflags", "32"}, {"PressureDelay", "0.5"}});
	ASSERT_NE(prop, nullptr);
	// Held still, the prop does not fall away from under the one standing on it.
	prop->VPhysicsGetObject()->EnableMotion(false);
	EHANDLE handle(prop);
	CTestEntity* stander = CreateTestEntity("stander");
	// Standing means having the prop as ground entity, so the test sets that instead of simulating
	// a landing.
	stander->SetGroundEntity(prop);
	prop->BreakablePropTouch(stander);
	RunTicks(20); // 0.3 s
	prop->BreakablePropTouch(stander);
	EXPECT_NE(handle.Get(), nullptr);
	// The break is due at 0.5 seconds. Had the second touch at 0.3 restarted the delay, it would
	// come at 0.8 and the prop would still be here.
	RunTicks(15); // 0.525 s after the first touch: standing again did not restart the delay
	EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(PropsTest, ALaunchedPropBreaksOrSticksOnItsFirstImpact)
{
	CBreakableProp* fragile = Spawn("prop_physics", "fragile", Vector(0, 0, 50));
	ASSERT_NE(fragile, nullptr);
	EHANDLE handle(fragile);
	// The impact deals damage, and damage on the tick of creation does not break a prop.
	RunTicks(1);
	// Reason 3 is a launch, which arms the handling of the first impact.
	fragile->OnPhysGunDrop(nullptr, 3);
	RunTicks(60);
	EXPECT_EQ(handle.Get(), nullptr) << "broke on landing";

	auto* blade = dynamic_cast<CPhysicsProp*>(Spawn("prop_physics", "blade", Vector(100, 0, 40)));
	ASSERT_NE(blade, nullptr);
	blade->OnPhysGunDrop(nullptr, 3);
	// Above the 1000 that sticking requires, and straight at the floor, so the angle test passes
	// as well.
	Vector down(0, 0, -1200);
	blade->VPhysicsGetObject()->SetVelocity(&down, nullptr);
	RunTicks(10);
	EXPECT_FALSE(blade->VPhysicsGetObject()->IsMotionEnabled()) << "stuck in the floor";
	// Sticking added this flag; without it the pickup below would leave the blade frozen.
	EXPECT_TRUE(blade->m_spawnflags & 0x40);
	Vector where;
	QAngle angles;
	ASSERT_TRUE(blade->GetEnableMotionPosition(&where, &angles));
	// It sank 8 units into the floor; the marker keeps where it struck, 8 units back along its fall.
	EXPECT_NEAR(where.z - blade->GetAbsOrigin().z, 8.0f, 0.01f);
	EXPECT_NEAR(where.x, blade->GetAbsOrigin().x, 0.01f);
	// The physics gun's pickup frees it where it struck and removes the marker.
	blade->OnPhysGunPickup(nullptr, 0);
	EXPECT_TRUE(blade->VPhysicsGetObject()->IsMotionEnabled());
	// The pickup undoes the 8 units it had sunk, and the blade starts from where it struck.
	EXPECT_EQ(blade->GetAbsOrigin(), where);
	RunTicks(1);
	EXPECT_FALSE(blade->GetEnableMotionPosition(&where, &angles));
}

TEST_F(PropsTest, ASpunLaunchTurnsWithoutDragAndABurningPropWarnsWhereItHeads)
{
	auto* torch = dynamic_cast<CPhysicsProp*>(Spawn("prop_physics", "torch", Vector(0, 0, 300)));
	ASSERT_NE(torch, nullptr);
	auto* object = static_cast<CHostPhysicsObject*>(torch->VPhysicsGetObject());
	const float linear = object->LinearDragCoefficient();
	ASSERT_GT(object->AngularDragCoefficient(), 0.0f);
	torch->OnPhysGunDrop(nullptr, 3);
	// The launch passes a zero for angular drag alone.
	EXPECT_EQ(object->AngularDragCoefficient(), 0.0f);
	EXPECT_EQ(object->LinearDragCoefficient(), linear) << "no linear value given";

	// Burning, and hit by fire that counts on a burning prop: a danger sound one second of travel ahead.
	object->EnableGravity(false);
	Vector velocity(100, 0, 0);
	object->SetVelocity(&velocity, nullptr);
	torch->Ignite(30.0f, false);
	ASSERT_TRUE(torch->GetFlags() & FL_ONFIRE);
	// Walks the list of active sounds and keeps the positions of those matching what
	// OnTakeDamage() inserts: type 8, volume 256, owned by the torch.
	auto warnings = [&]() {
		std::vector<Vector> found;
		for (int i = CSoundEnt::ActiveList(); i != SOUNDLIST_EMPTY; i = CSoundEnt::SoundPointerForIndex(i)->m_iNext)
		{
			CSound* sound = CSoundEnt::SoundPointerForIndex(i);
			if (sound->SoundType() == 8 && sound->Volume() == 256 && sound->GetOwner() == torch)
				found.push_back(sound->GetSoundOrigin());
		}
		return found;
	};
	torch->TakeDamage(CTakeDamageInfo(torch, torch, 1.0f, DMG_BURN));
	EXPECT_TRUE(warnings().empty()) << "plain burning ignored";
	const Vector centre = torch->WorldSpaceCenter();
	// The extra bit next to DMG_BURN is what the warning requires; the damage before lacked it.
	torch->TakeDamage(CTakeDamageInfo(torch, torch, 1.0f, DMG_BURN | 0x10000000));
	std::vector<Vector> found = warnings();
	ASSERT_EQ(found.size(), 1u);
	// 100 units a second for one second is 100 units ahead along x.
	EXPECT_NEAR(found[0].x, centre.x + 100.0f, 0.5f);
	EXPECT_NEAR(found[0].z, centre.z, 0.5f);
}

TEST_F(PropsTest, ALaunchedPaintballSplashesWhatItFirstLandsOn)
{
	auto* ball = dynamic_cast<CPhysicsProp*>(Spawn("prop_physics", "paintball", Vector(0, 0, 50)));
	ASSERT_NE(ball, nullptr);
	RunTicks(1);
	ClearEffectLines();
	ball->OnPhysGunDrop(nullptr, 3);
	// The ball falls 50 units at 600 a second or more, so the 0.45 seconds that follow hold the
	// landing and time for a bounce.
	Vector down(0, 0, -600);
	ball->VPhysicsGetObject()->SetVelocity(&down, nullptr);
	RunTicks(30);
	std::vector<std::string> splats;
	for (const std::string& line : TempEntLines())
		if (line.find("PaintSplat") != std::string::npos)
			splats.push_back(line);
	ASSERT_EQ(splats.size(), 1u) << "one splash, on the first impact only";
	// The colour is chosen by entity index modulo 3, and 0 selects the first.
	EXPECT_NE(splats[0].find("PaintSplatBlue"), std::string::npos) << "the floor is entity 0: blue";
}

TEST_F(PropsTest, HeavyLandingsShakeTheScreenAndFastOnesRaiseTheFloorsDust)
{
	// The floor is of the default surface, concrete.
	ASSERT_TRUE(TestHost().Clients().Connect(1, "One"));
	// The player needs time to land, as the cubes are dropped relative to where it then stands.
	RunTicks(30);
	CBaseEntity* player = CBaseEntity::FromEdictIndex(1);
	ASSERT_NE(player, nullptr);
	ASSERT_TRUE(player->GetFlags() & FL_ONGROUND);
	struct Case
	{
		const char* what;
		const char* massScale; // the cube alone weighs 5
		float height;
		bool shakes, dusts;
	};
	// A scale of 200 makes the 5 kg cube weigh 1000. Weight decides the shake and height, through
	// landing speed, the dust, so each is varied while the other is kept.
	const Case cases[] = {
		{"a heavy fast landing", "200", 300.0f, true, true},
		{"a light fast landing shakes nothing", "1", 300.0f, false, true},
		{"a heavy slow landing raises no dust", "200", 40.0f, true, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		CBreakableProp* cube = Spawn("prop_physics", "cube20", player->GetAbsOrigin() + Vector(64, 0, c.height),
									 {{"massscale", c.massScale}});
		ASSERT_NE(cube, nullptr);
		// Effects and user messages are kept in separate logs, and both start empty for each
		// landing.
		ClearEffectLines();
		TestHost().Clients().Messages().clear();
		RunTicks(90);
		int shakes = 0;
		for (const HostUserMessage& message : TestHost().Clients().Messages())
			shakes += message.name == "Shake";
		EXPECT_EQ(shakes > 0, c.shakes);
		EXPECT_EQ(!TempEntLines("te Dust ").empty(), c.dusts);
		UTIL_Remove(cube);
		// The cube goes before the next is dropped in the same place.
		RunTicks(1);
	}
	TestHost().Clients().DisconnectAll("done");
}

namespace
{
// An NPC that burns like any other and needs nothing else.
class CTestBurnable : public CBaseCombatCharacter
{
public:
	QV_CLASS(CTestBurnable, CBaseCombatCharacter);
	bool IsNPC() const override { return true; }
};
QV_ENTITY_FACTORY(test_burnable_npc, CTestBurnable);
} // namespace

TEST_F(PropsTest, StressFromWhatACharacterLikesDoesNotCount)
{
	// A cube resting on another on the floor: the upper one's weight squeezes the lower.
	CBreakableProp* lower = Spawn("prop_physics", "cube20", Vector(200, 200, 40));
	// Spawned 22 units above a cube 20 high, it drops the last 2 and comes to rest on top. Four
	// times 5 makes it 20 kg.
	CBreakableProp* upper = Spawn("prop_physics", "cube20", Vector(200, 200, 62), {{"massscale", "4"}});
	ASSERT_TRUE(lower && upper);
	// Three seconds for the stack to settle, so that the contacts carry weight and not the force
	// of landing.
	RunTicks(200);
	ASSERT_NEAR(upper->GetAbsOrigin().z - lower->GetAbsOrigin().z, 20.0f, 2.0f) << "stacked";
	auto* character = static_cast<CBaseCombatCharacter*>(CBaseEntity::Create("test_burnable_npc", Vector(400, 0, 100), vec3_angle));
	ASSERT_NE(character, nullptr);
	contactstress_t stress;
	PhysContactStress(lower->VPhysicsGetObject(), lower, &stress);
	EXPECT_TRUE(stress.hasNonStaticStress);
	EXPECT_NEAR(stress.receivedStress, 20.0f, 4.0f) << "squeezed between the floor and the upper cube's 20 kg";
	// For an owner physics does not drive, the floor (no more driven by physics) counts no force: only the
	// upper cube presses, with nothing against it.
	PhysContactStress(lower->VPhysicsGetObject(), character, &stress);
	EXPECT_TRUE(stress.hasNonStaticStress);
	EXPECT_NEAR(stress.receivedStress, 0.0f, 0.5f);
	EXPECT_NEAR(stress.exertedStress, 20.0f, 4.0f);
	// The cube's mass and place stay the same; only the character's attitude towards it changes,
	// so the stress that vanishes was counted on that account.
	character->AddEntityRelationship(upper, D_LI, 0);
	PhysContactStress(lower->VPhysicsGetObject(), character, &stress);
	EXPECT_FALSE(stress.hasNonStaticStress) << "what it likes goes among the ignored contacts";
	EXPECT_NEAR(stress.exertedStress, 0.0f, 0.5f);
}

// An owner that drives its object harder than the contacts press back pushes with it: the unbalanced part
// grows by as much again, less the share the contacts take.
TEST_F(PropsTest, AnObjectDrivenHardPushesRatherThanBeingSqueezed)
{
	CBreakableProp* lower = Spawn("prop_physics", "cube20", Vector(200, 200, 40));
	CBreakableProp* upper = Spawn("prop_physics", "cube20", Vector(200, 200, 62), {{"massscale", "4"}});
	ASSERT_TRUE(lower && upper);
	RunTicks(200);
	auto* character = static_cast<CBaseCombatCharacter*>(CBaseEntity::Create("test_burnable_npc", Vector(400, 0, 100), vec3_angle));
	ASSERT_NE(character, nullptr);
	IPhysicsObject* object = lower->VPhysicsGetObject();
	contactstress_t still;
	// Taken before the object is driven, as the value that the driven result is compared with.
	PhysContactStress(object, character, &still);
	ASSERT_NEAR(still.exertedStress, 20.0f, 4.0f);
	// Driven 100 units sideways at once, at most 1000 a second: far harder than 20 kg presses.
	object->SetShadow(1000.0f, 1000.0f, false, false);
	object->UpdateShadow(lower->GetAbsOrigin() + Vector(100, 0, 0), lower->GetAbsAngles(), false, 0.0f);
	EXPECT_FLOAT_EQ(object->GetShadowDrivingSpeed(), 1000.0f);
	contactstress_t driven;
	PhysContactStress(object, character, &driven);
	// The push adds nearly the same amount again: from 20 the result lies between 38 and 40, short
	// of a full doubling by the share the contacts take.
	EXPECT_GT(driven.exertedStress, 1.9f * still.exertedStress);
	EXPECT_LT(driven.exertedStress, 2.0f * still.exertedStress);
	EXPECT_EQ(driven.receivedStress, 0.0f);
}

TEST_F(PropsTest, AFireOnBreakPropSetsAlightTheNPCsItsBurstReaches)
{
	// The override class keeps the map's health and radius. At 100 units the burst reaches the NPC
	// 50 away and not the one 400 away.
	CBreakableProp* tank = Spawn("prop_physics_override", "layered", Vector(0, 0, 100), {{"health", "5"}, {"ExplodeRadius", "100"}});
	ASSERT_NE(tank, nullptr);
	CBaseEntity* near = CBaseEntity::Create("test_burnable_npc", Vector(50, 0, 100), vec3_angle);
	CBaseEntity* far = CBaseEntity::Create("test_burnable_npc", Vector(400, 0, 100), vec3_angle);
	ASSERT_TRUE(near && far);
	RunTicks(1);
	variant_t empty;
	// The break's own record (no damage type) is what a character's damage filter judges.
	auto filtered = [&](const char* filterName, int type, const Vector& where) {
		CBaseEntity* filter = CreateEntityByName("filter_damage_type");
		filter->KeyValue("targetname", filterName);
		filter->KeyValue("damagetype", std::to_string(type).c_str());
		DispatchSpawn(filter);
		CBaseEntity* npc = CBaseEntity::Create("test_burnable_npc", where, vec3_angle);
		npc->KeyValue("damagefilter", filterName);
		npc->Activate();
		return npc;
	};
	// Both stand 50 units away on opposite sides, well within the burst, so the filter alone
	// decides which of them burns.
	CBaseEntity* onlyBurns = filtered("onlyburns", DMG_BURN, Vector(0, 50, 100));
	CBaseEntity* onlyPlain = filtered("onlyplain", 0, Vector(0, -50, 100));
	tank->AcceptInput("Break", tank, tank, empty, 0);
	EXPECT_TRUE(near->GetFlags() & FL_ONFIRE) << "within the burst's radius";
	EXPECT_FALSE(far->GetFlags() & FL_ONFIRE);
	// The break's record has damage type 0, which a filter for burning refuses and a filter for
	// type 0 accepts.
	EXPECT_FALSE(onlyBurns->GetFlags() & FL_ONFIRE);
	EXPECT_TRUE(onlyPlain->GetFlags() & FL_ONFIRE);
}

TEST_F(PropsTest, PropDebugColoursEachPropsBoxByHowItTakesDamage)
{
	CBreakableProp* whole = Spawn("prop_physics_override", "layered", Vector(0, 0, 100), {{"health", "50"}});
	ASSERT_NE(whole, nullptr);
	std::vector<std::string>& drawn = TestHost().DebugOverlay().m_log;
	// Empties the log, draws the prop once and returns the colour part of the last line, or an
	// empty text when nothing was drawn.
	auto colour = [&](CBaseEntity* prop) {
		drawn.clear();
		prop->DrawDebugGeometryOverlays();
		return drawn.empty() ? std::string() : drawn.back().substr(drawn.back().find(" rgba"));
	};
	EXPECT_EQ(colour(whole), "") << "off until asked";
	{
		qv::LogCapture quiet;
		// Cheats are on just for the one command and go off again, while the drawing it turned on
		// remains.
		HostConsole().ExecuteLine("sv_cheats 1");
		HostConsole().ExecuteLine("prop_debug");
		HostConsole().ExecuteLine("sv_cheats 0");
	}
	// 64 + 95.5 = 159.5, cut down to 159.
	EXPECT_EQ(colour(whole), " rgba 0 159 0 0 0") << "64 + 1.91 x 50 green";
	whole->SetTakeDamage(DAMAGEABLE_EVENTS_ONLY);
	EXPECT_EQ(colour(whole), " rgba 255 255 255 0 0");
	whole->SetTakeDamage(DAMAGEABLE_NO);
	EXPECT_EQ(colour(whole), " rgba 255 0 0 0 0");
	whole->m_debugOverlays = 0;
}

TEST_F(PropsTest, FadingFollowsTheModelAndACopyRampsWithItsSource)
{
	const char* model = "models/tests/layered.mdl";
	CBaseEntity::PrecacheModel(model);
	const StudioHdr* header = modelinfo->GetStudiomodel(modelinfo->GetModel(modelinfo->GetModelIndex(model)));
	ASSERT_NE(header, nullptr);
	const int flags = studio::ReadInt(header, studio::kHdrFlags);
	// The header belongs to the model and is shared by its props, so the bit is set for this one
	// spawn and put back before the next.
	studio::WriteInt(header, studio::kHdrFlags, flags | 0x800);
	CBreakableProp* always = Spawn("prop_physics", "layered", Vector(0, 0, 100), {{"fadescale", "2"}});
	studio::WriteInt(header, studio::kHdrFlags, flags);
	ASSERT_NE(always, nullptr);
	EXPECT_FLOAT_EQ(always->m_flFadeScale, 0.0f) << "a model that is never faded";

	CBreakableProp* source = Spawn("prop_physics", "layered", Vector(100, 0, 100), {{"fadescale", "2"}});
	CBreakableProp* copy = Spawn("prop_physics", "layered", Vector(200, 0, 100), {{"fadescale", "1"}});
	ASSERT_TRUE(source && copy);
	// Carried, it is drawn at any distance; dropped, it ramps back two seconds on.
	source->OnPhysGunPickup(nullptr, 0);
	source->OnPhysGunDrop(nullptr, 0);
	// The drop leaves the scale at 0 for now, with the return to normal waiting in a think.
	ASSERT_FLOAT_EQ(source->m_flFadeScale, 0.0f);
	copy->CopyFadeFrom(source);
	// The copy was spawned with a scale of 1, so the 2 can only have come from the source.
	EXPECT_FLOAT_EQ(copy->m_flDefaultFadeScale, 2.0f);
	EXPECT_FLOAT_EQ(copy->GetNextThink("FadeScaleThink"), source->GetNextThink("FadeScaleThink"))
		<< "the ramp goes on when the source's would";
}
