// Ragdolls under the host: built from a model's collision key text at its bone
// pose, refusing bad key text, followed once a tick, made from characters, and
// retired by the ragdoll limit; and the gibs thrown off a body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/quenlib/random.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_physics.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "brodel1/studio/studio.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/speech/ai_criteria.h"
#include "server/animation/basecombatcharacter.h"
#include "server/effects/entityflame.h"
#include "server/effects/sprite.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entity/sendprop.h"
#include "server/entity/globalstate.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/server_game.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/physics/props.h"
#include "server/physics/props_test_util.h"
#include "server/physics/ragdoll_boogie.h"
#include "server/physics/ragdoll_gibs.h"
#include "platform/host/host_services.h"
#include "server/player/player.h"
#include "server/animation/player_pickup_vphysics.h"
#include "shared/physics/physics_setup.h"
#include "server/physics/ragdoll_prop.h"
#include "shared/animation/bone_setup.h"
#include "shared/entity/entity_consts.h"

namespace
{
// An animated body that can die: what ragdolls are made of.
class CRagdollBody : public CBaseCombatCharacter
{
public:
	QV_CLASS(CRagdollBody, CBaseCombatCharacter);
	// The gib tests expect this same number back from a gib launched off the body, so the value
	// and those checks have to change together.
	int BloodColor() override { return 247; }
	// Whether the body counts as an NPC is a switch, since some behaviour depends on it: the
	// run-over push, the electrical dissolve and the thrown spear are tested with it on, and the
	// other tests keep a plain character.
	bool IsNPC() const override { return m_npc; }
	int OnTakeDamage(const CTakeDamageInfo& info) override
	{
		// Noted before the base class handles the damage, so the attacker is on record whatever
		// the base class then does with the hit.
		m_lastAttacker = info.GetAttacker();
		return BaseClass::OnTakeDamage(info);
	}
	bool m_npc = false;
	// A plain pointer, only ever compared with another and never followed. The thrown gib test
	// clears it before each strike, so an attacker left from an earlier hit can't pass for a new
	// one.
	CBaseEntity* m_lastAttacker = nullptr;
};

constexpr const char* kFourPieces = "models/tests/ragdoll4.mdl";

// A contact that is only a point.
class CPointHit final : public IPhysicsCollisionData
{
public:
	// The normal and the zero contact speed are the same for each user of this contact; only the
	// point is set by the test. Code under test that starts to depend on the normal would need a
	// contact of its own here.
	void GetSurfaceNormal(Vector& out) override { out = Vector(-1, 0, 0); }
	void GetContactPoint(Vector& out) override { out = point; }
	void GetContactSpeed(Vector& out) override { out = vec3_origin; }
	Vector point;
};

Vector PiecePosition(const CRagdollProp* ragdoll, int piece)
{
	Vector position;
	// Asks the physics object itself, not the entity's networked copy in m_ragPos, so the answer
	// is right even before the entity has followed its pieces this tick.
	ragdoll->Ragdoll().list[piece].pObject->GetPosition(&position, nullptr);
	return position;
}

Vector PieceVelocity(const CRagdollProp* ragdoll, int piece)
{
	Vector velocity;
	ragdoll->Ragdoll().list[piece].pObject->GetVelocity(&velocity, nullptr);
	return velocity;
}

// A gib's velocity, whether its physics object or the entity carries it.
Vector LaunchVelocity(CGib* gib)
{
	// The entity's own velocity stands only when there is no physics object; with one, the
	// object's velocity overwrites it.
	Vector velocity = gib->GetAbsVelocity();
	if (IPhysicsObject* object = gib->VPhysicsGetObject())
		object->GetVelocity(&velocity, nullptr);
	return velocity;
}

// The tolerance holds for each component by itself, so two points that pass may lie up to about
// 1.7 times the tolerance apart.
void ExpectNear(const Vector& a, const Vector& b, float tolerance, const char* what)
{
	EXPECT_NEAR(a.x, b.x, tolerance) << what;
	EXPECT_NEAR(a.y, b.y, tolerance) << what;
	EXPECT_NEAR(a.z, b.z, tolerance) << what;
}
} // namespace

// Registers the class under the name that Body creates it by. The static_cast there relies on this
// pairing, and the name also comes back as the source class of ragdolls made from such a body.
QV_ENTITY_FACTORY(test_ragdoll_body, CRagdollBody);

namespace
{
class RagdollTest : public PropLogicTest
{
protected:
	void SetUp() override
	{
		PropLogicTest::SetUp();
		// The list of counted ragdolls is a global that outlives a single test, so it is emptied
		// on both sides of each one. Clearing is not relied on for the maximum: tests that change
		// it set it back to -1 themselves.
		s_RagdollLRU.Clear();
	}
	void TearDown() override
	{
		// Emptied before the base fixture takes its world down, while the entities in the list
		// still exist.
		s_RagdollLRU.Clear();
		PropLogicTest::TearDown();
	}
	// Makes the ragdoll as a map would, from key values, with extra keys appended after the model
	// and origin. The answer is null if no ragdoll prop came out of it, so callers assert on it.
	// The name "body" is what the pose warning prints and what the save test searches for.
	CRagdollProp* Placed(const char* model, const char* origin = "0 0 100", const KeyList& more = {})
	{
		KeyList keys = {{"model", model}, {"origin", origin}};
		keys.insert(keys.end(), more.begin(), more.end());
		return dynamic_cast<CRagdollProp*>(Make("prop_ragdoll", "body", keys));
	}
	// The first piece falling at 600 strikes the world at the origin.
	static void StrikeTheFloor(CRagdollProp* doll)
	{
		// The event is built by hand and given straight to the ragdoll, so no simulation has to
		// produce the impact. The contact lives on the stack: pInternalData is valid only until
		// this function returns.
		CPointHit contact;
		contact.point = Vector(0, 0, 0);
		gamevcollisionevent_t event;
		event.pObjects[0] = doll->Ragdoll().list[0].pObject;
		event.pEntities[0] = doll;
		// Entity index 0 is the world.
		event.pEntities[1] = CBaseEntity::FromEdictIndex(0);
		event.isCollision = true;
		event.preVelocity[0] = Vector(0, 0, -600);
		event.pInternalData = &contact;
		doll->VPhysicsCollision(0, &event);
	}
	CRagdollBody* Body(const Vector& origin)
	{
		// The model is precached before it is set. The body is never spawned here, so health,
		// damage taking and NPC status are left for each test to choose, while the bounds are set
		// by hand.
		CBaseEntity::PrecacheModel(kFourPieces);
		auto* body = static_cast<CRagdollBody*>(CreateEntityByName("test_ragdoll_body"));
		body->SetModel(kFourPieces);
		body->SetAbsOrigin(origin);
		body->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 48));
		return body;
	}
};
} // namespace

TEST_F(RagdollTest, FourPiecesStartAtTheirBonesJoinedToTheirParents)
{
	CRagdollProp* ragdoll = Placed(kFourPieces);
	ASSERT_NE(ragdoll, nullptr);
	const ragdollbody_t& body = ragdoll->Ragdoll();
	ASSERT_EQ(body.listCount, 4);
	ASSERT_NE(body.pGroup, nullptr);
	struct Piece
	{
		Vector position;
		int parent;
		Vector inParent;
		float mass;
	};
	// Each position is the parent's plus the offset in the parent: the spine at 100 + 16 = 116,
	// the head at 116 + 16 = 132, and the arm, also on the spine, 8 forward at 116 + 12 = 128.
	// Only the root has parent -1, and so no joint.
	const Piece pieces[] = {
		{Vector(0, 0, 100), -1, Vector(0, 0, 0), 20.0f},
		{Vector(0, 0, 116), 0, Vector(0, 0, 16), 10.0f},
		{Vector(0, 0, 132), 1, Vector(0, 0, 16), 5.0f},
		{Vector(8, 0, 128), 1, Vector(8, 0, 12), 5.0f},
	};
	for (int i = 0; i < 4; ++i)
	{
		SCOPED_TRACE(i);
		ExpectNear(PiecePosition(ragdoll, i), pieces[i].position, 0.01f, "at the bone pose");
		EXPECT_EQ(body.list[i].parentIndex, pieces[i].parent);
		ExpectNear(body.list[i].originParentSpace, pieces[i].inParent, 0.01f, "reference pose in the parent");
		EXPECT_EQ(body.list[i].pConstraint != nullptr, pieces[i].parent >= 0);
		EXPECT_FLOAT_EQ(body.list[i].pObject->GetMass(), pieces[i].mass);
		EXPECT_EQ(body.list[i].pObject->GetGameIndex(), i);
		EXPECT_TRUE(body.list[i].pObject->GetGameFlags() & PHYSF_MULTIOBJECT_ENTITY);
		EXPECT_FALSE(body.list[i].pObject->IsAsleep()) << "enabled ragdolls are woken";
	}
	EXPECT_EQ(body.list[2].pObject->GetMaterialIndex(), physprops->GetSurfaceIndex("default"))
		<< "an unknown surface falls back to the default";
	EXPECT_EQ(body.m_iAnimFrictionMin, 2);
	EXPECT_EQ(body.m_iAnimFrictionMax, 40);
	EXPECT_FLOAT_EQ(body.m_flAnimFrictionTimeIn, 0.5f);
	EXPECT_EQ(ragdoll->VPhysicsGetObject(), body.list[0].pObject) << "piece 0 is the entity's object";
	ExpectNear(ragdoll->GetAbsOrigin(), Vector(0, 0, 100), 0.01f, "the entity sits on piece 0");
	EXPECT_EQ(ragdoll->GetMoveType(), MOVETYPE_VPHYSICS);

	// The bones are read back from the pieces: a child keeps its distance from its parent.
	Matrix3x4 bones[STUDIO_MAX_BONES];
	ragdoll->SetupBones(bones, 0x7FF00);
	Vector arm;
	// Column 3 of a bone matrix is its translation, here the arm bone's place in the world.
	MatrixGetColumn(bones[3], 3, arm);
	ExpectNear(arm, Vector(8, 0, 128), 0.01f, "the arm bone");

	ragdoll->SetOverlayActivity(1);
	EXPECT_EQ(ragdoll->m_nOverlaySequence, -1) << "the model has no sequence of that activity";
	EXPECT_TRUE(ragdoll->ObjectCaps() & 0x40000000);
}

TEST_F(RagdollTest, SelfCollisionRulesAreSetOncePerModel)
{
	CRagdollProp* ragdoll = Placed(kFourPieces);
	ASSERT_NE(ragdoll, nullptr);
	// The set is looked up by model index, so all ragdolls of one model share it. That sharing is
	// why the rules must be written once and not again for each new ragdoll.
	IPhysicsCollisionSet* set = physics->FindCollisionSet(static_cast<unsigned int>(ragdoll->GetModelIndex()));
	ASSERT_NE(set, nullptr);
	struct Pair
	{
		int a, b;
		bool collide;
	};
	// Without collision rules every pair collides except a piece and its parent.
	const Pair pairs[] = {{0, 1, false}, {1, 2, false}, {1, 3, false}, {0, 2, true}, {0, 3, true}, {2, 3, true}};
	// Four pieces make six pairs. The three that are joined, 0-1, 1-2 and 1-3, are off; the head
	// and arm share a parent but are not joined to each other, so 2-3 stays on.
	for (const Pair& p : pairs)
		EXPECT_EQ(set->ShouldCollide(p.a, p.b), p.collide) << p.a << "," << p.b;
	// Pair 0-1 starts out off. Turning it on by hand leaves a mark: if the second ragdoll set up
	// the rules again, the pair would be off afterwards.
	set->EnableCollisions(0, 1);
	Placed(kFourPieces, "0 200 100");
	EXPECT_TRUE(set->ShouldCollide(0, 1)) << "the second ragdoll of the model leaves the rules alone";
}

TEST_F(RagdollTest, BadKeyTextIsRefusedPieceByPiece)
{
	DeveloperLevel developer(2);
	qv::LogCapture log;
	CRagdollProp* ragdoll = Placed("models/tests/ragdoll_bad.mdl");
	ASSERT_NE(ragdoll, nullptr);
	const ragdollbody_t& body = ragdoll->Ragdoll();
	EXPECT_TRUE(log.Contains("CRagdollProp::CreateObjects:  Couldn't Lookup Bone tail\n"));
	ASSERT_EQ(body.listCount, 2) << "the solid without a bone is not a piece; the next takes its place";
	EXPECT_EQ(body.boneIndex[1], 1);
	EXPECT_EQ(body.list[1].parentIndex, 0) << "the one good joint";
	size_t bogus = 0;
	// Each search starts one character past the last hit, so the same message isn't counted twice
	// and the loop ends.
	for (size_t at = log.Text().find("Bogus constraint on ragdoll"); at != std::string::npos;
		 at = log.Text().find("Bogus constraint on ragdoll", at + 1))
		++bogus;
	EXPECT_EQ(bogus, 2u) << "a piece joined to itself and a piece past the list; a negative one is silent";
	IPhysicsCollisionSet* set = physics->FindCollisionSet(static_cast<unsigned int>(ragdoll->GetModelIndex()));
	ASSERT_NE(set, nullptr);
	// These two are also parent and child, a pair that would not collide without rules. That they
	// do shows the model's own collision list was read and replaced the default.
	EXPECT_TRUE(set->ShouldCollide(0, 1)) << "the listed pair";

	struct Case
	{
		const char* model;
		int pieces;
	};
	// The two ways of having too many differ in outcome. A model with 25 solids is refused whole
	// and gets no pieces, while repeated blocks fill the list up to 24 and the rest are dropped.
	const Case cases[] = {
		{"models/tests/ragdoll25.mdl", 0},       // more solids than a ragdoll holds
		{"models/tests/ragdoll_repeat.mdl", 24}, // more solid blocks than the list holds
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.model);
		CRagdollProp* other = Placed(c.model, "0 300 100");
		ASSERT_NE(other, nullptr);
		EXPECT_EQ(other->Ragdoll().listCount, c.pieces);
		Matrix3x4 bones[STUDIO_MAX_BONES];
		other->SetupBones(bones, 0x7FF00); // with or without pieces the bones are posed
	}
}

TEST_F(RagdollTest, AnglesOverridePosesPiecesInTextOrder)
{
	qv::LogCapture log;
	// The text is read as pairs of a piece and its pitch, yaw and roll: piece 1 gets yaw 90,
	// pieces 9 and -3 lie outside 0 to 3, and piece 3 gets roll 45. The last entry shows that a
	// refused one doesn't stop those after it.
	CRagdollProp* ragdoll =
		Placed(kFourPieces, "0 0 100", {{"angleOverride", "1,0 90 0,9,0 0 0,-3,0 0 0,3,0 0 45"}});
	ASSERT_NE(ragdoll, nullptr);
	size_t refused = 0;
	// The first search asks for the complete message, with entity name, model and place; the later
	// ones look only for its beginning.
	for (size_t at = log.Warnings().find("Bad ragdoll pose in entity body, model (models/tests/ragdoll4.mdl) at "
										 "(0.000000, 0.000000, 100.000000), model changed?\n");
		 at != std::string::npos; at = log.Warnings().find("Bad ragdoll pose", at + 1))
		++refused;
	EXPECT_EQ(refused, 2u) << "pieces 9 and -3 are refused: " << log.Warnings();
	QAngle spine;
	Vector spinePosition;
	ragdoll->Ragdoll().list[1].pObject->GetPosition(&spinePosition, &spine);
	EXPECT_NEAR(spine.y, 90.0f, 0.01f);
	ExpectNear(spinePosition, Vector(0, 0, 116), 0.01f, "the spine keeps its place on the pelvis");
	// The arm hangs 8 units forward of the spine in the spine's frame: turned 90 degrees, along +y.
	ExpectNear(PiecePosition(ragdoll, 3), Vector(0, 8, 128), 0.01f, "the arm follows its turned parent");

	char text[256];
	const int full = ragdoll->WritePoseText(text, sizeof(text));
	EXPECT_EQ(full, static_cast<int>(strlen(text)));
	const std::string pose = text;
	// This is the comma that joins the first entry to the second, so its index is also the exact
	// length of the first entry.
	const size_t second = pose.find(",1,");
	ASSERT_NE(second, std::string::npos) << pose;
	EXPECT_NE(pose.find(",3,0.00 0.00 45.00"), std::string::npos) << pose;
	// A buffer too small for the second entry ends after the first, terminated.
	char small[64];
	std::memset(small, 'x', sizeof(small));
	// Room for the first entry, then ",1," and one more character, so the second entry has started
	// but can't fit. If the first entry reads "0,0.00 0.00 0.00", second is 16 and room is 20.
	const int room = static_cast<int>(second) + 4;
	int written = ragdoll->WritePoseText(small, room);
	// The length answered leaves out the cut entry together with the comma before it, so the text
	// can be used as a pose again.
	EXPECT_EQ(written, static_cast<int>(second));
	EXPECT_EQ(std::string(small), pose.substr(0, second));
	// The buffer was filled with 'x' beforehand, so a changed character just past the given size
	// would show a write beyond it.
	EXPECT_EQ(small[room], 'x') << "nothing written past the buffer";

	// Angles the text leaves out, or gives as no number, are 0.
	CRagdollProp* partial = Placed(kFourPieces, "200 0 100", {{"angleOverride", "1,0 30,2,nan 60 inf"}});
	ASSERT_NE(partial, nullptr);
	QAngle angles;
	partial->Ragdoll().list[1].pObject->GetPosition(nullptr, &angles);
	EXPECT_NEAR(angles.y, 30.0f, 0.01f);
	EXPECT_NEAR(angles.z, 0.0f, 0.01f);
	partial->Ragdoll().list[2].pObject->GetPosition(nullptr, &angles);
	EXPECT_NEAR(angles.x, 0.0f, 0.01f);
	// Piece 2 ends at yaw 60 although its parent, piece 1, stands at yaw 30: the angles in the
	// text are the world's, not relative to the parent.
	EXPECT_NEAR(angles.y, 60.0f, 0.01f);
	EXPECT_NEAR(angles.z, 0.0f, 0.01f);
}

TEST_F(RagdollTest, FollowsItsPiecesOncePerTick)
{
	CRagdollProp* ragdoll = Placed(kFourPieces);
	ASSERT_NE(ragdoll, nullptr);
	// Taken as a starting value, since making the ragdoll may already have counted updates; only
	// the difference is checked.
	const int before = ragdoll->UpdateCount();
	ragdoll->VPhysicsUpdate(ragdoll->VPhysicsGetObject());
	ragdoll->VPhysicsUpdate(ragdoll->VPhysicsGetObject());
	EXPECT_EQ(ragdoll->UpdateCount(), before + 1) << "a second call in the same tick does nothing";
	RunTicks(60);
	EXPECT_GT(ragdoll->UpdateCount(), before + 1);
	EXPECT_LT(ragdoll->GetAbsOrigin().z, 100.0f) << "the body fell";
	ExpectNear(ragdoll->GetAbsOrigin(), PiecePosition(ragdoll, 0), 0.01f, "the entity follows piece 0");
}

TEST_F(RagdollTest, CharactersHandTheirMotionToThePieces)
{
	struct Case
	{
		const char* name;
		Vector velocity;
	};
	// The standing case shows that nothing is added to a body at rest, the running one that its
	// 200 units a second reach each piece and not just the root.
	const Case cases[] = {{"standing", Vector(0, 0, 0)}, {"running", Vector(200, 0, 0)}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		CRagdollBody* body = Body(Vector(0, 0, 100));
		body->SetAbsVelocity(c.velocity);
		CTakeDamageInfo info(body, body, 10.0f, DMG_BULLET);
		// The force bone is -1, so no piece is singled out for a push and the velocities checked
		// below are the character's own motion.
		CRagdollProp* ragdoll = CreateServerRagdoll(body, -1, info, 3, false);
		ASSERT_NE(ragdoll, nullptr);
		ASSERT_EQ(ragdoll->Ragdoll().listCount, 4);
		for (int i = 0; i < 4; ++i)
			ExpectNear(PieceVelocity(ragdoll, i), c.velocity, 0.05f, "every piece moves as the body did");
		EXPECT_EQ(ragdoll->GetCollisionGroup(), 3);
		EXPECT_EQ(ragdoll->m_hKiller.Get(), body);
		EXPECT_STREQ(STRING(ragdoll->m_strSourceClassName), "test_ragdoll_body");
		EXPECT_EQ(s_RagdollLRU.Count(), 0) << "not asked to join the limit";
		// Both go before the next case, which starts at the same place and would otherwise have
		// the old pieces in its way.
		UTIL_RemoveImmediate(ragdoll);
		UTIL_RemoveImmediate(body);
	}
}

TEST_F(RagdollTest, ARunOverCharacterLeavesARagdollInTheLimit)
{
	CRagdollBody* body = Body(Vector(0, 0, 0));
	body->SetHealth(10);
	body->SetTakeDamage(2);
	// A handle turns null once its entity is deleted, whereas the plain pointer would dangle. It
	// is what the last check reads after the body is gone.
	EHANDLE handle = body;
	body->TakeDamage(CTakeDamageInfo(nullptr, nullptr, Vector(0, 0, 100), Vector(0, 0, 0), 50.0f, 0x10 /* run over */));
	ASSERT_EQ(s_RagdollLRU.Count(), 1);
	CRagdollProp* ragdoll = nullptr;
	// The limit gives out a count but no entities, so the ragdoll is looked for in the entity
	// list. The first one found is kept, which is enough since the count above is 1.
	for (CBaseEntity* e = gEntList.FirstEnt(); e; e = gEntList.NextEnt(e))
		ragdoll = ragdoll ? ragdoll : dynamic_cast<CRagdollProp*>(e);
	ASSERT_NE(ragdoll, nullptr);
	EXPECT_EQ(ragdoll->Ragdoll().listCount, 4);
	RunTicks(12);
	EXPECT_EQ(handle.Get(), nullptr) << "the character made way for its ragdoll";
}

TEST_F(RagdollTest, TheLimitRetiresUnseenRagdollsFirst)
{
	// Whether a ragdoll is seen depends on a player looking at it. He stands at the origin with
	// zero angles, so he looks along +x.
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Tester"));
	CBaseEntity* player = CBaseEntity::FromEdictIndex(1);
	ASSERT_NE(player, nullptr);
	player->SetAbsOrigin(Vector(0, 0, 0));
	player->SetAbsAngles(QAngle(0, 0, 0));
	struct Case
	{
		const char* name;
		std::vector<bool> inView; // oldest first
		int max;
		std::vector<bool> retired;
	};
	// In each case "retired" is what a single Update must achieve. With 9 seen and a limit of 8
	// one goes, the oldest; with a limit of -2 both go in that one call even though they are in
	// view.
	const Case cases[] = {
		{"all seen: the oldest goes", std::vector<bool>(9, true), 8,
		 {true, false, false, false, false, false, false, false, false}},
		{"the unseen second goes before the seen oldest", {true, false, true}, 2, {false, true, false}},
		{"within the limit nothing goes", {false, false}, 2, {false, false}},
		{"a limit below 0 leaves none, seen or not", {true, true}, -2, {true, true}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		s_RagdollLRU.Clear();
		s_RagdollLRU.SetLevelMaxRagdolls(c.max);
		std::vector<CRagdollProp*> ragdolls;
		for (size_t i = 0; i < c.inView.size(); ++i)
		{
			// 400 ahead of the player is in view, 400 behind him is not. They stand 40 apart
			// sideways so as not to overlap; the ninth is then at y 320, about 39 degrees off his
			// line of sight, so wider gaps could push it out of view.
			const float x = c.inView[i] ? 400.0f : -400.0f;
			char origin[64];
			snprintf(origin, sizeof(origin), "%g %g 100", x, 40.0f * static_cast<float>(i));
			ragdolls.push_back(Placed(kFourPieces, origin));
			// Marking them in the order they are made gives their age: the first is the least
			// recently used.
			s_RagdollLRU.MarkRecent(ragdolls.back());
		}
		s_RagdollLRU.Update();
		for (size_t i = 0; i < ragdolls.size(); ++i)
			EXPECT_EQ(!ragdolls[i]->IsSolid(), c.retired[i]) << "ragdoll " << i << " (retiring makes it not solid)";
		for (CRagdollProp* r : ragdolls)
			UTIL_RemoveImmediate(r);
	}
	// The maximum is kept in the global list object, so it is put back to -1, the level's value
	// when nothing was set, for the tests that follow.
	s_RagdollLRU.SetLevelMaxRagdolls(-1);
	TestHost().Clients().Disconnect(1, "done");
}

TEST_F(RagdollTest, LowViolenceRetiresOnePerFrameOldestFirst)
{
	std::vector<CRagdollProp*> ragdolls;
	for (int i = 0; i < 3; ++i)
	{
		ragdolls.push_back(Placed(kFourPieces, i == 0 ? "0 0 100" : (i == 1 ? "0 100 100" : "0 200 100")));
		s_RagdollLRU.MarkRecent(ragdolls.back());
	}
	s_RagdollLRU.MarkRecent(nullptr);
	// A global too. The checks up to where it is switched off are EXPECTs, which carry on after a
	// failure, so a failing check doesn't leave it on for later tests.
	g_RagdollLowViolence = true;
	// One call stands for one frame. Three are waiting and just the oldest goes, so a level full
	// of bodies empties over several frames instead of at once.
	s_RagdollLRU.Update();
	EXPECT_FALSE(ragdolls[0]->IsSolid());
	EXPECT_TRUE(ragdolls[1]->IsSolid());
	s_RagdollLRU.Update();
	EXPECT_FALSE(ragdolls[1]->IsSolid());
	EXPECT_TRUE(ragdolls[2]->IsSolid());
	g_RagdollLowViolence = false;
	EXPECT_EQ(s_RagdollLRU.Count(), 2) << "the empty entry is dropped on the way";
}

TEST_F(RagdollTest, TheMapSetsTheLevelsLimit)
{
	CBaseEntity* manager = Make("game_ragdoll_manager", "limit", {{"MaxRagdollCount", "1"}});
	ASSERT_NE(manager, nullptr);
	CRagdollProp* a = Placed(kFourPieces, "0 0 100");
	CRagdollProp* b = Placed(kFourPieces, "0 100 100");
	// The order of these two calls, not the order of creation, makes the first one the older.
	s_RagdollLRU.MarkRecent(a);
	s_RagdollLRU.MarkRecent(b);
	s_RagdollLRU.Update();
	EXPECT_FALSE(a->IsSolid()) << "one ragdoll is allowed: the older goes";
	EXPECT_TRUE(b->IsSolid());
	// Text without a number must not come out as -1, which would mean that the level sets no
	// limit; it allows none, so the remaining ragdoll goes as well.
	Fire(manager, "SetMaxRagdollCount", "lots");
	s_RagdollLRU.Update();
	EXPECT_FALSE(b->IsSolid()) << "a count that is no number allows none";
	s_RagdollLRU.LevelInitPreEntity();
}

TEST_F(RagdollTest, GibsFlyFasterFromBodiesBlownHarder)
{
	struct Case
	{
		int health;
		float scale;
	};
	// The healths sit on both sides of each border: above -50 the factor is 0.7, from -50 to -199
	// it is 2, and from -200 down it is 4. With a speed of 300 that gives 210, 600, 600 and 1200,
	// all below the cap of 1500.
	const Case cases[] = {{-49, 0.7f}, {-50, 2.0f}, {-199, 2.0f}, {-200, 4.0f}};
	CBaseEntity::SetLastAttackDirection(Vector(0, 0, -1));
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.health);
		CRagdollBody* body = Body(Vector(0, 0, 100));
		body->SetHealth(c.health);
		auto* gib = static_cast<CGib*>(CreateEntityByName("gib"));
		ASSERT_NE(gib, nullptr);
		gib->Spawn(nullptr);
		// Least and greatest speed are equal, so the random choice between them is taken out and
		// the factor alone decides.
		gib->LaunchFrom(body, 300.0f, 300.0f);
		const float speed = LaunchVelocity(gib).Length();
		const float expected = std::min(1500.0f, 300.0f * c.scale);
		// The direction is jittered by up to 0.25 a component before the speed applies.
		EXPECT_NEAR(speed, expected, expected * 0.45f);
		EXPECT_LE(speed, 1500.01f);
		EXPECT_EQ(gib->BloodColor(), 247);
		UTIL_RemoveImmediate(gib);
		UTIL_RemoveImmediate(body);
	}
	// However hard, never above 1500.
	CRagdollBody* body = Body(Vector(0, 0, 100));
	body->SetHealth(-500);
	auto* gib = static_cast<CGib*>(CreateEntityByName("gib"));
	gib->Spawn(nullptr);
	// 1000 times 4 is 4000, and even the shortest jittered direction leaves about 3000, so the cap
	// applies whatever is drawn. That is why the tolerance can be so much tighter here than above.
	gib->LaunchFrom(body, 1000.0f, 1000.0f);
	EXPECT_NEAR(LaunchVelocity(gib).Length(), 1500.0f, 0.5f);
}

TEST_F(RagdollTest, RandomPiecesComeFromTheVictimsSet)
{
	CRagdollBody* body = Body(Vector(0, 0, 100));
	struct Case
	{
		int type;
		const char* model;
		int minBody, maxBody;
	};
	// The ranges are for the body number each piece draws: human pieces start at 1, so 0 is never
	// drawn for them, while alien ones start at 0.
	const Case cases[] = {
		{GIB_HUMAN, "models/gibs/hgibs.mdl", 1, 5},
		{GIB_ALIEN, "models/gibs/agibs.mdl", 0, 3},
		{7, "models/gibs/hgibs.mdl", 1, 5}, // an unknown type throws human pieces
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.type);
		CGib::ThrowRandomPieces(body, 4, c.type);
		int count = 0;
		for (CBaseEntity* e = gEntList.FirstEnt(); e; e = gEntList.NextEnt(e))
		{
			auto* gib = dynamic_cast<CGib*>(e);
			// Gibs of the case before may still be in the list, only marked. Without this test
			// they would be counted again and compared with the wrong model.
			if (!gib || gib->IsMarkedForDeletion())
				continue;
			++count;
			EXPECT_STREQ(STRING(gib->GetModelName()), c.model);
			EXPECT_GE(gib->m_nBody, c.minBody);
			EXPECT_LE(gib->m_nBody, c.maxBody);
			// The removal must be the deferred kind: the loop still asks the list for the entity
			// after this one.
			UTIL_Remove(gib);
		}
		EXPECT_EQ(count, 4);
	}
}

TEST_F(RagdollTest, ABoogieShakesItsRagdollForItsLength)
{
	RunTicks(2);
	CRagdollProp* ragdoll = Placed(kFourPieces);
	EXPECT_EQ(CRagdollBoogie::StartOn(Body(Vector(0, 300, 0)), 100.0f, 0.0f, 1.0f), nullptr)
		<< "only ragdoll props boogie";

	// Held, then replaced: the newer one keeps the hold and the older goes.
	EHANDLE first = CRagdollBoogie::StartOn(ragdoll, 100.0f, g_engineGlobals->curtime, 1.0f);
	CRagdollBoogie::HoldAll(ragdoll);
	CRagdollBoogie* second = CRagdollBoogie::StartOn(ragdoll, 100.0f, g_engineGlobals->curtime + 1.0f, 1.0f);
	EHANDLE secondHandle = second;
	RunTicks(1);
	EXPECT_EQ(first.Get(), nullptr);
	// Nobody held the second one directly: it took over the hold from the first. Otherwise
	// replacing a boogie would set a held ragdoll shaking.
	EXPECT_EQ(second->m_nHoldCount, 1);
	CRagdollBoogie::ReleaseAll(ragdoll);
	EXPECT_EQ(second->m_nHoldCount, 0);
	// The start lies one second ahead and the length is one second. After about 0.9 it hasn't
	// begun, after 1.4 it is shaking, and after 2.4 it is past its end at 2.0.
	RunFor(0.9f);
	EXPECT_EQ(second->m_pushes, 0) << "its start is a second ahead";
	RunFor(0.5f);
	EXPECT_GT(second->m_pushes, 0);
	RunFor(1.0f);
	EXPECT_EQ(secondHandle.Get(), nullptr) << "its second is over";

	// Held through its whole length it waits, and goes when let go.
	CRagdollBoogie* held = CRagdollBoogie::StartOn(ragdoll, 100.0f, g_engineGlobals->curtime, 0.5f);
	EHANDLE heldHandle = held;
	CRagdollBoogie::HoldAll(ragdoll);
	// Twice its length of 0.5, so by now it is overdue. The hold keeps it alive without a push,
	// and the release lets its next think end it.
	RunFor(1.0f);
	ASSERT_NE(heldHandle.Get(), nullptr);
	EXPECT_EQ(held->m_pushes, 0);
	CRagdollBoogie::ReleaseAll(ragdoll);
	RunTicks(1);
	EXPECT_EQ(heldHandle.Get(), nullptr);

	// Endless, electrical: it arcs over the hitboxes and never stops by itself.
	CRagdollBoogie* endless =
		CRagdollBoogie::StartOn(ragdoll, 100.0f, g_engineGlobals->curtime, 0.0f, SF_RAGDOLL_BOOGIE_ELECTRICAL);
	EHANDLE endlessHandle = endless;
	// A release ends a boogie whose time is over, as seen just above. A length of 0 means endless
	// and must not be taken for overdue, which holding and releasing once puts to the test.
	CRagdollBoogie::HoldAll(ragdoll);
	CRagdollBoogie::ReleaseAll(ragdoll);
	RunFor(3.0f);
	ASSERT_NE(endlessHandle.Get(), nullptr);
	EXPECT_GT(endless->m_zaps, 0);

	// A model without hitboxes gets no arcs.
	CRagdollProp* plain = Placed("models/tests/ragdoll_bad.mdl", "0 600 100");
	CRagdollBoogie* dull =
		CRagdollBoogie::StartOn(plain, 100.0f, g_engineGlobals->curtime, 0.0f, SF_RAGDOLL_BOOGIE_ELECTRICAL);
	RunFor(1.0f);
	EXPECT_EQ(dull->m_zaps, 0);
	// It still shakes; the missing hitboxes cost it only the arcs.
	EXPECT_GT(dull->m_pushes, 0);
}

// Its shakes, arcs and their times are the engine's draws: the library's own stream is left alone.
TEST_F(RagdollTest, ABoogieDrawsFromTheEnginesStream)
{
	RunTicks(2);
	CRagdollProp* ragdoll = Placed(kFourPieces);
	// Seeds the library's stream and notes its first value, then seeds it the same again. If the
	// boogie took even one number from that stream, the draw at the end would be the second value
	// and not match.
	RandomSeed(5);
	const float untouched = RandomFloat(0.0f, 1.0f);
	RandomSeed(5);
	CRagdollBoogie* boogie =
		CRagdollBoogie::StartOn(ragdoll, 100.0f, g_engineGlobals->curtime, 0.0f, SF_RAGDOLL_BOOGIE_ELECTRICAL);
	ASSERT_NE(boogie, nullptr);
	RunFor(1.0f);
	EXPECT_GT(boogie->m_pushes, 0);
	EXPECT_GT(boogie->m_zaps, 0);
	EXPECT_EQ(RandomFloat(0.0f, 1.0f), untouched) << "the boogie drew from the library's stream";
}

TEST_F(RagdollTest, AnAttachedRagdollLetsGoAtItsNextUpdate)
{
	CRagdollBody* body = Body(Vector(0, 0, 100));
	CBaseEntity* carrier = CreateEntityByName("test_ragdoll_body");
	carrier->SetAbsOrigin(Vector(0, 0, 200));
	// The carrier is made without a model, so it is given a box of its own to pin the ragdoll to.
	// The box is centred at 200 and reaches down to 192, which is the world attachment point used
	// below.
	IPhysicsObject* carrierObject = PhysModelCreateBox(carrier, Vector(-8, -8, -8), Vector(8, 8, 8), Vector(0, 0, 200), false);
	carrier->VPhysicsSetObject(carrierObject);
	CRagdollPropAttached* ragdoll = CreateAttachedRagdoll(body, vec3_origin, 0, 0, carrierObject, carrier, 0,
														  Vector(0, 0, -8), 0, Vector(0, 0, 192));
	ASSERT_NE(ragdoll, nullptr);
	ASSERT_EQ(ragdoll->Ragdoll().listCount, 4);
	EXPECT_TRUE(ragdoll->IsAttached());
	EXPECT_EQ(ragdoll->m_ragdollAttachedObjectIndex, 0) << "root bone 0 pins piece 0";
	EXPECT_EQ(ragdoll->GetMoveParent(), carrier);
	float speed = 0.0f, rot = 0.0f;
	IPhysicsObject* piece = ragdoll->Ragdoll().list[1].pObject;
	piece->GetDamping(&speed, &rot);
	// Read while the ragdoll is pinned, since letting go divides the damping by 50 and this is the
	// value to compare with.
	const float attachedDamping = speed;

	// The request only sets a flag. The constraint is taken away in the ragdoll's own next
	// VPhysicsUpdate, so callers may ask at any moment but must not count on it being loose at
	// once.
	RequestChildRagdollsDetach(carrier);
	EXPECT_TRUE(ragdoll->IsAttached()) << "not at once";
	// A new tick has to begin, because a ragdoll follows its pieces once a tick and a repeated
	// call within one does nothing.
	RunTicks(1);
	ragdoll->VPhysicsUpdate(ragdoll->VPhysicsGetObject());
	EXPECT_FALSE(ragdoll->IsAttached());
	EXPECT_EQ(ragdoll->GetMoveParent(), nullptr);
	EXPECT_EQ(ragdoll->GetCollisionGroup(), 1);
	piece->GetDamping(&speed, &rot);
	EXPECT_NEAR(speed * 50.0f, attachedDamping, 1e-3f) << "back to the damping before it was attached";
}

TEST_F(RagdollTest, APhysicsPropAnswersItsMassAndMassCentre)
{
	auto* prop = dynamic_cast<CPhysicsProp*>(Make("prop_physics", "cube", {{"model", "models/tests/cube20.mdl"}, {"origin", "10 20 30"}}));
	ASSERT_NE(prop, nullptr);
	EXPECT_FLOAT_EQ(prop->GetPhysicsMass(), 5.0f);
	Vector centre;
	prop->GetMassCenterWorld(centre);
	ExpectNear(centre, Vector(10, 20, 40), 0.01f, "the cube's centre, 10 units above its origin");
}

TEST_F(RagdollTest, TracesMeetThePiecesAndDamageGoesToTheTarget)
{
	CRagdollProp* ragdoll = Placed(kFourPieces);
	Ray ray;
	ray.Init(Vector(-100, 0, 136), Vector(100, 0, 136)); // through the head, 4 above its bone
	TraceResult trace;
	ASSERT_TRUE(ragdoll->TestCollision(ray, 0xFFFFFFFF, trace));
	EXPECT_EQ(trace.physicsbone, 2);
	// The ray starts at x -100 and is 200 long; 96 units along it is x -4, so the head's shape
	// reaches 4 units forward of its bone towards the start.
	EXPECT_NEAR(trace.fraction, 96.0f / 200.0f, 0.01f);
	ray.Init(Vector(-100, 0, 300), Vector(100, 0, 300));
	EXPECT_FALSE(ragdoll->TestCollision(ray, 0xFFFFFFFF, trace)) << "above the body";
	// The piece a trace struck takes the push; a save puts piece 0 back.
	trace.physicsbone = 2;
	// The struck piece becomes the entity's physics object, so that the push lands on it and not
	// on the pelvis. It stays so afterwards, which is why saving has to put piece 0 back.
	ragdoll->TraceAttack(CTakeDamageInfo(m_probe, m_probe, 1.0f, 0x2), Vector(1, 0, 0), &trace);
	EXPECT_EQ(ragdoll->VPhysicsGetObject(), ragdoll->Ragdoll().list[2].pObject);
	ragdoll->OnSave(nullptr);
	EXPECT_EQ(ragdoll->VPhysicsGetObject(), ragdoll->Ragdoll().list[0].pObject);

	struct Case
	{
		bool target;
	};
	for (const Case& c : {Case{true}, Case{false}})
	{
		SCOPED_TRACE(c.target);
		CRagdollBody* owner = Body(Vector(0, 300, 0));
		owner->SetTakeDamage(2);
		owner->SetHealth(100);
		ragdoll->SetDamageTarget(c.target ? owner : nullptr);
		// Having a target changes how the ragdoll takes damage: 2 with one and 1 without. Clearing
		// the target must bring the 1 back, as the second case shows.
		EXPECT_EQ(ragdoll->GetTakeDamage(), c.target ? 2 : 1);
		// With a target, 30 of its 100 health are lost. Without one the same call must leave the
		// bystander at 100.
		ragdoll->OnTakeDamage(CTakeDamageInfo(m_probe, m_probe, 30.0f, 0x2));
		EXPECT_EQ(owner->GetHealth(), c.target ? 70 : 100) << "a ragdoll's damage reaches its target";
		UTIL_RemoveImmediate(owner);
	}
}

TEST_F(RagdollTest, APiecePulledThroughTheWorldIsPutBackByItsParent)
{
	DeveloperLevel developer(2);
	struct Case
	{
		const char* name;
		Vector pulledTo;
		bool moved;
		const char* flags;
	};
	// The arm belongs 8 forward and 12 up of the spine: (8, 0, 48) with the pelvis at 20.
	const Case cases[] = {
		{"under the floor: put back", Vector(8, 0, -60), true, "Ragdoll separation flags: 000f"},
		{"beside it in the open: left", Vector(60, 0, 48), false, "Ragdoll separation flags: 0007"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		RunTicks(1);
		CRagdollProp* ragdoll = Placed(kFourPieces, "0 0 20");
		const ragdollbody_t& body = ragdoll->Ragdoll();
		IPhysicsObject* arm = body.list[3].pObject;
		// Moves the arm alone, straight to its new place, so the joint is torn apart by hand and
		// no simulation is needed to do it.
		arm->SetPosition(c.pulledTo, QAngle(0, 0, 0), true);
		// The world touches the arm on the side towards where it belongs.
		CHostPhysicsObject::Contact contact;
		contact.other = g_PhysWorldObject;
		contact.point = c.pulledTo;
		const Vector towards = Vector(8, 0, 48) - c.pulledTo;
		// Scaled to length 1, as a contact normal has to be. For the arm under the floor the way
		// home is (0, 0, 108), so the normal is straight up; for the one in the open it points
		// along -x.
		contact.normal = towards * (1.0f / towards.Length());
		static_cast<CHostPhysicsObject*>(arm)->AddContact(contact);
		auto* group = static_cast<CHostConstraintGroup*>(body.pGroup);
		// Set by hand to stand for joints that no longer hold together; the update then looks at
		// where the pieces are and clears the state again only if none had to be moved.
		group->m_errorState = true;
		qv::LogCapture log;
		ragdoll->VPhysicsUpdate(ragdoll->VPhysicsGetObject());
		EXPECT_TRUE(log.Contains(c.flags)) << log.Text();
		Vector position;
		arm->GetPosition(&position, nullptr);
		if (c.moved)
		{
			EXPECT_NEAR(position.z, 48.0f, 2.0f) << "teleported back beside its parent";
		}
		EXPECT_EQ(group->IsInErrorState(), c.moved) << "the error stands while a piece had to be moved";
		UTIL_RemoveImmediate(ragdoll);
	}
}

TEST_F(RagdollTest, WhileTheChargedGravityGunIsOnASoldierLeavesARagdoll)
{
	const int state = GlobalEntity_Add("super_phys_gun", "office1", GLOBAL_ON);
	struct Case
	{
		const char* className;
		int ragdolls;
	};
	const Case cases[] = {{"npc_combine_s", 1}, {"test_ragdoll_body", 0}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.className);
		s_RagdollLRU.Clear();
		CRagdollBody* body = Body(Vector(0, 0, 0));
		// Both cases use the same C++ class and differ in class name only, so it is the name that
		// decides whether a ragdoll is left.
		body->SetClassname(c.className);
		body->SetHealth(10);
		body->SetTakeDamage(2);
		EHANDLE handle = body;
		body->TakeDamage(CTakeDamageInfo(nullptr, nullptr, Vector(0, 0, 1), Vector(0, 0, 1), 200.0f, 0x2));
		EXPECT_EQ(s_RagdollLRU.Count(), c.ragdolls) << "the ragdoll joins the limit";
		RunTicks(10);
		EXPECT_EQ(handle.Get(), nullptr) << "the body goes either way";
	}
	// Global states are shared by all that follows, so the charged gun is switched off again.
	GlobalEntity_SetState(state, GLOBAL_OFF);
}

TEST_F(RagdollTest, ThePickupDoesWhatTheModelAsks)
{
	RunTicks(2);
	// Only this one has the spawn flag. Neither ragdoll is put in the limit by the test itself, so
	// the count of 1 further down comes from this one alone.
	CRagdollProp* dancer = Placed("models/tests/ragdoll_dancer.mdl", "0 0 100", {{"spawnflags", "4096"}});
	CRagdollProp* plain = Placed(kFourPieces, "0 200 100");
	dancer->m_strSourceClassName = AllocPooledString("npc_someone");
	// A boogie is a move child of the ragdoll it shakes, so it is found by walking the children;
	// null means there is none.
	auto boogieOf = [](CBaseEntity* ragdoll) -> CRagdollBoogie*
	{
		for (CBaseEntity* child = ragdoll->FirstMoveChild(); child; child = child->NextMovePeer())
			if (auto* boogie = dynamic_cast<CRagdollBoogie*>(child))
				return boogie;
		return nullptr;
	};
	dancer->OnPhysGunPickup(nullptr, 1);
	plain->OnPhysGunPickup(nullptr, 1);
	CRagdollBoogie* boogie = boogieOf(dancer);
	ASSERT_NE(boogie, nullptr);
	EXPECT_FLOAT_EQ(boogie->m_flBoogieLength, 3.0f) << "picked up by the charged gun: three electric seconds";
	EXPECT_TRUE(boogie->m_spawnflags & SF_RAGDOLL_BOOGIE_ELECTRICAL);
	EXPECT_EQ(boogieOf(plain), nullptr);
	EXPECT_EQ(s_RagdollLRU.Count(), 1) << "only the one in the limit is refreshed";
	EXPECT_STREQ(STRING(dancer->m_strSourceClassName), "npc_someone");
	dancer->OnPhysGunPickup(nullptr, 0);
	EXPECT_EQ(dancer->m_strSourceClassName, STRING_NONE) << "a second pickup forgets whose body it was";

	dancer->OnPhysGunDrop(nullptr, 3);
	EXPECT_TRUE(dancer->VPhysicsGetObject()->GetGameFlags() & PHYSF_WAS_THROWN);
	EXPECT_EQ(dancer->LaunchAngularImpulse(), vec3_origin) << "it spins about the vertical instead";
	Vector velocity;
	// A spin about the vertical moves a piece sideways and never up or down. No tick has passed
	// since the ragdoll was placed, so gravity hasn't added anything to the z that is checked
	// either.
	dancer->Ragdoll().list[2].pObject->GetVelocity(&velocity, nullptr);
	EXPECT_NEAR(velocity.z, 0.0f, 1e-3f);
	EXPECT_GT(velocity.Length(), 0.0f);
}

TEST_F(RagdollTest, ClientsReceiveTheseUnderTheirTables)
{
	struct Case
	{
		const char* className;
		const char* serverClass;
		const char* table;
		bool baseTable;           // "baseclass" first
		const char* firstOwnProp; // null for none
	};
	const Case cases[] = {
		{"prop_ragdoll", "CRagdollProp", "DT_Ragdoll", true, "m_ragAngles"},
		{"prop_ragdoll_attached", "CRagdollPropAttached", "DT_Ragdoll_Attached", true, "m_boneIndexAttached"},
		// The manager sends its limit alone: it has no place or model a client needs.
		{"game_ragdoll_manager", "CRagdollManager", "DT_RagdollManager", false, "m_iMaxRagdollCount"},
		{"func_physbox", "CPhysBox", "DT_PhysBox", true, nullptr},
		{"func_physbox_multiplayer", "CPhysBoxMultiplayer", "DT_PhysBoxMultiplayer", true, "m_iPhysicsMode"},
		{"phys_magnet", "CPhysMagnet", "DT_PhysMagnet", true, nullptr},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.className);
		CBaseEntity* entity = CreateEntityByName(c.className);
		ASSERT_NE(entity, nullptr);
		ServerClass* serverClass = entity->GetServerClass();
		ASSERT_NE(serverClass, nullptr);
		EXPECT_STREQ(serverClass->GetName(), c.serverClass);
		const SendTable* table = serverClass->m_pTable;
		EXPECT_STREQ(table->GetName(), c.table);
		// The first property of its own comes second where the table begins with its base, and
		// first where it has none.
		const int firstOwn = c.baseTable ? 1 : 0;
		ASSERT_GE(table->GetNumProps(), firstOwn + (c.firstOwnProp ? 1 : 0));
		if (c.baseTable)
		{
			EXPECT_STREQ(table->GetProp(0)->GetName(), "baseclass");
		}
		if (c.firstOwnProp)
		{
			// The order is the table's, not the class's: DT_Ragdoll starts with m_ragAngles
			// although m_ragPos is declared before it.
			EXPECT_STREQ(table->GetProp(firstOwn)->GetName(), c.firstOwnProp);
		}
		UTIL_RemoveImmediate(entity);
	}
}

// The fade distances are map keys and inputs of the same names.
TEST_F(RagdollTest, TheFadeDistancesAreKeysAndInputs)
{
	CRagdollProp* ragdoll = Placed(kFourPieces, "0 0 100", {{"fademindist", "300"}, {"fademaxdist", "600"}});
	ASSERT_NE(ragdoll, nullptr);
	EXPECT_FLOAT_EQ(ragdoll->m_fadeMinDist, 300.0f);
	EXPECT_FLOAT_EQ(ragdoll->m_fadeMaxDist, 600.0f);
	Fire(ragdoll, "fademindist", "100");
	Fire(ragdoll, "fademaxdist", "900");
	EXPECT_FLOAT_EQ(ragdoll->m_fadeMinDist, 100.0f);
	EXPECT_FLOAT_EQ(ragdoll->m_fadeMaxDist, 900.0f);
}

TEST_F(RagdollTest, AFadeRunsOnceAndRemovesTheRagdoll)
{
	RunTicks(2);
	CRagdollProp* ragdoll = Placed(kFourPieces);
	EHANDLE handle = ragdoll;
	// The fade starts after 0.5 and, as -1 stands for 0.5, ends at 1.0. The checks fall at 0.7,
	// partly faded, and at 1.2, removed. Had the second call counted, its five seconds would still
	// be running then.
	ragdoll->StartFade(0.5f, -1.0f);
	EXPECT_TRUE(ragdoll->FadePending());
	ragdoll->StartFade(0.0f, 5.0f); // ignored: a fade is due
	RunFor(0.7f);
	ASSERT_NE(handle.Get(), nullptr);
	EXPECT_LT(ragdoll->m_clrRender.a, 255) << "fading";
	RunFor(0.5f);
	EXPECT_EQ(handle.Get(), nullptr) << "half a second after it began (-1 means 0.5 s)";
}

TEST_F(RagdollTest, AFadingBodyStopsDistanceFadeAndHandsItsTargetTheLastDamage)
{
	RunTicks(2);
	CRagdollProp* ragdoll = Placed(kFourPieces);
	EXPECT_FLOAT_EQ(ragdoll->m_flFadeScale, 1.0f);
	CRagdollBody* owner = Body(Vector(0, 300, 0));
	owner->SetTakeDamage(2);
	// More than the 10000 the target is dealt at the end, so it survives and the exact loss can be
	// read: 25000 - 10000 = 15000.
	owner->SetHealth(25000);
	ragdoll->SetDamageTarget(owner);
	ragdoll->StartFade(0.0f, 0.2f);
	EXPECT_FLOAT_EQ(ragdoll->m_flFadeScale, 0.0f) << "the fade, not the distance, takes it away";
	RunFor(0.1f);
	EXPECT_EQ(owner->GetHealth(), 25000);
	RunFor(0.3f);
	EXPECT_EQ(owner->GetHealth(), 15000) << "10000 as it is removed";
	UTIL_RemoveImmediate(owner);
}

TEST_F(RagdollTest, AModelMarkedNoForcedFadeIsNeverFadedByDistance)
{
	CBaseEntity::PrecacheModel(kFourPieces);
	const StudioHdr* header = modelinfo->GetStudiomodel(modelinfo->GetModel(modelinfo->GetModelIndex(kFourPieces)));
	ASSERT_NE(header, nullptr);
	const int flags = studio::ReadInt(header, studio::kHdrFlags);
	// This changes the loaded model itself, which every entity using it shares. The old flags are
	// therefore written back as soon as the ragdoll is made; the zero scales below were settled
	// while it spawned.
	studio::WriteInt(header, studio::kHdrFlags, flags | 0x800);
	CRagdollProp* ragdoll = Placed(kFourPieces, "0 0 100", {{"fadescale", "2"}});
	studio::WriteInt(header, studio::kHdrFlags, flags);
	EXPECT_FLOAT_EQ(ragdoll->m_flFadeScale, 0.0f);
	EXPECT_FLOAT_EQ(ragdoll->m_flDefaultFadeScale, 0.0f);
	CRagdollProp* plain = Placed(kFourPieces, "0 100 100", {{"fadescale", "2"}});
	EXPECT_FLOAT_EQ(plain->m_flFadeScale, 2.0f);
}

TEST_F(RagdollTest, ABodyAnswersRulesAsItsCharacter)
{
	RunTicks(2);
	CRagdollProp* ragdoll = Placed(kFourPieces);
	AI_CriteriaSet placed;
	ragdoll->AppendResponseCriteria(placed);
	EXPECT_EQ(placed.IndexOfCriterion("ragdoll"), -1) << "nobody's body";
	CRagdollBody* body = Body(Vector(0, 0, 100));
	CRagdollProp* corpse = CreateServerRagdoll(body, -1, CTakeDamageInfo(body, body, 10.0f, DMG_BULLET), 0, false);
	ASSERT_NE(corpse, nullptr);
	AI_CriteriaSet set;
	corpse->AppendResponseCriteria(set);
	ASSERT_GE(set.IndexOfCriterion("ragdoll"), 0);
	EXPECT_STREQ(set.ValueAt(set.IndexOfCriterion("ragdoll")), "1");
	// The rules see the character's class name and not the ragdoll's own, so lines written for
	// that character also match its body.
	EXPECT_STREQ(set.ValueAt(set.IndexOfCriterion("classname")), "test_ragdoll_body");
}

TEST_F(RagdollTest, ARagdollGibGoesToTheClientAndFades)
{
	RunTicks(2);
	CBaseEntity* gib = CreateRagGib(kFourPieces, Vector(0, 0, 50), QAngle(0, 90, 0), Vector(0, 0, 100), 1.0f);
	ASSERT_NE(gib, nullptr);
	EXPECT_STREQ(gib->GetClassname(), "raggib");
	EXPECT_EQ(gib->GetAbsOrigin(), Vector(0, 0, 50));
	EHANDLE handle = gib;
	RunFor(3.0f);
	EXPECT_EQ(handle.Get(), nullptr) << "faded out after its second";
}

// A landed gib that physics drives stays solid while it waits to fade; one that moves by its own velocity
// stops being solid.
TEST_F(RagdollTest, ALandedGibStaysSolidOnlyWhenPhysicsDrivesIt)
{
	RunTicks(2);
	for (bool physicsDriven : {true, false})
	{
		SCOPED_TRACE(physicsDriven);
		auto* gib = static_cast<CGib*>(CreateEntityByName("gib"));
		ASSERT_NE(gib, nullptr);
		gib->Spawn(nullptr);
		gib->m_flLifetime = 5.0f;
		if (physicsDriven)
			gib->SetMoveType(MOVETYPE_VPHYSICS);
		// A gib at rest counts as landed. With any speed left it could go on waiting, and the
		// think time checked below would not be the fade's.
		gib->SetAbsVelocity(vec3_origin);
		gib->WaitTillLand();
		EXPECT_EQ((gib->GetSolidFlags() & SOLIDF_NOT_SOLID) != 0, !physicsDriven);
		EXPECT_NEAR(gib->GetNextThink(), g_engineGlobals->curtime + 5.0f, 0.01f) << "the fade begins after its lifetime";
		UTIL_RemoveImmediate(gib);
	}
}

// A head gib draws its chance of flying at a player first and its own velocity only when it does not.
TEST_F(RagdollTest, AHeadGibDrawsItsAimBeforeItsVelocity)
{
	CRagdollBody* body = Body(Vector(0, 0, 100));
	body->SetHealth(0); // thrown at 0.7 of its speed
	enginerandom->SetSeed(4242);
	// Stands for the draw that decides whether the head flies at a player. Its value doesn't
	// matter, but it must be taken so that the next three numbers are the ones the gib will get.
	enginerandom->RandomInt(0, 100);
	Vector expected;
	// One statement for each component, because the order matters: as arguments of one call they
	// could be evaluated in any order, and x, y and z would get each other's numbers.
	expected.x = enginerandom->RandomFloat(-100.0f, 100.0f);
	expected.y = enginerandom->RandomFloat(-100.0f, 100.0f);
	expected.z = enginerandom->RandomFloat(200.0f, 300.0f);
	enginerandom->SetSeed(4242);
	CGib::ThrowHead(body);
	CGib* head = nullptr;
	for (CBaseEntity* e = gEntList.FirstEnt(); e && !head; e = gEntList.NextEnt(e))
		head = dynamic_cast<CGib*>(e);
	ASSERT_NE(head, nullptr);
	ExpectNear(LaunchVelocity(head), expected * 0.7f, 0.01f, "no player to aim at: the drawn velocity");
	UTIL_RemoveImmediate(head);
	UTIL_RemoveImmediate(body);
}

TEST_F(RagdollTest, ALandedGibsSpriteBurnsOutOverItsLifetimeAndGoesWithIt)
{
	RunTicks(2);
	auto make = [&](float lifetime) {
		auto* gib = static_cast<CGib*>(CreateEntityByName("gib"));
		gib->Spawn(nullptr);
		gib->m_flLifetime = lifetime;
		CSprite* sprite = CSprite::SpriteCreate("sprites/spark.vmt", Vector(0, 0, 10), false);
		gib->m_hSprite = sprite;
		return gib;
	};
	// Landed with no lifetime: the sprite gets a random one to die over, and the fade waits as long.
	CGib* landed = make(0.0f);
	EHANDLE sprite = landed->m_hSprite.Get();
	ASSERT_NE(sprite.Get(), nullptr);
	landed->WaitTillLand();
	EXPECT_GE(landed->m_flLifetime, 1.0f);
	EXPECT_LE(landed->m_flLifetime, 3.0f);
	// The lifetime was drawn at landing, between 1 and 3 seconds, so the wait is measured by the
	// value the gib got, plus half a second.
	RunFor(landed->m_flLifetime + 0.5f);
	EXPECT_EQ(sprite.Get(), nullptr) << "burnt out with its gib's lifetime";

	// A gib that dies takes its sprite at once.
	CGib* dying = make(25.0f);
	EHANDLE second = dying->m_hSprite.Get();
	// The gib had 25 seconds left, so the sprite can't have burnt out by itself: it goes because
	// its gib dies. The ticks after this let the deferred removal happen.
	dying->DieThink();
	RunTicks(2);
	EXPECT_EQ(second.Get(), nullptr);
}

TEST_F(RagdollTest, ALaunchedRagdollHitsTenTimesHarderOnce)
{
	RunTicks(2);
	CRagdollBody* owner = Body(Vector(0, 500, 0));
	owner->SetTakeDamage(2);
	CRagdollBody* hammer = Body(Vector(0, -500, 0));
	IPhysicsObject* hammerObject = PhysModelCreateBox(hammer, Vector(-8, -8, -8), Vector(8, 8, 8), Vector(0, -500, 0), false);
	hammerObject->SetMass(50.0f);
	hammer->VPhysicsSetObject(hammerObject);
	struct Contact final : IPhysicsCollisionData
	{
		void GetSurfaceNormal(Vector& out) override { out = Vector(1, 0, 0); }
		void GetContactPoint(Vector& out) override { out = Vector(0, 0, 100); }
		void GetContactSpeed(Vector& out) override { out = Vector(600, 0, 0); }
	} contact;
	int losses[2] = {0, 0};
	// The index serves twice: 0 is the plain hit and 1 the launched one, and each loss is stored
	// under it for the comparison.
	for (int launched = 0; launched < 2; ++launched)
	{
		CRagdollProp* ragdoll = Placed(kFourPieces);
		ragdoll->SetDamageTarget(owner);
		// Set anew for each round and large enough for ten times the damage, since a dead target
		// would cut the second loss short.
		owner->SetHealth(100000);
		if (launched)
			ragdoll->OnPhysGunDrop(nullptr, 3);
		gamevcollisionevent_t event;
		event.pObjects[0] = ragdoll->VPhysicsGetObject();
		event.pObjects[1] = hammerObject;
		event.pEntities[0] = ragdoll;
		event.pEntities[1] = hammer;
		event.preVelocity[1] = Vector(600, 0, 0);
		event.collisionSpeed = 600.0f;
		event.isCollision = true;
		event.pInternalData = &contact;
		ragdoll->VPhysicsCollision(0, &event);
		// Damage from a collision is dealt after the simulation frame and not within the call, so
		// the health is read a tick later.
		RunTicks(1);
		losses[launched] = 100000 - owner->GetHealth();
		if (launched)
		{
			EXPECT_FALSE(ragdoll->VPhysicsGetObject()->GetGameFlags() & PHYSF_WAS_THROWN) << "once";
		}
		UTIL_RemoveImmediate(ragdoll);
	}
	ASSERT_GT(losses[0], 0) << "a hard hit hurts";
	// Health is a whole number, so the plain loss may be off by almost 1 from rounding. Multiplied
	// by ten that becomes up to 10, which is the tolerance.
	EXPECT_NEAR(losses[1], losses[0] * 10, 10);
}

TEST_F(RagdollTest, ABouncingGibBleedsUnlessTheReducedSetIsOn)
{
	struct Case
	{
		int language;
		float height; // 10 just above the floor; 200 with nothing within reach below
		int decalsLeft;
	};
	ConVar* language = cvar->FindVar("g_Language");
	ASSERT_NE(language, nullptr);
	// Every bounce in the air uses up one decal, whether its trace found a surface to mark or not.
	for (const Case& c : {Case{0, 10.0f, 4}, Case{1, 10.0f, 5}, Case{0, 200.0f, 4}})
	{
		SCOPED_TRACE(c.language);
		SCOPED_TRACE(c.height);
		language->SetValueInt(c.language);
		auto* gib = static_cast<CGib*>(CreateEntityByName("gib"));
		gib->Spawn(nullptr);
		gib->SetBloodColor(247);
		gib->SetAbsOrigin(Vector(0, 0, c.height));
		// A bounce uses up a decal only in the air, so the gib must not count as standing on the
		// ground.
		gib->RemoveFlag(FL_ONGROUND);
		gib->BounceGibTouch(nullptr);
		// A gib starts with 5: the ordinary set leaves 4 and the reduced set leaves all 5.
		EXPECT_EQ(gib->m_nBloodDecalsLeft, c.decalsLeft);
		UTIL_RemoveImmediate(gib);
	}
	language->SetValueInt(0);
}

TEST_F(RagdollTest, AnInteractiveDebrisRagdollBecomesDebris)
{
	struct Case
	{
		const char* name;
		bool dropped;
	};
	for (const Case& c : {Case{"asleep", false}, Case{"dropped by the player", true}})
	{
		SCOPED_TRACE(c.name);
		CRagdollBody* body = Body(Vector(0, 0, 0));
		CRagdollProp* ragdoll = CreateServerRagdoll(body, -1, CTakeDamageInfo(body, body, 1.0f, 0), 3, false);
		ASSERT_EQ(ragdoll->GetCollisionGroup(), 3);
		if (c.dropped)
		{
			// All pieces are woken, because a ragdoll found asleep becomes debris at once and the
			// five seconds after the drop could not be seen.
			for (int i = 0; i < ragdoll->Ragdoll().listCount; ++i)
				ragdoll->Ragdoll().list[i].pObject->Wake();
			ragdoll->OnPhysGunDrop(nullptr, 0);
			RunFor(4.0f);
			// Checked at 4 seconds and again at 5.5, on both sides of the five.
			EXPECT_EQ(ragdoll->GetCollisionGroup(), 3) << "not before five seconds";
			RunFor(1.5f);
		}
		else
		{
			for (int i = 0; i < ragdoll->Ragdoll().listCount; ++i)
				ragdoll->Ragdoll().list[i].pObject->Sleep();
			RunTicks(1);
			ragdoll->VPhysicsUpdate(ragdoll->VPhysicsGetObject());
		}
		EXPECT_EQ(ragdoll->GetCollisionGroup(), 1);
		UTIL_RemoveImmediate(ragdoll);
		UTIL_RemoveImmediate(body);
	}
}

TEST_F(RagdollTest, ARunOverNPCIsPushedBelowWhereItWasStruck)
{
	CRagdollBody* body = Body(Vector(0, 0, 100));
	body->m_npc = true;
	// Struck at height 120 from the side: the pelvis (hitbox at 100) below, the head (136) above.
	CTakeDamageInfo info(body, body, Vector(0, 4000, 0), Vector(0, 0, 120), 50.0f, 0x10);
	// The force bone given is 1, the spine, yet the spine stays still. For an NPC that was run
	// over, the height of each hitbox against the strike at 120 picks the pieces to push, not the
	// force bone.
	CRagdollProp* ragdoll = CreateServerRagdoll(body, 1, info, 0, false);
	ASSERT_EQ(ragdoll->Ragdoll().listCount, 4);
	EXPECT_GT(PieceVelocity(ragdoll, 0).y, 1.0f) << "the pelvis";
	EXPECT_NEAR(PieceVelocity(ragdoll, 2).y, 0.0f, 1e-3f) << "the head";
	EXPECT_NEAR(PieceVelocity(ragdoll, 1).y, 0.0f, 1e-3f) << "the spine has no hitbox";
}

TEST_F(RagdollTest, ADissolvingCharactersRagdollDissolvesOutsideTheLimit)
{
	CRagdollBody* body = Body(Vector(0, 0, 100));
	CRagdollBody* effect = Body(Vector(0, 200, 100));
	body->AddFlag(FL_DISSOLVING);
	body->SetEffectEntity(effect);
	// Joining the limit is asked for here, and the count of 0 below shows that dissolving
	// overrules it: the ragdoll goes by itself and needs no retiring.
	CRagdollProp* ragdoll = CreateServerRagdoll(body, -1, CTakeDamageInfo(body, body, 1.0f, 0), 0, true);
	EXPECT_TRUE(ragdoll->GetFlags() & FL_DISSOLVING);
	EXPECT_EQ(ragdoll->GetEffectEntity(), effect);
	EXPECT_EQ(s_RagdollLRU.Count(), 0);
}

TEST_F(RagdollTest, AnElectricalDissolveHandsTheCharacterToAShakingRagdoll)
{
	CRagdollBody* body = Body(Vector(0, 0, 100));
	body->m_npc = true;
	const EHANDLE character = body;
	bool ragdolled = false;
	CEntityDissolve* dissolver = CEntityDissolve::Create(body, nullptr, g_engineGlobals->curtime, 1, &ragdolled);
	ASSERT_NE(dissolver, nullptr);
	EXPECT_TRUE(ragdolled);
	auto* ragdoll = dynamic_cast<CRagdollProp*>(dissolver->GetMoveParent());
	ASSERT_NE(ragdoll, nullptr) << "the dissolver rides the ragdoll, not the character";
	ASSERT_EQ(ragdoll->Ragdoll().listCount, 4);
	const EHANDLE ragdollHandle = ragdoll;
	RunFor(0.3f);
	EXPECT_EQ(character.Get(), nullptr) << "the character gave way to its ragdoll";
	// Gravity alone moves the pieces only downwards; the shocks push them every way.
	float sideways = 0.0f;
	// Length2D leaves out the vertical part, so falling can't pass for a shock. The strongest of
	// the four pieces is taken, since a single shock may miss some of them.
	for (int piece = 0; piece < 4; ++piece)
		sideways = std::max(sideways, PieceVelocity(ragdoll, piece).Length2D());
	EXPECT_GT(sideways, 1.0f);
	RunFor(2.0f);
	EXPECT_EQ(ragdollHandle.Get(), nullptr) << "then the ragdoll dissolves away";
}

TEST_F(RagdollTest, ARestoredRagdollHasItsPiecesWhereTheyWereSaved)
{
	CRagdollProp* saved = Placed(kFourPieces, "0 0 100", {{"angleOverride", "1,0 90 0"}});
	ASSERT_EQ(saved->Ragdoll().listCount, 4);
	saved->VPhysicsUpdate(saved->VPhysicsGetObject());
	// Each piece in flight: its own place and motion, and its joint, come back as they were.
	Vector places[4], motions[4];
	int parents[4];
	for (int i = 0; i < 4; ++i)
	{
		parents[i] = saved->Ragdoll().list[i].parentIndex;
		// Each piece gets a velocity of its own: (10, 0, 20), (20, -5, 20), (30, -10, 20) and (40,
		// -15, 20). Pieces restored in the wrong order would then show.
		const Vector push(10.0f * (i + 1), -5.0f * i, 20.0f);
		saved->Ragdoll().list[i].pObject->SetVelocity(&push, nullptr);
		places[i] = PiecePosition(saved, i);
		motions[i] = PieceVelocity(saved, i);
	}
	// Sets the flag that is looked for after loading, so a plain field is seen to come back along
	// with the pieces.
	saved->OnPhysGunPickup(nullptr, 0);
	const Vector boxMins = saved->CollisionProp()->OBBMins(), boxMaxs = saved->CollisionProp()->OBBMaxs();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("ragdoll_roundtrip")) << TestHost().LastError();
		// Loading replaces the entities, so the old pointer must not be used from here on. All
		// that is compared later was copied into locals before the save, and the ragdoll is found
		// again by name.
		ASSERT_TRUE(TestHost().LoadGame("ragdoll_roundtrip")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	auto* restored = dynamic_cast<CRagdollProp*>(gEntList.FindEntityByName(nullptr, "body"));
	ASSERT_NE(restored, nullptr);
	ASSERT_EQ(restored->Ragdoll().listCount, 4);
	EXPECT_NE(restored->Ragdoll().pGroup, nullptr);
	for (int i = 0; i < 4; ++i)
	{
		SCOPED_TRACE(i);
		ASSERT_NE(restored->Ragdoll().list[i].pObject, nullptr);
		ExpectNear(PiecePosition(restored, i), places[i], 0.05f, "where it was");
		ExpectNear(PieceVelocity(restored, i), motions[i], 0.05f, "moving as it was");
		EXPECT_EQ(restored->Ragdoll().list[i].parentIndex, parents[i]);
		if (i > 0)
		{
			EXPECT_NE(restored->Ragdoll().list[i].pConstraint, nullptr) << "joined to its parent";
		}
	}
	EXPECT_EQ(restored->Ragdoll().list[0].parentIndex, -1);
	EXPECT_EQ(restored->VPhysicsGetObject(), restored->Ragdoll().list[0].pObject);
	EXPECT_TRUE(restored->m_bHasBeenPhysgunned);
	ExpectNear(restored->CollisionProp()->OBBMins(), boxMins, 0.05f, "its pieces' boxes came back with it");
	ExpectNear(restored->CollisionProp()->OBBMaxs(), boxMaxs, 0.05f, "its pieces' boxes came back with it");
}

TEST_F(RagdollTest, ATeleportedRagdollMovesAsOneBody)
{
	CRagdollProp* ragdoll = Placed(kFourPieces, "0 0 100");
	ASSERT_EQ(ragdoll->Ragdoll().listCount, 4);
	ragdoll->VPhysicsUpdate(ragdoll->VPhysicsGetObject());
	Vector before[4];
	for (int i = 0; i < 4; ++i)
		before[i] = PiecePosition(ragdoll, i);
	const Vector shift(100, -50, 20);
	const Vector target = ragdoll->GetAbsOrigin() + shift;
	// No angles are given, so the body isn't turned and each piece moves by the same shift. With a
	// turn, pieces away from the origin would move by different amounts.
	ragdoll->Teleport(&target, nullptr, nullptr);
	for (int i = 0; i < 4; ++i)
	{
		SCOPED_TRACE(i);
		ExpectNear(PiecePosition(ragdoll, i), before[i] + shift, 0.05f, "moved with the body");
	}
}

TEST_F(RagdollTest, ABreakPieceRagdollIsBoundedByItsHitboxesUntilItsFirstUpdate)
{
	CBaseEntity* owner = CreateEntityByName("test_ragdoll_body");
	owner->SetAbsOrigin(Vector(0, 0, 100));
	CBaseEntity* piece = SpawnRagdollFromModelName(owner, kFourPieces, Vector(0, 0, 100), vec3_angle, 1);
	ASSERT_NE(piece, nullptr);
	EXPECT_EQ(piece->CollisionProp()->GetSurroundType(), SURROUND_HITBOXES);
	EXPECT_EQ(piece->GetMoveParent(), nullptr) << "the owner only held it while its bones were taken";
	EXPECT_EQ(piece->GetCollisionGroup(), 1);
	piece->VPhysicsUpdate(piece->VPhysicsGetObject());
	EXPECT_EQ(piece->CollisionProp()->GetSurroundType(), SURROUND_OBB_NO_PHYSICS);
}

TEST_F(RagdollTest, AGibThrownByThePlayerCreditsHimWithWhatItHits)
{
	auto* player = static_cast<CBasePlayer*>(CBaseEntity::Create("player", Vector(0, 300, 0), vec3_angle));
	ASSERT_NE(player, nullptr);
	CRagdollBody* victim = Body(Vector(0, 0, 100));
	victim->SetTakeDamage(DAMAGEABLE_YES);
	victim->SetHealth(1000);
	IPhysicsObject* body = PhysModelCreateBox(victim, Vector(-16, -16, 0), Vector(16, 16, 48), Vector(0, 0, 100), false);
	victim->VPhysicsSetObject(body);
	auto* gib = static_cast<CGib*>(CreateEntityByName("gib"));
	ASSERT_NE(gib, nullptr);
	gib->Spawn(nullptr);
	gib->SetMoveType(MOVETYPE_VPHYSICS);
	IPhysicsObject* piece = PhysModelCreateBox(gib, Vector(-4, -4, -4), Vector(4, 4, 4), Vector(-30, 0, 120), false);
	piece->SetMass(200.0f);
	gib->VPhysicsSetObject(piece);

	auto hit = [&]() {
		// Cleared for each hit, so the attacker read afterwards belongs to this strike.
		victim->m_lastAttacker = nullptr;
		gamevcollisionevent_t event;
		event.pObjects[0] = body;
		event.pObjects[1] = piece;
		event.pEntities[0] = victim;
		event.pEntities[1] = gib;
		event.isCollision = true;
		event.preVelocity[1] = Vector(1500, 0, 0);
		event.postVelocity[0] = Vector(750, 0, 0);
		victim->VPhysicsShadowCollision(0, &event);
		// The collision only queues its damage; this call deals it out. Without it the victim
		// would not have been hurt yet when the test looks.
		g_Collisions.PostSimulationFrame();
	};
	hit();
	EXPECT_EQ(victim->m_lastAttacker, gib) << "nobody threw it";
	auto* pickup = dynamic_cast<IPlayerPickupVPhysics*>(gib);
	ASSERT_NE(pickup, nullptr);
	pickup->OnPhysGunPickup(player, 0);
	// Reason 0 is a plain drop, not the launch that 3 stands for elsewhere, and it is enough to
	// credit the player with what the gib then hits.
	pickup->OnPhysGunDrop(player, 0);
	hit();
	EXPECT_EQ(victim->m_lastAttacker, player);
	EXPECT_EQ(gib->HasPhysicsAttacker(1.0f), player);
	// Longer than the 1.0 second asked about, so the same question now gets no player.
	RunFor(1.5f);
	EXPECT_EQ(gib->HasPhysicsAttacker(1.0f), nullptr) << "a second on, the throw is forgotten";
}

TEST_F(RagdollTest, AThrownSpearPinsTheNPCItStrikesUntilItIsPickedUpAgain)
{
	auto* spear = dynamic_cast<CPhysicsProp*>(Make("prop_physics", "spear", {{"model", "models/tests/spear.mdl"}, {"origin", "-40 0 120"}}));
	ASSERT_NE(spear, nullptr);
	auto* player = static_cast<CBasePlayer*>(CBaseEntity::Create("player", Vector(-300, 0, 0), vec3_angle));
	ASSERT_NE(player, nullptr);
	CRagdollBody* body = Body(Vector(0, 0, 100));
	body->m_npc = true;
	const EHANDLE bodyHandle(body);

	auto strike = [&](const Vector& velocity) {
		CPointHit contact;
		contact.point = Vector(-8, 0, 120);
		gamevcollisionevent_t event;
		event.pObjects[0] = spear->VPhysicsGetObject();
		event.pEntities[0] = spear;
		event.pEntities[1] = body;
		event.isCollision = true;
		event.preVelocity[0] = velocity;
		event.pInternalData = &contact;
		spear->VPhysicsCollision(0, &event);
		// Turning an NPC into a pinned ragdoll is not finished inside the collision call, so a
		// tick passes before anything is checked.
		RunTicks(1);
	};
	// Thrown, but too slowly along its length: the body stays a body.
	spear->OnPhysGunPickup(player, 0);
	spear->OnPhysGunDrop(player, 3);
	// 600 along the spear's length is too slow to pin and 1500 is enough. The two strikes differ
	// in nothing else, so the speed alone makes the difference.
	strike(Vector(600, 0, 0));
	ASSERT_NE(bodyHandle.Get(), nullptr);

	spear->OnPhysGunDrop(player, 3);
	strike(Vector(1500, 0, 0));
	EXPECT_EQ(bodyHandle.Get(), nullptr) << "the NPC gave way to its ragdoll";
	CRagdollPropAttached* pinned = nullptr;
	// The pinned ragdoll follows the spear as its move child, so it is found among the spear's
	// children.
	for (CBaseEntity* child = spear->FirstMoveChild(); child && !pinned; child = child->NextMovePeer())
		pinned = dynamic_cast<CRagdollPropAttached*>(child);
	ASSERT_NE(pinned, nullptr);
	EXPECT_TRUE(pinned->IsAttached());
	EXPECT_TRUE(spear->m_spawnflags & 0x800);

	// Saved and restored, the ragdoll is still pinned by its constraint.
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("pinned_roundtrip")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("pinned_roundtrip")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	// Each pointer from before the load is stale, so spear, player and ragdoll are all looked up
	// again.
	spear = dynamic_cast<CPhysicsProp*>(gEntList.FindEntityByName(nullptr, "spear"));
	ASSERT_NE(spear, nullptr);
	player = static_cast<CBasePlayer*>(gEntList.FindEntityByClassname(nullptr, "player"));
	pinned = nullptr;
	for (CBaseEntity* child = spear->FirstMoveChild(); child && !pinned; child = child->NextMovePeer())
		pinned = dynamic_cast<CRagdollPropAttached*>(child);
	ASSERT_NE(pinned, nullptr);
	EXPECT_TRUE(pinned->IsAttached()) << "its constraint came back with it";

	// Picked up again, the spear lets the ragdoll fall off.
	spear->OnPhysGunPickup(player, 0);
	EXPECT_FALSE(spear->m_spawnflags & 0x800);
	RunTicks(1);
	pinned->VPhysicsUpdate(pinned->VPhysicsGetObject());
	EXPECT_FALSE(pinned->IsAttached());
}

TEST_F(RagdollTest, ALaunchedRagdollBleedsOnWhatItFirstStrikesAsItsModelAsks)
{
	CRagdollProp* doll = Placed("models/tests/bloodydoll.mdl", "0 0 60");
	ASSERT_NE(doll, nullptr);
	ASSERT_EQ(doll->Ragdoll().listCount, 1);
	auto strike = [&]() {
		// The recorded effects pile up over the test, so they are cleared to count only those of
		// this strike.
		ClearEffectLines();
		StrikeTheFloor(doll);
		RunTicks(1);
		int blood = 0;
		// Only blood of this colour counts; an impact in another colour is passed over.
		for (const std::string& line : TempEntLines("effect bloodimpact"))
			blood += line.find("m_nColor=195") != std::string::npos ? 1 : 0;
		return blood;
	};
	EXPECT_EQ(strike(), 0) << "only a launch leaves a mark";
	doll->OnPhysGunDrop(nullptr, 3);
	EXPECT_EQ(strike(), 1) << "alien blood on the floor below";
	EXPECT_EQ(strike(), 0) << "the first impact only";
}

// The splash's colour is the engine's draw: the library's own stream is left as it was.
TEST_F(RagdollTest, ALaunchedRagdollSplashesPaintOfTheEnginesDrawOnWhatItFirstStrikes)
{
	CRagdollProp* doll = Placed("models/tests/paintdoll.mdl", "0 0 60");
	ASSERT_NE(doll, nullptr);
	ASSERT_EQ(doll->Ragdoll().listCount, 1);
	doll->OnPhysGunDrop(nullptr, 3);
	ClearEffectLines();
	RandomSeed(5);
	const float untouched = RandomFloat(0.0f, 1.0f);
	RandomSeed(5);
	StrikeTheFloor(doll);
	// Checked before the tick below runs, so only what the impact itself drew is measured and not
	// what other code might draw during a frame.
	EXPECT_EQ(RandomFloat(0.0f, 1.0f), untouched) << "the colour was drawn from the library's stream";
	RunTicks(1);
	EXPECT_EQ(TempEntLines("te WorldDecal ").size(), 1u) << "one splash on the floor below";
}

TEST_F(RagdollTest, TheBoxOverlayShowsTheRagdollsHitBoxes)
{
	CRagdollProp* ragdoll = Placed(kFourPieces);
	ASSERT_NE(ragdoll, nullptr);
	std::vector<std::string>& drawn = TestHost().DebugOverlay().m_log;
	auto boxes = [&]() {
		drawn.clear();
		ragdoll->DrawDebugGeometryOverlays();
		int count = 0;
		for (const std::string& line : drawn)
			count += line.compare(0, 4, "box ") == 0 ? 1 : 0;
		return count;
	};
	// With no overlay bit set nothing is drawn, so the boxes counted next come from the bit alone.
	EXPECT_EQ(boxes(), 0);
	ragdoll->m_debugOverlays |= 0x4; // as "ent_bbox" sets it
	EXPECT_GE(boxes(), 2 + 1) << "two hit boxes besides its bounds";
	ragdoll->m_debugOverlays = 0;
}
