// Networked entities under the host: the server's entities reach the client
// under the same index, move smoothly and keep their parent chains; bad
// update bytes never crash the client.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/host_entityupdates.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/entry/gamesystem.h"

namespace
{
// client_demo's chain: root, arm and tip, then the handle test.
constexpr int kRoot = 8, kArm = 9, kTip = 10, kHandles = 12;

// Notes what the entity list holds at the moment LevelInitPostEntity runs, so a test can check
// that moment after the level has finished starting.
class CLevelStartWatch final : public CBaseGameSystem
{
public:
	void LevelInitPostEntity() override
	{
		countAtPostEntity = g_EntityList.CountEntities(false);
		C_BaseEntity* tip = g_EntityList.GetBaseEntity(kTip);
		tipParent = tip ? tip->GetMoveParent() : nullptr;
	}
	// Stays at -1 if the hook is never called, which fails the count check instead of passing
	// unnoticed.
	int countAtPostEntity = -1;
	C_BaseEntity* tipParent = nullptr;
};

bool Near(const Vector& a, const Vector& b) { return (a - b).Length() < 0.1f; }

std::string Text(const Vector& v)
{
	return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}
} // namespace

TEST(ClientEntities, TheLevelsEntitiesArriveBeforeItsStartEndsUnderTheServersIndices)
{
	CQvHost& host = ClientTestHost();
	CLevelStartWatch watch;
	// Registered before the level is made, or its start would be missed, and removed before the
	// test ends, since the watch lives on this stack.
	IGameSystem::Add(&watch);
	{
		// The inner scope ends the level before the last check, which expects the entity list to
		// be empty.
		ClientLevel level("client_demo");
		EXPECT_GE(watch.countAtPostEntity, 6) << "the world, the player, the chain and the handle test";
		EXPECT_EQ(watch.tipParent, g_EntityList.GetBaseEntity(kArm));
		for (int index : {0, kRoot, kArm, kTip, kHandles})
		{
			IClientNetworkable* networkable = host.ClientEntityList()->NetworkableAtIndex(index);
			ASSERT_NE(networkable, nullptr) << index;
			EXPECT_EQ(networkable->entindex(), index);
			EXPECT_FALSE(networkable->IsDormant()) << index;
		}
		EXPECT_STREQ(host.ClientEntityList()->NetworkableAtIndex(kHandles)->GetClientClass()->m_pNetworkName,
					 "CHandleTest");
		EXPECT_EQ(g_EntityList.GetBaseEntity(kArm)->GetMoveParent(), g_EntityList.GetBaseEntity(kRoot));
		EXPECT_NE(g_EntityList.GetBaseEntity(kRoot)->GetModel(), nullptr) << "the engine's record of model 1";
		// Initialisation fails for the missing model and leaves no valid handle, so the entity is
		// not in the list and the test deletes it itself.
		C_BaseEntity* own = new C_BaseEntity;
		EXPECT_FALSE(own->InitializeAsClientEntity("models/no_such_model.mdl", 0));
		EXPECT_FALSE(own->GetRefHandle().IsValid()) << "left unregistered";
		delete own;
	}
	IGameSystem::Remove(&watch);
	EXPECT_EQ(g_EntityList.CountEntities(true), 0) << "a level's end releases every entity";
}

TEST(ClientEntities, AChainMovedOnTheServerGlidesAndSettlesWhereTheServerHasIt)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("client_demo");
	C_BaseEntity* tip = g_EntityList.GetBaseEntity(kTip);
	ASSERT_NE(tip, nullptr);
	EXPECT_TRUE(Near(tip->GetAbsOrigin(), Vector(64, 32, 16))) << Text(tip->GetAbsOrigin());

	// The map's logic lifts the root at 0.2 s and moves it 256 units at 0.3 s (tick 20).
	std::vector<float> xs;
	// xs[i] holds the tip's x after tick i + 1, so xs[20] is tick 21.
	for (int tick = 1; tick <= 40; ++tick)
	{
		host.RunTicks(1);
		xs.push_back(tip->GetAbsOrigin().x);
	}
	// Drawn 0.12 s in the past: still at the old place at tick 21, on its way at 24.
	EXPECT_FLOAT_EQ(xs[20], 64.0f);
	// Tick 20 at 0.3 s makes a tick 0.015 s, and 0.12 s is 8 of them, so the move is drawn in full
	// at about tick 28. Tick 24 must lie between the old x of 64 and the new 320.
	EXPECT_GT(xs[23], 70.0f);
	EXPECT_LT(xs[23], 310.0f);
	// Checks that the glide never runs backwards, with 0.01 allowed for rounding. The first
	// comparison is with tick 21, the last known to be at rest.
	for (size_t i = 21; i < xs.size(); ++i)
		EXPECT_GE(xs[i], xs[i - 1] - 0.01f) << "tick " << i + 1;

	// Settled, the client's absolute origins are the server's.
	const struct
	{
		// The root's move carries down the chain: the arm stands 64 further along x at (320, 0,
		// 8), and the tip, first at (64, 32, 16), ends (256, 0, 8) away at (320, 32, 24).
		int index;
		Vector server;
	} chain[] = {{kRoot, {256, 0, 8}}, {kArm, {320, 0, 8}}, {kTip, {320, 32, 24}}};
	for (const auto& c : chain)
	{
		C_BaseEntity* entity = g_EntityList.GetBaseEntity(c.index);
		EXPECT_TRUE(Near(entity->GetAbsOrigin(), c.server)) << c.index << ": " << Text(entity->GetAbsOrigin());
	}
	// The root's origin as the host holds it for client 1, so both sides are compared with the
	// same numbers.
	EXPECT_EQ(host.Clients().Value(1, kRoot, "m_vecOrigin"), "256 0 8");
}

TEST(ClientEntities, IdentityTeamsAndPriorValuesOfNetworkedEntities)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("client_demo");
	C_BaseEntity* handles = g_EntityList.GetBaseEntity(kHandles);
	C_BaseEntity* root = g_EntityList.GetBaseEntity(kRoot);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_TRUE(handles && root && player);
	EXPECT_STREQ(handles->GetNetworkClassName(), "C_HandleTest");
	EXPECT_FALSE(handles->NetworkClassDeclared());
	EXPECT_GE(root->GetSpawnTime(), 0.0f);
	EXPECT_LE(root->GetSpawnTime(), g_engineGlobals->curtime) << "made from a packet already arrived";

	// Teams: the same number as the local player until the root changes sides.
	EXPECT_TRUE(root->InLocalTeam());
	EXPECT_TRUE(root->InSameTeam(player));
	EXPECT_FALSE(root->InSameTeam(nullptr));
	// Two is added so that the new number surely differs from the player's. The old team is put
	// back before the later checks.
	const int team = root->GetTeamNumber();
	root->ChangeTeam(team + 2);
	EXPECT_EQ(root->GetRenderTeamNumber(), team + 2);
	EXPECT_FALSE(root->InLocalTeam());
	EXPECT_FALSE(player->InSameTeam(root));
	root->ChangeTeam(team);

	Vector eye;
	player->EyePositionCopy(eye);
	EXPECT_TRUE(Near(eye, player->EyePosition()));
	EXPECT_FALSE(root->IsValidIDTarget());
	EXPECT_STREQ(root->GetIDString(), "");

	// The root is moved at tick 20: afterwards the prior origin is where it stood before.
	host.RunTicks(40);
	EXPECT_TRUE(Near(root->GetLocalOrigin(), Vector(256, 0, 8))) << Text(root->GetLocalOrigin());
	EXPECT_FALSE(Near(root->GetPriorLocalOrigin(), root->GetLocalOrigin())) << Text(root->GetPriorLocalOrigin());
	// Either value is accepted, as the last update may have come with the move or after it.
	EXPECT_TRUE(Near(root->GetPreUpdateOrigin(), root->GetLocalOrigin()) ||
				Near(root->GetPreUpdateOrigin(), root->GetPriorLocalOrigin()));

	// Two points brought together by the length of another pair.
	Vector a(0, 0, 0), b(10, 0, 0);
	// The second pair is 5 apart, the root of 9 + 16. From 0 and 10, each point ends 5 along, and
	// they meet at (5, 0, 0).
	root->NearestPointOnLine(a, b, Vector(0, 0, 0), Vector(0, 3, 4));
	EXPECT_TRUE(Near(a, Vector(5, 0, 0)) && Near(b, Vector(5, 0, 0))) << Text(a) << " / " << Text(b);
}

TEST(ClientEntities, TransmissionStopsAndStartsWithoutReleasingTheEntity)
{
	// net_demo: the handle test (11, after the map's player start and the player's view model) sends its
	// dummy (12) on every other command.
	constexpr int kHandleTest = 11, kDummy = 12;
	CQvHost& host = ClientTestHost();
	ClientLevel level("net_demo");
	IClientEntityList* list = host.ClientEntityList();
	qv::LogCapture quiet;
	// The first command leaves the dummy unsent and the second sends it, so after both it must be
	// present and awake.
	HostConsole().ExecuteLine("Test_EHandle");
	HostConsole().ExecuteLine("Test_EHandle");
	host.RunTicks(1);
	C_BaseEntity* dummy = g_EntityList.GetBaseEntity(kDummy);
	ASSERT_NE(dummy, nullptr);
	EXPECT_FALSE(dummy->IsDormant());

	// The third command stops the sending. The same pointer must stay in the list and merely go
	// dormant, and the fourth must wake that same entity, not make a new one.
	HostConsole().ExecuteLine("Test_EHandle");
	host.RunTicks(1);
	EXPECT_EQ(g_EntityList.GetBaseEntity(kDummy), dummy) << "kept while the server does not send it";
	EXPECT_TRUE(dummy->IsDormant());
	HostConsole().ExecuteLine("Test_EHandle");
	host.RunTicks(1);
	EXPECT_EQ(g_EntityList.GetBaseEntity(kDummy), dummy);
	EXPECT_FALSE(dummy->IsDormant());

	EXPECT_NE(list->NetworkableAtIndex(kHandleTest), nullptr);
}

TEST(ClientEntities, AnEntityDeletedOnTheServerIsReleased)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("client_demo");
	// The handle is taken before the kill: a pointer would dangle afterwards, while a handle can
	// still be asked and must resolve to null.
	const CHandleBase tip = g_EntityList.GetBaseEntity(kTip)->GetRefHandle();
	HostConsole().ExecuteLine("cmd ent_fire tip Kill");
	host.RunTicks(2);
	EXPECT_EQ(host.ClientEntityList()->NetworkableAtIndex(kTip), nullptr);
	EXPECT_EQ(g_EntityList.GetBaseEntityFromHandle(tip), nullptr);
	// The release must also unlink the tip, or the arm would still name it as its first child.
	EXPECT_EQ(g_EntityList.GetBaseEntity(kArm)->FirstMoveChild(), nullptr);
}

TEST(ClientEntities, DebugBoxesAreToggledByIndex)
{
	ClientLevel level("client_demo");
	C_BaseEntity* root = g_EntityList.GetBaseEntity(kRoot);
	const std::string index = std::to_string(kRoot);
	HostConsole().ExecuteLine(("cl_ent_bbox " + index).c_str());
	HostConsole().ExecuteLine(("cl_ent_rbox " + index).c_str());
	// Each command toggles its own bit: after both the value is 5, and turning the first off again
	// leaves 4.
	EXPECT_EQ(root->m_nDebugOverlayBits, 1 | 4);
	HostConsole().ExecuteLine(("cl_ent_bbox " + index).c_str());
	HostConsole().ExecuteLine("cl_ent_absbox -1"); // the entity under the crosshair: no local player, none
	EXPECT_EQ(root->m_nDebugOverlayBits, 4);
}

TEST(ClientEntities, TheHandleTestPrintsWhatItsHandleResolvesTo)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("net_demo");
	qv::LogCapture log;
	HostConsole().ExecuteLine("Test_EHandle");
	host.RunTicks(1);
	EXPECT_TRUE(log.Contains("m_bSendHandle: 0, m_Handle.Get: 0x0000000000000000\n")) << log.Text().substr(0, 2000);
	HostConsole().ExecuteLine("Test_EHandle");
	host.RunTicks(1);
	// The text searched for is 34 characters long, which is why the address is cut from at + 34.
	const size_t at = log.Text().find("m_bSendHandle: 1, m_Handle.Get: 0x");
	ASSERT_NE(at, std::string::npos) << log.Text().substr(0, 2000);
	// One "0x" and sixteen hex digits, the dummy's address.
	const std::string address = log.Text().substr(at + 34, 17);
	// The cut is 17 characters, sixteen digits and the line's end, so the first character that is
	// not a hex digit must be at position 16.
	EXPECT_EQ(address.find_first_not_of("0123456789abcdef"), 16u) << address;
	EXPECT_EQ(address.back(), '\n') << address;
	EXPECT_NE(address, "0000000000000000\n") << "the dummy came with the handle";
}

TEST(ClientEntities, MutatedEntityUpdatesNeverCrashTheClient)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("client_demo");
	CHostEntityUpdates& updates = host.EntityUpdates();
	// A copy, since each round starts from the unharmed packet and later traffic must not alter
	// it.
	const std::vector<uint8_t> full = updates.LastPacket(); // the level's first: every entity enters
	ASSERT_GT(full.size(), 16u);
	// The fixed seed makes each run try the same damaged packets, so a failure can be repeated.
	std::mt19937 random(32);
	qv::LogCapture quiet;
	for (int round = 0; round < 400; ++round)
	{
		std::vector<uint8_t> bytes = full;
		// One to eight bit flips a round. Two may hit the same bit and cancel out, so a round can
		// also send the packet unchanged.
		const int flips = 1 + static_cast<int>(random() % 8);
		for (int f = 0; f < flips; ++f)
			bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
		// Rounds 0, 5, 10 and so on, 80 of the 400, also cut the packet short. The new length is
		// below the full one and may be zero.
		if (round % 5 == 0)
			bytes.resize(random() % bytes.size());
		updates.QueuePacket(bytes);
		host.RunClientFrame();
	}
	// The client still takes good updates afterwards.
	updates.QueuePacket(full);
	host.RunTicks(1);
	EXPECT_NE(host.ClientEntityList()->NetworkableAtIndex(kRoot), nullptr);
}

TEST(ClientEntities, EachFrameHandsTheAnimatedModelsToTheModelRenderer)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("activity_demo");
	ASSERT_TRUE(level.Started());
	host.RunTicks(4);
	const std::vector<CHostModelDraw>& draws = host.ModelRender().m_draws;
	const CHostModelDraw* npc = nullptr;
	// Keeps the last matching draw if the model is drawn more than once.
	for (const CHostModelDraw& draw : draws)
		if (std::string(host.ModelInfo().GetModelName(draw.model)) == "models/npc_transitions.mdl")
			npc = &draw;
	ASSERT_NE(npc, nullptr) << "the demo's NPC is drawn in the last frame";
	EXPECT_TRUE(npc->bones) << "and gave the renderer its bones";
	C_BaseEntity* entity = g_EntityList.GetBaseEntity(npc->entityIndex);
	ASSERT_NE(entity, nullptr);
	EXPECT_TRUE(Near(npc->origin, entity->GetRenderOrigin())) << Text(npc->origin);

	// With other models off a frame draws none.
	ConVar* var = cvar ? cvar->FindVar("r_drawothermodels") : nullptr;
	ASSERT_NE(var, nullptr);
	// The variable is set back before the check, so a failure here does not leave models off for
	// other tests. The check reads the draws of the one tick in between.
	var->SetValueInt(0);
	host.RunTicks(1);
	var->SetValueInt(1);
	EXPECT_TRUE(host.ModelRender().m_draws.empty());
}

// At 0.015 s a tick, the 140 ticks reach 2.1 s, just past the timer's 2 s. The pointers into the
// draw list stay good because no further tick runs after they are taken.
TEST(ClientEntities, TheAnimatedSampleChangesSequenceAndDrawsItsWalkersAndTheMergedGun)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("anim_demo");
	ASSERT_TRUE(level.Started());
	// The timer asks for "fidget" at 2 s; a little later the client has it.
	host.RunTicks(140);
	// The carrier is drawn once on its own and once more ahead of the gun that follows it.
	std::set<int> walkers, fidgeting;
	const CHostModelDraw* gun = nullptr;
	for (const CHostModelDraw& draw : host.ModelRender().m_draws)
	{
		const std::string name = host.ModelInfo().GetModelName(draw.model);
		if (name == "models/weapons/w_testgun.mdl")
			gun = &draw;
		if (name != "models/walker.mdl")
			continue;
		walkers.insert(draw.entityIndex);
		EXPECT_TRUE(draw.bones);
		EXPECT_EQ(draw.bonePositions.size(), 18u) << "the picture has every bone";
		EXPECT_EQ(draw.attachments.size(), 1u) << "and the eyes";
		// The cast gives null for an entity that is not animating, and the assertion stops the
		// test before the sequence is asked for.
		auto* walker = dynamic_cast<C_BaseAnimating*>(g_EntityList.GetBaseEntity(draw.entityIndex));
		ASSERT_NE(walker, nullptr);
		if (walker->GetSequence() == walker->LookupSequence("fidget"))
			fidgeting.insert(draw.entityIndex);
	}
	EXPECT_EQ(walkers.size(), 2u);
	EXPECT_EQ(fidgeting.size(), 1u);
	ASSERT_NE(gun, nullptr) << "the gun follows the walker";
	EXPECT_EQ(gun->flags, 1) << "drawn as a follower";
	ASSERT_EQ(gun->bonePositions.size(), 1u);
	// Its one bone sits where the walker's "gun" bone is.
	const CHostModelDraw* carrier = nullptr;
	// The carrier is found through the gun's move parent and not by its model, since both walkers
	// share one model.
	for (const CHostModelDraw& draw : host.ModelRender().m_draws)
		if (g_EntityList.GetBaseEntity(draw.entityIndex) ==
			g_EntityList.GetBaseEntity(gun->entityIndex)->GetMoveParent())
			carrier = &draw;
	ASSERT_NE(carrier, nullptr);
	// The index of the "gun" bone among the walker's 18. The gun has a single bone, which must
	// coincide with it when merged.
	constexpr int kGunBone = 11;
	EXPECT_TRUE(Near(gun->bonePositions[0], carrier->bonePositions[kGunBone])) << Text(gun->bonePositions[0]);
}
