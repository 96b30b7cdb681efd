/*
 * Tests the order in which game systems are called, removal during a walk, the string pool's
 * lifetime and the set of frame hooks. The recording systems append to one shared list of calls,
 * which a test clears just before the step it checks. The system list is shared by the whole
 * process, so systems from outside a test can be on it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/qv_testing.h"
#include "server/entry/gamestringpool.h"
#include "shared/entry/gamesystem.h"

namespace
{
std::vector<std::string> g_calls;

class CRecorder : public CBaseGameSystem
{
public:
	explicit CRecorder(const char* name) : m_name(name) {}
	void FrameUpdateReverse() override { g_calls.push_back(m_name + ".reverse"); }
	void FrameUpdatePostEntityThink() override { g_calls.push_back(m_name + ".post"); }
	// Recording the map name inside the call shows that it is set before the systems are told of
	// the level.
	void LevelInitPreEntity() override { g_calls.push_back(m_name + ".pre:" + MapName()); }
	std::string m_name;
};

// Takes itself out of the list on its first reverse step.
class CSelfRemover : public CRecorder
{
public:
	CSelfRemover() : CRecorder("b") {}
	void FrameUpdateReverse() override
	{
		// Recorded first, since the name is gone after the delete. The object must therefore come
		// from new.
		CRecorder::FrameUpdateReverse();
		delete this;
	}
};

class CAuto : public CAutoGameSystem
{
public:
	explicit CAuto(const char* name) : m_name(name) {}
	bool Init() override
	{
		g_calls.push_back(m_name + ".init");
		return m_name != "failing";
	}
	std::string m_name;
};

// Constructed during static initialisation: they wait on the pending stack.
CAuto g_autoA("autoA");
// Constructed after autoA, as both stand in one source file; newest first therefore means autoB is
// initialised before autoA.
CAuto g_autoB("autoB");
} // namespace

TEST(GameSystems, OrderOfInitAndDispatch)
{
	CRecorder first("first");
	IGameSystem::Add(&first);
	g_calls.clear();
	// The recorder has no Init of its own, so "first" leaves no entry and only the two auto
	// systems show up.
	ASSERT_TRUE(IGameSystem::InitAllSystems());
	// Explicit systems first, then the auto systems newest first.
	EXPECT_EQ(g_calls, (std::vector<std::string>{"autoB.init", "autoA.init"}));

	int before = IGameSystem::SystemCount();
	CAuto late("late"); // the list is running now: appended at once
	EXPECT_EQ(IGameSystem::SystemCount(), before + 1);

	g_calls.clear();
	EXPECT_EQ(IGameSystem::MapName(), nullptr);
	IGameSystem::LevelInitPreEntityAllSystems("office1");
	EXPECT_STREQ(IGameSystem::MapName(), "office1");
	// The auto systems record nothing but Init, so "late" adds no entry here.
	EXPECT_EQ(g_calls, (std::vector<std::string>{"first.pre:office1"}));
	IGameSystem::LevelShutdownPostEntityAllSystems();
	EXPECT_EQ(IGameSystem::MapName(), nullptr);
}

TEST(GameSystems, SelfRemovalDuringTheReverseWalkSkipsNoOne)
{
	CRecorder a("a"), c("c");
	IGameSystem::Add(&a);
	IGameSystem::Add(new CSelfRemover);
	IGameSystem::Add(&c);
	g_calls.clear();
	// One call makes two walks: the reverse step from the last system to the first, then the post
	// step forwards. "b" deletes itself in the first walk, so it has no post entry, while "a" must
	// still get its reverse step.
	IGameSystem::FrameUpdatePostEntityThinkAllSystems();
	std::vector<std::string> mine;
	// Keeps only this test's recorders. The auto systems' names also begin with 'a', but they do
	// not record frame steps.
	for (const std::string& call : g_calls)
		if (call[0] == 'a' || call[0] == 'b' || call[0] == 'c')
			mine.push_back(call);
	EXPECT_EQ(mine, (std::vector<std::string>{"c.reverse", "b.reverse", "a.reverse", "a.post", "c.post"}));
}

TEST(GameStringPool, InternsIgnoringCaseUntilTheLevelEnds)
{
	string_t door = AllocPooledString("Door");
	EXPECT_EQ(AllocPooledString("door"), door);
	// The spelling interned first is the one kept.
	EXPECT_STREQ(STRING(AllocPooledString("DOOR")), "Door");
	EXPECT_EQ(FindPooledString("dOoR"), door);
	EXPECT_EQ(AllocPooledString(""), STRING_NONE);
	EXPECT_EQ(FindPooledString("window"), STRING_NONE);
	GameStringSystem()->LevelShutdownPostEntity();
	EXPECT_EQ(FindPooledString("Door"), STRING_NONE);
	// The new spelling shows that the old "Door" was really dropped and the text interned afresh.
	// The earlier handle must not be read any more.
	EXPECT_STREQ(STRING(AllocPooledString("door")), "door");
}

namespace
{
// The server's game systems have the server's frame hooks and none of the other library's.
QV_HAS_MEMBER(FrameUpdatePreEntityThink)
QV_HAS_MEMBER(FrameUpdatePostEntityThink)
QV_HAS_MEMBER(PreClientUpdate)
QV_HAS_MEMBER(PreRender)
QV_HAS_MEMBER(Update)
} // namespace

TEST(GameSystemHooks, TheLibrarysOwnFrameHooksOnly)
{
	EXPECT_TRUE(HasFrameUpdatePreEntityThink<IGameSystem>::value);
	EXPECT_TRUE(HasFrameUpdatePostEntityThink<IGameSystem>::value);
	EXPECT_TRUE(HasPreClientUpdate<IGameSystem>::value);
	// Fails as soon as a hook of this name is added to the server's interface.
	EXPECT_FALSE(HasPreRender<IGameSystem>::value);
	EXPECT_FALSE(HasUpdate<IGameSystem>::value);
}
