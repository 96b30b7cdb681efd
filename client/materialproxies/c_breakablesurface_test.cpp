// Breakable surfaces: which edge pieces border the broken panels, from the
// bits the server sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "client/materialproxies/c_breakablesurface.h"

namespace
{
// A surface of that grid whose listed panels are broken, after one update; the caller releases it.
C_BreakableSurface* Broken(int wide, int high, const std::vector<std::pair<int, int>>& broken)
{
	auto* surface = new C_BreakableSurface;
	surface->m_nNumWide = wide;
	surface->m_nNumHigh = high;
	surface->m_bIsBroken = broken.empty() ? 0 : 1;
	// Intact panels get 1, which differs from the 0xFF set by the constructor, so the update below
	// counts as a change.
	memset(surface->m_RawPanelBitVec, 1, sizeof(surface->m_RawPanelBitVec));
	for (const auto& panel : broken)
		surface->m_RawPanelBitVec[panel.first + panel.second * wide] = 0;
	// An ordinary change rather than a creation, so no materials are looked up.
	surface->OnDataChanged(UPDATE_KIND_CHANGED);
	return surface;
}

// "x,y side type" of every piece, sorted.
std::set<std::string> Pieces(const C_BreakableSurface& surface)
{
	// The style is left out because it is picked at random. A set would also hide a piece stored
	// twice with the same side and type.
	std::set<std::string> pieces;
	for (const BreakableEdge& edge : surface.Edges())
		pieces.insert(std::to_string(edge.x) + "," + std::to_string(edge.y) + " " + std::to_string(edge.side) + " " +
					  std::to_string(edge.edgeType));
	return pieces;
}

struct EdgeCase
{
	const char* what;
	int wide, high;
	std::vector<std::pair<int, int>> broken;
	std::set<std::string> pieces; // "x,y side type"
};

TEST(BreakableSurface, EdgePiecesFollowTheShapeOfTheBreak)
{
	// In the 3 x 1 case, panel (0,0) has a broken east neighbour, while the places above and to
	// the north-east are outside the grid and so solid. Its north side is notched at the east end
	// only, which gives "0,0 2 3".
	const EdgeCase cases[] = {
		{"the middle of 3 x 3: four plain edges", 3, 3, {{1, 1}}, {"1,1 0 0", "1,1 1 0", "1,1 2 0", "1,1 3 0"}},
		{"an L: notches where the break turns",
		 4,
		 4,
		 {{1, 1}, {2, 1}, {1, 2}},
		 {"1,1 0 2", "1,1 3 3", "2,1 0 3", "2,1 1 0", "2,1 2 0", "1,2 1 0", "1,2 2 0", "1,2 3 2"}},
		{"a corner of a 2 x 2 grid has edges towards the frame", 2, 2, {{0, 0}},
		 {"0,0 0 0", "0,0 1 0", "0,0 2 0", "0,0 3 0"}},
		{"two panels side by side share no edge", 3, 1, {{0, 0}, {1, 0}},
		 {"0,0 0 2", "0,0 2 3", "0,0 3 0", "1,0 0 3", "1,0 1 0", "1,0 2 2"}},
		{"a whole grid broken keeps its edges towards the frame",
		 2,
		 2,
		 {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
		 {"0,0 0 2", "0,0 3 3", "0,1 2 3", "0,1 3 2", "1,0 0 3", "1,0 1 2", "1,1 1 3", "1,1 2 2"}},
	};
	for (const EdgeCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		C_BreakableSurface* surface = Broken(c.wide, c.high, c.broken);
		EXPECT_EQ(Pieces(*surface), c.pieces);
		EXPECT_TRUE(surface->IsPanelSolid(-1, 0));
		EXPECT_TRUE(surface->IsPanelSolid(c.wide, 0)) << "outside the grid is solid";
		surface->Release();
	}
}

TEST(BreakableSurface, PiecesOfOneLookStayTogetherAndUnchangedUpdatesKeepThem)
{
	C_BreakableSurface* surface = Broken(4, 4, {{1, 1}, {2, 1}, {1, 2}});
	// Pieces of one (type, style) come in one run.
	std::vector<std::pair<int, int>> looks;
	// Collapses neighbouring pieces of the same look into one entry, so a look found in two
	// separate runs appears twice in the list.
	for (const BreakableEdge& edge : surface->Edges())
		if (looks.empty() || looks.back() != std::make_pair(int(edge.edgeType), int(edge.style)))
			looks.emplace_back(edge.edgeType, edge.style);
	std::vector<std::pair<int, int>> distinct = looks;
	std::sort(distinct.begin(), distinct.end());
	// After sorting, repeated looks are adjacent; std::unique returns the end only if there are
	// none.
	EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << "each look in one run";

	const std::set<std::string> before = Pieces(*surface);
	// The previous bits now equal the current ones, so no panel counts as changed and the list
	// isn't touched.
	surface->OnDataChanged(UPDATE_KIND_CHANGED);
	EXPECT_EQ(Pieces(*surface), before);
	surface->Release();
}

TEST(BreakableSurface, AGridBeyondSixteenByComesFromTheNetworkIsKeptWithin)
{
	// Too wide, negative and too high: 200 and 17 are cut to 16, and -5 is raised to 0.
	const struct
	{
		int wide, high, keptWide, keptHigh;
	} cases[] = {{200, 3, 16, 3}, {-5, 0, 0, 0}, {16, 17, 16, 16}}; // 0 x 0: an unbroken surface
	for (const auto& c : cases)
	{
		auto* surface = new C_BreakableSurface;
		surface->m_nNumWide = c.wide;
		surface->m_nNumHigh = c.high;
		// Breaks every panel, so that the last one inside the kept grid can be told from the solid
		// outside.
		memset(surface->m_RawPanelBitVec, 0, sizeof(surface->m_RawPanelBitVec));
		surface->OnDataChanged(UPDATE_KIND_CHANGED);
		EXPECT_EQ(surface->m_nNumWide, c.keptWide);
		EXPECT_EQ(surface->m_nNumHigh, c.keptHigh);
		// With 200 x 3 this looks at panel (15, 2), the far corner of what was kept.
		if (c.keptWide && c.keptHigh)
			EXPECT_FALSE(surface->IsPanelSolid(c.keptWide - 1, c.keptHigh - 1));
		else
			EXPECT_TRUE(surface->IsPanelSolid(0, 0)) << "no grid: every place is outside it";
		surface->Release();
	}
}
} // namespace
