#include <gtest/gtest.h>

#include "platform/brodel0/dbg.h"
#include "platform/brodel0/memalloc.h"
#include "platform/brodel0/platform.h"
#include "platform/brodel0/profile.h"
#include "platform/testing/qv_testing.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

TEST(Brodel0Log, DeveloperLevelGatesDevMessages)
{
	qv::LogCapture log;
	SetDeveloperLevel(0);
	DevMsg("hidden %d\n", 1);
	DevWarning(1, "hidden too\n");
	Msg("shown %s\n", "always");
	SetDeveloperLevel(2);
	DevMsg(2, "level two\n");
	DevMsg(3, "level three\n");
	Warning("careful\n");
	SetDeveloperLevel(0);
	EXPECT_EQ(log.Text(), "shown always\nlevel two\ncareful\n");
	EXPECT_EQ(log.Warnings(), "careful\n");
}

TEST(Brodel0Log, ErrorIsObservable)
{
	qv::LogCapture log;
	try
	{
		Error("Module %s is broken\n", "x");
		FAIL() << "Error returned";
	}
	catch (const qv::FatalError& e)
	{
		EXPECT_STREQ(e.what(), "Module x is broken\n");
	}
}

TEST(Brodel0Alloc, TracksBytesInUseAndScratchIsLifo)
{
	size_t before = g_pMemAlloc->BytesInUse();
	void* a = g_pMemAlloc->Alloc(100);
	a = g_pMemAlloc->Realloc(a, 300);
	EXPECT_GE(g_pMemAlloc->BytesInUse(), before + 300);
	EXPECT_LT(g_pMemAlloc->BytesInUse(), before + 400);
	g_pMemAlloc->Free(a);
	EXPECT_EQ(g_pMemAlloc->BytesInUse(), before);

	char* s1 = static_cast<char*>(MemAllocScratch(16));
	char* s2 = static_cast<char*>(MemAllocScratch(0));
	ASSERT_NE(s1, nullptr);
	ASSERT_NE(s2, nullptr);
	MemFreeScratch();
	MemFreeScratch();
	MemFreeScratch(); // one too many is harmless
}

// The VmFlags line of the program's heap mapping that holds an address; empty when the address
// lies in no heap mapping.
namespace
{
std::string HeapMappingFlags(const void* address)
{
	const uintptr_t at = reinterpret_cast<uintptr_t>(address);
	std::ifstream maps("/proc/self/smaps");
	std::string line;
	bool inHeap = false;
	while (std::getline(maps, line))
	{
		unsigned long from = 0, to = 0;
		char dash = 0;
		std::istringstream head(line);
		if (head >> std::hex >> from >> dash >> to && dash == '-')
			inHeap = line.find("[heap]") != std::string::npos && at >= from && at < to;
		else if (inHeap && line.rfind("VmFlags:", 0) == 0)
			return line + " ";
	}
	return "";
}
} // namespace

// The heap the entities come from is asked for huge pages as it grows: the mapping that holds
// memory allocated after a growth carries the advice.
TEST(Brodel0Alloc, TheHeapIsAdvisedForHugePagesAsItGrowsAndHoldsLargeBlocks)
{
	std::vector<void*> blocks;
	for (int i = 0; i < 3000; ++i) // 12 MB in blocks small enough to come from the heap
		blocks.push_back(g_pMemAlloc->Alloc(4096));
	const std::string flags = HeapMappingFlags(blocks.back());
	for (void* block : blocks)
		g_pMemAlloc->Free(block);
	if (flags.empty())
		GTEST_SKIP() << "the allocator in use does not take this memory from the program's heap";
	EXPECT_NE(flags.find(" hg "), std::string::npos);

	// Large blocks come from the heap as well (not a mapping of their own each time they are
	// taken): more of them than the heap has room for, so that it must grow for the last.
	std::vector<void*> large;
	for (int i = 0; i < 24; ++i)
		large.push_back(g_pMemAlloc->Alloc(1 << 20));
	const bool onHeap = !HeapMappingFlags(large.back()).empty();
	for (void* block : large)
		g_pMemAlloc->Free(block);
	EXPECT_TRUE(onHeap);
}

TEST(Brodel0Platform, ClockOverrideAndCpuInfo)
{
	Plat_SetClockOverride(true, 12.5);
	EXPECT_DOUBLE_EQ(Plat_FloatTime(), 12.5);
	EXPECT_EQ(Plat_MSTime(), 12500u);
	Plat_SetClockOverride(false, 0);
	double t1 = Plat_FloatTime();
	EXPECT_GE(Plat_FloatTime(), t1);

	const CpuInfo& cpu = GetCPUInformation();
	EXPECT_GE(cpu.m_nLogicalProcessors, 1);
#if defined(__x86_64__)
	EXPECT_TRUE(cpu.m_bSSE2); // every x86-64 processor has it
#endif
	EXPECT_EQ(g_pVCR->GetMode(), RECPLAY_OFF);
}

TEST(Brodel0Platform, CpuTickCounterScaleAndRecorderCanBeSet)
{
	// The real counter runs forward at a positive scale.
	const int64_t t0 = Plat_CPUTicks();
	EXPECT_GE(Plat_CPUTicks(), t0);
	EXPECT_GT(Plat_MSPerCPUTick(), 0.0);

	Plat_SetCPUTicksOverride(true, int64_t(1) << 40); // beyond 32 bits
	EXPECT_EQ(Plat_CPUTicks(), int64_t(1) << 40);
	Plat_SetMSPerCPUTick(true, 0.0);
	EXPECT_EQ(Plat_MSPerCPUTick(), 0.0);
	EXPECT_EQ(g_ClockSpeedMillisecondsMultiplier, 0.0) << "the multiplier is the scale";
	Plat_SetMSPerCPUTick(false, 0.0);
	Plat_SetCPUTicksOverride(false, 0);
	EXPECT_GT(Plat_MSPerCPUTick(), 0.0);
	EXPECT_EQ(g_ClockSpeedMillisecondsMultiplier, Plat_MSPerCPUTick());

	Plat_SetRecordPlaybackMode(RECPLAY_PLAYBACK);
	EXPECT_EQ(g_pVCR->GetMode(), RECPLAY_PLAYBACK);
	Plat_SetRecordPlaybackMode(RECPLAY_OFF);
	EXPECT_EQ(g_pVCR->GetMode(), RECPLAY_OFF);
}

namespace
{
std::vector<std::string> g_scopes;
void Record(const char* name, const char*) { g_scopes.push_back(name); }
} // namespace

TEST(Brodel0Profile, ScopesCountAndReachTheListener)
{
	ProfileSetListener(Record);
	for (int i = 0; i < 3; ++i)
	{
		QV_PROFILE_BUDGET("Outer", "Unaccounted");
		QV_PROFILE("Inner");
	}
	ProfileSetListener(nullptr);
	EXPECT_EQ(g_scopes, (std::vector<std::string>{"Outer", "Inner", "Outer", "Inner", "Outer", "Inner"}));
	EXPECT_EQ(ProfileGetNode("Outer", "Unaccounted")->m_nEntries, 3u);

	// A counter counts without entering a scope: the listener hears nothing of it.
	g_scopes.clear();
	ProfileSetListener(Record);
	for (int i = 0; i < 2; ++i)
		QV_PROFILE_INCREMENT_COUNTER("Counted", "Unaccounted");
	ProfileSetListener(nullptr);
	EXPECT_TRUE(g_scopes.empty());
	EXPECT_EQ(ProfileGetNode("Counted", "Unaccounted")->m_nEntries, 2u);
}
