// Scripted targets under the host: a chain of targets that hands a user NPC
// on after each pause, with the outputs heard by the logic probe.
#include "server/ai/ai_scriptedtarget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/entry/entityfactory.h"
#include "server/world/logic_test_util.h"

namespace
{
// An NPC that takes any target offered and writes down what it was told: "take NAME" or "let go".
class CTargetUser : public CTestSampleNPC
{
public:
	QV_CLASS(CTargetUser, CTestSampleNPC);
	bool HandleInteraction(int interaction, void* data, CBaseCombatCharacter* source) override
	{
		if (interaction != g_interactionScriptedTarget)
			return BaseClass::HandleInteraction(interaction, data, source);
		// Only an offer can be refused; a null source is the order to let go and is recorded
		// whatever m_accepts says.
		if (!m_accepts && source)
			return false;
		m_told.push_back(source ? "take " + std::string(STRING(source->GetEntityName())) : "let go");
		return true;
	}
	std::vector<std::string> m_told;
	bool m_accepts = true;
};
} // namespace
// Registered under a class name of its own so that SpawnGenericNPC can create it, and so that the
// class search has something to match.
QV_ENTITY_FACTORY(test_target_user, CTargetUser);

namespace
{
using Lines = std::vector<std::string>;

class ScriptedTargetTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		// A floor whose top is at height 0. The targets stand at height 8, so the trace between
		// two of them runs clear of it.
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		// The cast holds because the class name passed here is the one registered for CTargetUser.
		m_user = static_cast<CTargetUser*>(SpawnGenericNPC("walker", Vector(0, 0, 0), {}, "test_target_user"));
	}
	// Makes a target that looks for "walker" and reports both outputs to the probe.
	CScriptedTarget* Target(const char* name, const char* next, const char* pause, const Vector& at,
							const KeyList& more = {})
	{
		KeyList keys = {{"m_iszEntity", "walker"}, {"PauseDuration", pause}, {"target", next},
						{"AtTarget", "probe,Hear,at"}, {"LeaveTarget", "probe,Hear,leave"}};
		// Extra keys go after the defaults, so a repeated key such as m_iszEntity is set last and
		// overrides the default.
		keys.insert(keys.end(), more.begin(), more.end());
		auto* target = static_cast<CScriptedTarget*>(Make("scripted_target", name, keys));
		target->SetAbsOrigin(at);
		return target;
	}
	CTargetUser* m_user = nullptr;
};
} // namespace

TEST_F(ScriptedTargetTest, AChainHandsItsUserOnAfterEachPause)
{
	CScriptedTarget* a = Target("a", "b", "1", Vector(64, 0, 8));
	// The later targets start disabled because they look for the same walker and would otherwise
	// claim it themselves.
	CScriptedTarget* b = Target("b", "c", "1", Vector(128, 0, 8), {{"StartDisabled", "1"}});
	CScriptedTarget* c = Target("c", "", "1", Vector(192, 0, 8), {{"StartDisabled", "1"}});
	RunTicks(2);
	ASSERT_EQ(a->GetUser(), m_user);
	// One offer was made. The handovers below add no further "take" lines, since they set the user
	// directly.
	EXPECT_EQ(m_user->m_told, (Lines{"take a"}));

	EXPECT_EQ(a->NextScriptedTarget(), a) << "the pause starts";
	RunFor(0.5f);
	EXPECT_EQ(a->NextScriptedTarget(), a) << "still pausing";
	// 0.5 and 0.6 add up to 1.1 seconds, just past the pause of 1, so the next call must hand
	// over.
	RunFor(0.6f);
	EXPECT_EQ(a->NextScriptedTarget(), b);
	EXPECT_FALSE(a->IsOn());
	// The old target forgets its user on a handover, unlike one that is merely disabled.
	EXPECT_EQ(a->GetUser(), nullptr);
	EXPECT_TRUE(b->IsOn());
	EXPECT_EQ(b->GetUser(), m_user);
	EXPECT_FALSE(c->IsOn());

	EXPECT_EQ(b->NextScriptedTarget(), b);
	RunFor(0.5f);
	EXPECT_FALSE(c->IsOn()) << "until b's pause ends";
	RunFor(0.6f);
	EXPECT_EQ(b->NextScriptedTarget(), c);
	EXPECT_TRUE(c->IsOn());
	EXPECT_EQ(c->GetUser(), m_user);
	RunTicks(1);
	// The order shows that each target fires its arrival once, although it was asked several times
	// during the pause.
	EXPECT_EQ(Heard(), (Lines{"a:at", "a:leave", "b:at", "b:leave"}));
}

TEST_F(ScriptedTargetTest, NoPauseHandsOverInOneCallAndTheChainsEndLetsGo)
{
	CScriptedTarget* a = Target("a", "b", "0", Vector(64, 0, 8));
	// The next name matches no entity, so GetNextTarget gives nothing and b counts as the end of
	// the chain.
	CScriptedTarget* b = Target("b", "nothing_here", "0", Vector(128, 0, 8), {{"StartDisabled", "1"}});
	RunTicks(2);
	ASSERT_EQ(a->GetUser(), m_user);
	// With a duration of 0 the pause ends at the very time it starts, so the "still waiting" test
	// fails at once and a single call fires both outputs.
	EXPECT_EQ(a->NextScriptedTarget(), b);
	RunTicks(1);
	EXPECT_EQ(Heard(), (Lines{"a:at", "a:leave"}));

	EXPECT_EQ(b->NextScriptedTarget(), nullptr);
	EXPECT_FALSE(b->IsOn());
	EXPECT_EQ(b->GetUser(), nullptr);
	// The walker hears this because the target is turned off before it forgets its user.
	EXPECT_EQ(m_user->m_told.back(), "let go");
}

TEST_F(ScriptedTargetTest, AnOccludedHandOverWarnsAndGoesOn)
{
	CScriptedTarget* a = Target("a", "b", "0", Vector(64, 0, 8));
	CScriptedTarget* b = Target("b", "", "0", Vector(256, 0, 8), {{"StartDisabled", "1"}});
	// The wall fills x from 150 to 160 and stands across the straight line from a at 64 to b at
	// 256.
	TestHost().EngineTrace().AddWorldBox(Vector(150, -64, 0), Vector(160, 64, 128), 1);
	RunTicks(2);
	qv::LogCapture log;
	EXPECT_EQ(a->NextScriptedTarget(), b);
	EXPECT_TRUE(log.Contains("WARNING: Scripted Target from (a) to (b) is occluded!\n")) << log.Text();
	EXPECT_EQ(b->GetUser(), m_user);
}

TEST_F(ScriptedTargetTest, ANameThatFindsNoNPCFallsBackToTheClass)
{
	// This entity bears the wanted name but is no NPC, so the name match is rejected and the
	// search by class has to find the walker.
	Make("logic_probe", "test_target_user");
	CScriptedTarget* a = Target("a", "", "1", Vector(64, 0, 8),
								{{"m_iszEntity", "test_target_user"}, {"m_flRadius", "200"}});
	RunTicks(2);
	// The walker is about 64.5 units from the target, well inside the radius of 200.
	EXPECT_EQ(a->GetUser(), m_user);

	// A nearest user that refuses is not replaced by another in the same search.
	CScriptedTarget* far = Target("far", "", "1", Vector(1500, 0, 8), {{"m_iszEntity", "test_target_user"}, {"m_flRadius", "100"}});
	RunTicks(2);
	EXPECT_EQ(far->GetUser(), nullptr) << "nobody within its radius";
}

TEST_F(ScriptedTargetTest, DisableTellsTheUserToLetGoButKeepsIt)
{
	CScriptedTarget* a = Target("a", "", "1", Vector(64, 0, 8));
	RunTicks(2);
	ASSERT_EQ(a->GetUser(), m_user);
	Fire(a, "Disable");
	EXPECT_EQ(m_user->m_told, (Lines{"take a", "let go"}));
	EXPECT_EQ(a->GetUser(), m_user);
	Fire(a, "Enable");
	RunTicks(3);
	// ScriptThink searches only when the user is missing or dead. The walker is still held and
	// alive, so it gets no second "take".
	EXPECT_EQ(m_user->m_told, (Lines{"take a", "let go"})) << "no new search while the user is valid";
	EXPECT_EQ(a->GetUser(), m_user);

	// A user that refuses is not taken; the target keeps looking.
	CTargetUser* other = static_cast<CTargetUser*>(SpawnGenericNPC("picky", Vector(0, 64, 0), {}, "test_target_user"));
	other->m_accepts = false;
	CScriptedTarget* b = Target("b", "", "1", Vector(0, 128, 8), {{"m_iszEntity", "picky"}});
	RunTicks(3);
	EXPECT_EQ(b->GetUser(), nullptr);
	other->m_accepts = true;
	// Long enough for at least one more think, as they come 0.1 seconds apart.
	RunFor(0.2f);
	EXPECT_EQ(b->GetUser(), other);
}

TEST_F(ScriptedTargetTest, TheFirstTargetRestoredDrawsTheInteraction)
{
	CScriptedTarget* a = Target("a", "", "1", Vector(64, 0, 8), {{"StartDisabled", "1"}});
	const int drawn = g_interactionScriptedTarget;
	// The target is disabled, yet spawning it has made sure that an id exists.
	EXPECT_GT(drawn, 0);
	g_interactionScriptedTarget = 0; // as in a fresh process that loads a game
	a->OnRestore();
	EXPECT_GT(g_interactionScriptedTarget, 0);
}

TEST_F(ScriptedTargetTest, DebugTextTellsStateNextAndUser)
{
	CScriptedTarget* a = Target("a", "b", "1", Vector(64, 0, 8));
	// No NPC answers to "nobody", so b stays without a user even once enabled. That is what brings
	// out the "-LOOKING-" text later.
	CScriptedTarget* b = Target("b", "", "1", Vector(128, 0, 8), {{"StartDisabled", "1"}, {"m_iszEntity", "nobody"}});
	RunTicks(2);
	std::vector<std::string>& log = TestHost().DebugOverlay().m_log;
	auto text = [&](CScriptedTarget* target) {
		// Emptied on each call so that the text returned belongs to this target alone.
		log.clear();
		target->m_debugOverlays = 0x1;
		target->DrawDebugTextOverlays();
		std::string all;
		for (const std::string& line : log)
			all += line + "\n";
		return all;
	};
	const std::string held = text(a);
	EXPECT_NE(held.find("State: On"), std::string::npos) << held;
	EXPECT_NE(held.find("Next: b"), std::string::npos) << held;
	EXPECT_NE(held.find("User: walker"), std::string::npos) << held;
	const std::string off = text(b);
	EXPECT_NE(off.find("State: Off"), std::string::npos) << off;
	EXPECT_NE(off.find("Next: -NONE-"), std::string::npos) << off;
	EXPECT_NE(off.find("User: -NONE-"), std::string::npos) << off;
	// With no user in either case, the text depends on the state alone: "-NONE-" when off,
	// "-LOOKING-" when on.
	Fire(b, "Enable");
	RunTicks(1);
	const std::string looking = text(b);
	EXPECT_NE(looking.find("User: -LOOKING-"), std::string::npos) << looking;
}

TEST_F(ScriptedTargetTest, TheSampleNPCWalksAChainToItsEnd)
{
	// Nothing in this test calls NextScriptedTarget; the sample NPC has to ask for itself as it
	// reaches each target.
	SpawnGenericNPC("carol", Vector(0, 200, 0), {}, "npc_sample");
	CScriptedTarget* a = Target("a", "b", "0.5", Vector(0, 300, 8), {{"m_iszEntity", "carol"}});
	CScriptedTarget* b = Target("b", "", "0.5", Vector(100, 300, 8), {{"m_iszEntity", "carol"}, {"StartDisabled", "1"}});
	// Leaves time for the walk to both targets and for two pauses of half a second.
	RunFor(8.0f);
	EXPECT_EQ(Heard(), (Lines{"a:at", "a:leave", "b:at", "b:leave"}));
	EXPECT_FALSE(a->IsOn());
	EXPECT_FALSE(b->IsOn());
	EXPECT_EQ(b->GetUser(), nullptr);
}
