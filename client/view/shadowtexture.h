#pragma once
// The page render-to-texture shadows are drawn into: 1024 x 1024 texels cut
// into 16 blocks of 256, each block holding square cells of one size (16 to
// 256 texels). Each shadow's texture handle owns at most one cell; cells of
// one size are reused least recently used first, and a shadow's cell follows
// its size on screen.
#include <cstdint>
#include <vector>

typedef uint16_t ShadowTextureRef;
constexpr ShadowTextureRef INVALID_SHADOW_TEXTURE_HANDLE = 0xFFFF;

class ShadowTextureAllocator
{
public:
	static constexpr int PAGE_SIZE = 1024;
	static constexpr int BLOCK_SIZE = 256;
	static constexpr int BLOCK_COUNT = 16;
	static constexpr int LIST_COUNT = 9; // one per power 0..8
	static constexpr uint16_t NONE = 0xFFFF;

	// Takes every handle's cell and drops every cell, then lays out all 382 cells free; the
	// handles themselves stay.
	void Reset();
	// A handle with no cell yet for a shadow wanting up to size texels (clamped to 16..256).
	ShadowTextureRef Allocate(int size);
	// Its cell goes first in line for reuse.
	void Free(ShadowTextureRef handle);
	// Every handle and every cell gone; Reset builds the cells again.
	void FreeAll();
	// Finds the handle a cell for a shadow covering area square pixels; true when the cell is new
	// to it and must be drawn. A handle that finds no free cell keeps the one it has, or has none.
	bool UseTexture(ShadowTextureRef handle, bool willRedraw, float area);
	bool HasValidTexture(ShadowTextureRef handle) const;
	// x, y, width, height of the handle's cell in texels; false without one.
	bool GetCellRect(ShadowTextureRef handle, int& x, int& y, int& w, int& h) const;
	void SetCurrentFrame(int frame) { m_CurrentFrame = frame; }
	int CurrentFrame() const { return m_CurrentFrame; }

	// For the page's picture and tests.
	struct Cell
	{
		int x, y, size;
		int block;
		ShadowTextureRef owner;
		int32_t frame;
	};
	std::vector<Cell> Cells() const;
	int BlockPower(int block) const { return m_BlockPower[block]; }
	int LiveHandles() const { return static_cast<int>(m_Handles.size() - m_FreeHandles.size()); }

private:
	struct ShadowTextureFragment
	{
		uint16_t block = 0;
		uint16_t index = 0;
		ShadowTextureRef owner = INVALID_SHADOW_TEXTURE_HANDLE;
		int32_t frame = 0;
		uint16_t prev = NONE, next = NONE;
		uint8_t list = 0;
	};
	struct Handle
	{
		uint16_t fragment = NONE;
		uint16_t size = 0;
		uint16_t maxPower = 0;
		bool live = false;
	};
	void Unlink(uint16_t fragment);
	void LinkTail(uint16_t fragment);
	void LinkHead(uint16_t fragment);
	void MarkUsed(uint16_t fragment);
	bool IsLive(ShadowTextureRef handle) const { return handle < m_Handles.size() && m_Handles[handle].live; }

	std::vector<ShadowTextureFragment> m_Fragments;
	std::vector<Handle> m_Handles;
	std::vector<ShadowTextureRef> m_FreeHandles;
	uint16_t m_Head[LIST_COUNT] = {};
	uint16_t m_Tail[LIST_COUNT] = {};
	uint8_t m_BlockPower[BLOCK_COUNT] = {};
	int32_t m_CurrentFrame = 0;
};
