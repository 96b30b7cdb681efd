// The world's level-wide settings, light styles, decals and switchable lights
// under the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/engine/terrainmod.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/quenlib/commandline.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/ai_behavior_standoff.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/beam.h"
#include "server/effects/sprite.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_game.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/items/items_ammo.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/player/player.h"
#include "server/world/ambient_generic.h"
#include "server/world/cameras.h"
#include "server/world/lights.h"
#include "server/world/logic_test_util.h"
#include "server/world/panexscreen.h"
#include "server/world/presentation_markers.h"
#include "server/world/skycamera.h"
#include "server/world/terrainmod.h"
#include "server/world/world.h"
#include "server/world/world_decals.h"
#include "shared/movement/player_consts.h"
#include "shared/physics/physics_setup.h"
#include "shared/sound/emitsound.h"

namespace
{
// A saved field of an entity by its member name, read through its data table.
template <class T> T SavedField(CBaseEntity* entity, const char* name)
{
	// The walk starts at the entity's most derived data map and follows baseMap, so when a class
	// and its base both list a field of this name, the derived one is found first.
	for (datadesc_t* map = entity->GetDataDescMap(); map; map = map->baseMap)
		for (int i = 0; i < map->dataNumFields; ++i)
		{
			// Entries without a name are passed over before strcmp, which must not be given a null
			// pointer.
			const fielddesc_t& field = map->dataDesc[i];
			if (field.fieldName && !strcmp(field.fieldName, name))
			{
				// The bytes are copied raw, sizeof(T) of them from the field's offset. Nothing
				// compares T with the field's real type, so the caller must ask for the type the
				// entity stores, or one with the same layout, as LightRecord does further down.
				T value;
				memcpy(&value, reinterpret_cast<const char*>(entity) + field.fieldOffset, sizeof(T));
				return value;
			}
		}
	// This marks the test as failed without ending it. The caller goes on with a default value, so
	// further failures after this one may be mere consequences.
	ADD_FAILURE() << "no field " << name;
	return T();
}

// Adds two things to LogicTest: a clock that has already moved off zero and a readable view of the
// light styles the engine was sent.
class PresentationLevelTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		// Thinks due at time 0 wait for the clock to start.
		RunTicks(1);
	}
	CHostEngineServer& Engine() { return TestHost().Engine(); }
	// The styles set since the log was last cleared, "N pattern" each.
	std::vector<std::string> StyleChanges(int style)
	{
		std::vector<std::string> out;
		// The space closes the number. Without it a search for style 3 would also pick up lines of
		// style 33.
		const std::string prefix = std::to_string(style) + " ";
		for (const std::string& line : Engine().m_lightStyleLog)
		{
			if (line.compare(0, prefix.size(), prefix) == 0)
				out.push_back(line.substr(prefix.size()));
		}
		return out;
	}
};

// What these tests check happens while a level starts, so each one calls StartLevel itself and
// picks its own map. The fixture only ends the level afterwards, whether or not the test got to
// its last line.
class WorldMapTest : public ::testing::Test
{
protected:
	void TearDown() override
	{
		// Declared ahead of EndLevel so that it is still capturing while the level shuts down.
		qv::LogCapture quiet;
		TestHost().EndLevel();
	}
};

TEST_F(WorldMapTest, TheWorldSetsItsStylesTitleBoundsAndDecalsAtLevelStart)
{
	// The capture stands outside the block because its text is searched long after the level has
	// started, while the raised developer level is needed only during StartLevel.
	qv::LogCapture log;
	{
		DeveloperVariable developer(2);
		ASSERT_TRUE(TestHost().StartLevel("tests/presentation")) << TestHost().LastError();
	}
	CHostEngineServer& engine = TestHost().Engine();

	// The built-in styles, each set once at level start; 13 and above read "m", 63 is dark.
	EXPECT_EQ(engine.LightStyleOf(0), "m");
	EXPECT_EQ(engine.LightStyleOf(4), "mamamamamama");
	EXPECT_EQ(engine.LightStyleOf(12), "mmnnmmnnnmmnn");
	EXPECT_EQ(engine.LightStyleOf(63), "a");
	// Styles without a built-in pattern are left empty in the engine. The "m" comes from the
	// helper function, which also answers for numbers far past the table, such as 200.
	EXPECT_EQ(engine.LightStyleOf(13), "");
	EXPECT_STREQ(GetDefaultLightstyleString(13), "m");
	EXPECT_STREQ(GetDefaultLightstyleString(200), "m");
	EXPECT_STREQ(GetDefaultLightstyleString(63), "a");
	// In the world's precache, in style order, before any light entity sets its own.
	ASSERT_GE(engine.m_lightStyleLog.size(), 16u);
	// The log starts with the 13 styles 0 to 12 at the indices of the same number. Style 63
	// follows at index 13, and the map's lights come at 14 and 15. The size check above keeps
	// these reads in range.
	for (int i = 0; i <= 12; ++i)
		EXPECT_EQ(engine.m_lightStyleLog[i].substr(0, engine.m_lightStyleLog[i].find(' ')), std::to_string(i));
	EXPECT_EQ(engine.m_lightStyleLog[13], "63 a");
	EXPECT_EQ(engine.m_lightStyleLog[14], "33 mamamamamama");
	EXPECT_EQ(engine.m_lightStyleLog[15], "34 a");

	// Lights: the unnamed one is gone and never set its style; the named ones set theirs.
	EXPECT_EQ(engine.LightStyleOf(40), "");
	EXPECT_EQ(engine.LightStyleOf(33), "mamamamamama");
	EXPECT_EQ(engine.LightStyleOf(34), "a");
	EXPECT_NE(gEntList.FindEntityByName(nullptr, "baked"), nullptr);
	// Null starts the search at the head of the entity list, and handing back the last match
	// continues behind it, so each light is counted once.
	int lights = 0;
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "light"); e;
		 e = gEntList.FindEntityByClassname(e, "light"))
		++lights;
	EXPECT_EQ(lights, 3);

	// The title is announced, cleared for a restore, and handed to a message entity that shows it a second into
	// the level and then goes.
	EXPECT_TRUE(log.Contains("Chapter title: CHAPTER_TWO\n"));
	CWorld* world = GetWorldEntity();
	ASSERT_NE(world, nullptr);
	EXPECT_FALSE(world->m_iszChapterTitle);
	CBaseEntity* title = gEntList.FindEntityByClassname(nullptr, "env_message");
	ASSERT_NE(title, nullptr);
	EXPECT_EQ(title->m_spawnflags & 0x1, 0x1);
	// This fixture has no RunFor, so the seconds are turned into ticks here. With a tick of 0.015
	// s, for example, 1.2 s comes to about 80 ticks, which is past the one second the title waits.
	TestHost().RunTicks(static_cast<int>(1.2f / g_engineGlobals->interval_per_tick));
	EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "env_message"), nullptr) << "shown once";

	// Bounds read as many numbers as given.
	EXPECT_EQ(world->WorldMins(), Vector(-256, -128, 0));
	EXPECT_EQ(world->WorldMaxs(), Vector(256, 256, 128));

	// The unnamed decals went onto the shelf and left; the named one waits.
	ASSERT_EQ(engine.m_staticDecals.size(), 2u);
	// The whole record is compared as text, so entity, model and the low value are checked along
	// with the position. The two marks differ in x and in low.
	EXPECT_EQ(engine.m_staticDecals[0], "decal decals/floor_mark ent=0 model=0 at=(11.0 21.0 64.0) low=0");
	EXPECT_EQ(engine.m_staticDecals[1], "decal decals/floor_mark ent=0 model=0 at=(51.0 21.0 64.0) low=1");
	EXPECT_TRUE(engine.IsDecalPrecached("decals/floor_mark"));
	TestHost().RunTicks(1);
	CBaseEntity* later = gEntList.FindEntityByName(nullptr, "later");
	ASSERT_NE(later, nullptr);
	// A class search from null returns the first infodecal in the list, so an unnamed decal left
	// ahead of the named one would be returned here and fail the check.
	EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "infodecal"), later);
}

// Numbers a level's keys hold that the game cannot read whole are named with the map's file and line; the game
// reads what the key's reader gives (0 here), and a crate kind outside the table counts as the first.
TEST_F(WorldMapTest, KeysWhoseNumbersCannotBeReadAreNamedWithTheMapsLine)
{
	qv::LogCapture log;
	ASSERT_TRUE(TestHost().StartLevel("tests/designer_numbers")) << TestHost().LastError();
	const std::string& warnings = log.Warnings();
	// Each expected text below begins with its line number, so joining it to this prefix checks
	// the file, the line and the wording in one search.
	const std::string file = "maps/tests/designer_numbers.ent:";
	for (const char* said :
		 {"12: the value of \"Aggressiveness\" (\"high\") is not a whole number; the game reads 0\n",
		  "14: the value of \"CustomOddsCover\" (\"often\") is not a whole number; the game reads 0\n",
		  "20: the value of \"waitingtorappel\" (\"yes\") is not a whole number; the game reads 0\n",
		  "25: the value of \"cheapwaterstartdistance\" (\"fast\") is not a number; the game reads 0\n",
		  "32: the value of \"AmmoType\" (\"12\") is not a crate kind (0 to 8); the game reads 0, a "
		  "crate of pistol rounds\n"})
		EXPECT_NE(warnings.find(file + said), std::string::npos) << said << warnings;
	EXPECT_EQ(warnings.find("CustomCoverOnReload"), std::string::npos) << "0.5 is read as the whole number 0";

	// The null check after a static_cast proves only that an entity of that name exists. That it
	// has this class rests on the map, so renaming an entity there must be matched here.
	auto* standoff = static_cast<CAI_StandoffGoal*>(gEntList.FindEntityByName(nullptr, "standoff"));
	ASSERT_NE(standoff, nullptr);
	EXPECT_EQ(standoff->m_aggressiveness, 0);
	EXPECT_FALSE(standoff->m_customParams.fCoverOnReload);
	EXPECT_EQ(standoff->m_customParams.oddsCover, 0);
	auto* climber = dynamic_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, "climber"));
	ASSERT_NE(climber, nullptr);
	EXPECT_FALSE(climber->IsWaitingToRappel());
	auto* water = static_cast<CWaterLODControl*>(gEntList.FindEntityByName(nullptr, "water"));
	ASSERT_NE(water, nullptr);
	EXPECT_FLOAT_EQ(water->GetStartDistance(), 0.0f);
	// The unreadable start distance does not disturb the end distance next to it.
	EXPECT_FLOAT_EQ(water->GetEndDistance(), 1500.0f);
	auto* crate = static_cast<CItem_AmmoCrate*>(gEntList.FindEntityByName(nullptr, "crate"));
	ASSERT_NE(crate, nullptr);
	EXPECT_EQ(crate->m_nAmmoType, 0);
	// The model is that of kind 0 as well, so the stored kind and what the player sees agree.
	EXPECT_STREQ(STRING(crate->GetModelName()), "models/items/ammocrate_bullets.mdl");
}

TEST_F(WorldMapTest, ARestoredLevelShowsNoTitleAndKeepsItsLightsAndSounds)
{
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().StartLevel("tests/presentation")) << TestHost().LastError();
	}
	CBaseEntity* lamp = gEntList.FindEntityByName(nullptr, "lamp");
	ASSERT_NE(lamp, nullptr);
	variant_t empty;
	// The lamp is switched off before saving so that its state differs from the one it spawns
	// with. If the save lost that state, the lamp would come back lit and the Toggle below would
	// leave style 33 at "a".
	lamp->AcceptInput("TurnOff", lamp, lamp, empty, 0);
	// Capturing starts only now, after the first level start, so the search for the title sees the
	// save and the load alone.
	qv::LogCapture log;
	{
		DeveloperVariable developer(2);
		ASSERT_TRUE(TestHost().SaveGame("presentation_roundtrip")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("presentation_roundtrip")) << TestHost().LastError();
		// The test ends the restore itself, still inside the block, so that whatever this step
		// prints at developer level 2 is captured too.
		CServerGameDLL::EndRestoreEntities();
	}
	EXPECT_FALSE(log.Contains("Chapter title"));
	ASSERT_NE(GetWorldEntity(), nullptr);
	EXPECT_FALSE(GetWorldEntity()->m_iszChapterTitle);
	// The light came back switched off, and switches on with its pattern.
	lamp = gEntList.FindEntityByName(nullptr, "lamp");
	// The lamp was looked up again because the pointer taken before the load may belong to an
	// entity that is gone.
	ASSERT_NE(lamp, nullptr);
	lamp->AcceptInput("Toggle", lamp, lamp, empty, 0);
	EXPECT_EQ(TestHost().Engine().LightStyleOf(33), "mamamamamama");
}

TEST_F(WorldMapTest, AMapWithoutATitleAnnouncesNone)
{
	qv::LogCapture log;
	// Level 2 is also what the first test uses when it finds the title line. At a lower level the
	// absence of the line would prove less.
	DeveloperVariable developer(2);
	ASSERT_TRUE(TestHost().StartLevel("office1"));
	EXPECT_FALSE(log.Contains("Chapter title"));
}

TEST_F(PresentationLevelTest, ANamedDecalWaitsForItsTriggerThenLeaves)
{
	CBaseEntity* decal = Make("infodecal", "mark", {{"texture", "decals/floor_mark"}, {"origin", "0 0 1"}});
	ASSERT_NE(decal, nullptr);
	// Empties the record of temporary entities, so what is found afterwards comes from this decal.
	ClearEffectLines();
	RunFor(0.5f);
	EXPECT_TRUE(TempEntLines("te BSPDecal").empty());
	// The decal removes itself after it is triggered, which would leave a raw pointer dangling.
	// The handle reads as null once the entity is gone.
	const EHANDLE handle = decal;
	Fire(decal, "Activate");
	EXPECT_EQ(TempEntLines("te BSPDecal").size(), 1u);
	RunFor(0.3f);
	EXPECT_EQ(handle.Get(), nullptr);
	// A triggered decal goes out as a temporary entity. The engine's list of static decals, which
	// the unnamed ones use at level start, stays empty.
	EXPECT_TRUE(Engine().m_staticDecals.empty());

	// A decal the engine cannot find removes itself.
	qv::LogCapture log;
	// Make gives null when the entity did not outlive its own spawn. Other tests here read a
	// refused entity the same way.
	EXPECT_EQ(Make("infodecal", nullptr, {{"texture", ""}}), nullptr);
}

TEST_F(PresentationLevelTest, AProjectedDecalThrowsItsMarkOnceAndGoes)
{
	// Unnamed: thrown at activation, as part of what a joining client is sent first, and gone.
	ClearEffectLines();
	// Kept as a handle because the entity is expected to be gone one tick later.
	const EHANDLE at = Make("info_projecteddecal", nullptr,
							{{"texture", "decals/floor_mark"}, {"Distance", "96"}, {"angles", "90 0 0"}});
	RunTicks(1);
	EXPECT_EQ(at.Get(), nullptr);
	ASSERT_EQ(TempEntLines("te ProjectedDecal").size(), 1u);
	EXPECT_NEAR(TempEntValue(TempEntLines("te ProjectedDecal")[0], "m_flDistance"), 96.0f, 1.5f);

	// Named: nothing until triggered, then the mark and, a moment later, no entity.
	CBaseEntity* named = Make("info_projecteddecal", "spray", {{"texture", "decals/floor_mark"}, {"Distance", "64"}});
	ASSERT_NE(named, nullptr);
	const EHANDLE handle = named;
	ClearEffectLines();
	RunFor(0.5f);
	EXPECT_TRUE(TempEntLines("te ProjectedDecal").empty());
	Fire(named, "Activate");
	EXPECT_EQ(TempEntLines("te ProjectedDecal").size(), 1u);
	EXPECT_NE(handle.Get(), nullptr);
	RunFor(0.3f);
	EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(PresentationLevelTest, DecalsSkipWhatCarriesNoMarks)
{
	// One mask serves each row of the table, so the class name and the hidden flag are what makes
	// the answers differ.
	const int kDecalTestMask = 0x0200400B;
	// The rows fix how names are matched: prop_physics is skipped while prop_physics_multiplayer
	// is hit, so comparing only the start of that name would fail. The two func_brush rows show
	// that the same class takes marks when visible and none when hidden.
	struct Case
	{
		const char* className;
		bool hidden;
		bool hit;
	} cases[] = {
		{"weapon_anything", false, false}, {"item_battery", false, false}, {"prop_physics", false, false},
		{"prop_ragdoll", false, false},	   {"npc_bullseye", false, false}, {"prop_physics_multiplayer", false, true},
		{"func_brush", false, true},	   {"func_brush", true, false},
	};
	CTestEntity* source = CreateTestEntity("source");
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.className);
		CTestEntity* target = CreateTestEntity();
		ASSERT_NE(target, nullptr);
		// A plain test entity takes on the class name under test. The filter can then be asked
		// about a weapon or an NPC without spawning a real one.
		target->SetClassname(c.className);
		target->SetSolid(SHAPE_BBOX);
		if (c.hidden)
			target->AddEffects(EFFECTF_NODRAW);
		// The first argument is the entity the trace comes from. The last check in the loop relies
		// on it, since the filter must turn that entity down whatever the target is.
		CTraceFilterValidForDecal filter(source, 0);
		EXPECT_EQ(filter.ShouldHitEntity(target, kDecalTestMask), c.hit);
		EXPECT_FALSE(filter.ShouldHitEntity(source, kDecalTestMask)) << "nor the decal itself";
		UTIL_RemoveImmediate(target);
	}
}

TEST_F(PresentationLevelTest, TheWorldIsSilentInCollisionsAndTellsClientsWhenItStartsDark)
{
	CWorld* world = GetWorldEntity();
	ASSERT_NE(world, nullptr);
	CTestEntity* crate = CreateTestEntity("crate");
	crate->SetMoveType(MOVETYPE_VPHYSICS);
	// The crate needs a body of its own, because the collision event carries physics objects
	// beside the entities.
	IPhysicsObject* crateBody = PhysModelCreateBox(crate, Vector(-8, -8, -8), Vector(8, 8, 8), Vector(0, 0, 64), false);
	crate->VPhysicsSetObject(crateBody);
	gamevcollisionevent_t event;
	event.pEntities[0] = world;
	event.pEntities[1] = crate;
	// The world may have no physics object in this level. The crate's body then fills its place,
	// so neither pointer in the event is null.
	event.pObjects[0] = world->VPhysicsGetObject() ? world->VPhysicsGetObject() : crateBody;
	event.pObjects[1] = crateBody;
	event.isCollision = true;
	event.surfaceProps[0] = event.surfaceProps[1] = physprops->GetSurfaceIndex("wood");
	event.collisionSpeed = 400.0f;
	event.deltaCollisionTime = 1.0f;
	auto& plays = TestHost().EngineSound().m_plays;

	// The crate sounds the knock; the world, for its part, adds nothing.
	plays.clear();
	// The number is the receiver's own place in the event: 1 for the crate, 0 for the world
	// further down. It has to agree with the order in pEntities.
	crate->VPhysicsCollision(1, &event);
	RunTicks(1);
	const size_t crateSounds = plays.size();
	// This must hold before the world is tried. If these event values made no sound for the crate,
	// silence from the world would prove nothing.
	ASSERT_GT(crateSounds, 0u);
	plays.clear();
	world->VPhysicsCollision(0, &event);
	// A very large friction energy is passed, so the world's silence cannot come from the scrape
	// being too weak.
	world->VPhysicsFriction(event.pObjects[0], 1.0e6f, event.surfaceProps[0], event.surfaceProps[1]);
	RunTicks(1);
	EXPECT_TRUE(plays.empty());

	// The changed flag is cleared first, so that finding it set later can only come from the calls
	// in between. Writing the value already held must leave it clear, and writing the opposite
	// must set it.
	world->edict()->m_fStateFlags &= ~FL_EDICT_CHANGED;
	world->SetStartDark(world->GetStartDark());
	EXPECT_EQ(world->edict()->m_fStateFlags & FL_EDICT_CHANGED, 0) << "no change, no news";
	world->SetStartDark(!world->GetStartDark());
	EXPECT_NE(world->edict()->m_fStateFlags & FL_EDICT_CHANGED, 0);
	world->SetStartDark(!world->GetStartDark());
}

TEST_F(PresentationLevelTest, EveryKindOfSpawnPointCanBePlaced)
{
	for (const char* className : {"info_player_start", "info_player_deathmatch", "info_player_coop"})
	{
		CBaseEntity* spot = Make(className, nullptr, {{"origin", "64 32 0"}});
		ASSERT_NE(spot, nullptr) << className;
		EXPECT_EQ(spot->GetAbsOrigin(), Vector(64, 32, 0)) << className;
	}
}

TEST_F(PresentationLevelTest, LightsSwitchAndFadeTheirStyle)
{
	// No pattern key is given, so the lamp falls back to "m" when on. Off is "a".
	auto* lamp = static_cast<CLight*>(Make("light", "lamp", {{"style", "32"}}));
	ASSERT_NE(lamp, nullptr);
	EXPECT_EQ(Engine().LightStyleOf(32), "m");
	Fire(lamp, "TurnOff");
	EXPECT_EQ(Engine().LightStyleOf(32), "a");
	Fire(lamp, "TurnOn");
	EXPECT_EQ(Engine().LightStyleOf(32), "m");
	lamp->Use(m_probe, m_probe, USEMODE_ON, 0.0f); // already on: nothing
	lamp->Use(m_probe, m_probe, USEMODE_TOGGLE, 0.0f);
	// This also proves the call before the toggle did nothing. Had USEMODE_ON flipped the lamp,
	// the toggle would have brought it back to "m".
	EXPECT_EQ(Engine().LightStyleOf(32), "a");

	// A fade from "a" to "mmnmm": one letter every tenth of a second, then the whole pattern.
	Fire(lamp, "SetPattern", "a");
	// Cleared after the pattern was set to "a", so the record holds the steps of the fade and not
	// its starting point.
	Engine().m_lightStyleLog.clear();
	Fire(lamp, "FadeToPattern", "mmnmm");
	RunFor(2.0f);
	// From "a" to the first letter of the target, "m", there are eleven letters in between, b to
	// l. The twelfth step sends the whole pattern instead of a lone "m". Twelve steps of a tenth
	// of a second take 1.2 s, well inside the two seconds run.
	const std::vector<std::string> expected = {"b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "mmnmm"};
	EXPECT_EQ(StyleChanges(32), expected);

	// A fade to the same first letter sets the pattern on the first think.
	Engine().m_lightStyleLog.clear();
	Fire(lamp, "FadeToPattern", "mzzz");
	RunFor(0.5f);
	// The lamp stands at "m" after the previous fade, and the new pattern also begins with "m".
	// There is no letter to step through, so a single change is recorded.
	EXPECT_EQ(StyleChanges(32), std::vector<std::string>{"mzzz"});

	// A baked style ignores use but its inputs still set it.
	auto* baked = static_cast<CLight*>(Make("light", "baked", {{"style", "0"}}));
	ASSERT_NE(baked, nullptr);
	Engine().m_lightStyleLog.clear();
	baked->Use(m_probe, m_probe, USEMODE_TOGGLE, 0.0f);
	EXPECT_TRUE(StyleChanges(0).empty());
	Fire(baked, "TurnOff");
	EXPECT_EQ(StyleChanges(0), std::vector<std::string>{"a"});

	// An unnamed light could not be switched by any input, and it does not survive its spawn.
	EXPECT_EQ(Make("light", nullptr, {{"style", "35"}}), nullptr);
}

TEST_F(PresentationLevelTest, LightGlowsClampTheirDistances)
{
	qv::LogCapture log;
	// One distance lies above the limit of 65535 and one below it, so the log must name the first
	// and stay silent about the second.
	CBaseEntity* glow = Make("env_lightglow", "glow", {{"MaxDist", "70000"}, {"OuterMaxDist", "100"}});
	ASSERT_NE(glow, nullptr);
	EXPECT_TRUE(log.Contains("env_lightglow maxdist too large (70000 should be 65535).\n"));
	EXPECT_FALSE(log.Contains("outermaxdist"));
	// The input takes a colour and not text, so the value is packed in a variant and sent with
	// FireValue instead of Fire.
	variant_t colour;
	colour.SetColor32(10, 20, 30, 255);
	FireValue(glow, "Color", colour);
	EXPECT_EQ(glow->m_clrRender.r, 10);
}
} // namespace

namespace
{
class AmbientTest : public PresentationLevelTest
{
protected:
	CAmbientGeneric* MakeAmbient(const char* name, const KeyList& keys)
	{
		// An ambient sound without a message is refused at spawn, as the last case of the next
		// test shows. A sound is therefore put in front of whatever keys the test adds.
		KeyList all = {{"message", "ambient/hum.wav"}};
		all.insert(all.end(), keys.begin(), keys.end());
		// A static_cast of null stays null, so a refused entity can still be recognised by the
		// caller.
		return static_cast<CAmbientGeneric*>(Make("ambient_generic", name, all));
	}
	// Returns the engine's own list by reference, so calling clear() on the result empties the
	// record itself.
	std::vector<CHostEngineServer::AmbientMessage>& Messages() { return Engine().m_ambientMessages; }
};

TEST_F(AmbientTest, KeysBecomeLevelsAndRates)
{
	struct Case
	{
		KeyList keys;
		int soundLevel;
		int spinup;
		int fadeout;
		int volstart;
	};
	// The expected rates follow (101 - key) * 64 with the key held to at most 100: 100 and 150
	// both give 64, 1 gives 6400 and 50 gives 3264. Zero or less means no ramp. The start volume
	// counts in tens up to 10, so 4 becomes 40 and 30 becomes 100. Spawn flag 1 gives level 0 even
	// with a radius of 1250.
	const Case cases[] = {
		{{{"radius", "1250"}}, 70, 0, 0, 0},
		{{{"radius", "36"}, {"spinup", "100"}}, 40, 64, 0, 0},
		{{{"radius", "1250"}, {"spawnflags", "1"}, {"spinup", "1"}}, 0, 6400, 0, 0},
		{{{"radius", "0"}, {"spinup", "150"}, {"fadeout", "-3"}, {"volstart", "4"}}, 0, 64, 0, 40},
		{{{"radius", "500"}, {"fadeout", "50"}, {"volstart", "30"}}, 62, 0, 3264, 100},
	};
	for (const Case& c : cases)
	{
		CAmbientGeneric* ambient = MakeAmbient(nullptr, c.keys);
		ASSERT_NE(ambient, nullptr);
		EXPECT_EQ(ambient->SoundLevel(), c.soundLevel) << c.keys[0].second;
		EXPECT_EQ(ambient->Modulation().spinupsav, c.spinup) << c.keys.size();
		EXPECT_EQ(ambient->Modulation().fadeoutsav, c.fadeout);
		EXPECT_EQ(ambient->Modulation().volstart, c.volstart);
	}
	// Without a level the sound carries everywhere; with one it carries past its radius.
	EXPECT_EQ(MakeAmbient(nullptr, {{"radius", "0"}})->MaxRadius(), -1.0f);
	EXPECT_GT(MakeAmbient(nullptr, {{"radius", "300"}})->MaxRadius(), 300.0f);

	qv::LogCapture log;
	// Made without MakeAmbient on purpose of the missing message, so the entity is refused and its
	// name and position are printed.
	EXPECT_EQ(Make("ambient_generic", "mute", {{"origin", "1 2 3"}}), nullptr);
	EXPECT_TRUE(log.Contains("Empty ambient_generic (mute) at 1.00, 2.00, 3.00\n"));
}

TEST_F(AmbientTest, APlayingSoundSendsItsSourceButNotItself)
{
	CBaseEntity* horn = Make("info_target", "horn", {{"origin", "0 0 0"}});
	CAmbientGeneric* ambient = MakeAmbient("siren", {{"SourceEntityName", "horn"}, {"radius", "1250"}});
	ASSERT_TRUE(ambient && horn);
	ambient->Activate();
	// The sound has to be playing before SetTransmit is asked, since the check concerns a sound in
	// progress.
	ASSERT_TRUE(ambient->IsActive());
	// The check structure holds only a pointer to this bit set, so the set must be declared first
	// and live until the bits have been read.
	CEdictBitSet transmit;
	TransmitCheck info;
	info.m_pTransmitEdict = &transmit;
	ambient->SetTransmit(&info, false);
	// The horn is where the sound comes from, so a client needs the horn. The ambient_generic
	// itself stays on the server.
	EXPECT_TRUE(transmit.Get(horn->entindex()));
	EXPECT_FALSE(transmit.Get(ambient->entindex()));
}

TEST_F(AmbientTest, ACyclicSpinUpClimbsWithEachToggleThenHolds)
{
	CAmbientGeneric* ambient = MakeAmbient("motor", {{"preset", "23"}, {"health", "10"}});
	ASSERT_NE(ambient, nullptr);
	EXPECT_TRUE(ambient->IsActive());
	// The sound starts at pitch 75 and spawning already counts as the first step, which gives 111.
	EXPECT_EQ(ambient->Modulation().pitchrun, 111);
	EXPECT_EQ(ambient->Modulation().pitch, 75);
	// Each toggle adds 36, a fifth of the 180 between 75 and 255: 111, 147, 183, 219, 255. At 255
	// further toggles change nothing, which the repeated values check.
	const int expected[] = {147, 183, 219, 255, 255, 255, 255};
	for (int step : expected)
	{
		Fire(ambient, "ToggleSound");
		EXPECT_EQ(ambient->Modulation().pitchrun, step);
		// For this kind of sound a toggle means one step up and not off, so it must remain active
		// throughout.
		EXPECT_TRUE(ambient->IsActive());
	}
	Fire(ambient, "StopSound");
	// StopSound does not end a cyclic sound either.
	EXPECT_TRUE(ambient->IsActive());

	// The spin-up climbs a quarter-step of 832/256 per think up to the running pitch.
	RunFor(30.0f);
	// One think adds 832/256 = 3.25, so the 180 from 75 to 255 take 56 thinks (180 / 3.25 = 55.4).
	// The last step would pass 255 and is held there.
	EXPECT_EQ(ambient->Modulation().pitch, 255);
	ASSERT_FALSE(Messages().empty());
	EXPECT_EQ(Messages().back().pitch, 255);
	EXPECT_EQ(Messages().back().flags & SND_CHANGE_PITCH, SND_CHANGE_PITCH);
}

TEST_F(AmbientTest, AFadingSoundWindsDownAndStops)
{
	// By the rules of the table above, volstart 2 begins at volume 20 and fadeout 60 becomes a
	// rate of (101 - 60) * 64 = 2624.
	CAmbientGeneric* ambient =
		MakeAmbient("fan", {{"health", "10"}, {"volstart", "2"}, {"fadein", "1"}, {"fadeout", "60"}});
	ASSERT_NE(ambient, nullptr);
	RunFor(1.0f);
	Messages().clear();
	RunFor(20.0f);
	// Health 10 is a running volume of 100, and the fade-in has reached it by now.
	EXPECT_EQ(ambient->Modulation().vol, 100);
	// Emptied right before the toggle, so the check below can show that the toggle itself sends
	// nothing.
	Messages().clear();

	Fire(ambient, "ToggleSound");
	// The sound counts as inactive from the moment it is switched off, although it is still heard
	// until the fade-out ends.
	EXPECT_FALSE(ambient->IsActive());
	EXPECT_TRUE(Messages().empty()); // no stop yet: the volume winds down first
	RunFor(20.0f);
	// At least two messages are needed because the next line reads the one before the last. With
	// fewer, the unsigned index would wrap around.
	ASSERT_GE(Messages().size(), 2u);
	// The message before the stop must already be quiet. A sound cut off at full volume would also
	// end in SND_STOP but fail here.
	EXPECT_LT(Messages()[Messages().size() - 2].volume, 0.3f);
	EXPECT_EQ(Messages().back().flags, SND_STOP);

	// "Volume" is clamped to 10, then counted in percent.
	Fire(ambient, "PlaySound");
	EXPECT_TRUE(ambient->IsActive());
	variant_t loud;
	loud.SetFloat(12.0f);
	FireValue(ambient, "Volume", loud);
	// The input 12 is held to 10 and multiplied by ten, giving 100, and the message carries the
	// same as 1.0.
	EXPECT_EQ(ambient->Modulation().vol, 100);
	EXPECT_EQ(Messages().back().flags, SND_CHANGE_VOL);
	EXPECT_FLOAT_EQ(Messages().back().volume, 1.0f);
	// The number is clamped before it becomes an integer: halves count, and any size is taken.
	loud.SetFloat(5.5f);
	FireValue(ambient, "Volume", loud);
	// 5.5 times ten is 55. Cutting 5.5 down to a whole number first would have given 50.
	EXPECT_EQ(ambient->Modulation().vol, 55);
	// A float this large does not fit an int, and converting it is undefined in C++. Clamping has
	// to come first, and it gives 255.
	loud.SetFloat(1e20f);
	FireValue(ambient, "Pitch", loud);
	EXPECT_EQ(ambient->Modulation().pitch, 255);

	// A client that lost its sounds hears every playing ambient sound again.
	Messages().clear();
	RestartAmbientSounds();
	// One ambient sound is playing in this level, so one message is expected.
	ASSERT_EQ(Messages().size(), 1u);
	// The sound is sent again as a volume change and not as a plain start.
	EXPECT_EQ(Messages()[0].flags, SND_CHANGE_VOL);
	EXPECT_EQ(Messages()[0].sample, "ambient/hum.wav");
}

TEST_F(AmbientTest, TheOscillatorBendsPitchAroundItsBase)
{
	CAmbientGeneric* ambient = MakeAmbient("wobble", {{"health", "10"}, {"pitch", "100"}, {"lfotype", "1"},
													 {"lforate", "100"}, {"lfomodpitch", "50"}});
	ASSERT_NE(ambient, nullptr);
	EXPECT_EQ(ambient->Modulation().pitch, 101); // a pitch that will bend is never sent as 100
	Messages().clear();
	RunFor(3.0f);
	// Both extremes are counted over the messages sent. With a wave of 0 to 255 around 128 and a
	// depth of 50 percent, the top adds (255 - 128) * 50 / 100 = 63 and the bottom takes away 64,
	// so the base of 101 is sent as 164 and as 37.
	int high = 0, low = 0;
	for (const auto& m : Messages())
	{
		high += m.pitch == 164;
		low += m.pitch == 37;
	}
	EXPECT_GT(high, 0);
	EXPECT_GT(low, 0);
	// The bend goes into what is sent. The stored pitch stays at its base, or the swings would add
	// up from think to think.
	EXPECT_EQ(ambient->Modulation().pitch, 101);
}
} // namespace

namespace
{
// The items are made by the game through their factory, out of the test's reach, so the
// constructor counts in a global. It keeps its value between tests, and a test must zero it before
// counting.
int g_equipItemsMade = 0;

// An item a player can be given any number of times: counts how often it was made.
class CTestEquipItem : public CTestLogical
{
public:
	QV_CLASS(CTestEquipItem, CTestLogical);
	CTestEquipItem() { ++g_equipItemsMade; }
};
} // namespace

// Registers the class under the name that the keys of game_player_equip use below to ask for it.
QV_ENTITY_FACTORY(test_equip_item, CTestEquipItem);

namespace
{
// Adds one connected player in client slot 1 to the running level, along with helpers to hold
// buttons, fire inputs with a chosen activator and read user messages.
class PlayerRuleTest : public PresentationLevelTest
{
protected:
	void SetUp() override
	{
		PresentationLevelTest::SetUp();
		// Past the first seconds of a new game, where commands are not read.
		m_developer = cvar->FindVar("developer");
		// The variable outlives the test, so its old value is kept for TearDown. It is read before
		// the first ASSERT because TearDown runs even when SetUp stops early.
		m_oldDeveloper = m_developer->GetInt();
		m_developer->SetValueInt(1);
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Tester"));
		m_player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		ASSERT_NE(m_player, nullptr);
		// Joining sends messages of its own. They are dropped here, so Sent reports what the test
		// itself caused.
		TestHost().Clients().Messages().clear();
	}
	void TearDown() override
	{
		m_developer->SetValueInt(m_oldDeveloper);
		// The client leaves while the level is still up, before the base class takes it down.
		TestHost().Clients().Disconnect(1, "done");
		PresentationLevelTest::TearDown();
	}
	// Gives copies in the order sent, so a result stays valid after the message list has been
	// cleared.
	std::vector<HostUserMessage> Sent(const char* name)
	{
		std::vector<HostUserMessage> found;
		for (const HostUserMessage& message : TestHost().Clients().Messages())
			if (message.name == name)
				found.push_back(message);
		return found;
	}
	// Replaces the whole set of buttons in the player's next command, so Hold(0) lets go of
	// whatever was held.
	void Hold(int buttons) { TestHost().Clients().NextCommand(1).buttons = buttons; }
	// Inputs that depend on who set them off need a chosen activator. The caller is the probe and
	// the input carries no value.
	void Press(CBaseEntity* entity, const char* input, CBaseEntity* activator)
	{
		entity->AcceptInput(input, activator, m_probe, variant_t(), 0);
	}

	CBasePlayer* m_player = nullptr;
	ConVar* m_developer = nullptr;
	int m_oldDeveloper = 0;
};

TEST_F(PlayerRuleTest, ScoreKeepsAPlayerAtZeroUnlessAllowedBelow)
{
	struct Case
	{
		const char* spawnflags;
		int before;
		int after;
	};
	// Each row applies -5 points. Without the flag, 3 stops at 0 and 10 drops to 5, while a score
	// already below zero stays at -2 and is not lifted to 0. With flag 1 the sum is taken as it
	// is: 3 becomes -2 and -2 becomes -7.
	const Case cases[] = {
		{"0", 3, 0}, {"0", -2, -2}, {"0", 10, 5}, {"1", 3, -2}, {"1", -2, -7},
	};
	for (const Case& c : cases)
	{
		CBaseEntity* score = Make("game_score", "score", {{"points", "-5"}, {"spawnflags", c.spawnflags}});
		ASSERT_NE(score, nullptr);
		m_player->ResetFragCount();
		// Passing true allows a negative score, without which the rows starting at -2 could not be
		// set up.
		m_player->AddPoints(c.before, true);
		Press(score, "ApplyScore", m_player);
		EXPECT_EQ(m_player->FragCount(), c.after) << "flags " << c.spawnflags << " from " << c.before;
		// Nobody but a player scores: the probe is no player.
		Press(score, "ApplyScore", m_probe);
		// Use is tried next to the input because both ways lead to the same scoring, and both must
		// turn down an activator that is no player.
		score->Use(m_probe, m_probe, USEMODE_TOGGLE, 0.0f);
		EXPECT_EQ(m_player->FragCount(), c.after);
		UTIL_Remove(score);
	}
}

TEST_F(PlayerRuleTest, TextReachesTheSinglePlayerWhoeverSetItOff)
{
	CBaseEntity* text = Make("game_text", "greeting",
							 {{"message", "Welcome in"}, {"color", "255 128 7000"}, {"holdtime", "3"}, {"channel", "2"}});
	ASSERT_NE(text, nullptr);
	Press(text, "Display", m_probe);
	std::vector<HostUserMessage> hud = Sent("HudMsg");
	ASSERT_EQ(hud.size(), 1u);
	// The probe set it off, yet the message goes to client 1, the one player there is.
	EXPECT_EQ(hud[0].recipients, std::vector<int>{1});
	// The bytes are copied into a string by range, so zero bytes inside the message do not cut the
	// search short.
	const std::string bytes(hud[0].bytes.begin(), hud[0].bytes.end());
	EXPECT_NE(bytes.find("Welcome in"), std::string::npos);
	// The third colour value keeps its low byte (7000 & 255 = 88); a missing alpha is 0.
	EXPECT_EQ(hud[0].bytes[0], 2); // channel
	// The length 4 has to be given because the last byte is zero, and a string built from the
	// literal alone would end before it. The bytes are 255, 128, 88 and 0.
	EXPECT_NE(bytes.find(std::string("\xff\x80\x58\x00", 4)), std::string::npos);

	// Behind a closed master it says nothing.
	CBaseEntity* gated = Make("game_text", "gated", {{"message", "hidden"}, {"master", "nobody"}});
	TestHost().Clients().Messages().clear();
	{
		qv::LogCapture log;
		Press(gated, "Display", m_player); // a missing master counts as open, with a warning
		EXPECT_TRUE(log.Contains("Master was null or not a master!"));
	}
	EXPECT_EQ(Sent("HudMsg").size(), 1u);
}

TEST_F(PlayerRuleTest, EquipGivesEachItemItsCount)
{
	// The "#1" and "#2" endings let the same class appear under two keys and are not part of the
	// class name.
	CBaseEntity* equip = Make("game_player_equip", "kit",
							  {{"test_equip_item#1", "2"}, {"test_equip_item#2", "0"}, {"spawnflags", "1"}});
	ASSERT_NE(equip, nullptr);
	// Zeroed only after the kit exists, so the count covers what the kit hands out.
	g_equipItemsMade = 0;
	equip->Touch(m_player); // use only: touching gives nothing
	EXPECT_EQ(g_equipItemsMade, 0);
	equip->Use(m_probe, m_probe, USEMODE_TOGGLE, 0.0f); // not a player
	EXPECT_EQ(g_equipItemsMade, 0);
	equip->Use(m_player, m_probe, USEMODE_TOGGLE, 0.0f);
	// A count of 2 gives two items and a count of 0 still gives one, three in all. The activator
	// is what counts: with the player first and the probe as caller, the items are given.
	EXPECT_EQ(g_equipItemsMade, 3);
}

TEST_F(PlayerRuleTest, ControlCaptureTurnsKeysIntoOutputs)
{
	m_player->SetAbsOrigin(Vector(0, 0, 0));
	// An output value reads target, input, parameter, delay and number of firings, with -1 for no
	// limit. Where the parameter is left empty the output's own value arrives, so XAxis is heard
	// as "console:1". A FieldOfView of -1 is a cosine no view direction falls below, so looking
	// away cannot end this control.
	CBaseEntity* ui = Make("game_ui", "console",
						   {{"origin", "200 0 40"},
							{"FieldOfView", "-1"},
							{"spawnflags", "96"},
							{"PressedMoveRight", "probe,Hear,right,0,-1"},
							{"XAxis", "probe,Hear,,0,-1"},
							{"PlayerOff", "probe,Hear,off,0,-1"}});
	ASSERT_NE(ui, nullptr);
	CBaseCombatWeapon* weapon = static_cast<CBaseCombatWeapon*>(m_player->GiveNamedItem("weapon_testgun"));
	ASSERT_NE(weapon, nullptr);
	m_player->Weapon_Switch(weapon);
	RunTicks(2);
	// The weapon must really be in hand first. Otherwise finding no active weapon during the
	// control would mean nothing.
	ASSERT_EQ(m_player->GetActiveWeapon(), weapon);

	Press(ui, "Activate", m_player);
	EXPECT_TRUE(m_player->GetFlags() & FL_UICONTROL);
	EXPECT_EQ(m_player->GetActiveWeapon(), nullptr);
	EXPECT_TRUE(m_player->m_Local.m_iHideHUD & 0x1);

	// Nobody else takes or ends the control (the host's single slot stands in for a second player).
	Press(ui, "Activate", m_probe);
	Press(ui, "Deactivate", m_probe);
	EXPECT_TRUE(m_player->GetFlags() & FL_UICONTROL);

	// Gives the outputs fired by taking control a tick to arrive, so that the clear below catches
	// them.
	RunTicks(1);
	Heard().clear();
	Hold(0x400);
	RunTicks(4);
	// Four ticks with the key held give one press and one axis value, since outputs fire when
	// something changes and not on each tick.
	EXPECT_EQ(Heard(), (std::vector<std::string>{"console:right", "console:1"}));
	Heard().clear();
	Hold(0x400 | 0x200); // both: right wins
	RunTicks(2);
	// Right was already held and the axis stays at 1, so there is no change to report when the
	// second key joins in.
	EXPECT_TRUE(Heard().empty());
	Hold(0);
	RunTicks(2);
	EXPECT_EQ(Heard(), std::vector<std::string>{"console:0"});

	Heard().clear();
	Press(ui, "Deactivate", m_player);
	EXPECT_FALSE(m_player->GetFlags() & FL_UICONTROL);
	// The same weapon comes back into the player's hand, and below the HUD bit is cleared again.
	EXPECT_EQ(m_player->GetActiveWeapon(), weapon);
	EXPECT_FALSE(m_player->m_Local.m_iHideHUD & 0x1);
	RunTicks(1);
	// Ending the control sends the axis as 0 although it was at 0 already, so whatever it drives
	// is left at rest.
	EXPECT_EQ(Heard(), (std::vector<std::string>{"console:off", "console:0"}));
}

TEST_F(PlayerRuleTest, ControlEndsWhenThePlayerLooksAwayOrJumps)
{
	m_player->SetAbsOrigin(Vector(0, 0, 0));
	// FieldOfView is the cosine of the largest angle allowed, so 0.5 means 60 degrees. The player
	// looks along x, towards the console.
	CBaseEntity* ui = Make("game_ui", "turret",
						   {{"origin", "200 0 40"}, {"FieldOfView", "0.5"}, {"spawnflags", "256"},
							{"PlayerOff", "probe,Hear,off,0,-1"}, {"PlayerOn", "probe,Hear,on,0,-1"}});
	ASSERT_NE(ui, nullptr);
	TestHost().Clients().NextCommand(1).viewAngles = QAngle(0, 0, 0);
	RunTicks(2);
	Press(ui, "Activate", m_player);
	RunTicks(3);
	EXPECT_EQ(Heard(), std::vector<std::string>{"turret:on"});

	// Turning 70 degrees away is past a cosine of 0.5.
	TestHost().Clients().NextCommand(1).viewAngles = QAngle(0, 70, 0);
	RunTicks(3);
	// The cosine of 70 degrees is 0.34, below the limit of 0.5. The earlier "on" is still in the
	// list because it was not cleared.
	EXPECT_EQ(Heard(), (std::vector<std::string>{"turret:on", "turret:off"}));

	// Again, and a jump ends it.
	TestHost().Clients().NextCommand(1).viewAngles = QAngle(0, 0, 0);
	// The player has to be looking back at the console before control is taken again, because the
	// old angles would end it by themselves and hide the effect of the jump.
	RunTicks(2);
	Heard().clear();
	Press(ui, "Activate", m_player);
	RunTicks(2);
	Hold(0x2);
	RunTicks(3);
	EXPECT_EQ(Heard(), (std::vector<std::string>{"turret:on", "turret:off"}));
}
} // namespace

namespace
{
TEST_F(PlayerRuleTest, APointMessageShowsWhileThePlayerIsNear)
{
	CBaseEntity* message = Make("point_message", "sign", {{"origin", "0 0 64"}, {"radius", "100"}, {"message", "Exit"}});
	ASSERT_NE(message, nullptr);
	// The line the overlay records is matched in full, index, colour and text included. It is
	// built once while the entity exists, so it can still be searched for after the removal.
	const std::string line = "entitytext " + std::to_string(message->entindex()) + " line 0 rgba 255 255 255 255 0 Exit";
	// Clears the overlay's log, runs a single tick and looks for the line, so the answer tells
	// whether the text was drawn in that tick. Each call therefore moves the level on by one tick.
	auto shown = [&]
	{
		std::vector<std::string>& log = TestHost().DebugOverlay().m_log;
		log.clear();
		RunTicks(1);
		return std::find(log.begin(), log.end(), line) != log.end();
	};
	m_player->SetAbsOrigin(Vector(0, 0, 0));
	// After each change of the player's position or flags the test waits before looking, since the
	// text need not follow him on the very next tick.
	RunTicks(12);
	EXPECT_TRUE(shown());

	// No target: the text keeps its last state however far the player goes.
	m_player->AddFlag(FL_NOTARGET);
	m_player->SetAbsOrigin(Vector(300, 0, 0));
	RunTicks(12);
	EXPECT_TRUE(shown());
	m_player->RemoveFlag(FL_NOTARGET);
	RunTicks(12);
	// The player has not moved since the last check. With the flag gone he counts again, and 300
	// units is outside the radius of 100.
	EXPECT_FALSE(shown());

	m_player->SetAbsOrigin(Vector(0, 0, 0));
	Fire(message, "Disable");
	RunTicks(12);
	EXPECT_FALSE(shown());
	Fire(message, "Enable");
	// After Enable the text is back within one tick, without the longer wait used above.
	EXPECT_TRUE(shown());

	// A removed message leaves the list the draw pass walks.
	UTIL_Remove(message);
	EXPECT_FALSE(shown());
}
} // namespace

namespace
{
TEST_F(PresentationLevelTest, ACameraChangesItsFieldOfViewInSteps)
{
	auto* camera = static_cast<CPointCamera*>(Make("point_camera", "cam", {{"FOV", "90"}}));
	ASSERT_NE(camera, nullptr);
	EXPECT_TRUE(camera->IsOn());
	// Being on and being active are separate states: on means the camera may be used, active means
	// a monitor in view is showing it. A new camera with no monitor is on but inactive.
	EXPECT_FALSE(camera->IsActive());

	// The value holds the new field of view and the seconds to get there. From 90 to 40 in 2 s is
	// 25 degrees a second.
	Fire(camera, "ChangeFOV", "40 2");
	std::vector<float> seen;
	// Fifty rounds of 0.05 s are 2.5 s, more than the change needs. The limit keeps the test from
	// looping forever if the camera does not arrive.
	for (int i = 0; i < 50 && camera->GetFOV() > 40.0f; ++i)
	{
		RunFor(0.05f);
		seen.push_back(camera->GetFOV());
	}
	ASSERT_GE(seen.size(), 3u);
	// Two samples inside the change are compared, so the exact moment it began does not matter: 25
	// * 0.05 = 1.25 degrees.
	EXPECT_NEAR(seen[1] - seen[0], -1.25f, 0.01f); // 25 degrees a second in 0.05 s steps
	EXPECT_FLOAT_EQ(camera->GetFOV(), 40.0f);
	RunFor(0.5f);
	// Half a second later the value still stands at 40, so the change ended there and did not run
	// past it.
	EXPECT_FLOAT_EQ(camera->GetFOV(), 40.0f);

	Fire(camera, "ChangeFOV", "");
	RunFor(0.5f);
	EXPECT_FLOAT_EQ(camera->GetFOV(), 40.0f);

	// A duration of 0 sets the field of view at once.
	Fire(camera, "ChangeFOV", "75 0");
	EXPECT_FLOAT_EQ(camera->GetFOV(), 75.0f);
	RunFor(0.5f);
	EXPECT_FLOAT_EQ(camera->GetFOV(), 75.0f);
}

TEST_F(PresentationLevelTest, TheNewestSkyCameraIsTheCurrentOne)
{
	CBaseEntity* first = Make("sky_camera", "sky1", {{"origin", "1 2 3"}, {"scale", "16"}});
	CBaseEntity* second =
		Make("sky_camera", "sky2", {{"origin", "4 5 6"}, {"use_angles", "1"}, {"angles", "0 90 0"}});
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(GetCurrentSkyCamera(), second);
	EXPECT_EQ(GetCurrentSkyCamera()->m_skyboxData.origin, Vector(4, 5, 6));
	// A yaw of 90 looks along +y, and the fog's primary direction is the opposite of where the
	// camera faces, hence -1.
	EXPECT_NEAR(GetCurrentSkyCamera()->m_skyboxData.fog.dirPrimary.y, -1.0f, 1e-4f);
	UTIL_Remove(second);
	// UTIL_Remove takes effect with a later tick, unlike UTIL_RemoveImmediate, so the list of sky
	// cameras is looked at after one.
	RunTicks(1);
	EXPECT_EQ(GetCurrentSkyCamera(), first);
	EXPECT_EQ(first->FindSkyCamera(), first);
}

TEST_F(PlayerRuleTest, MonitorsSwitchTheirCamerasOnWhileSeen)
{
	auto* lobby = static_cast<CPointCamera*>(Make("point_camera", "lobby_cam", {{"origin", "0 300 64"}}));
	auto* hall = static_cast<CPointCamera*>(Make("point_camera", "hall_cam", {{"origin", "300 0 64"}}));
	CBaseEntity* monitor = Make("func_monitor", "screen", {{"origin", "64 0 32"}, {"target", "lobby_cam"}});
	ASSERT_NE(monitor, nullptr);
	RunTicks(2);
	// The monitor targets this camera and is in the player's view, which makes the camera active.
	// No monitor shows the other one.
	EXPECT_TRUE(lobby->IsActive());
	EXPECT_FALSE(hall->IsActive());

	// A camera that is off stays inactive whatever monitor shows it.
	Fire(lobby, "SetOff");
	RunTicks(2);
	EXPECT_FALSE(lobby->IsActive());
	Fire(hall, "SetOnAndTurnOthersOff");
	// The lobby camera is already on when it turns the others off, so the input must reach the
	// others even when it changes nothing about its own camera.
	Fire(lobby, "SetOn");
	Fire(lobby, "SetOnAndTurnOthersOff");
	EXPECT_TRUE(lobby->IsOn());
	EXPECT_FALSE(hall->IsOn());
	RunTicks(2);
	EXPECT_TRUE(lobby->IsActive());

	// A hidden monitor shows nothing.
	monitor->AddEffects(EFFECTF_NODRAW);
	RunTicks(2);
	EXPECT_FALSE(lobby->IsActive());
	monitor->RemoveEffects(EFFECTF_NODRAW);

	// Another camera by name; a name that is no camera leaves the monitor without a link.
	Fire(hall, "SetOn");
	// The hall camera was switched off by the lobby's input earlier, so it had to be turned on
	// before the monitor could make it active.
	Fire(monitor, "SetCamera", "hall_cam");
	RunTicks(2);
	EXPECT_TRUE(hall->IsActive());
	EXPECT_FALSE(lobby->IsActive());
	// The probe exists but is no camera. The old link is dropped rather than kept, so the hall
	// camera goes inactive.
	Fire(monitor, "SetCamera", "probe");
	RunTicks(2);
	EXPECT_FALSE(hall->IsActive());
	EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "info_camera_link"), nullptr);

	Fire(monitor, "SetCamera", "hall_cam");
	RunTicks(1);
	ASSERT_NE(gEntList.FindEntityByClassname(nullptr, "info_camera_link"), nullptr);
	UTIL_Remove(monitor);
	RunTicks(2);
	// The link belongs to the monitor and goes with it. If it stayed behind, the hall camera would
	// remain active with nothing showing it.
	EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "info_camera_link"), nullptr);
	EXPECT_FALSE(hall->IsActive());
}

// Monitors are seen from where the view is: the view entity's area, the player's only without one.
TEST_F(PlayerRuleTest, MonitorsAreSeenFromTheAreaOfTheViewEntity)
{
	auto* lobby = static_cast<CPointCamera*>(Make("point_camera", "lobby_cam", {{"origin", "0 300 64"}}));
	CBaseEntity* monitor = Make("func_monitor", "screen", {{"origin", "64 0 32"}, {"target", "lobby_cam"}});
	CBaseEntity* eye = Make("point_camera", "eye_cam", {{"origin", "100 0 64"}});
	ASSERT_TRUE(lobby && monitor && eye);
	// The monitor and the eye share a room of their own; the player stands outside it.
	TestHost().Engine().SetAreaBoxes({{Vector(0, -100, 0), Vector(200, 100, 200), 2}});
	// The box runs from 0 to 200 in x, which takes in the monitor at 64 and the eye at 100 but not
	// the player at -500.
	m_player->SetAbsOrigin(Vector(-500, 0, 0));
	RunTicks(2);
	EXPECT_FALSE(lobby->IsActive()) << "the player's area does not reach the monitor's";
	m_player->SetViewEntity(eye);
	RunTicks(2);
	EXPECT_TRUE(lobby->IsActive()) << "the view is in the monitor's room";
	// Going back to the player's own eyes must close the view again, so an area remembered from
	// the view entity would fail here.
	m_player->SetViewEntity(nullptr);
	RunTicks(2);
	EXPECT_FALSE(lobby->IsActive());
	// The host is shared between tests, so the area boxes are taken away again.
	TestHost().Engine().SetAreaBoxes({});
}

TEST_F(PlayerRuleTest, TheScreenshotTourRefusesANameThatWouldRunCommands)
{
	// Kept as a string of its own because CreateCmdLine is about to replace the line it came from.
	const std::string oldLine = CommandLine()->GetCmdLine();
	// The switch is present while the cameras spawn, and set a second time around the run.
	CommandLine()->CreateCmdLine("qvhost -makedevshots");
	CBaseEntity* good = Make("point_devshot_camera", "shot1", {{"cameraname", "lobby"}, {"FOV", "60"}});
	// The quote in this name would close the argument of the screenshot command, and what follows
	// the semicolon would be read as a command of its own.
	CBaseEntity* bad = Make("point_devshot_camera", "shot2", {{"cameraname", "x\"; quit; \""}});
	// Put back before the ASSERT lines, which leave the test at once when they fail and would
	// otherwise leave the changed command line to later tests.
	CommandLine()->CreateCmdLine(oldLine.c_str());
	ASSERT_NE(good, nullptr);
	ASSERT_NE(bad, nullptr);
	std::vector<std::string>& sent = TestHost().Engine().m_clientCommands;
	sent.clear();
	qv::LogCapture log;
	CommandLine()->CreateCmdLine("qvhost -makedevshots");
	RunFor(20.0f);
	CommandLine()->CreateCmdLine(oldLine.c_str());
	// Each recorded line starts with the client's number, so this one went to client 1.
	EXPECT_NE(std::find(sent.begin(), sent.end(), "1: devshots_screenshot \"lobby\""), sent.end());
	for (const std::string& line : sent)
		EXPECT_EQ(line.find("quit"), std::string::npos) << line;
	EXPECT_TRUE(log.Contains("no screenshot taken"));
	// The move to the next map comes once for the whole tour and not once for each camera, even
	// though one of the two took no picture.
	EXPECT_EQ(std::count(sent.begin(), sent.end(), "1: devshots_nextmap"), 1);
}
} // namespace

namespace
{
TEST_F(PresentationLevelTest, AGunTargetRidesItsCornersUntilShotDown)
{
	qv::LogCapture quiet; // the target has no brush model here
	// The first corner holds the target for two seconds and leads to the second, which has no
	// target of its own and so ends the path.
	Make("path_corner", "c1", {{"origin", "100 0 0"}, {"target", "c2"}, {"wait", "2"}, {"OnPass", "probe,Hear,c1,0,-1"}});
	Make("path_corner", "c2", {{"origin", "100 100 0"}, {"OnPass", "probe,Hear,c2,0,-1"}});
	CBaseEntity* target = Make("func_guntarget", "duck",
							   {{"target", "c1"}, {"speed", "200"}, {"health", "30"}, {"OnDeath", "probe,Hear,dead,0,-1"}});
	ASSERT_NE(target, nullptr);
	EXPECT_EQ(target->GetAbsOrigin(), Vector(100, 0, 0)); // placed on its first corner
	EXPECT_EQ(target->GetTakeDamage(), 0);

	Fire(target, "Start");
	// The target can be hurt only while it is running, and death sets this back to 0.
	EXPECT_EQ(target->GetTakeDamage(), 2);
	RunFor(0.2f);
	// The target already stands on the first corner, so starting counts as passing it and OnPass
	// fires right away.
	EXPECT_EQ(Heard(), std::vector<std::string>{"c1:c1"});
	// Two seconds at the first corner, then half a second to the next.
	RunFor(1.5f);
	EXPECT_EQ(target->GetAbsOrigin(), Vector(100, 0, 0));
	// After 1.7 s it still waited. This brings the time to 3.2 s, past the two seconds of waiting
	// and the half second that 100 units take at a speed of 200.
	RunFor(1.5f);
	EXPECT_EQ(Heard(), (std::vector<std::string>{"c1:c1", "c2:c2"}));
	EXPECT_EQ(target->GetAbsOrigin(), Vector(100, 100, 0));

	CTakeDamageInfo hit(m_probe, m_probe, 20.0f, 0);
	target->OnTakeDamage(hit);
	EXPECT_EQ(target->GetHealth(), 10);
	target->OnTakeDamage(hit);
	// The second hit would take 10 down to -10, and health is held at 0.
	EXPECT_EQ(target->GetHealth(), 0);
	EXPECT_EQ(target->GetTakeDamage(), 0);
	target->OnTakeDamage(hit); // dead targets take no more
	RunTicks(1);
	EXPECT_EQ(Heard().back(), "duck:dead");
	EXPECT_EQ(std::count(Heard().begin(), Heard().end(), "duck:dead"), 1);

	// "Start" on a chain refills the health.
	target->KeyValue("target", "c1");
	Fire(target, "Start");
	EXPECT_EQ(target->GetHealth(), 30);
}

TEST_F(PresentationLevelTest, ABlendingCyclerOvershootsItsBoundByOneStep)
{
	qv::LogCapture log;
	CBaseEntity* cycler = Make("cycler_blender", "blend",
							   {{"model", "models/npc_sample.mdl"}, {"lowboundary", "0"}, {"highboundary", "100"}});
	ASSERT_NE(cycler, nullptr);
	// The first part covers the wait before blending starts, and the rest leaves time for 23 steps
	// of a tenth of a second, as many values as are read below.
	RunFor(1.2f + 0.1f * 23.0f);
	std::vector<int> blends;
	size_t at = 0;
	const std::string& text = log.Text();
	while ((at = text.find("Current Blend: ", at)) != std::string::npos)
	{
		// Stepping past the label does two jobs: atoi starts at the number, and the next search
		// cannot find the same label again.
		at += strlen("Current Blend: ");
		blends.push_back(atoi(text.c_str() + at));
	}
	ASSERT_GE(blends.size(), 23u);
	const std::vector<int> start(blends.begin(), blends.begin() + 3);
	EXPECT_EQ(start, (std::vector<int>{5, 10, 15}));
	EXPECT_EQ(blends[19], 100);
	// The blend moves in fives, so the twentieth value is 100. It turns round only after it has
	// gone past the bound, which gives 105 before 100 and 95.
	EXPECT_EQ(blends[20], 105);
	EXPECT_EQ(blends[21], 100);
	EXPECT_EQ(blends[22], 95);

	// Without bounds, or without a model, there is no cycler.
	EXPECT_EQ(Make("cycler_blender", nullptr, {{"model", "models/npc_sample.mdl"}}), nullptr);
	EXPECT_EQ(Make("cycler", nullptr, {{"origin", "1 2 3"}}), nullptr);
	EXPECT_TRUE(log.Contains("cycler at 1 2 3 missing modelname\n"));
}

TEST_F(PresentationLevelTest, WorldItemsMakeOnlyTheTypesTheyKnow)
{
	qv::LogCapture log;
	EXPECT_EQ(Make("world_items", "old", {{"type", "3"}}), nullptr);
	EXPECT_TRUE(log.Contains("unable to create world_item 3\n"));
	EXPECT_EQ(log.Warnings().find("world_item"), std::string::npos) << "printed, not a warning";

	// The spawner is replaced by the item it makes, so the result of Make is ignored and the
	// battery is looked up by its class. Name, target, flags and origin must carry over.
	Make("world_items", "cell", {{"type", "44"}, {"target", "door"}, {"spawnflags", "6"}, {"origin", "10 20 30"}});
	CBaseEntity* battery = gEntList.FindEntityByClassname(nullptr, "item_battery");
	ASSERT_NE(battery, nullptr);
	EXPECT_STREQ(STRING(battery->GetEntityName()), "cell");
	EXPECT_STREQ(STRING(battery->m_target), "door");
	EXPECT_EQ(battery->m_spawnflags, 6) << "the spawner's flags, whatever the item's spawn made of its own";
	EXPECT_EQ(battery->GetLocalOrigin(), Vector(10, 20, 30));
}
} // namespace

namespace
{
TEST_F(PresentationLevelTest, ASpotlightBuildsItsBeamOnceAndKeepsItsWidthInBounds)
{
	qv::LogCapture log;
	DeveloperVariable developer(2);
	CBaseEntity* spot = Make("point_spotlight", "spot",
							 {{"origin", "0 0 100"}, {"angles", "90 0 0"}, {"spawnflags", "3"}, {"SpotlightWidth", "150"},
							  {"SpotlightLength", "200"}});
	ASSERT_NE(spot, nullptr);
	// The width is cut to 102.3, and the later width check starts from that value.
	EXPECT_TRUE(log.Contains("point_spotlight (spot) has an invalid spotlight width 150.0 (max 102.3).\n"));
	EXPECT_EQ(spot->ShouldTransmit(nullptr), FL_EDICT_PVSCHECK) << "sent to those who can see where it stands";
	CBaseEntity* beam = gEntList.FindEntityByClassname(nullptr, "beam");
	auto* end = static_cast<CSpotlightEnd*>(gEntList.FindEntityByClassname(nullptr, "spotlight_end"));
	ASSERT_NE(beam, nullptr);
	ASSERT_NE(end, nullptr);
	// Straight down to the floor: 100 of 200 units, so half the width; no dynamic light (flag 2).
	EXPECT_NEAR(end->GetAbsOrigin().z, 0.0f, 0.5f);
	// The beam is cut at 100 of its 200 units, so its end is 102.3 * 100 / 200 = 51.15 wide.
	EXPECT_NEAR(static_cast<CBeam*>(beam)->GetEndWidth(), 51.15f, 0.2f);
	EXPECT_EQ(end->m_flLightScale, 0.0f);
	EXPECT_EQ(spot->GetNextThinkTick(), -1); // a static spotlight never thinks

	// Taken before the light goes off because the beam is removed along with its end, and the
	// plain pointer would be left dangling.
	const EHANDLE beamHandle = beam;
	Fire(spot, "LightOff");
	RunTicks(1);
	EXPECT_EQ(beamHandle.Get(), nullptr);
	EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "spotlight_end"), nullptr);

	CBaseEntity* bad = Make("point_spotlight", "bad", {{"SpotlightLength", "-4"}, {"SpotlightWidth", "0"}});
	ASSERT_NE(bad, nullptr);
	// Lengths and widths of zero or less are replaced by defaults, and the spotlight is still
	// made.
	EXPECT_TRUE(log.Contains("point_spotlight (bad) has an invalid spotlight length <= 0, setting to 500\n"));
	EXPECT_TRUE(log.Contains("point_spotlight (bad) has an invalid spotlight width <= 0, setting to 10\n"));
}

TEST_F(PresentationLevelTest, ShadowControlTakesAnglesOverADirection)
{
	struct Case
	{
		KeyList keys;
		Vector direction;
	};
	// In the second row the direction comes after the angles and still loses, so angles win by
	// rule and not by being read last. A direction from the keys or the default is stored at the
	// length given, not scaled to 1.
	const Case cases[] = {
		{{{"angles", "0 0 0"}}, Vector(0.150f, 0.087f, -0.985f)},
		{{{"angles", "0 0 0"}, {"direction", "1 2 3"}}, Vector(0.150f, 0.087f, -0.985f)},
		{{{"direction", "1 2 3"}}, Vector(1, 2, 3)},
		{{}, Vector(0.2f, 0.2f, -2.0f)},
	};
	for (const Case& c : cases)
	{
		CBaseEntity* control = Make("shadow_control", nullptr, c.keys);
		ASSERT_NE(control, nullptr);
		const Vector got = SavedField<Vector>(control, "m_shadowDirection");
		EXPECT_NEAR(got.x, c.direction.x, 0.001f);
		EXPECT_NEAR(got.y, c.direction.y, 0.001f);
		EXPECT_NEAR(got.z, c.direction.z, 0.001f);
	}
	// The reach's second name and the colour are inputs that write their fields.
	CBaseEntity* control = Make("shadow_control", nullptr, {});
	// SetDistance has no field of its own name. It writes the same maximum distance that is read
	// back here.
	Fire(control, "SetDistance", "200");
	EXPECT_FLOAT_EQ(SavedField<float>(control, "m_flShadowMaxDist"), 200.0f);
	Fire(control, "color", "10 20 30 40");
	const color32 colour = SavedField<color32>(control, "m_shadowColor");
	EXPECT_EQ(colour.r, 10);
	EXPECT_EQ(colour.a, 40);
}

TEST_F(PresentationLevelTest, APanelScreenKeepsItsNameSizeAndMaterial)
{
	auto* screen = static_cast<CPanexScreen*>(Make("panex_screen", "panel",
												   {{"panelname#2", "door_panel"},
													{"width#1", "-32"},
													{"height", "16"},
													{"overlaymaterial#3", "no/such_material"}}));
	ASSERT_NE(screen, nullptr);
	// The number after "#" is dropped from the key's name, so "panelname#2" sets the panel name.
	EXPECT_STREQ(screen->GetPanelName(), "door_panel");
	// The overlay was precached, so the material table knows it; a screen without one shows none.
	EXPECT_NE(screen->m_nOverlayMaterial, CPanexScreen::kNoOverlayMaterial);
	auto* plain = static_cast<CPanexScreen*>(Make("panex_screen", "plain", {{"panelname", "door_panel"}}));
	EXPECT_EQ(plain->m_nOverlayMaterial, CPanexScreen::kNoOverlayMaterial);
	// Two screens with the same panel name share one index, so the name is stored once in a common
	// table.
	EXPECT_EQ(plain->m_nPanelName, screen->m_nPanelName);
	// A width of -32 stretches the box to the other side of the origin. Its corners are sorted so
	// that the minimum stays below the maximum: -32 to 0 in x, and a tenth of a unit to either
	// side in z.
	EXPECT_EQ(screen->CollisionProp()->OBBMins(), Vector(-32, 0, -0.1f));
	EXPECT_EQ(screen->CollisionProp()->OBBMaxs(), Vector(0, 16, 0.1f));
	EXPECT_TRUE(screen->IsActive());
	Fire(screen, "SetInactive");
	EXPECT_FALSE(screen->IsActive());
	Fire(screen, "SetActive");
	EXPECT_TRUE(screen->IsActive());

	// The new screen is attached to the first one, which becomes its move parent, at attachment 3.
	CPanexScreen* attached = CreatePanexScreen("panex_screen", "ammo_counter", screen, m_probe, 3);
	ASSERT_NE(attached, nullptr);
	EXPECT_STREQ(attached->GetPanelName(), "ammo_counter");
	EXPECT_EQ(attached->GetMoveParent(), screen);
	EXPECT_EQ(attached->m_nAttachmentIndex, 3);
	// What a screen sits on sends it (a view model its screens); the screen never sends itself.
	EXPECT_EQ(attached->ShouldTransmit(nullptr), FL_EDICT_DONTSEND);
	EXPECT_EQ(screen->ShouldTransmit(nullptr), FL_EDICT_PVSCHECK);
}

TEST_F(PresentationLevelTest, ASpeakerNeedsItsRulesAndCanStartSilent)
{
	qv::LogCapture log;
	// This speaker is not refused during its spawn. It complains at once and removes itself
	// shortly after, which is why a handle is checked later.
	const EHANDLE mute = Make("env_speaker", "mute", {{"origin", "1 2 3"}});
	EXPECT_TRUE(log.Contains("'speaker' entity with no Level/Sentence! at: 1.000000, 2.000000, 3.000000\n"));
	RunFor(0.3f);
	EXPECT_EQ(mute.Get(), nullptr);

	CBaseEntity* speaker = Make("env_speaker", "pa",
								{{"rulescript", "scripts/talker/response_rules.txt"}, {"spawnflags", "1"},
								 {"concept", "announce"}, {"delaymin", "1"}, {"delaymax", "2"}});
	ASSERT_NE(speaker, nullptr);
	EXPECT_NE(speaker->GetResponseSystem(), nullptr);
	// Spawn flag 1 starts the speaker silent. A next think of -1 means none is due, so it waits
	// for TurnOn.
	EXPECT_EQ(speaker->GetNextThinkTick(), -1);
	Fire(speaker, "TurnOn");
	RunFor(0.3f);
	// The announcement took both talk semaphores for five seconds.
	EXPECT_EQ(g_FriendlyTalkSemaphore.m_hOwner.Get(), speaker);
	EXPECT_EQ(g_HostileTalkSemaphore.m_hOwner.Get(), speaker);
	// Up to 0.3 s of the five seconds have passed by now, so at least about 4.7 must remain.
	EXPECT_GT(g_FriendlyTalkSemaphore.m_flReleaseTime, g_engineGlobals->curtime + 4.5f);
	Fire(speaker, "Toggle");
	EXPECT_EQ(speaker->GetNextThinkTick(), -1);

	CBaseEntity* light = Make("env_particlelight", "glow", {});
	EXPECT_NE(light, nullptr);
}

// The speaker's pauses, the random oscillator of an ambient sound and the wreckage's smoke
// draw from the engine's random stream, as every other entity of the level does.
TEST_F(PresentationLevelTest, SpeakersOscillatorsAndWreckageDrawFromTheEnginesStream)
{
	// A second generator with the same seed foretells what the entities draw. It works only if the
	// draws here match theirs in order, kind and range, and nothing else draws from the engine's
	// stream in between.
	CHostRandom replay;
	enginerandom->SetSeed(2468);
	replay.SetSeed(2468);
	CBaseEntity* speaker = Make("env_speaker", "pa", {{"rulescript", "scripts/talker/response_rules.txt"}});
	ASSERT_NE(speaker, nullptr);
	EXPECT_NEAR(speaker->GetNextThink(), g_engineGlobals->curtime + replay.RandomFloat(5.0f, 15.0f), 0.016f);
	// Removed before the next seeding so that its later pauses take no numbers from the stream.
	UTIL_Remove(speaker);
	RunTicks(1);

	// Preset 21 oscillates at random: a new output each time the wave reaches its top.
	enginerandom->SetSeed(1357);
	replay.SetSeed(1357);
	auto* hum = static_cast<CAmbientGeneric*>(
		Make("ambient_generic", "hum", {{"message", "ambient/hum.wav"}, {"preset", "21"}, {"health", "10"}}));
	ASSERT_NE(hum, nullptr);
	RunFor(4.0f); // the wave stands at its top at the 17th and 18th thinks
	// The 17th think uses up this first draw. The 18th replaces it with the second, and that is
	// the value left to read.
	replay.RandomInt(0, 255);
	EXPECT_EQ(hum->Modulation().lfomult, replay.RandomInt(0, 255));
	UTIL_Remove(hum);
	RunTicks(1);

	CBaseEntity* wreck = Make("cycler_wreckage", "wreck", {{"model", "models/npc_sample.mdl"}, {"origin", "0 0 8"}});
	ASSERT_NE(wreck, nullptr);
	Vector mins, maxs;
	// The box is read before seeding because its corners are the ranges for the smoke's position.
	wreck->CollisionProp()->WorldSpaceAABB(&mins, &maxs);
	enginerandom->SetSeed(97531);
	replay.SetSeed(97531);
	ClearEffectLines();
	// Long enough for one think only, since a second one would add another smoke line and draw
	// more numbers.
	RunFor(0.15f); // its first think
	const std::vector<std::string> smoke = TempEntLines("te Smoke");
	ASSERT_EQ(smoke.size(), 1u);
	// Each draw has a statement of its own so that the order is fixed: x, y, z, then the scale and
	// the frame rate below. Drawn inside a single call, the order of the arguments would be up to
	// the compiler.
	const float x = replay.RandomFloat(mins.x, maxs.x);
	const float y = replay.RandomFloat(mins.y, maxs.y);
	const float z = replay.RandomFloat(mins.z, maxs.z);
	EXPECT_NEAR(TempEntValue(smoke[0], "m_vecOrigin", 0), x, 0.07f) << smoke[0];
	EXPECT_NEAR(TempEntValue(smoke[0], "m_vecOrigin", 1), y, 0.07f) << smoke[0];
	EXPECT_NEAR(TempEntValue(smoke[0], "m_vecOrigin", 2), z, 0.07f) << smoke[0];
	EXPECT_NEAR(TempEntValue(smoke[0], "m_fScale"), 5.0f + replay.RandomFloat(0.0f, 4.9f), 0.11f) << smoke[0];
	EXPECT_EQ(TempEntValue(smoke[0], "m_nFrameRate"), 8 + replay.RandomInt(0, 3)) << smoke[0];
}

TEST_F(PlayerRuleTest, TerrainChangesLiftPlayersAndSetThemBack)
{
	m_player->SetAbsOrigin(Vector(0, 0, 0));
	CTerrainModParams record;
	record.m_vCenter = Vector(10, 20, 0);
	record.m_flRadius = 50.0f;
	record.m_Flags = 1;
	// The player stands about 22 units from the centre, inside the radius of 50, so the change
	// concerns him. The ground is the same afterwards, and he must end at the height he started
	// from.
	TerrainMod_Apply(1, record);
	ASSERT_EQ(Engine().m_terrainMods.size(), 1u);
	EXPECT_EQ(Engine().m_terrainMods[0], "terrain 1 at=(10.0 20.0 0.0) radius=50 flags=1");
	EXPECT_NEAR(m_player->GetAbsOrigin().z, 0.0f, 0.01f);
}
} // namespace

namespace
{
TEST_F(PresentationLevelTest, ASmokeStackTakesItsMaterialWindAndLights)
{
	struct Case
	{
		const char* material;
		const char* stored;
	};
	// The extension is added when it is missing and an existing one is left alone, whatever its
	// case. With no material given the stored name stays empty, yet a model index is still
	// expected.
	const Case cases[] = {
		{"effects/steam", "effects/steam.vmt"},
		{"effects/Steam.VMT", "effects/Steam.VMT"},
		{nullptr, nullptr},
	};
	for (const Case& c : cases)
	{
		KeyList keys = {{"WindAngle", "90"}, {"WindSpeed", "20"}};
		if (c.material)
			keys.push_back({"SmokeMaterial", c.material});
		qv::LogCapture quiet;
		CBaseEntity* stack = Make("env_smokestack", "chimney", keys);
		ASSERT_NE(stack, nullptr);
		const string_t stored = SavedField<string_t>(stack, "m_strMaterialModel");
		if (c.stored)
			EXPECT_STRCASEEQ(STRING(stored), c.stored); // the string pool ignores case
		else
			EXPECT_FALSE(stored);
		EXPECT_GT(SavedField<int>(stack, "m_iMaterialModel"), 0);
		// The wind is the speed turned by the angle: at 90 degrees a speed of 20 has nothing in x
		// and 20 in y.
		const Vector wind = SavedField<Vector>(stack, "m_vWind");
		EXPECT_NEAR(wind.x, 0.0f, 1e-4f);
		EXPECT_NEAR(wind.y, 20.0f, 1e-4f);
		UTIL_Remove(stack);
	}
	EXPECT_EQ(TestHost().Engine().m_models.Find("particle/SmokeStack.vmt") > 0, true);

	// The lights that name the stack light it, colours scaled to 0..1.
	Make("env_particlelight", "sun", {{"PSName", "Chimney2"}, {"Color", "255 128 0"}, {"Directional", "1"},
									  {"Intensity", "800"}, {"origin", "0 0 300"}});
	Make("env_particlelight", "room", {{"PSName", "other"}, {"Color", "0 0 255"}});
	// The stack is made after the lights that name it. Its name matches "Chimney2" in spite of the
	// different case, and the light for "other" must leave the ambient record dark.
	CBaseEntity* lit = Make("env_smokestack", "chimney2", {{"SmokeMaterial", "effects/steam"}});
	ASSERT_NE(lit, nullptr);
	// Each light record: position, colour, intensity.
	struct LightRecord
	{
		// SavedField copies raw bytes into this struct, so the order and the types of these seven
		// floats must match the record inside the entity.
		float pos[3];
		float colour[3];
		float intensity;
	};
	const LightRecord directional = SavedField<LightRecord>(lit, "m_DirLight");
	const LightRecord ambient = SavedField<LightRecord>(lit, "m_AmbientLight");
	EXPECT_NEAR(directional.colour[0], 1.0f, 1e-5f);
	// 128 / 255 = 0.50196.
	EXPECT_NEAR(directional.colour[1], 0.50196f, 1e-5f);
	EXPECT_NEAR(directional.colour[2], 0.0f, 1e-5f);
	EXPECT_FLOAT_EQ(directional.pos[2], 300.0f);
	EXPECT_FLOAT_EQ(directional.intensity, 800.0f);
	EXPECT_FLOAT_EQ(ambient.intensity, 0.0f);
}
} // namespace


namespace
{
TEST_F(PresentationLevelTest, AMaterialControlIsSentOnlyWithItsParent)
{
	CBaseEntity* control = Make("material_modify_control", "glow_control",
								{{"materialName", std::string(300, 'm').c_str()}, {"materialVar", "$alpha"}});
	ASSERT_NE(control, nullptr);
	EXPECT_EQ(control->ShouldTransmit(nullptr), FL_EDICT_DONTSEND);
	CBaseEntity* camera = Make("point_camera", "cam", {});
	control->SetParent(camera);
	// With a parent the control gives whatever answer the parent gives, so making the camera
	// active below changes the control's answer as well.
	EXPECT_EQ(control->ShouldTransmit(nullptr), camera->ShouldTransmit(nullptr));
	static_cast<CPointCamera*>(camera)->SetActive(true);
	EXPECT_EQ(control->ShouldTransmit(nullptr), FL_EDICT_ALWAYS);
}
} // namespace

namespace
{
TEST_F(PlayerRuleTest, AZoneCountsThePlayersInsideIt)
{
	// The zone needs a brush of the map's own: this test's map has one.
	TestHost().Clients().Disconnect(1, "new level");
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
		ASSERT_TRUE(TestHost().StartLevel("tests/presentation")) << TestHost().LastError();
		RunTicks(1);
	}
	// The old probe ended with its level. A new one of the same name is needed, or the zone's
	// outputs would have no target.
	m_probe = Make("logic_probe", "probe");
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Tester"));
	m_player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(m_player, nullptr);
	CBaseEntity* zone = Make("game_zone_player", "zone",
							 {{"model", "*1"},
							  {"OnPlayerInZone", "probe,Hear,in,0,-1"},
							  {"OnPlayerOutZone", "probe,Hear,out,0,-1"},
							  {"PlayersInCount", "probe,Hear,,0,-1"},
							  {"PlayersOutCount", "probe,Hear,,0,-1"}});
	ASSERT_NE(zone, nullptr);
	EXPECT_TRUE(zone->IsEffectActive(EFFECTF_NODRAW));

	m_player->SetAbsOrigin(Vector(-150, -150, 0));
	Heard().clear();
	Fire(zone, "CountPlayersInZone");
	RunTicks(1);
	// The player's own output comes first, then the number inside, then the number outside: one
	// in, none out.
	EXPECT_EQ(Heard(), (std::vector<std::string>{"zone:in", "zone:1", "zone:0"}));

	m_player->SetAbsOrigin(Vector(150, -150, 0));
	Heard().clear();
	Fire(zone, "CountPlayersInZone");
	RunTicks(1);
	EXPECT_EQ(Heard(), (std::vector<std::string>{"zone:out", "zone:0", "zone:1"}));

	// Standing on its top, the player's hull only touches the zone: he is not in it.
	m_player->SetAbsOrigin(Vector(-150, -150, 60));
	Heard().clear();
	Fire(zone, "CountPlayersInZone");
	RunTicks(1);
	EXPECT_EQ(Heard(), (std::vector<std::string>{"zone:out", "zone:0", "zone:1"}));
}
} // namespace

namespace
{
TEST_F(PresentationLevelTest, WreckageSmokesAndAWeaponCyclerNeedsAnOwnerToDeploy)
{
	CBaseEntity* wreck = Make("cycler_wreckage", "wreck", {{"model", "models/npc_sample.mdl"}, {"origin", "0 0 8"}});
	ASSERT_NE(wreck, nullptr);
	ClearEffectLines();
	RunFor(1.0f);
	// Smoke keeps coming while time passes, at least four puffs in a second.
	EXPECT_GE(TempEntLines("te Smoke").size(), 4u);

	auto* weapon = static_cast<CBaseCombatWeapon*>(Make("cycler_weapon", "gun", {{"model", "models/npc_sample.mdl"}}));
	ASSERT_NE(weapon, nullptr);
	// Without an owner the weapon refuses to deploy, while putting it away still succeeds and an
	// attack still moves the time of the next one forward.
	EXPECT_FALSE(weapon->Deploy());
	EXPECT_TRUE(weapon->Holster(nullptr));
	weapon->PrimaryAttack();
	EXPECT_GT(weapon->m_flNextPrimaryAttack, g_engineGlobals->curtime);

	qv::LogCapture log;
	EXPECT_EQ(Make("cycler_weapon", nullptr, {{"origin", "4 5 6"}}), nullptr);
	EXPECT_TRUE(log.Contains("cycler at 4 5 6 missing modelname\n"));
}
} // namespace

namespace
{
TEST_F(PresentationLevelTest, AParentedSpotlightDragsItsEndAfterItsHitPoint)
{
	CBaseEntity* arm = CreateTestEntity("arm");
	arm->SetAbsOrigin(Vector(0, 0, 100));
	CBaseEntity* spot = Make("point_spotlight", "spot",
							 {{"origin", "0 0 100"}, {"angles", "90 0 0"}, {"spawnflags", "1"}, {"SpotlightLength", "500"}});
	ASSERT_NE(spot, nullptr);
	// The parent makes the spotlight follow the arm, so its beam has to be traced again as the arm
	// moves.
	spot->SetParent(arm);
	RunFor(0.5f);
	auto* end = static_cast<CSpotlightEnd*>(gEntList.FindEntityByClassname(nullptr, "spotlight_end"));
	ASSERT_NE(end, nullptr);
	EXPECT_NEAR(end->GetAbsOrigin().z, 0.0f, 1.0f);

	// A hit point 100 units away: the end jumps there at once.
	arm->SetAbsOrigin(Vector(100, 0, 100));
	RunTicks(2);
	EXPECT_NEAR(end->GetAbsOrigin().x, 100.0f, 5.0f);
	// A few units away: followed at ten times the distance a second, under the cap, not jumped to.
	arm->SetAbsOrigin(Vector(110, 0, 100));
	// One tick only, so that the end is caught while still on its way. Ten units at ten times the
	// distance is about 100 units a second, between the bounds of 0 and 200 checked below.
	RunTicks(1);
	EXPECT_LT(end->GetAbsOrigin().x, 110.0f);
	EXPECT_GT(end->GetAbsVelocity().x, 0.0f);
	EXPECT_LT(end->GetAbsVelocity().x, 200.0f);
}
} // namespace

namespace
{
TEST_F(PresentationLevelTest, ALodBrushIsSolidUnlessItsSolidKeySaysNotAndHasAStaticObject)
{
	// Gives the trace code a world whose model "*1" is a box 64 units on a side, so the func_lod
	// has a brush to use.
	TestHost().EngineTrace().LoadWorld("maps/lod.world", "*1 -32 -32 0  32 32 64   1\n");
	for (const char* solid : {"0", "1"})
	{
		SCOPED_TRACE(solid);
		CBaseEntity* lod = Make("func_lod", "far", {{"model", "*1"}, {"Solid", solid}, {"DisappearDist", "900"}});
		ASSERT_NE(lod, nullptr);
		// The key works in reverse: "1" sets the flag that makes the brush not solid, and "0"
		// leaves it solid.
		EXPECT_EQ(lod->CollisionProp()->IsSolidFlagSet(SOLIDF_NOT_SOLID), solid[0] == '1');
		IPhysicsObject* physics = lod->VPhysicsGetObject();
		// A physics object is expected in both cases, even when the brush is not solid.
		ASSERT_NE(physics, nullptr);
		EXPECT_TRUE(physics->IsStatic());
		// Removed at once, so the next round starts without the previous brush in the level.
		UTIL_RemoveImmediate(lod);
	}
}
} // namespace
