#pragma once
// The fixture of the talker and Skarneth tests: a running level with a floor,
// free talk semaphores, developer mode (their lines are print lines), every NPC
// thinking when it asks to, and one connected player at the origin.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "server/player/player.h"
#include "server/world/logic_test_util.h"

class TalkerLevelTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, -16), Vector(4096, 4096, 0), 1);
		g_FriendlyTalkSemaphore.Release();
		g_HostileTalkSemaphore.Release();
		m_developer = std::make_unique<DeveloperLevel>(1);
		m_noThinkLimits = std::make_unique<ConVarValue>("ai_use_frame_think_limits", "0");
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Walker"));
		m_player = UTIL_GetLocalPlayer();
		ASSERT_NE(m_player, nullptr);
		Place(m_player, Vector(0, 0, 0), 0);
	}
	void TearDown() override
	{
		m_noThinkLimits.reset();
		m_developer.reset();
		TestHost().Clients().Disconnect(1, "done");
		LogicTest::TearDown();
	}
	// The entity stands at the point and looks along the yaw.
	static void Place(CBaseEntity* entity, const Vector& origin, float yaw)
	{
		entity->SetAbsOrigin(origin);
		entity->SetAbsAngles(QAngle(0, yaw, 0));
	}
	// Runs frames until done answers true or the time is up; what done answers last.
	bool RunUntil(const std::function<bool()>& done, float seconds)
	{
		for (int i = 0; i < static_cast<int>(seconds / g_engineGlobals->interval_per_tick) && !done(); ++i)
			RunTicks(1);
		return done();
	}
	void RunSeconds(float seconds)
	{
		RunTicks(static_cast<int>(std::ceil(seconds / g_engineGlobals->interval_per_tick)));
	}
	static float Now() { return g_engineGlobals->curtime; }

	CBasePlayer* m_player = nullptr;
	std::unique_ptr<DeveloperLevel> m_developer;
	std::unique_ptr<ConVarValue> m_noThinkLimits;
};
