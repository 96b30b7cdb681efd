// A ".nav" file as a level loads it: whatever the bytes, it loads whole or ends
// the load with nothing kept; a loaded mesh links only its own areas and
// ladders (or, for a damaged link, nothing), answers position queries, and
// writes back to bytes that load the same.
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/qvhost.h"
#include "server/nav_mesh/nav_area.h"
#include "server/nav_mesh/nav_mesh.h"

namespace
{
bool IsMeshArea(const CNavArea* area)
{
	const std::vector<CNavArea*>& areas = AllNavAreas();
	return std::find(areas.begin(), areas.end(), area) != areas.end();
}

bool IsMeshLadder(CNavMesh& mesh, const CNavLadderSpan* ladder)
{
	return std::find(mesh.Ladders().begin(), mesh.Ladders().end(), ladder) != mesh.Ladders().end();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	CQvHost& host = qvfuzz::StandingLevel("nav_demo");
	CNavMesh& mesh = *NavMeshInstance;

	const NavResult result = mesh.LoadFromBytes(data, size, "maps/fuzz.nav");
	QV_FUZZ_CHECK(result >= NAV_OK && result <= NAV_CORRUPT_DATA);
	if (result != NAV_OK)
	{
		QV_FUZZ_CHECK(AllNavAreas().empty() && mesh.Ladders().empty() && AllHidingSpots().empty());
	}
	else
	{
		for (const CNavArea* area : AllNavAreas())
		{
			QV_FUZZ_CHECK(area->ApproachRecordCount() <= kMaxApproachRecords);
			for (int d = 0; d < NAV_DIRECTIONS; ++d)
				for (const CNavArea* other : area->m_adjacent[d])
					QV_FUZZ_CHECK(!other || (other != area && IsMeshArea(other)));
			for (const auto& list : {area->LadderSpans(NAV_LADDER_UP), area->LadderSpans(NAV_LADDER_DOWN)})
				for (const CNavLadderSpan* ladder : list)
					QV_FUZZ_CHECK(!ladder || IsMeshLadder(mesh, ladder));
			for (const CNavArea* other : area->m_overlappingAreas)
				QV_FUZZ_CHECK(IsMeshArea(other));
			mesh.GetAreaAt(area->m_midpoint);
		}
		for (const CNavLadderSpan* ladder : mesh.Ladders())
			for (int i = 0; i < 5; ++i)
				QV_FUZZ_CHECK(!ladder->GetConnection(i) || IsMeshArea(ladder->GetConnection(i)));
		mesh.GetNearestNavArea(Vector(0, 0, 40), false, 2000.0f);

		std::vector<uint8_t> written;
		mesh.SaveToBytes(7, &written);
		QV_FUZZ_CHECK(mesh.LoadFromBytes(written.data(), written.size(), "maps/fuzz.nav") == NAV_OK);
		std::vector<uint8_t> again;
		mesh.SaveToBytes(7, &again);
		QV_FUZZ_CHECK(again == written);
		host.RunTicks(1);
	}
	mesh.Reset();
	qvfuzz::ResetStandingLevel(false);
	return 0;
}
