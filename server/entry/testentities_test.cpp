// The networking test entities, watched from the host's clients.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/player/player.h"

namespace
{
// Adds a class-name lookup to the shared client fixture, since the console commands under test
// create entities without handing back a pointer.
class TestEntitiesTest : public ClientsLevelTest
{
protected:
	// Walks the global entity list from its start and returns the first entity whose class name
	// matches exactly, letter case included. Later entities of the same class are not reached, and
	// nullptr means there is none.
	CBaseEntity* FindByClass(const char* className)
	{
		for (CBaseEntity* e = gEntList.FirstEnt(); e; e = gEntList.NextEnt(e))
		{
			if (strcmp(e->GetClassname(), className) == 0)
				return e;
		}
		return nullptr;
	}
};
} // namespace

TEST_F(TestEntitiesTest, TheHandleTestSendsTheEntityItNamesOnlyWhileAsked)
{
	ASSERT_NE(Connect(1), nullptr);
	qv::LogCapture log;
	Console("Test_EHandle");
	EXPECT_TRUE(log.Contains("Created EHANDLE test entity. Run this command again to transmit the second ent.\n"));
	CBaseEntity* test = FindByClass("handle_test");
	CBaseEntity* dummy = FindByClass("handle_dummy");
	ASSERT_TRUE(test && dummy);
	// The checks below read what client 1 has received, so ticks have to run before the new
	// entities can show up there.
	RunTicks(2);
	EXPECT_TRUE(Clients().HasEntity(1, test->entindex()));
	EXPECT_FALSE(Clients().HasEntity(1, dummy->entindex())) << "a bare entity is not sent on its own";
	EHANDLE handle = dummy;
	// The expected text packs the entry index into the low 11 bits and the low 10 bits of the
	// serial number above them. Index 70 with serial 3 gives 70 + 3 * 2048 = 6214.
	EXPECT_EQ(Clients().Value(1, test->entindex(), "m_Handle"),
			  std::to_string(handle.GetEntryIndex() | ((handle.GetSerialNumber() & 0x3FF) << 11)));
	EXPECT_EQ(Clients().Value(1, test->entindex(), "m_bSendHandle"), "0");

	// With the pair already present, the command flips m_bSendHandle instead of creating anything.
	// This second run turns it on and the third turns it off again, while the test entity itself
	// stays visible throughout.
	Console("Test_EHandle");
	RunTicks(2);
	EXPECT_TRUE(Clients().HasEntity(1, dummy->entindex())) << "now it comes with the handle";
	EXPECT_EQ(Clients().Value(1, test->entindex(), "m_bSendHandle"), "1");

	Console("Test_EHandle");
	RunTicks(2);
	EXPECT_FALSE(Clients().HasEntity(1, dummy->entindex()));
	EXPECT_TRUE(Clients().HasEntity(1, test->entindex()));
}

TEST_F(TestEntitiesTest, TheProxyToggleSwitchesAWholeSubTable)
{
	ASSERT_NE(Connect(1), nullptr);
	CBaseEntity* toggle = CreateEntityByName("test_proxytoggle");
	ASSERT_NE(toggle, nullptr);
	const int index = toggle->entindex();

	// The test has set no value yet, so 1241 is what the entity holds on its own.
	Console("Test_ProxyToggle_EnableProxy 1");
	RunTicks(1);
	EXPECT_EQ(Clients().Value(1, index, "blah.m_WithProxy"), "1241");
	Console("Test_ProxyToggle_EnableProxy 0");
	// The value changes while the table is switched off. The empty text below shows that the
	// client sees neither 5 nor the earlier 1241, though it still has the entity.
	Console("Test_ProxyToggle_SetValue 5");
	RunTicks(1);
	EXPECT_TRUE(Clients().HasEntity(1, index));
	EXPECT_EQ(Clients().Value(1, index, "blah.m_WithProxy"), "") << "the table does not reach the client";
	Console("Test_ProxyToggle_EnableProxy 1");
	// A value different from 5 proves that the client gets the current one once the table is back.
	Console("Test_ProxyToggle_SetValue 6");
	RunTicks(1);
	EXPECT_EQ(Clients().Value(1, index, "blah.m_WithProxy"), "6");
}

TEST_F(TestEntitiesTest, TheSpinningEntitysAnglesReachClientOneEveryTick)
{
	ASSERT_NE(Connect(1), nullptr);
	// Nothing here creates this entity; the level has to hold one already.
	CBaseEntity* spinner = FindByClass("test_traceline");
	ASSERT_NE(spinner, nullptr);
	for (int i = 0; i < 3; ++i)
	{
		RunTicks(1);
		// The angles are worked out again from the clock as it stands after the tick. Index 1
		// grows by 10 degrees a second, and index 0 swings between 90 and 270: at t = 2 they are
		// 20 and about 247.7.
		float t = g_engineGlobals->curtime;
		float s = sinf(t);
		EXPECT_FLOAT_EQ(std::stof(Clients().Value(1, spinner->entindex(), "m_angRotation[1]")), t * 10.0f);
		EXPECT_NEAR(std::stof(Clients().Value(1, spinner->entindex(), "m_angRotation[0]")), (s * s * s + 2) * 90.0f,
					1e-3f);
	}
	// This is 0xFFFFFFFF read as an unsigned number, with all four colour bytes at 255.
	EXPECT_EQ(Clients().Value(1, spinner->entindex(), "m_clrRender"), "4294967295");
	EXPECT_EQ(Clients().Value(1, spinner->entindex(), "m_vecOrigin"), "128 0 64");

	HostCvar().FindVar("traceline_spin")->SetValueInt(0);
	// Sampled after the variable is off but before more ticks run, so equality below means the
	// angle stopped moving.
	std::string held = Clients().Value(1, spinner->entindex(), "m_angRotation[1]");
	RunTicks(2);
	EXPECT_EQ(Clients().Value(1, spinner->entindex(), "m_angRotation[1]"), held);
	// The variable belongs to the host rather than to the entity, so it is put back for whatever
	// runs next.
	HostCvar().FindVar("traceline_spin")->SetValueInt(1);
}

TEST_F(TestEntitiesTest, ArgumentErrorsEndTheProgramUnlessAnotherClientTypedThem)
{
	// Each row pairs a command line with its exact error text. The rows must run before the
	// spawner is initialised further down, because after that "Test_SpawnRandomEntities 1 2" has a
	// different complaint.
	struct Case
	{
		const char* line;
		const char* message;
	} cases[] = {
		{"Test_ProxyToggle_EnableProxy", "Test_ProxyToggle_EnableProxy: requires parameter (0 or 1)."},
		{"Test_ProxyToggle_SetValue", "Test_ProxyToggle_SetValue: requires value parameter."},
		{"Test_ProxyToggle_SetValue 3", "Test_ProxyToggle_SetValue: no entity present."},
		{"Test_SpawnRandomEntities 1", "Test_SpawnRandomEntities <min # entities> <max # entities> missing arguments."},
		{"Test_SpawnRandomEntities 1 2",
		 "Test_SpawnRandomEntities: not initialized (call Test_InitRandomEntitySpawner frst)."},
		{"Test_RandomizeInPVS", "Test_RandomizeInPVS <percentage chance to change>"},
		{"Test_CreateEntity", "Test_CreateEntity: requires entity classname argument."},
		{"Test_CreateEntity no_such_class", "Test_CreateEntity( no_such_class ) failed."},
		{"Test_RandomPlayerPosition", "Test_RandomPlayerPosition: no local player entity."},
	};
	// Only slot 2 is filled, since the last row expects that there is no local player entity.
	ASSERT_NE(Connect(2), nullptr);
	// Counted after the connection, so the new player does not look like an entity left behind by
	// a command.
	int entities = gEntList.NumberOfEntities();
	for (const Case& c : cases)
	{
		qv::LogCapture log;
		std::string fatal;
		// From the host's console the error arrives as an exception. If nothing is thrown, fatal
		// stays empty and the comparison fails with the captured log in its message.
		try
		{
			Console(c.line);
		}
		catch (const qv::FatalError& error)
		{
			fatal = error.what();
		}
		EXPECT_EQ(fatal, c.message) << c.line << " printed: " << log.Text();

		// Typed by another client, the same error only tells it.
		log.Clear();
		// The log was emptied just before, so a match can come only from this run. The printed
		// form ends in a newline that the fatal text lacks.
		Clients().RunClientCommand(2, c.line);
		EXPECT_TRUE(log.Contains(std::string(c.message) + "\n")) << c.line << " printed: " << log.Text();
	}
	EXPECT_EQ(gEntList.NumberOfEntities(), entities);

	qv::LogCapture log;
	// No argument gives 100 slots, and a negative count is treated as 0.
	Console("Test_InitRandomEntitySpawner");
	EXPECT_TRUE(log.Contains("Test_InitRandomEntitySpawner: created 100 slots.\n"));
	Console("Test_InitRandomEntitySpawner -5");
	EXPECT_TRUE(log.Contains("created 0 slots."));
	// There are slots now but no entity kinds, so spawning reports that and creates nothing. The
	// two commands after it run with no random entities present, and the entity count ends where
	// it began.
	Console("Test_InitRandomEntitySpawner 3");
	Console("Test_SpawnRandomEntities 1 5");
	EXPECT_TRUE(log.Contains("Test_SpawnRandomEntities: no entity kinds to spawn."));
	Console("Test_RandomizeInPVS 50");
	Console("Test_RemoveAllRandomEntities");
	EXPECT_EQ(gEntList.NumberOfEntities(), entities);
}
