// The soldiers sample under the host: the squad fires on the dummy, takes
// turns at the attack slots and grenades it; their moves are drawn from above
// to bin/shots/soldiers_demo.png (the hall grey, the crates brown, each
// soldier's steps white and green while it remembers being in cover, grenade
// flights yellow, shots red from the shooter to its enemy).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_savefile.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_squad.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_game.h"
#include "server/npc/npc_combine.h"
#include "shared/animation/activities.h"

namespace
{
// The hall x -720..720, y -512..512, two units a pixel, +y up.
constexpr int kWidth = 720;
// Loads the soldiers_demo level for each test and runs it tick by tick. The first test samples the
// three soldiers, their squad slots and the grenades in flight, checks the totals at the end, then
// draws the samples as a top-down picture through the two pixel helpers. The second test runs
// until a soldier has a fail schedule, saves and reloads the game, and compares the id. Entities
// are found by their names in the level, so renaming one there breaks the tests.
constexpr int kHeight = 512;
// Moves the hall's left edge to pixel 0 and halves the scale: x -720 gives 0, 0 gives 360 and 720
// gives 720.
int SoldiersPixelX(float x) { return static_cast<int>(std::lround((x + 720.0f) * 0.5f)); }
// Image rows grow downwards, so y is flipped: 512 gives row 0 and -512 gives row 512.
int SoldiersPixelY(float y) { return static_cast<int>(std::lround((512.0f - y) * 0.5f)); }

class SoldiersDemoTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().StartLevel("soldiers_demo")) << TestHost().LastError();
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
	}
};

// One soldier's position on one tick, with its cover memory at that moment, which later picks the
// colour of the mark.
struct Step
{
	Vector at;
	bool inCover;
};
} // namespace

TEST_F(SoldiersDemoTest, TheSquadSuppressesTakesTurnsAndGrenadesTheDummy)
{
	const char* const names[] = {"sarge", "grunt", "blast"};
	// The keys compare as pointers, not as text. This works because each lookup uses the same
	// pointers from the names array.
	std::map<const char*, EHANDLE> soldiers;
	for (const char* name : names)
	{
		// The cast gives null both for a missing entity and for one of another class, so the
		// assert catches either.
		auto* soldier = dynamic_cast<CNPC_Combine*>(gEntList.FindEntityByName(nullptr, name));
		ASSERT_NE(soldier, nullptr) << name;
		soldiers[name] = soldier;
	}
	CBaseEntity* dummy = gEntList.FindEntityByName(nullptr, "dummy");
	ASSERT_NE(dummy, nullptr);

	std::map<const char*, std::vector<Step>> steps;
	std::vector<std::pair<Vector, Vector>> shots;
	// Positions are grouped by entity index, one list for each flight, in tick order.
	std::map<int, std::vector<Vector>> grenades;
	bool suppressed = false;
	int mostAttackers = 0;
	qv::LogCapture quiet;
	for (int tick = 0; tick < 1200; ++tick)
	{
		TestHost().RunTicks(1);
		int attackers = 0;
		for (const char* name : names)
		{
			auto* soldier = static_cast<CNPC_Combine*>(soldiers[name].Get());
			// The handle reads null once the soldier is removed, and a dead soldier no longer adds
			// steps or holds a slot in the count.
			if (!soldier || soldier->GetLifeState() != LIFESTATE_ALIVE)
				continue;
			steps[name].push_back({soldier->GetAbsOrigin(), soldier->HasMemory(bits_MEMORY_INCOVER)});
			const int slot = soldier->GetMySquadSlot();
			// The comparison adds 1 for a soldier in either attack slot and 0 for the rest.
			attackers += slot == SQUAD_SLOT_ATTACK1 || slot == SQUAD_SLOT_ATTACK2;
			suppressed = suppressed || soldier->IsCurSchedule(CNPC_Combine::SCHED_COMBINE_SUPPRESS) ||
						 soldier->IsCurSchedule(CNPC_Combine::SCHED_COMBINE_SIGNAL_SUPPRESS);
			const ScheduleTask* task = soldier->GetTask();
			// A shot here means a soldier found in its range attack task, not a bullet counted.
			// Sampling every eighth tick keeps the red lines few enough to read.
			if (task && task->iTask == TASK_RANGE_ATTACK1 && soldier->GetEnemy() && tick % 8 == 0)
				shots.emplace_back(soldier->Weapon_ShootPosition(), soldier->GetEnemy()->WorldSpaceCenter());
		}
		mostAttackers = std::max(mostAttackers, attackers);
		// Each search resumes after the grenade just found, so every live one is recorded once per
		// tick.
		for (CBaseEntity* grenade = gEntList.FindEntityByClassname(nullptr, "npc_grenade_frag"); grenade;
			 grenade = gEntList.FindEntityByClassname(grenade, "npc_grenade_frag"))
			grenades[grenade->entindex()].push_back(grenade->GetAbsOrigin());
	}
	EXPECT_TRUE(suppressed);
	EXPECT_GE(mostAttackers, 1);
	// The peak is taken per tick, so soldiers may swap slots over the run without raising it.
	EXPECT_LE(mostAttackers, 2) << "two attack slots at most";
	EXPECT_FALSE(shots.empty());
	EXPECT_FALSE(grenades.empty()) << "a soldier left without an attack slot grenades the dummy";
	for (const auto& flight : grenades)
		for (const Vector& at : flight.second)
		{
			// The bounds are the hall's x range, so a grenade that passed through an end wall
			// would fail here.
			EXPECT_GT(at.x, -720.0f);
			EXPECT_LT(at.x, 720.0f);
		}

	CHostGui gui;
	// The surface records the drawing and the raster replays it at the same size, so no window is
	// needed.
	gui.SetScreenSize(kWidth, kHeight);
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	surface.SetDrawColor(40, 40, 48, 255);
	surface.FillRect(0, 0, kWidth, kHeight);
	surface.SetDrawColor(150, 150, 160, 255);
	// The corners go left, top, right, bottom, so the larger world y comes first: -100 gives row
	// 306 and -512 gives row 512.
	surface.FillRect(SoldiersPixelX(500), SoldiersPixelY(-100), SoldiersPixelX(516), SoldiersPixelY(-512));
	surface.SetDrawColor(140, 90, 40, 255);
	surface.FillRect(SoldiersPixelX(-240), SoldiersPixelY(-120), SoldiersPixelX(-200), SoldiersPixelY(-220));
	surface.FillRect(SoldiersPixelX(-240), SoldiersPixelY(160), SoldiersPixelX(-200), SoldiersPixelY(60));
	surface.SetDrawColor(230, 40, 40, 255);
	// Later drawing covers earlier, so shots lie under the grenade flights, and the soldiers'
	// steps and the dummy come out on top.
	for (const auto& shot : shots)
		surface.DrawLine(SoldiersPixelX(shot.first.x), SoldiersPixelY(shot.first.y), SoldiersPixelX(shot.second.x), SoldiersPixelY(shot.second.y));
	surface.SetDrawColor(240, 220, 40, 255);
	for (const auto& flight : grenades)
		for (size_t i = 1; i < flight.second.size(); ++i)
			surface.DrawLine(SoldiersPixelX(flight.second[i - 1].x), SoldiersPixelY(flight.second[i - 1].y), SoldiersPixelX(flight.second[i].x),
							 SoldiersPixelY(flight.second[i].y));
	for (const auto& trail : steps)
		for (const Step& step : trail.second)
		{
			if (step.inCover)
				surface.SetDrawColor(60, 200, 60, 255);
			else
				surface.SetDrawColor(230, 230, 230, 255);
			surface.FillRect(SoldiersPixelX(step.at.x) - 1, SoldiersPixelY(step.at.y) - 1, SoldiersPixelX(step.at.x) + 1,
							 SoldiersPixelY(step.at.y) + 1);
		}
	surface.SetDrawColor(255, 255, 255, 255);
	const Vector d = dummy->GetAbsOrigin();
	surface.FillRect(SoldiersPixelX(d.x) - 4, SoldiersPixelY(d.y) - 4, SoldiersPixelX(d.x) + 4, SoldiersPixelY(d.y) + 4);
	CGuiRaster picture(kWidth, kHeight);
	picture.Replay(surface);
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/soldiers_demo.png").c_str()));
}

TEST_F(SoldiersDemoTest, ALoadKeepsTheScheduleAFailedTaskLeadsTo)
{
	// A task sets the fail schedule in the soldier's own numbering, which its schedule choices
	// compare; a load must give it back in that form.
	qv::LogCapture quiet;
	// Looks the soldier up afresh on each call, because loading replaces the entities and a kept
	// pointer would be left dangling.
	auto blast = [] { return dynamic_cast<CNPC_Combine*>(gEntList.FindEntityByName(nullptr, "blast")); };
	int tick = 0;
	// Stops at the first fail schedule, after 600 ticks, or if blast disappears; the asserts below
	// tell these endings apart.
	for (; tick < 600 && blast() && blast()->GetFailScheduleId() == 0; ++tick)
		TestHost().RunTicks(1);
	ASSERT_NE(blast(), nullptr);
	const int failSchedule = blast()->GetFailScheduleId();
	ASSERT_NE(failSchedule, 0) << "by tick " << tick << " a task of blast's sets a fail schedule";
	// Checked before saving, so that the comparison after the load is known to be about an id in
	// the local form.
	EXPECT_TRUE(AI_IdIsLocal(failSchedule)) << failSchedule;

	HostSaveFile save;
	ASSERT_TRUE(TestHost().CaptureSave(save)) << TestHost().LastError();
	ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "soldiers_demo")) << TestHost().LastError();
	// The restore ends as a player's arrival ends it; this host connects none.
	CServerGameDLL::EndRestoreEntities();
	// The entity must exist again after the load before its id can be read.
	ASSERT_NE(blast(), nullptr);
	EXPECT_EQ(blast()->GetFailScheduleId(), failSchedule);
}
