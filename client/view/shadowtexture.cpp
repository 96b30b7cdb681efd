/*
 * Hands out shadow cells through one doubly linked list per cell size, stored as indices into
 * m_Fragments, with the next cell to reuse at the head and the latest used at the tail. A cell and
 * its handle point at each other, and both links must change together. Reset has to run before
 * UseTexture, because the list heads start at 0 rather than NONE; UseTexture then keeps, moves or
 * takes a cell for the current frame.
 */
#include "client/view/shadowtexture.h"

#include <algorithm>

namespace
{
// Blocks 0, 1, 2-3, 4-9 and 10-15 hold cells of 16, 32, 64, 128 and 256 texels.
constexpr uint8_t kBlockPowers[ShadowTextureAllocator::BLOCK_COUNT] = {4, 5, 6, 6, 7, 7, 7, 7,
																	   7, 7, 8, 8, 8, 8, 8, 8};
} // namespace

void ShadowTextureAllocator::Reset()
{
	// The shadows keep their handles; each finds a new cell when next drawn.
	for (Handle& handle : m_Handles)
		handle.fragment = NONE;
	m_Fragments.clear();
	m_Handles.reserve(256);
	m_Fragments.reserve(256);
	std::fill(std::begin(m_Head), std::end(m_Head), NONE);
	std::fill(std::begin(m_Tail), std::end(m_Tail), NONE);
	std::copy(std::begin(kBlockPowers), std::end(kBlockPowers), m_BlockPower);
	for (int block = 0; block < BLOCK_COUNT; ++block)
	{
		const int size = 1 << m_BlockPower[block];
		// For 32-texel cells this is 8 x 8 = 64; all blocks together give 256 + 64 + 32 + 24 + 6
		// cells.
		const int cells = (BLOCK_SIZE / size) * (BLOCK_SIZE / size);
		for (int i = 0; i < cells; ++i)
		{
			ShadowTextureFragment fragment;
			fragment.block = static_cast<uint16_t>(block);
			fragment.index = static_cast<uint16_t>(i);
			fragment.list = m_BlockPower[block];
			m_Fragments.push_back(fragment);
			LinkTail(static_cast<uint16_t>(m_Fragments.size() - 1));
		}
	}
	// New cells are stamped 0 too, and UseTexture passes over cells stamped with the current
	// frame, so another frame number must be set before it can hand any out.
	m_CurrentFrame = 0;
}

void ShadowTextureAllocator::FreeAll()
{
	std::vector<ShadowTextureFragment>().swap(m_Fragments);
	std::vector<Handle>().swap(m_Handles);
	std::vector<ShadowTextureRef>().swap(m_FreeHandles);
	std::fill(std::begin(m_Head), std::end(m_Head), NONE);
	std::fill(std::begin(m_Tail), std::end(m_Tail), NONE);
}

// The cell must be in the list that its list field names; a NONE neighbour means it stood at an
// end, so the head or tail moves instead.
void ShadowTextureAllocator::Unlink(uint16_t f)
{
	ShadowTextureFragment& fragment = m_Fragments[f];
	if (fragment.prev != NONE)
		m_Fragments[fragment.prev].next = fragment.next;
	else
		m_Head[fragment.list] = fragment.next;
	if (fragment.next != NONE)
		m_Fragments[fragment.next].prev = fragment.prev;
	else
		m_Tail[fragment.list] = fragment.prev;
	fragment.prev = fragment.next = NONE;
}

void ShadowTextureAllocator::LinkTail(uint16_t f)
{
	ShadowTextureFragment& fragment = m_Fragments[f];
	fragment.prev = m_Tail[fragment.list];
	fragment.next = NONE;
	if (fragment.prev != NONE)
		m_Fragments[fragment.prev].next = f;
	else
		m_Head[fragment.list] = f;
	m_Tail[fragment.list] = f;
}

void ShadowTextureAllocator::LinkHead(uint16_t f)
{
	ShadowTextureFragment& fragment = m_Fragments[f];
	fragment.next = m_Head[fragment.list];
	fragment.prev = NONE;
	if (fragment.next != NONE)
		m_Fragments[fragment.next].prev = f;
	else
		m_Tail[fragment.list] = f;
	m_Head[fragment.list] = f;
}

void ShadowTextureAllocator::MarkUsed(uint16_t f)
{
	Unlink(f);
	LinkTail(f);
	m_Fragments[f].frame = m_CurrentFrame;
}

ShadowTextureRef ShadowTextureAllocator::Allocate(int size)
{
	size = std::clamp(size, 16, 256);
	Handle handle;
	handle.size = static_cast<uint16_t>(size);
	// A size of 100 gives maxPower 7, because 64 is too small and 128 is enough.
	while ((1 << handle.maxPower) < size)
		++handle.maxPower;
	handle.live = true;
	if (!m_FreeHandles.empty())
	{
		const ShadowTextureRef id = m_FreeHandles.back();
		m_FreeHandles.pop_back();
		m_Handles[id] = handle;
		return id;
	}
	if (m_Handles.size() >= INVALID_SHADOW_TEXTURE_HANDLE)
		return INVALID_SHADOW_TEXTURE_HANDLE;
	m_Handles.push_back(handle);
	return static_cast<ShadowTextureRef>(m_Handles.size() - 1);
}

void ShadowTextureAllocator::Free(ShadowTextureRef id)
{
	if (!IsLive(id))
		return;
	Handle& handle = m_Handles[id];
	if (handle.fragment != NONE && handle.fragment < m_Fragments.size())
	{
		Unlink(handle.fragment);
		LinkHead(handle.fragment);
		m_Fragments[handle.fragment].owner = INVALID_SHADOW_TEXTURE_HANDLE;
	}
	// Clearing live makes a second Free of this id return early, so it cannot enter m_FreeHandles
	// twice.
	handle = Handle();
	m_FreeHandles.push_back(id);
}

bool ShadowTextureAllocator::UseTexture(ShadowTextureRef id, bool willRedraw, float area)
{
	if (!IsLive(id))
		return false;
	Handle& handle = m_Handles[id];
	int desired = 4;
	if (area > 256.0f)
	{
		// An area of 300 is more than 16 x 16 = 256, so the size becomes 32, power 5; maxPower
		// stops the growth.
		int size = 16;
		while (static_cast<float>(size) * static_cast<float>(size) < area && desired < handle.maxPower)
		{
			size *= 2;
			++desired;
		}
	}
	const bool hasCell = handle.fragment != NONE;
	const int current = hasCell ? m_Fragments[handle.fragment].list : -1;
	// A shadow that needs no redraw keeps its cell when it shrinks or grows one step to at most
	// 128: 64 to 128 stays, 64 to 256 looks for a new cell.
	if (hasCell && (desired == current || (!willRedraw && desired <= 7 && desired - current <= 1)))
	{
		MarkUsed(handle.fragment);
		return false;
	}
	// The search only goes down from the wanted size, so a held cell is never traded for a smaller
	// one.
	int found = -1;
	for (int power = desired; power >= 0; --power)
	{
		const uint16_t head = m_Head[power];
		if (head != NONE && m_Fragments[head].frame != m_CurrentFrame)
		{
			found = power;
			break;
		}
	}
	// Nothing free this frame, or nothing bigger than what it has: it keeps its cell.
	if (hasCell && found <= current)
	{
		MarkUsed(handle.fragment);
		return false;
	}
	if (found < 0)
		return false;
	if (hasCell)
	{
		// The old cell must forget this handle; otherwise its next taker would clear the handle's
		// link to the new cell.
		m_Fragments[handle.fragment].owner = INVALID_SHADOW_TEXTURE_HANDLE;
		handle.fragment = NONE;
	}
	const uint16_t cell = m_Head[found];
	ShadowTextureFragment& fragment = m_Fragments[cell];
	if (fragment.owner != INVALID_SHADOW_TEXTURE_HANDLE && IsLive(fragment.owner))
		m_Handles[fragment.owner].fragment = NONE;
	fragment.owner = id;
	handle.fragment = cell;
	MarkUsed(cell);
	return true;
}

bool ShadowTextureAllocator::HasValidTexture(ShadowTextureRef id) const
{
	return IsLive(id) && m_Handles[id].fragment != NONE;
}

bool ShadowTextureAllocator::GetCellRect(ShadowTextureRef id, int& x, int& y, int& w, int& h) const
{
	if (!HasValidTexture(id))
		return false;
	const ShadowTextureFragment& fragment = m_Fragments[m_Handles[id].fragment];
	const int size = 1 << fragment.list;
	const int perRow = BLOCK_SIZE / size;
	// Blocks lie four to a row: block 1, index 63, size 32 gives x = 256 + 32 * 7 = 480 and y =
	// 224.
	x = (fragment.block % 4) * BLOCK_SIZE + size * (fragment.index % perRow);
	y = (fragment.block / 4) * BLOCK_SIZE + size * (fragment.index / perRow);
	w = h = size;
	return true;
}

std::vector<ShadowTextureAllocator::Cell> ShadowTextureAllocator::Cells() const
{
	std::vector<Cell> cells;
	cells.reserve(m_Fragments.size());
	for (const ShadowTextureFragment& fragment : m_Fragments)
	{
		const int size = 1 << fragment.list;
		const int perRow = BLOCK_SIZE / size;
		cells.push_back({(fragment.block % 4) * BLOCK_SIZE + size * (fragment.index % perRow),
						 (fragment.block / 4) * BLOCK_SIZE + size * (fragment.index / perRow), size, fragment.block,
						 fragment.owner, fragment.frame});
	}
	return cells;
}
