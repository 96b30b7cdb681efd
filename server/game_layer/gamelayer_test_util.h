#pragma once
// The game layer's server entities under the host, server linked in: a level
// with the host's event observer standing for the client.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/variant.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/world/logic_test_util.h"

using Lines = std::vector<std::string>;

inline CHostGameEventManager& Events() { return TestHost().GameEvents(); }

inline variant_t Int(int value)
{
	variant_t v;
	v.SetInt(value);
	return v;
}

inline variant_t Text(const char* text)
{
	variant_t v;
	v.SetString(AllocPooledString(text));
	return v;
}

// Every declared event has the host's listener, as the client's would be there.
class GameLayerTest : public LogicTest
{
protected:
	void SetUp() override
	{
		TestHostOptions().observeEvents = true;
		LogicTest::SetUp();
		HostConsole().ExecuteLine("developer 1"); // the listeners' registration messages
		Events().m_firedLog.clear();
	}
	// The game layer's events fired since the last call.
	Lines Fired()
	{
		Lines fired;
		for (const std::string& line : Events().m_firedLog)
			if (line.rfind("QV_", 0) == 0 || line.rfind("minimap_trigger", 0) == 0)
				fired.push_back(line);
		Events().m_firedLog.clear();
		return fired;
	}
	// A client event, as the client library would fire it.
	void ClientFires(const char* name, const std::vector<std::pair<const char*, const char*>>& keys = {})
	{
		IGameEvent* event = Events().CreateEvent(name, false);
		ASSERT_NE(event, nullptr) << name;
		for (const auto& key : keys)
			event->SetString(key.first, key.second);
		Events().FireEvent(event, false);
	}
	// Runs the outputs the event queue holds.
	void Settle() { RunTicks(1); }
	// Replaces the declarations with text of the test's own; RestoreDeclarations undoes it.
	void DeclareOnly(const char* text)
	{
		Events().Reset();
		Events().LoadEventsFromText("test.res", text);
	}
	void RestoreDeclarations()
	{
		qv::LogCapture quiet;
		Events().Reset();
		for (const char* file : {"resource/gameevents.res", "resource/ModEvents.res", "resource/krtvevents.res"})
			Events().LoadEventsFromFile(file);
		TestHost().ObserveEvents();
	}
	CBasePlayer* ConnectPlayer()
	{
		qv::LogCapture quiet;
		TestHost().Clients().Connect(1, "Player");
		return UTIL_GetLocalPlayer();
	}
};
