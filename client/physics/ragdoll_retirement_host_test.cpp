// Ragdoll retirement under the host: the oldest ragdoll the view cannot see goes
// first, one a frame, while there are more than the limit; all visible, the
// oldest go at once; low violence retires them all, one a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/ragdoll_retirement.h"
#include "platform/engine/convar_registry.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"

namespace
{
// Gives the tests the smallest entity that can be noted, seen and retired; it carries no model, so
// its box has to be set by hand.
class CRetiringBody : public C_BaseEntity
{
public:
	// Initializing here gives the body its handle at once, and the tests keep that handle instead
	// of the pointer because retirement can delete the body.
	CRetiringBody() { InitializeAsClientEntity(nullptr, 0); }
};

// The name must belong to a registered variable, because the lookup result is used directly.
void SetRetirementVar(const char* name, const char* value) { cvar->FindVar(name)->SetValueString(value); }

// The retirement list, the view and the console variables are shared by the whole program, so the
// fixture resets them before each test and puts them back afterwards.
class RagdollRetirement : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Clear only empties the list; the limit override needs the level-start call, which sets
		// it to -1 so that g_ragdoll_maxcount decides.
		g_RagdollRetirement.Clear();
		g_RagdollRetirement.LevelInitPreEntity();
		CHostEngineClient& view = ClientTestHost().EngineClient();
		view.m_viewOrigin = Vector(0, 0, 0);
		view.m_cullAngles = QAngle(0, 0, 0); // looking along +x
		// A radius this large keeps every body inside the view's cluster, which leaves the view
		// angles alone to decide visibility.
		view.m_viewClusterRadius = 1.0e9f;
		SetRetirementVar("g_ragdoll_maxcount", "8");
	}
	void TearDown() override
	{
		// Retired bodies no longer resolve from their handles, so only the survivors are released.
		for (const CHandleBase& handle : m_handles)
		{
			if (C_BaseEntity* entity = ClientEntityFromHandle(handle))
				entity->Release();
		}
		g_RagdollRetirement.Clear();
		SetRetirementVar("g_ragdoll_maxcount", "8");
		SetRetirementVar("violence_hblood", "1");
		// This has to follow the variable's reset, since the low-violence state is worked out anew
		// from it and would otherwise stay on for later tests.
		UpdateRagdollLowViolence("damage_demo");
	}
	// A body seen (in front of the view) or not (behind it), noted as the newest ragdoll.
	void Add(bool visible)
	{
		auto* body = new CRetiringBody;
		body->SetAbsOrigin(Vector(visible ? 200.0f : -200.0f, 0, 0));
		body->CollisionProp()->m_vecMins = Vector(-16, -16, 0);
		body->CollisionProp()->m_vecMaxs = Vector(16, 16, 32);
		m_handles.push_back(body->GetRefEHandle());
		g_RagdollRetirement.NoteRagdollUse(body);
	}
	// Which of the bodies, oldest first, are still there: "1" alive, "." gone.
	std::string Alive() const
	{
		// Each handle keeps its position, so the string never shortens: three bodies with the
		// middle one gone read "1.1".
		std::string alive;
		for (const CHandleBase& handle : m_handles)
			alive += ClientEntityFromHandle(handle) ? '1' : '.';
		return alive;
	}

	// As a fixture member the level starts before SetUp and ends after TearDown, so it is running
	// whenever bodies are made or released.
	ClientLevel m_level{"damage_demo"};
	std::vector<CHandleBase> m_handles;
};

// In the first case nine bodies face a limit of 8. The oldest is in view and is passed over, the
// second goes, and the count is then 8, so the next frame changes nothing. In the limit-of-2 case
// the third body survives although it is hidden, because two removals already reach the limit.
TEST_F(RagdollRetirement, RetiresUnseenRagdollsFirstOneAFrame)
{
	struct Case
	{
		const char* what;
		const char* visible; // oldest first: 'v' in view, 'h' hidden
		int override;
		std::vector<std::string> frames; // who is alive after each frame
	} cases[] = {
		{"oldest seen, second not: only the second goes", "vhvvvvvvv", -1, {"1.1111111", "1.1111111"}},
		{"all seen: the oldest goes at once", "vvvvvvvvv", -1, {".11111111", ".11111111"}},
		{"two over, both hidden: one a frame", "vvvvvvvvhh", -1, {"11111111.1", "11111111.."}},
		{"the level's limit of 2 wins over the variable", "hhhv", 2, {".111", "..11", "..11"}},
		{"at the limit: nothing goes", "hhhhhhhh", -1, {"11111111"}},
	};
	for (const Case& c : cases)
	{
		for (const char* v = c.visible; *v; ++v)
			Add(*v == 'v');
		// SetUp puts the override back to -1, so it is set again for each case after the bodies
		// are added.
		g_RagdollRetirement.m_maxRagdollsOverride = c.override;
		for (size_t frame = 0; frame < c.frames.size(); ++frame)
		{
			g_RagdollRetirement.Update(0.016f);
			EXPECT_EQ(Alive(), c.frames[frame]) << c.what << ", frame " << frame;
		}
		// Each case starts afresh by running the fixture's own steps. The handles are emptied in
		// between, so the TearDown that the framework runs last has no bodies left to release.
		TearDown();
		m_handles.clear();
		SetUp();
	}
}

// The body is never noted in the list; the visibility decision is asked for directly while the
// view turns around it.
TEST_F(RagdollRetirement, UnseenMeansOutsideTheViewClusterOrTheFrustum)
{
	CHostEngineClient& view = ClientTestHost().EngineClient();
	auto* body = new CRetiringBody;
	m_handles.push_back(body->GetRefEHandle());
	body->SetAbsOrigin(Vector(200, 0, 0));
	body->CollisionProp()->m_vecMins = Vector(-16, -16, 0);
	body->CollisionProp()->m_vecMaxs = Vector(16, 16, 32);
	EXPECT_FALSE(CanRetireRagdollNow(body)) << "straight ahead";
	view.m_cullAngles = QAngle(0, 180, 0);
	EXPECT_TRUE(CanRetireRagdollNow(body)) << "behind the view";
	view.m_cullAngles = QAngle(0, 40, 0);
	EXPECT_FALSE(CanRetireRagdollNow(body)) << "40 degrees aside, inside the 45-degree half angle";
	view.m_cullAngles = QAngle(0, 90, 0);
	EXPECT_TRUE(CanRetireRagdollNow(body)) << "90 degrees aside";
	view.m_cullAngles = QAngle(0, 0, 0);
	view.m_viewClusterRadius = 100.0f;
	EXPECT_TRUE(CanRetireRagdollNow(body)) << "outside the view's cluster";
	view.m_viewClusterRadius = 190.0f;
	EXPECT_FALSE(CanRetireRagdollNow(body)) << "the box's near face is 184 away";

	// With the debug variable on, each decision to retire shows the box and a post in its colour.
	std::vector<std::string>& drawn = ClientTestHost().DebugOverlay().m_log;
	// The log is held by reference, so clearing it drops earlier drawing and the later calls show
	// up in it.
	drawn.clear();
	SetRetirementVar("g_debug_ragdoll_removal", "1");
	// The first call fails on the cluster and draws in green; the second, with the radius wide
	// again, fails on the angles and draws in blue.
	view.m_viewClusterRadius = 100.0f;
	CanRetireRagdollNow(body);
	view.m_viewClusterRadius = 1.0e9f;
	view.m_cullAngles = QAngle(0, 180, 0);
	CanRetireRagdollNow(body);
	view.m_cullAngles = QAngle(0, 0, 0);
	CanRetireRagdollNow(body);
	// TearDown does not restore this variable, so it is switched off here.
	SetRetirementVar("g_debug_ragdoll_removal", "0");
	const std::vector<std::string> expected = {
		"box (200 0 0) (-16 -16 0) (16 16 32) (0 0 0) rgba 0 255 0 16 5",
		"line (200 0 0) (200 0 64) rgb 0 255 0 nodepth 5",
		"box (200 0 0) (-16 -16 0) (16 16 32) (0 0 0) rgba 0 0 255 16 5",
		"line (200 0 0) (200 0 64) rgb 0 0 255 nodepth 5",
	};
	EXPECT_EQ(drawn, expected) << "nothing drawn for a ragdoll in view";
}

TEST_F(RagdollRetirement, LowViolenceRetiresEveryRagdollOneAFrameExceptInStoryMaps)
{
	SetRetirementVar("violence_hblood", "0");
	UpdateRagdollLowViolence("d3_Citadel_04");
	EXPECT_FALSE(IsRagdollLowViolence()) << "the map keeps its ragdolls";
	UpdateRagdollLowViolence("damage_demo");
	// Three bodies are under the limit of 8 and all are in view, so only low violence can account
	// for their going.
	ASSERT_TRUE(IsRagdollLowViolence());
	for (int i = 0; i < 3; ++i)
		Add(true);
	const char* frames[] = {".11", "..1", "...", "..."};
	for (const char* expected : frames)
	{
		g_RagdollRetirement.Update(0.016f);
		EXPECT_EQ(Alive(), expected);
	}
	EXPECT_EQ(g_RagdollRetirement.Count(), 0);
}

TEST_F(RagdollRetirement, NotingAgainMakesTheEntryNewestAndGoneEntitiesDrop)
{
	Add(false);
	Add(false);
	Add(false);
	g_RagdollRetirement.NoteRagdollUse(ClientEntityFromHandle(m_handles[0]));
	EXPECT_EQ(g_RagdollRetirement.Count(), 3);
	// The list still holds the handle of the released body, so the count stays at 3 until a pass
	// reaches that entry.
	ClientEntityFromHandle(m_handles[2])->Release();
	// The order is now second, third, first. The first pass retires the second body and stops; the
	// next drops the third's dead entry, and the first body stays although it is hidden.
	g_RagdollRetirement.m_maxRagdollsOverride = 1;
	g_RagdollRetirement.Update(0.016f);
	EXPECT_EQ(Alive(), "1..") << "the oldest unseen goes: the second, now first in line";
	EXPECT_EQ(g_RagdollRetirement.Count(), 2) << "the pass ends before it meets the gone entry";
	g_RagdollRetirement.Update(0.016f);
	EXPECT_EQ(Alive(), "1..");
	EXPECT_EQ(g_RagdollRetirement.Count(), 1) << "the gone entry drops, which brings the count to the limit";
}

TEST(GlobalSuppression, StaysOnUntilTheLastPop)
{
	EXPECT_TRUE(IsGlobalSuppressionOff());
	// Two pushes and two pops show that the state is a count and not a switch, and they leave it
	// balanced for other tests.
	PushGlobalSuppression();
	PushGlobalSuppression();
	PopGlobalSuppression();
	EXPECT_FALSE(IsGlobalSuppressionOff()) << "one bracket still open";
	PopGlobalSuppression();
	EXPECT_TRUE(IsGlobalSuppressionOff());
}

TEST(UtilRand, StaysWithinFifteenBits)
{
	// Each bound starts at the opposite end of the range, so the first draw already replaces both
	// unless it lies on an end.
	int highest = 0, lowest = 32767;
	for (int i = 0; i < 20000; ++i)
	{
		const int value = UTIL_Rand();
		ASSERT_GE(value, 0);
		ASSERT_LE(value, 32767);
		highest = value > highest ? value : highest;
		lowest = value < lowest ? value : lowest;
	}
	// About one draw in twelve falls in each outer band, so 20000 draws that miss one would mean
	// the range is not being covered.
	EXPECT_GT(highest, 30000);
	EXPECT_LT(lowest, 2767);
}
} // namespace
