#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/entry/engine_interfaces.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/iengine_cache.h"
#include "platform/testing/qv_testing.h"
#include "shared/entry/gamesystem.h"

namespace
{
std::vector<std::string> g_calls;

// Counts the engine cache's brackets; depth says whether a call ran inside one.
struct CCountingCache final : IEngineCache
{
	void Lock() override
	{
		++depth;
		++locks;
	}
	void Unlock() override { --depth; }
	int depth = 0;
	int locks = 0;
};
CCountingCache g_cache;

class CRecorder : public CBaseGameSystem
{
public:
	explicit CRecorder(std::string name, bool initResult = true) : m_name(std::move(name)), m_initResult(initResult) {}
	bool Init() override
	{
		Record("init");
		return m_initResult;
	}
	void Shutdown() override { Record("shutdown"); }
	void LevelInitPreEntity() override { Record(std::string("pre:") + IGameSystem::MapName()); }
	void LevelShutdownPostEntity() override { Record("post-end"); }
	void FrameUpdateReverse() override { Record("reverse"); }
	void Update(float frameTime) override { Record("update:" + std::to_string(static_cast<int>(frameTime * 1000))); }
	void Record(const std::string& what) { g_calls.push_back(m_name + "." + what + (g_cache.depth ? " [cache]" : "")); }

protected:
	std::string m_name;
	bool m_initResult;
};

class CAuto : public CAutoGameSystem
{
public:
	explicit CAuto(const char* name) : m_name(name) {}
	bool Init() override
	{
		g_calls.push_back(m_name + ".init");
		return true;
	}
	void Shutdown() override { g_calls.push_back(m_name + ".shutdown"); }
	std::string m_name;
};

// Constructed during static initialisation, before the list is ready: they wait, newest first.
CAuto g_autoA("A");
CAuto g_autoB("B");
CAuto g_autoC("C");

// Adds another system while a walk visits it.
class CAdder : public CRecorder
{
public:
	CAdder() : CRecorder("adder") {}
	void LevelInitPreEntity() override
	{
		CRecorder::LevelInitPreEntity();
		IGameSystem::Add(&m_added);
	}
	void Update(float frameTime) override
	{
		CRecorder::Update(frameTime);
		if (!m_addedDuringUpdate)
		{
			m_addedDuringUpdate = true;
			IGameSystem::Add(&m_addedInUpdate);
		}
	}
	CRecorder m_added{"added"};
	CRecorder m_addedInUpdate{"addedInUpdate"};
	bool m_addedDuringUpdate = false;
};

class GameSystems : public ::testing::Test
{
protected:
	void SetUp() override
	{
		engineCache = &g_cache;
		g_calls.clear();
	}
	void TearDown() override
	{
		IGameSystem::RemoveAll();
		engineCache = nullptr;
		EXPECT_EQ(g_cache.depth, 0) << "every bracket is closed";
	}
};
} // namespace

// The pending list is taken up once, by the first InitAllSystems: this test runs first.
TEST_F(GameSystems, ExplicitSystemsFirstThenAutoSystemsNewestFirst)
{
	CRecorder explicitOne("explicit");
	IGameSystem::Add(&explicitOne);
	IGameSystem::Add(&g_autoB); // also pending: listed once, with a warning
	qv::LogCapture log;
	SetDeveloperLevel(1);
	ASSERT_TRUE(IGameSystem::InitAllSystems());
	SetDeveloperLevel(0);
	EXPECT_TRUE(log.Contains("AutoGameSystem already added to game system list!!!\n"));
	EXPECT_EQ(g_calls, (std::vector<std::string>{"explicit.init", "B.init", "C.init", "A.init"}))
		<< "Init is not bracketed";
	ASSERT_EQ(IGameSystem::SystemCount(), 4);

	g_calls.clear();
	IGameSystem::ShutdownAllSystems();
	EXPECT_EQ(g_calls,
			  (std::vector<std::string>{"A.shutdown", "C.shutdown", "B.shutdown", "explicit.shutdown [cache]"}));

	// Once the list runs, an auto system joins at once; its Init is never called.
	g_calls.clear();
	CAuto late("late");
	EXPECT_EQ(IGameSystem::SystemAt(4), &late);
	EXPECT_TRUE(g_calls.empty());
}

TEST_F(GameSystems, TheFirstFailingInitStopsTheRest)
{
	CRecorder a("a"), b("b", false), c("c");
	for (IGameSystem* system : {&a, &b, &c})
		IGameSystem::Add(system);
	EXPECT_FALSE(IGameSystem::InitAllSystems());
	EXPECT_EQ(g_calls, (std::vector<std::string>{"a.init", "b.init"}));
}

TEST_F(GameSystems, DispatchDirectionsBracketsAndTheMapName)
{
	CAdder adder;
	CRecorder tail("tail");
	IGameSystem::Add(&adder);
	IGameSystem::Add(&tail);

	EXPECT_EQ(IGameSystem::MapName(), nullptr);
	IGameSystem::LevelShutdownPostEntityAllSystems(); // without a level: nothing to free
	EXPECT_EQ(IGameSystem::MapName(), nullptr);
	g_calls.clear();

	IGameSystem::LevelInitPreEntityAllSystems("office1");
	// "added" joined during the forward walk and is not visited in it.
	EXPECT_EQ(g_calls, (std::vector<std::string>{"adder.pre:office1 [cache]", "tail.pre:office1 [cache]"}));
	EXPECT_STREQ(IGameSystem::MapName(), "office1");
	EXPECT_EQ(IGameSystem::SystemCount(), 3);

	g_calls.clear();
	g_cache.locks = 0;
	IGameSystem::UpdateAllSystems(0.015f);
	// Reverse walk bracketed; the update walk is not, and sees a system added during it.
	EXPECT_EQ(g_calls, (std::vector<std::string>{"added.reverse [cache]", "tail.reverse [cache]",
												 "adder.reverse [cache]", "adder.update:15", "tail.update:15",
												 "added.update:15", "addedInUpdate.update:15"}));
	EXPECT_EQ(g_cache.locks, 3);

	g_calls.clear();
	IGameSystem::LevelShutdownPostEntityAllSystems();
	EXPECT_EQ(g_calls, (std::vector<std::string>{"addedInUpdate.post-end [cache]", "added.post-end [cache]",
												 "tail.post-end [cache]", "adder.post-end [cache]"}));
	EXPECT_EQ(IGameSystem::MapName(), nullptr);
}

TEST_F(GameSystems, RemoveTakesTheFirstOccurrenceAndADeletedSystemLeaves)
{
	CRecorder a("a"), b("b");
	IGameSystem::Add(&a);
	IGameSystem::Add(&b);
	IGameSystem::Add(&a);
	IGameSystem::Remove(&a);
	EXPECT_EQ(IGameSystem::SystemAt(0), &b);
	EXPECT_EQ(IGameSystem::SystemAt(1), &a);
	IGameSystem::Remove(&g_autoA); // absent: no effect
	EXPECT_EQ(IGameSystem::SystemCount(), 2);
	{
		CRecorder temporary("temporary");
		IGameSystem::Add(&temporary);
		EXPECT_EQ(IGameSystem::SystemCount(), 3);
	}
	EXPECT_EQ(IGameSystem::SystemCount(), 2);
}

namespace
{
// The client's game systems have the client's frame hooks and none of the other library's.
QV_HAS_MEMBER(PreRender)
QV_HAS_MEMBER(Update)
QV_HAS_MEMBER(FrameUpdatePreEntityThink)
QV_HAS_MEMBER(FrameUpdatePostEntityThink)
QV_HAS_MEMBER(PreClientUpdate)
} // namespace

TEST(GameSystemHooks, TheLibrarysOwnFrameHooksOnly)
{
	EXPECT_TRUE(HasPreRender<IGameSystem>::value);
	EXPECT_TRUE(HasUpdate<IGameSystem>::value);
	EXPECT_FALSE(HasFrameUpdatePreEntityThink<IGameSystem>::value);
	EXPECT_FALSE(HasFrameUpdatePostEntityThink<IGameSystem>::value);
	EXPECT_FALSE(HasPreClientUpdate<IGameSystem>::value);
}
