// The ally manager: what "Replenish" asks the map for, and when the zero
// outputs fire as allies come and go.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/player/player.h"

namespace
{
// The search resumes one character past each hit, so overlapping matches count separately: "aa"
// occurs twice in "aaa".
int Occurrences(const std::string& text, const std::string& what)
{
	int count = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		++count;
	return count;
}

// Each test starts with a connected player at the origin on a floor whose top is z = 0, and with
// one named entity for each target that Manager wires an output to. The tests then judge the
// manager by the "-> (target,Trigger)" lines in the log.
class AllyManagerTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Walker"));
		m_player = UTIL_GetLocalPlayer();
		// A fatal failure in SetUp makes gtest skip the test body, so the tests can use m_player
		// unchecked.
		ASSERT_NE(m_player, nullptr);
		m_player->SetAbsOrigin(Vector(0, 0, 0));
		CreateTestEntity("medic");
		for (int i = 0; i < 10; ++i)
			CreateTestEntity(("ally" + std::to_string(i)).c_str());
		CreateTestEntity("zero");
		CreateTestEntity("zeromedic");
	}
	void TearDown() override
	{
		// One test raises maxClients to 2. It goes back to 1 before the player leaves, so the next
		// test does not inherit it.
		g_engineGlobals->maxClients = 1;
		TestHost().Clients().Disconnect(1, "done");
		EntityLevelTest::TearDown();
	}
	// The key values must all be in place before DispatchSpawn. An output value reads target,
	// input, parameter, delay and times to fire, where -1 sets no limit, so one manager can fire
	// the same output repeatedly.
	CBaseEntity* Manager(int maxAllies, int maxMedics)
	{
		CBaseEntity* manager = CreateEntityByName("ai_ally_manager");
		manager->KeyValue("targetname", "allies");
		manager->KeyValue("maxallies", std::to_string(maxAllies).c_str());
		manager->KeyValue("maxmedics", std::to_string(maxMedics).c_str());
		manager->KeyValue("SpawnMedicAlly", "medic,Trigger,,0,-1");
		for (int i = 0; i < 10; ++i)
			manager->KeyValue(("SpawnAlly" + std::to_string(i)).c_str(), ("ally" + std::to_string(i) + ",Trigger,,0,-1").c_str());
		manager->KeyValue("OnZeroAllies", "zero,Trigger,,0,-1");
		manager->KeyValue("OnZeroMedicAllies", "zeromedic,Trigger,,0,-1");
		DispatchSpawn(manager);
		return manager;
	}
	CAI_BaseNPC* Ally(const Vector& offset)
	{
		// The offset is taken from the player's current position, and the relationship string
		// makes the NPC like the player.
		CAI_BaseNPC* npc = SpawnGenericNPC("buddy", m_player->GetAbsOrigin() + offset, {}, "npc_behavior_sample");
		npc->AddRelationship("player D_LI 0", nullptr);
		return npc;
	}
	// The outputs fired while the manager replenishes, one line each.
	std::string Replenish(CBaseEntity* manager)
	{
		// Both objects live until the function returns, so the capture covers the input and the
		// tick after it, and each call starts with an empty log.
		DeveloperLevel developer(2);
		qv::LogCapture log;
		manager->AcceptInput("Replenish", nullptr, nullptr, variant_t(), 0);
		RunTicks(1);
		return log.Text();
	}

	CBasePlayer* m_player = nullptr;
};
} // namespace

// Two regular allies stand near the player throughout. For 5/2 that leaves 5 - 2 = 3 missing: 2
// medics, then 1 regular. For 3/5 the medics are cut to 3, but only 3 - 2 = 1 ally is missing, so
// one medic is asked for. For 2/1 nothing is missing, and the wanted medic is not asked for
// either.
TEST_F(AllyManagerTest, ReplenishAsksForWhatIsMissingMedicsFirst)
{
	Ally(Vector(30, 0, 0));
	Ally(Vector(0, 30, 0));
	RunTicks(2);
	const struct
	{
		int maxAllies;
		int maxMedics;
		int medics;
		int regulars; // SpawnAlly0 .. SpawnAlly(regulars - 1), each once
		// Null means that no error line at all may appear. The two error cases differ: too many
		// medics stops everything, while too many regulars (20 - 2 = 18) still fires all ten
		// outputs once.
		const char* error;
	} cases[] = {
		{5, 2, 2, 1, nullptr},
		{3, 5, 1, 0, nullptr}, // the medics wanted are cut to the allies wanted
		{6, 0, 0, 4, nullptr},
		{40, 14, 0, 0, "**ERROR! ai_allymanager - ReplaceMedics > MAX_ALLIES\n"},
		{20, 0, 0, 10, "**ERROR! ai_allymanager - ReplaceAllies > MAX_ALLIES\n"},
		{2, 1, 0, 0, nullptr},
	};
	for (const auto& c : cases)
	{
		CBaseEntity* manager = Manager(c.maxAllies, c.maxMedics);
		const std::string log = Replenish(manager);
		const std::string what = std::to_string(c.maxAllies) + "/" + std::to_string(c.maxMedics);
		EXPECT_EQ(Occurrences(log, "-> (medic,Trigger)"), c.medics) << what << "\n" << log;
		for (int i = 0; i < 10; ++i)
			EXPECT_EQ(Occurrences(log, "-> (ally" + std::to_string(i) + ",Trigger)"), i < c.regulars ? 1 : 0)
				<< what << " ally" << i;
		if (c.error)
			EXPECT_NE(log.find(c.error), std::string::npos) << what;
		else
			EXPECT_EQ(log.find("**ERROR!"), std::string::npos) << what;
		// The old manager is removed and a tick run before the next case, so that only one manager
		// named "allies" is present at a time.
		UTIL_Remove(manager);
		RunTicks(1);
	}
}

TEST_F(AllyManagerTest, DebugMessagesNameWhatIsSpawned)
{
	ConVarValue debug("ai_ally_manager_debug", "1");
	const std::string withMedics = Replenish(Manager(3, 1));
	EXPECT_NE(withMedics.find("Ally manager spawning 1 medics\n"), std::string::npos) << withMedics;
	EXPECT_NE(withMedics.find("Ally manager spawning 2 regulars\n"), std::string::npos) << withMedics;
	// The first manager still exists here, but the input goes straight to the second one, so the
	// log shows only that one's spawning messages.
	const std::string noMedics = Replenish(Manager(3, 0));
	EXPECT_EQ(noMedics.find("medics"), std::string::npos) << "no medic message without wanted medics";
}

TEST_F(AllyManagerTest, ZeroAlliesFiresOnceOnTheNextCheckAfterTheLastAllyIsGone)
{
	CBaseEntity* manager = Manager(2, 0);
	CAI_BaseNPC* ally = Ally(Vector(30, 0, 0));
	DeveloperLevel developer(2);
	// One capture spans the whole test, so the expected counts add up: 0 while the ally lives, 1
	// after it goes, 2 after a second ally has come and gone.
	qv::LogCapture log;
	RunTicks(100); // a check or more with the ally near
	EXPECT_EQ(Occurrences(log.Text(), "-> (zero,Trigger)"), 0);

	UTIL_Remove(ally);
	RunTicks(200);
	EXPECT_EQ(Occurrences(log.Text(), "-> (zero,Trigger)"), 1) << "once, however many checks follow";
	EXPECT_EQ(Occurrences(log.Text(), "-> (zeromedic,Trigger)"), 0) << "there never was a medic";

	ally = Ally(Vector(0, 30, 0));
	RunTicks(100);
	UTIL_Remove(ally);
	RunTicks(100);
	EXPECT_EQ(Occurrences(log.Text(), "-> (zero,Trigger)"), 2) << "again after the count rose";
	UTIL_Remove(manager);
}

// With both allies counted, a manager wanting 3 would fire only SpawnAlly0. Seeing SpawnAlly0 to
// SpawnAlly2 all fire shows that the count was taken as zero.
TEST_F(AllyManagerTest, WithMoreThanOnePlayerSlotNothingIsCounted)
{
	Ally(Vector(30, 0, 0));
	Ally(Vector(0, 30, 0));
	RunTicks(2);
	g_engineGlobals->maxClients = 2;
	const std::string log = Replenish(Manager(3, 0));
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(Occurrences(log, "-> (ally" + std::to_string(i) + ",Trigger)"), 1) << i;
}
