/*
 * Exercises the pool through its public interface: size rounding, the three growth modes, reuse
 * order, zeroing, and leak reporting. Blob growth is observed through BlobCount, and memory
 * release through the allocator's BytesInUse. Reports are captured in one shared string, which the
 * tests clear before relying on it. Several checks depend on the last freed block being handed out
 * next.
 */
#include "brodel1/mempool/mempool.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/brodel0/memalloc.h"

namespace
{
// Reports are appended, so a test that triggers two must clear the string between them to see the
// second alone.
std::string g_report;

void RecordReport(const char* format, int count)
{
	char buf[128];
	snprintf(buf, sizeof(buf), format, count);
	g_report += buf;
}

// Installs the recorder for one scope. The hook is global to all pools, so the destructor removes
// it before later tests run.
struct ReportScope
{
	ReportScope()
	{
		g_report.clear();
		CMemoryPool::SetReportFunction(RecordReport);
	}
	~ReportScope() { CMemoryPool::SetReportFunction(nullptr); }
};

// Allocates until the pool has `blobs` blobs and returns how many blocks that took.
int AllocUntilBlobCount(CMemoryPool& pool, int blobs, std::vector<void*>& out)
{
	// The null check ends the loop for a pool that cannot grow, which would otherwise never reach
	// the target. Because out is appended to, the result is the total over successive calls,
	// including the block that triggered the last growth.
	while (pool.BlobCount() < blobs)
	{
		void* p = pool.AllocBlock();
		if (!p)
			break;
		out.push_back(p);
	}
	return static_cast<int>(out.size());
}
} // namespace

TEST(MemoryPool, BlockSizesAreRaisedToPointerSizeAndAligned)
{
	struct Case
	{
		int requested;
		unsigned expected;
	};
	// A free block must hold an 8-byte link; blocks stay 8-aligned back to back.
	const Case cases[] = {{-5, 8}, {0, 8}, {2, 8}, {8, 8}, {12, 16}, {20, 24}, {28, 32}, {56, 56}, {100, 104}};
	for (const Case& c : cases)
	{
		CMemoryPool pool(c.requested, 4, CMemoryPool::GROW_SLOW);
		EXPECT_EQ(pool.BlockSize(), c.expected) << c.requested;
		void* a = pool.AllocBlock();
		void* b = pool.AllocBlock();
		ASSERT_TRUE(a && b);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
		pool.Free(a);
		pool.Free(b);
	}
}

TEST(MemoryPool, ConstructorMakesFirstBlobInEveryMode)
{
	for (int mode : {CMemoryPool::GROW_NONE, CMemoryPool::GROW_FAST, CMemoryPool::GROW_SLOW})
	{
		CMemoryPool pool(16, 8, mode, "test pool");
		EXPECT_EQ(pool.BlobCount(), 1) << mode;
		EXPECT_EQ(pool.Count(), 0);
		EXPECT_STREQ(pool.OwnerName(), "test pool");
	}
	CMemoryPool unnamed(16, 8);
	EXPECT_STREQ(unnamed.OwnerName(), "brodel1\\mempool");
}

TEST(MemoryPool, FastPoolBlobsGrowByBlocksPerBlob)
{
	CMemoryPool pool(8, 64, CMemoryPool::GROW_FAST);
	std::vector<void*> blocks;
	// Blobs of 64, 128 and 192 blocks: the 65th, 193rd and 385th block add a blob.
	EXPECT_EQ(AllocUntilBlobCount(pool, 2, blocks), 65);
	EXPECT_EQ(AllocUntilBlobCount(pool, 3, blocks), 64 + 128 + 1);
	EXPECT_EQ(AllocUntilBlobCount(pool, 4, blocks), 64 + 128 + 192 + 1);
	// A set drops duplicates, so equal sizes prove that no address was handed out twice across the
	// blobs.
	std::set<void*> unique(blocks.begin(), blocks.end());
	EXPECT_EQ(unique.size(), blocks.size());
	for (void* p : blocks)
		pool.Free(p);
}

TEST(MemoryPool, SlowPoolBlobsKeepTheirSize)
{
	CMemoryPool pool(56, 128, CMemoryPool::GROW_SLOW);
	std::vector<void*> blocks;
	// The 129th block is the first that the initial 128 cannot supply.
	EXPECT_EQ(AllocUntilBlobCount(pool, 2, blocks), 129);
	EXPECT_EQ(AllocUntilBlobCount(pool, 3, blocks), 257);
	EXPECT_EQ(AllocUntilBlobCount(pool, 4, blocks), 385);
	for (void* p : blocks)
		pool.Free(p);
}

TEST(MemoryPool, PoolWithoutGrowthRunsOut)
{
	CMemoryPool pool(8, 256, CMemoryPool::GROW_NONE);
	std::vector<void*> blocks;
	for (int i = 0; i < 256; ++i)
	{
		blocks.push_back(pool.AllocBlock());
		ASSERT_NE(blocks.back(), nullptr) << i;
	}
	EXPECT_EQ(pool.AllocBlock(), nullptr);
	EXPECT_EQ(pool.Alloc(8), nullptr);
	EXPECT_EQ(pool.Count(), 256);
	EXPECT_EQ(pool.BlobCount(), 1);
	// A freed block comes back even though the pool cannot grow.
	pool.Free(blocks[10]);
	EXPECT_EQ(pool.AllocBlock(), blocks[10]);
	for (void* p : blocks)
		pool.Free(p);
}

TEST(MemoryPool, SizeCheckAndNullFreeLeaveCountsAlone)
{
	CMemoryPool pool(56, 4, CMemoryPool::GROW_FAST);
	// One byte over the block size is refused before any block is taken, so neither count moves.
	EXPECT_EQ(pool.Alloc(57), nullptr);
	EXPECT_EQ(pool.Count(), 0);
	EXPECT_EQ(pool.PeakCount(), 0);
	void* p = pool.Alloc(56);
	ASSERT_NE(p, nullptr);
	pool.Free(nullptr);
	EXPECT_EQ(pool.Count(), 1);
	pool.Free(p);
}

TEST(MemoryPool, FreedBlocksAreReusedLastFreedFirst)
{
	CMemoryPool pool(24, 8, CMemoryPool::GROW_SLOW);
	void* a = pool.AllocBlock();
	void* b = pool.AllocBlock();
	void* c = pool.AllocBlock();
	// Fresh blocks come out in address order within a blob.
	EXPECT_LT(a, b);
	EXPECT_LT(b, c);
	// Freeing a and then c leaves c at the head, with a behind it.
	pool.Free(a);
	pool.Free(c);
	EXPECT_EQ(pool.AllocBlock(), c);
	EXPECT_EQ(pool.AllocBlock(), a);
	pool.Free(a);
	pool.Free(b);
	pool.Free(c);
}

TEST(MemoryPool, AllocZeroClearsRequestedBytesOrWholeBlock)
{
	CMemoryPool pool(32, 2, CMemoryPool::GROW_SLOW);
	unsigned char* p = static_cast<unsigned char*>(pool.AllocBlock());
	// The fill makes untouched bytes recognisable after the block is reused.
	memset(p, 0xAB, 32);
	pool.Free(p);

	unsigned char* q = static_cast<unsigned char*>(pool.AllocZero(10));
	// The following checks mean something only if the pool returns the same, previously filled
	// block.
	ASSERT_EQ(q, p);
	for (int i = 0; i < 10; ++i)
		EXPECT_EQ(q[i], 0) << i;
	// Byte 10 lies beyond both the cleared range and the free-list link, so it keeps the fill.
	EXPECT_EQ(q[10], 0xAB);
	memset(q, 0xAB, 32);
	pool.Free(q);

	unsigned char* r = static_cast<unsigned char*>(pool.AllocZero());
	ASSERT_EQ(r, p);
	for (int i = 0; i < 32; ++i)
		EXPECT_EQ(r[i], 0) << i;
	pool.Free(r);
	EXPECT_EQ(pool.AllocZero(33), nullptr);
}

TEST(MemoryPool, ClearReportsLeaksAndReleasesEverything)
{
	ReportScope report;
	// Taken before the pool exists, so returning to this figure means that the blobs have been
	// given back.
	size_t before = g_pMemAlloc->BytesInUse();
	{
		CMemoryPool pool(8, 64, CMemoryPool::GROW_FAST);
		void* a = pool.AllocBlock();
		// The results are dropped on purpose: these two blocks are the leak to be reported.
		pool.AllocBlock();
		pool.AllocBlock();
		pool.Free(a);
		EXPECT_EQ(pool.Count(), 2);
		EXPECT_EQ(pool.PeakCount(), 3);

		pool.Clear();
		EXPECT_EQ(g_report, "Memory leak: mempool blocks left in memory: 2\n");
		EXPECT_EQ(pool.Count(), 0);
		// Clear resets the current count but not the peak.
		EXPECT_EQ(pool.PeakCount(), 3);
		EXPECT_EQ(pool.BlobCount(), 0);
		EXPECT_EQ(g_pMemAlloc->BytesInUse(), before);

		// A cleared growing pool starts over with a fresh first-size blob.
		g_report.clear();
		EXPECT_NE(pool.AllocBlock(), nullptr);
		EXPECT_EQ(pool.BlobCount(), 1);
		// The block from the line above is still in use, yet no report may appear.
		pool.FreeAllSilently();
		EXPECT_EQ(g_report, "");
		EXPECT_EQ(g_pMemAlloc->BytesInUse(), before);

		// Nothing in use: Clear stays quiet, ReportLeaks speaks whatever the count.
		pool.Clear();
		EXPECT_EQ(g_report, "");
		pool.ReportLeaks();
		EXPECT_EQ(g_report, "Memory leak: mempool blocks left in memory: 0\n");
	}
	// The inner scope has ended, so this also covers the destructor.
	EXPECT_EQ(g_pMemAlloc->BytesInUse(), before);
}

TEST(MemoryPool, ClearedPoolWithoutGrowthStaysEmpty)
{
	CMemoryPool pool(8, 4, CMemoryPool::GROW_NONE);
	pool.Clear();
	// Clear dropped the only blob, and this mode does not add another on demand.
	EXPECT_EQ(pool.AllocBlock(), nullptr);
}

TEST(MemoryPool, NoReportWithoutInstalledFunction)
{
	g_report.clear();
	CMemoryPool::SetReportFunction(nullptr);
	CMemoryPool pool(8, 4, CMemoryPool::GROW_SLOW);
	pool.AllocBlock();
	pool.Clear(); // must not crash
	EXPECT_EQ(g_report, "");
}

TEST(MemoryPool, DegenerateBlobSizesGiveNull)
{
	// With no blocks to carve, the constructor makes no blob, and each later allocation tries
	// again and gets null.
	for (int perBlob : {0, -3})
	{
		CMemoryPool pool(8, perBlob, CMemoryPool::GROW_FAST);
		EXPECT_EQ(pool.BlobCount(), 0) << perBlob;
		EXPECT_EQ(pool.AllocBlock(), nullptr);
		EXPECT_EQ(pool.Count(), 0);
	}
}
