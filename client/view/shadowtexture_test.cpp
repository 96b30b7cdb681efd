// The shadow texture page's cells: layout, the size a shadow's screen area
// asks for, keeping and moving cells, and reuse of freed cells.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "client/view/shadowtexture.h"

namespace
{
class ShadowTexturePage : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_page.Reset();
		m_page.SetCurrentFrame(1);
	}
	int CellSize(ShadowTextureRef handle) const
	{
		int x, y, w, h;
		return m_page.GetCellRect(handle, x, y, w, h) ? w : 0;
	}
	std::pair<int, int> CellAt(ShadowTextureRef handle) const
	{
		int x = -1, y = -1, w, h;
		m_page.GetCellRect(handle, x, y, w, h);
		return {x, y};
	}
	ShadowTextureAllocator m_page;
};
} // namespace

TEST_F(ShadowTexturePage, SixteenBlocksHold382CellsThatTileThePageWithoutOverlap)
{
	const auto cells = m_page.Cells();
	ASSERT_EQ(cells.size(), 382u);
	int area = 0;
	std::set<std::pair<int, int>> corners;
	for (const auto& cell : cells)
	{
		area += cell.size * cell.size;
		EXPECT_EQ(cell.owner, INVALID_SHADOW_TEXTURE_HANDLE);
		EXPECT_TRUE(corners.insert({cell.x, cell.y}).second) << cell.x << "," << cell.y;
		// Inside its own block.
		EXPECT_EQ(cell.x / 256, cell.block % 4);
		EXPECT_EQ(cell.y / 256, cell.block / 4);
		EXPECT_EQ(1 << m_page.BlockPower(cell.block), cell.size);
	}
	EXPECT_EQ(area, 1024 * 1024);
	// The last 32-texel cell of block 1 sits in the block's bottom-right corner.
	EXPECT_EQ(cells[256 + 63].x, 256 + 224);
	EXPECT_EQ(cells[256 + 63].y, 224);
}

TEST_F(ShadowTexturePage, TheScreenAreaChoosesTheCellSizeUpToTheShadowsOwnLimit)
{
	const struct
	{
		int requested; // the shadow's largest useful size
		float area;
		int cell;
	} rows[] = {
		{256, 1.0f, 16},	{256, 256.0f, 16},	 {256, 257.0f, 32},	 {256, 300.0f, 32},	 {256, 1024.0f, 32},
		{256, 1025.0f, 64}, {256, 1e6f, 256},	 {64, 1e6f, 64},	 {5, 1e6f, 16},		 {1000, 20000.0f, 256},
		{100, 20000.0f, 128},
	};
	for (const auto& row : rows)
	{
		m_page.Reset();
		m_page.SetCurrentFrame(1);
		const ShadowTextureRef handle = m_page.Allocate(row.requested);
		EXPECT_TRUE(m_page.UseTexture(handle, false, row.area)) << "a first cell is always drawn";
		EXPECT_EQ(CellSize(handle), row.cell) << "size " << row.requested << " area " << row.area;
	}
}

TEST_F(ShadowTexturePage, ACellIsKeptForSmallGrowthUnlessDirtyAndMovesForLargeGrowth)
{
	const struct
	{
		float grownArea;
		bool dirty;
		bool redraw;
		int cell;
	} rows[] = {
		{128.0f * 128.0f, false, false, 64}, // one step up, clean: kept
		{128.0f * 128.0f, true, true, 128},	 // one step up, dirty: moves
		{256.0f * 256.0f, false, true, 256}, // two steps up: moves
		{32.0f * 32.0f, false, false, 64},	 // smaller: kept
		{32.0f * 32.0f, true, false, 64},	 // smaller while dirty: kept (the caller redraws it)
		{64.0f * 64.0f, true, false, 64},	 // the same size
	};
	for (const auto& row : rows)
	{
		m_page.Reset();
		m_page.SetCurrentFrame(1);
		const ShadowTextureRef handle = m_page.Allocate(256);
		ASSERT_TRUE(m_page.UseTexture(handle, false, 64.0f * 64.0f));
		ASSERT_EQ(CellSize(handle), 64);
		m_page.SetCurrentFrame(2);
		EXPECT_EQ(m_page.UseTexture(handle, row.dirty, row.grownArea), row.redraw)
			<< row.grownArea << (row.dirty ? " dirty" : "");
		EXPECT_EQ(CellSize(handle), row.cell) << row.grownArea << (row.dirty ? " dirty" : "");
	}
}

TEST_F(ShadowTexturePage, AResetTakesEveryCellBackButTheShadowsKeepTheirHandles)
{
	const ShadowTextureRef first = m_page.Allocate(256);
	const ShadowTextureRef second = m_page.Allocate(256);
	ASSERT_TRUE(m_page.UseTexture(first, false, 64.0f * 64.0f));
	ASSERT_TRUE(m_page.UseTexture(second, false, 64.0f * 64.0f));
	m_page.Reset();
	m_page.SetCurrentFrame(1);
	EXPECT_EQ(m_page.LiveHandles(), 2);
	EXPECT_FALSE(m_page.HasValidTexture(first));
	for (const auto& cell : m_page.Cells())
		EXPECT_EQ(cell.owner, INVALID_SHADOW_TEXTURE_HANDLE);
	// A shadow made after the reset gets a handle of its own, and the old ones draw again.
	const ShadowTextureRef third = m_page.Allocate(256);
	EXPECT_NE(third, first);
	EXPECT_NE(third, second);
	EXPECT_TRUE(m_page.UseTexture(first, false, 64.0f * 64.0f)) << "a new cell, drawn";
	EXPECT_TRUE(m_page.UseTexture(third, false, 64.0f * 64.0f));
	EXPECT_NE(CellAt(first), CellAt(third));
}

TEST_F(ShadowTexturePage, CellsAreReusedLeastRecentlyUsedFirstAndAFreedCellGoesFirst)
{
	// The single 16-texel block holds 256 cells; a 257th shadow in a later frame takes the
	// cell used longest ago, whose owner loses it.
	std::vector<ShadowTextureRef> handles;
	for (int i = 0; i < 256; ++i)
	{
		m_page.SetCurrentFrame(10 + i);
		handles.push_back(m_page.Allocate(16));
		ASSERT_TRUE(m_page.UseTexture(handles.back(), false, 10.0f));
	}
	m_page.SetCurrentFrame(1000);
	const ShadowTextureRef late = m_page.Allocate(16);
	EXPECT_TRUE(m_page.UseTexture(late, false, 10.0f));
	EXPECT_EQ(CellAt(late), std::make_pair(0, 0)) << "the oldest cell";
	EXPECT_FALSE(m_page.HasValidTexture(handles[0]));
	EXPECT_TRUE(m_page.HasValidTexture(handles[1]));

	// A freed cell is the next one handed out, though others were used before it.
	const auto freedCell = CellAt(handles[200]);
	m_page.Free(handles[200]);
	const ShadowTextureRef next = m_page.Allocate(16);
	EXPECT_TRUE(m_page.UseTexture(next, false, 10.0f));
	EXPECT_EQ(CellAt(next), freedCell);
}

TEST_F(ShadowTexturePage, WithEveryCellUsedThisFrameAShadowKeepsItsCellOrHasNone)
{
	// All six 256-texel cells taken in this frame.
	std::vector<ShadowTextureRef> big;
	for (int i = 0; i < 6; ++i)
	{
		big.push_back(m_page.Allocate(256));
		ASSERT_TRUE(m_page.UseTexture(big.back(), false, 1e6f));
		ASSERT_EQ(CellSize(big.back()), 256);
	}
	// A seventh wanting 256 falls back to the largest smaller size still free this frame.
	const ShadowTextureRef seventh = m_page.Allocate(256);
	EXPECT_TRUE(m_page.UseTexture(seventh, false, 1e6f));
	EXPECT_EQ(CellSize(seventh), 128);

	// Fill every cell this frame; a shadow that already has one keeps it, a new one gets none.
	std::vector<ShadowTextureRef> small;
	for (int i = 0; i < 400; ++i)
	{
		small.push_back(m_page.Allocate(16));
		m_page.UseTexture(small.back(), false, 10.0f);
	}
	int without = 0;
	for (ShadowTextureRef handle : small)
		without += m_page.HasValidTexture(handle) ? 0 : 1;
	EXPECT_GT(without, 0);
	EXPECT_FALSE(m_page.UseTexture(big[0], true, 1e6f));
	EXPECT_EQ(CellSize(big[0]), 256) << "kept";
	m_page.FreeAll();
	EXPECT_FALSE(m_page.HasValidTexture(big[0]));
	EXPECT_EQ(m_page.Cells().size(), 0u);
}
