// The beam entity under the host: widths, ends by kind, spline slots, damage
// over time, whom it is sent to, save flags and picking among named entities.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "brodel1/math/collision.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/effects/beam.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/effects/sprite.h"
#include "server/entity/damage_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/animation/command_context.h"
#include "server/player/player.h"
#include "shared/entity/predictableid.h"
#include "shared/entry/usercmd.h"

namespace
{
const char* const kBeamSprite = "sprites/laserbeam.vmt";

// Builds on the effect-entity fixture and adds a maker for beams. The maker returns a value, so it
// can only EXPECT: after a failure the test goes on with a null beam.
class BeamTest : public EffectEntityTest
{
protected:
	CBeam* Beam(float width = 10.0f)
	{
		CBeam* beam = CBeam::BeamCreate(kBeamSprite, width);
		EXPECT_NE(beam, nullptr);
		return beam;
	}
};

TEST_F(BeamTest, WidthsAreHeldBelowTheNetworkRangeOnly)
{
	CBeam* beam = Beam();
	struct Row
	{
		// The rows cover a width over the cap, one exactly on it, one inside the range and a
		// negative one, which is stored as given.
		float set, stored;
	} rows[] = {{150.0f, 102.3f}, {102.3f, 102.3f}, {50.0f, 50.0f}, {-5.0f, -5.0f}};
	for (const Row& row : rows)
	{
		beam->SetWidth(row.set);
		beam->SetEndWidth(row.set);
		EXPECT_FLOAT_EQ(beam->GetWidth(), row.stored) << row.set;
		EXPECT_FLOAT_EQ(beam->GetEndWidth(), row.stored) << row.set;
	}
	// A fresh beam: white at full brightness, both widths the given one, halo scale 10.
	CBeam* fresh = Beam(200.0f);
	EXPECT_FLOAT_EQ(fresh->GetWidth(), 102.3f);
	EXPECT_EQ(fresh->m_clrRender.r, 255);
	EXPECT_EQ(fresh->GetBrightness(), 255);
	EXPECT_FLOAT_EQ(fresh->m_fHaloScale, 10.0f);
	// A positive index shows that BeamInit precached the sprite and set it as the model.
	EXPECT_GT(fresh->GetModelIndex(), 0);
}

TEST_F(BeamTest, EndsFollowTheKindAndFallBackWhenAnEntityIsGone)
{
	CBaseEntity* a = CreateTestEntity("a");
	CBaseEntity* b = CreateTestEntity("b");
	a->SetAbsOrigin(Vector(10, 0, 0));
	b->SetAbsOrigin(Vector(0, 20, 0));

	CBeam* ents = Beam();
	// An origin away from both entities lets the bounds and the later fallback be told apart from
	// the entities' own positions.
	ents->SetAbsOrigin(Vector(1, 1, 1));
	ents->EntsInit(a, b);
	EXPECT_EQ(ents->GetAbsStartPos(), Vector(10, 0, 0));
	EXPECT_EQ(ents->GetAbsEndPos(), Vector(0, 20, 0));
	EXPECT_EQ(ents->GetOwnerEntity(), a) << "the start entity owns the beam";
	// On x the ends are 10 and 0 and the origin 1, giving -1 to 9; on y 0 and 20 give -1 to 19; on
	// z both ends are 0, so both bounds are -1.
	EXPECT_EQ(ents->CollisionProp()->OBBMins(), Vector(-1, -1, -1));
	EXPECT_EQ(ents->CollisionProp()->OBBMaxs(), Vector(9, 19, -1));

	CBeam* pointEnt = Beam();
	pointEnt->PointEntInit(Vector(5, 5, 5), b);
	EXPECT_EQ(pointEnt->GetAbsStartPos(), Vector(5, 5, 5));
	EXPECT_EQ(pointEnt->GetAbsEndPos(), Vector(0, 20, 0));

	// Kinds 0 and 3 never use an end entity, even one stored in the end slot.
	CBeam* points = Beam();
	points->PointsInit(Vector(0, 0, 0), Vector(0, 0, 50));
	CBeam* hose = Beam();
	hose->HoseInit(Vector(0, 0, 0), Vector(1, 0, 0));
	for (CBeam* beam : {points, hose})
	{
		// Written straight into the slot because SetEndEntity is not part of these kinds' set-up.
		// With a count of 2, slot 1 is the end slot, so only the kind check keeps it from being
		// used.
		beam->m_hAttachEntity[1] = b;
		EXPECT_NE(beam->GetAbsEndPos(), Vector(0, 20, 0)) << beam->GetType();
	}
	EXPECT_EQ(points->GetAbsEndPos(), Vector(0, 0, 50));
	EXPECT_EQ(hose->GetAbsEndPos(), Vector(1, 0, 0));

	// Removed ends: the start falls back to the beam's origin, the end to the stored end point.
	ents->SetEndPos(Vector(7, 7, 7));
	UTIL_Remove(a);
	UTIL_Remove(b);
	// Lets the removals finish, so that the beam's handles read null before the ends are asked for
	// again.
	RunTicks(1);
	EXPECT_EQ(ents->GetAbsStartPos(), Vector(1, 1, 1));
	EXPECT_EQ(ents->GetAbsEndPos(), Vector(7, 7, 7));
}

// Follows one beam from set-up to a moving parent, so the numbers build on each other and the
// order of the steps matters.
TEST_F(BeamTest, AParentedBeamKeepsItsEndInItsOwnFrame)
{
	CBaseEntity* carrier = CreateTestEntity("carrier");
	carrier->SetAbsOrigin(Vector(100, 0, 0));
	CBeam* beam = Beam();
	beam->PointsInit(Vector(0, 0, 0), Vector(0, 0, 0));
	beam->SetParent(carrier);
	// The start is the beam's own origin, set where asked in the world (kept in the parent's space).
	beam->SetAbsStartPos(Vector(100, 0, 10));
	EXPECT_EQ(beam->GetAbsOrigin(), Vector(100, 0, 10));
	// The parent stands at (100, 0, 0), so the world start (100, 0, 10) is (0, 0, 10) in its
	// space.
	EXPECT_EQ(beam->GetLocalOrigin(), Vector(0, 0, 10));
	// The end is kept in the beam's own frame and follows it.
	beam->SetAbsEndPos(Vector(150, 0, 0));
	// World end less beam origin: (150, 0, 0) - (100, 0, 10).
	EXPECT_EQ(beam->m_vecEndPos, Vector(50, 0, -10));
	carrier->SetAbsOrigin(Vector(200, 0, 0));
	// The carrier's move by 100 takes the beam's origin to (200, 0, 10); adding the stored (50, 0,
	// -10) gives this end. The centre is halfway between the two.
	EXPECT_EQ(beam->GetAbsEndPos(), Vector(250, 0, 0));
	EXPECT_EQ(beam->WorldSpaceCenter(), Vector(225, 0, 5));
}

// A beam's centre is answered in the ring every entity's centre shares: it holds while others are asked
// for theirs. What a predicting client keeps of a beam compares its two points within an eighth of a unit.
TEST_F(BeamTest, ItsCentreSharesTheRingOfCentresAndItsPointsPredictWithinAnEighth)
{
	CBeam* beam = Beam();
	beam->PointsInit(Vector(0, 0, 0), Vector(100, 0, 0));
	CBeam* other = Beam();
	other->PointsInit(Vector(0, 50, 0), Vector(0, 150, 0));
	// Held by reference on purpose: a copy would pass even if the loop below overwrote the slot in
	// the ring.
	const Vector& centre = beam->WorldSpaceCenter();
	for (int i = 0; i < 20; ++i)
	{
		// Two requests a round, one through the beam and one through the collision property, make
		// forty in all.
		other->WorldSpaceCenter();
		beam->CollisionProp()->WorldSpaceCenter();
	}
	EXPECT_EQ(centre, Vector(50, 0, 0)) << "forty more centres later";

	const datadesc_t* map = beam->GetPredictionDescMap();
	ASSERT_NE(map, nullptr);
	EXPECT_STREQ(map->dataClassName, "CBeam");
	std::map<std::string, const fielddesc_t*> fields;
	for (int i = 0; i < map->dataNumFields; ++i)
		fields[map->dataDesc[i].fieldName] = &map->dataDesc[i];
	// One entry for each field and array in the prediction map; an array counts once. Adding a
	// predicted field to CBeam means changing this number.
	EXPECT_EQ(fields.size(), 20u);
	ASSERT_EQ(fields.count("m_vecEndPos"), 1u);
	ASSERT_EQ(fields.count("m_vecOrigin"), 1u);
	EXPECT_FLOAT_EQ(fields["m_vecEndPos"]->fieldTolerance, 0.125f);
	EXPECT_FLOAT_EQ(fields["m_vecOrigin"]->fieldTolerance, 0.125f);
	ASSERT_EQ(fields.count("m_hAttachEntity"), 1u);
	// The size is the element count, here all ten attachment slots.
	EXPECT_EQ(fields["m_hAttachEntity"]->fieldSize, 10);
	UTIL_Remove(beam);
	UTIL_Remove(other);
}

TEST_F(BeamTest, ASplineKeepsAtMostTenSlots)
{
	CBaseEntity* marks[12];
	int attachments[12];
	for (int i = 0; i < 12; ++i)
	{
		marks[i] = CreateTestEntity("mark");
		// Numbered from 1, so a copied attachment can be told from an empty slot's 0.
		attachments[i] = i + 1;
	}
	struct Row
	{
		// The count asked for, the message expected if there is one, and the entities kept. A
		// count of 1 is reported and still kept, while 0 and -3 both keep nothing.
		int count;
		const char* message;
		int kept;
	} rows[] = {
		{12, "ERROR: Max of 10 ents allowed for spline beam.\n", 10},
		{10, nullptr, 10},
		{2, nullptr, 2},
		{1, "ERROR: Min of 2 ents required for spline beam.\n", 1},
		{0, "ERROR: Min of 2 ents required for spline beam.\n", 0},
		{-3, "ERROR: Min of 2 ents required for spline beam.\n", 0},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.count);
		// A new beam for each row, because SplineInit does not clear slots past the kept ones and
		// a longer row would leave its marks behind.
		CBeam* beam = Beam();
		// Declared inside the loop so that a message from an earlier row cannot satisfy a later
		// one.
		qv::LogCapture log;
		beam->SplineInit(row.count, marks, attachments);
		if (row.message)
		{
			EXPECT_TRUE(log.Contains(row.message)) << log.Text();
		}
		EXPECT_EQ(beam->GetType(), BEAM_TYPE_SPLINE);
		EXPECT_EQ(beam->m_nNumBeamEnts, row.kept);
		for (int i = 0; i < kMaxBeamEnts; ++i)
		{
			// Every slot is checked, the unused ones as well: they must still be as BeamInit left
			// them.
			EXPECT_EQ(beam->m_hAttachEntity[i].Get(), i < row.kept ? marks[i] : nullptr) << i;
			EXPECT_EQ(beam->m_nAttachIndex[i], i < row.kept ? i + 1 : 0) << i;
		}
	}
}

TEST_F(BeamTest, DamageCountsTheTimeSinceTheLastCall)
{
	CDamageTarget* target = CreateDamageTarget("target", Vector(100, 0, 0));
	CBeam* beam = Beam();
	beam->PointsInit(Vector(0, 0, 36), Vector(200, 0, 36));
	beam->SetDamage(100.0f);
	TraceResult trace;
	// The trace is filled in by hand: a fraction below 1 together with an entity is what
	// BeamDamage takes for a hit.
	trace.fraction = 0.5f;
	trace.endpos = Vector(84, 0, 36);
	trace.m_pEnt = target;

	// Half a second owed at 100 a second makes the 50 expected below.
	beam->SetFireTime(Now() - 0.5f);
	beam->BeamDamage(&trace);
	ASSERT_EQ(target->m_taken.size(), 1u);
	EXPECT_FLOAT_EQ(target->m_taken[0].GetDamage(), 50.0f);
	EXPECT_EQ(target->m_taken[0].GetDamageType(), 0x400) << "energy, no dissolve asked";
	EXPECT_FLOAT_EQ(beam->m_flFireTime, Now());

	// At once again: nothing is owed.
	target->m_taken.clear();
	beam->BeamDamage(&trace);
	// The elapsed time is 0 within the same tick. The target may record a hit of zero or no hit at
	// all, and both are accepted.
	EXPECT_TRUE(target->m_taken.empty() || target->m_taken[0].GetDamage() == 0.0f);

	// An instant strike deals exactly its amount; a dissolve type changes the kind of damage.
	struct Row
	{
		// A negative type gives energy damage, 0 the dissolve bit alone, and 2 the dissolve bit
		// with 0x100 for shock added.
		int dissolve, type;
	} rows[] = {{-1, 0x400}, {0, 0x4000000}, {2, 0x4000100}};
	for (const Row& row : rows)
	{
		// Dissolving damage ends a target: each kind gets a fresh one.
		CDamageTarget* struck = CreateDamageTarget("struck", Vector(100, 0, 0));
		trace.m_pEnt = struck;
		beam->m_nDissolveType = row.dissolve;
		// The rate set earlier does not matter here: the call stores 30 as the new rate and
		// charges exactly one second of it.
		beam->BeamDamageInstant(&trace, 30.0f);
		ASSERT_EQ(struck->m_taken.size(), 1u) << row.dissolve;
		EXPECT_FLOAT_EQ(struck->m_taken[0].GetDamage(), 30.0f);
		EXPECT_EQ(struck->m_taken[0].GetDamageType(), row.type) << row.dissolve;
	}

	// A trace that met nothing only restamps the time.
	target->m_taken.clear();
	TraceResult miss;
	// Three seconds are owed at the 30 left by the last strike, so a wrongly counted hit would
	// deal 90 and not pass for nothing.
	beam->SetFireTime(Now() - 3.0f);
	beam->BeamDamage(&miss);
	EXPECT_TRUE(target->m_taken.empty());
	EXPECT_FLOAT_EQ(beam->m_flFireTime, Now());
}

TEST_F(BeamTest, WhomABeamIsSentTo)
{
	// Viewer 1 sees what stands in the world and viewer 2 does not, as the row for the seen parent
	// shows. What reaches viewer 2 therefore got there by another way.
	ConnectViewers();
	CBaseEntity* seen = MakeVisible("seen", Vector(0, 0, 0));
	CBaseEntity* hidden = MakeVisible("hidden", Vector(0, 0, 0));
	hidden->AddEffects(EFFECTF_NODRAW);

	CBeam* noDraw = Beam();
	noDraw->PointsInit(Vector(0, 0, 0), Vector(10, 0, 0));
	noDraw->AddEffects(EFFECTF_NODRAW);
	CBeam* onSeen = Beam();
	onSeen->PointsInit(Vector(0, 0, 0), Vector(10, 0, 0));
	onSeen->SetParent(seen);
	CBeam* onHidden = Beam();
	onHidden->PointsInit(Vector(0, 0, 0), Vector(10, 0, 0));
	// The beam itself is drawable, so if it is not sent, that comes from its parent's no-draw
	// flag.
	onHidden->SetParent(hidden);
	// A beam on a sprite goes to everyone as the sprite does, and takes what it is attached to along.
	CBaseEntity* glow = CSprite::SpriteCreate("sprites/glow.vmt", Vector(0, 0, 0), true);
	CBaseEntity* far = MakeVisible("far", Vector(0, 0, 0));
	CBeam* sky = Beam();
	// The end entity goes into slot 1. It is placed like the seen parent, so only the beam's
	// SetTransmit can bring it to viewer 2.
	sky->PointEntInit(Vector(0, 0, 0), far);
	sky->SetParent(glow);
	// Runs a tick so the clients receive the entities before anything is compared.
	RunTicks(1);

	struct Row
	{
		const char* what;
		CBaseEntity* entity;
		bool one, two;
	} rows[] = {
		{"no-draw beam", noDraw, false, false}, {"beam on a seen parent", onSeen, true, false},
		{"the seen parent", seen, true, false}, {"beam on a hidden parent", onHidden, false, false},
		{"the sprite", glow, true, true},       {"beam on the sprite", sky, true, true},
		{"its end entity", far, true, true},
	};
	for (const Row& row : rows)
	{
		EXPECT_EQ(Sent(1, row.entity), row.one) << row.what;
		EXPECT_EQ(Sent(2, row.entity), row.two) << row.what;
	}
	EXPECT_EQ(Clients().Value(1, sky->entindex(), "m_nBeamType"), "1");
	const std::string endHandle = Clients().Value(1, sky->entindex(), "m_hAttachEntity.001");
	// The handle arrives as one number whose low 11 bits are the entity index, so the mask strips
	// the rest before comparing.
	EXPECT_EQ(std::stoi(endHandle) & 0x7FF, far->entindex()) << endHandle;
}

TEST_F(BeamTest, ATemporaryBeamIsLeftOutOfSavedGames)
{
	CBeam* beam = Beam();
	// Checked before the flag is set, to show that an ordinary beam is saved.
	EXPECT_FALSE(beam->ObjectCaps() & CAPS_DONT_SAVE);
	beam->m_spawnflags |= SF_BEAM_TEMPORARY;
	const int caps = beam->ObjectCaps();
	EXPECT_TRUE(caps & CAPS_DONT_SAVE);
	// This holds for a beam without the flag too, as ObjectCaps clears the bit first.
	EXPECT_FALSE(caps & CAPS_ACROSS_TRANSITION);
}

TEST_F(BeamTest, ANonSpriteModelIsReportedButSet)
{
	CBeam* beam = Beam();
	// Precached ahead of the capture, so the model can be looked up by name when SetModel checks
	// its type.
	CBaseEntity::PrecacheModel("models/crate.mdl");
	qv::LogCapture log;
	beam->SetModel("models/crate.mdl");
	EXPECT_TRUE(log.Contains("Setting CBeam to non-sprite model models/crate.mdl\n"));
	// The message is only a report: the beam still takes the model it was given.
	EXPECT_STREQ(STRING(beam->GetModelName()), "models/crate.mdl");
}

TEST_F(BeamTest, PickingAmongNamedEntitiesIsFair)
{
	CBaseEntity* first = CreateTestEntity("twin");
	CBaseEntity* second = CreateTestEntity("twin");
	// No match leaves the choice at its initial null.
	EXPECT_EQ(PickRandomEntityByName("nobody"), nullptr);
	std::map<CBaseEntity*, int> picks;
	for (int i = 0; i < 2000; ++i)
		++picks[PickRandomEntityByName("twin")];
	// Exactly two keys means that both twins were picked and that null was never returned.
	EXPECT_EQ(picks.size(), 2u);
	// For 2000 even picks the standard deviation is about 22, so a margin of 120 is more than five
	// of them and a fair pick practically stays inside it.
	EXPECT_NEAR(picks[first], 1000, 120);
	EXPECT_NEAR(picks[second], 1000, 120);
}

TEST_F(BeamTest, FixedPointsAreUnparentedMarks)
{
	CBaseEntity* target = Make("info_target", "mark");
	CBaseEntity* modelled = MakeVisible("box", Vector(0, 0, 0));
	// The same class as the first mark, so the parent is the only thing that can make the answer
	// differ.
	CBaseEntity* carried = Make("info_target", "carried");
	carried->SetParent(modelled);
	EXPECT_TRUE(IsFixedPointEntity(target));
	EXPECT_FALSE(IsFixedPointEntity(modelled));
	EXPECT_FALSE(IsFixedPointEntity(carried));
	EXPECT_FALSE(IsFixedPointEntity(nullptr));
}
} // namespace

namespace
{
TEST_F(BeamTest, SavedBeamsAndSpritesKeepTheirEntitiesAndTemporaryOnesAreLeftOut)
{
	CBaseEntity* marks[3];
	for (int i = 0; i < 3; ++i)
	{
		marks[i] = CreateTestEntity(i == 0 ? "first" : (i == 1 ? "second" : "third"));
		marks[i]->SetAbsOrigin(Vector(10.0f * i, 0, 0));
	}
	CBeam* spline = Beam();
	spline->SetName(AllocPooledString("spline"));
	// Null attachments are allowed and leave attachment 0 in every kept slot.
	spline->SplineInit(3, marks, nullptr);
	CBeam* temporary = Beam();
	temporary->SetName(AllocPooledString("fleeting"));
	temporary->m_spawnflags |= SF_BEAM_TEMPORARY;
	CBaseEntity* carrier = MakeVisible("carrier", Vector(0, 0, 0));
	CSprite* sprite = CSprite::SpriteCreate("sprites/tenframes.vmt", Vector(0, 0, 0), true);
	sprite->SetName(AllocPooledString("lamp"));
	sprite->SetAttachment(carrier, 2);
	{
		// Takes in the log output of saving and loading for the length of this block.
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("beams_roundtrip")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("beams_roundtrip")) << TestHost().LastError();
		// Called after the load and before the lookups, to finish restoring the entities that the
		// checks below read.
		CServerGameDLL::EndRestoreEntities();
	}
	// Found by name, because the pointers from before the load must not be used for the restored
	// entities.
	auto* restored = dynamic_cast<CBeam*>(gEntList.FindEntityByName(nullptr, "spline"));
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->GetType(), BEAM_TYPE_SPLINE);
	EXPECT_EQ(restored->m_nNumBeamEnts, 3);
	const char* names[] = {"first", "second", "third"};
	for (int i = 0; i < 3; ++i)
	{
		ASSERT_NE(restored->m_hAttachEntity[i].Get(), nullptr) << i;
		// Names are compared rather than pointers, for the marks too were rebuilt by the load.
		// Checking each index also proves that the order of the slots was kept.
		EXPECT_STREQ(STRING(restored->m_hAttachEntity[i]->GetEntityName()), names[i]);
	}
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "fleeting"), nullptr) << "a temporary beam is not saved";
	auto* lamp = dynamic_cast<CSprite*>(gEntList.FindEntityByName(nullptr, "lamp"));
	ASSERT_NE(lamp, nullptr);
	ASSERT_NE(lamp->m_hAttachedToEntity.Get(), nullptr);
	EXPECT_STREQ(STRING(lamp->m_hAttachedToEntity->GetEntityName()), "carrier");
	EXPECT_EQ(lamp->m_nAttachment, 2);
	EXPECT_FLOAT_EQ(lamp->MaxFrame(), 9.0f);
}
} // namespace

namespace
{
TEST_F(BeamTest, APlayersPredictedBeamIdGoesToThatPlayerOnly)
{
	ConnectViewers();
	// Viewer 2 must receive the beam as well, so that the id is the only thing that differs
	// between the two.
	Clients().SetSeesWorld(2, true);
	CBaseEntity* one = CBaseEntity::FromEdictIndex(1);
	CBaseEntity* two = CBaseEntity::FromEdictIndex(2);
	ASSERT_TRUE(one && two);
	auto idSent = [&](int client, CBeam* beam)
	{
		// Compares what the client holds with the beam's raw id, so a withheld id shows up as a
		// mismatch.
		return Clients().Value(client, beam->entindex(), "beampredictable_id.m_PredictableID") ==
			   std::to_string(beam->m_PredictableID.GetRaw());
	};
	struct Row
	{
		const char* what;
		CBaseEntity* owner;
		// Counted from 0: player entity 1 has slot 0. The second row gives that player's beam an
		// id for slot 1, and the proxy then sends it to neither.
		int idPlayer;
		bool toOne, toTwo;
	} rows[] = {
		{"player 1's beam", one, 0, true, false},
		{"an id for another player", one, 1, false, false},
		{"owned by no player", nullptr, 0, false, false},
	};
	for (const Row& row : rows)
	{
		CBeam* beam = Beam();
		beam->PointsInit(one->GetAbsOrigin(), one->GetAbsOrigin() + Vector(10, 0, 0));
		beam->m_PredictableID.Init(row.idPlayer, 7, "beam", "beam_test.cpp", 1);
		beam->SetOwnerEntity(row.owner);
		RunTicks(1);
		// Asserted first, so that a missing id can be put down to the proxy and not to the beam
		// never having arrived.
		ASSERT_TRUE(Sent(1, beam) && Sent(2, beam)) << row.what;
		EXPECT_EQ(idSent(1, beam), row.toOne) << row.what;
		EXPECT_EQ(idSent(2, beam), row.toTwo) << row.what;
	}
}
} // namespace

namespace
{
TEST_F(BeamTest, PredictedBeamsAndSpritesCarryTheRunningCommandsId)
{
	ConnectViewers();
	auto* player = static_cast<CBasePlayer*>(CBaseEntity::FromEdictIndex(2));
	ASSERT_NE(player, nullptr);
	// Outside a command there is nothing to predict: the beam is made without an id.
	CBeam* plain = CBeam::BeamCreatePredictable("beam_test.cpp", 10, false, "sprites/laserbeam.vmt", 2.0f, player);
	ASSERT_NE(plain, nullptr);
	// The beam is still made and usable; it just carries no active id.
	EXPECT_FALSE(plain->m_PredictableID.IsActive());

	CUserCmd command;
	command.commandNumber = 77;
	player->SetCurrentCommand(&command);
	// The command is set in two places, on the player and as the current one, and both are undone
	// after the two calls. The command is a local, so the player must not keep pointing at it.
	SetCurrentCommand(player, 5);
	CBeam* beam = CBeam::BeamCreatePredictable("beam_test.cpp", 20, true, "sprites/laserbeam.vmt", 3.0f, player);
	CSprite* sprite = CSprite::SpriteCreatePredictable("beam_test.cpp", 30, "sprites/glow01.vmt", Vector(1, 2, 3), true);
	ClearCurrentCommand();
	player->SetCurrentCommand(nullptr);

	ASSERT_NE(beam, nullptr);
	// Edict 2 less 1, the same numbering the send proxy checks against the owner.
	EXPECT_EQ(beam->m_PredictableID.GetPlayer(), 1) << "the player's slot: edict 2";
	EXPECT_EQ(beam->m_PredictableID.GetCommandNumber(), 77);
	// Class name, file and line are hashed and the low 12 bits kept. The 20 here has to match the
	// line number passed when the beam was made.
	EXPECT_EQ(beam->m_PredictableID.GetHash(),
			  static_cast<int>(CPredictableId::Hash("beam", "beam_test.cpp", 20) & 0xFFF));
	EXPECT_EQ(beam->GetOwnerEntity(), player);
	EXPECT_TRUE(beam->IsPlayerSimulated());
	EXPECT_EQ(beam->GetSimulatingPlayer(), player);
	EXPECT_FLOAT_EQ(beam->GetWidth(), 3.0f);
	ASSERT_NE(sprite, nullptr);
	EXPECT_EQ(sprite->m_PredictableID.GetPlayer(), 1);
	EXPECT_EQ(sprite->m_PredictableID.GetCommandNumber(), 77);
	EXPECT_EQ(sprite->GetLocalOrigin(), Vector(1, 2, 3));
}
} // namespace

namespace
{
TEST_F(BeamTest, TheTextOverlayShowsBothEnds)
{
	CBeam* beam = Beam();
	beam->PointsInit(Vector(1, 2, 3), Vector(4.5f, 5, 6));
	// A reference to the host's own log, so it is cleared to drop lines left there earlier.
	std::vector<std::string>& overlay = TestHost().DebugOverlay().m_log;
	overlay.clear();
	beam->m_debugOverlays = 0;
	// With no overlay bits nothing is drawn, and the result is the first free line, 1.
	EXPECT_EQ(beam->DrawDebugTextOverlays(), 1);
	EXPECT_TRUE(overlay.empty());
	beam->m_debugOverlays = 0x1;
	// The entity's own two lines take 1 and 2 and the beam's take 3 and 4, which leaves 5 as the
	// next free line.
	EXPECT_EQ(beam->DrawDebugTextOverlays(), 5) << "two lines after the entity's own";
	std::string all;
	for (const std::string& line : overlay)
		all += line + "\n";
	// Searched in the joined text, so the test does not depend on where in the overlay the lines
	// appear. The two decimals come from the format in DrawDebugTextOverlays.
	EXPECT_NE(all.find("start: (1.00,2.00,3.00)"), std::string::npos) << all;
	EXPECT_NE(all.find("end  : (4.50,5.00,6.00)"), std::string::npos) << all;
}
} // namespace
