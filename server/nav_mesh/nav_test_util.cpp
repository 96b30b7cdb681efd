/*
 * Builds nav meshes by hand, starts and ends the level they live in, and writes the bytes a test
 * expects in a file. StartNavTestLevel comes before NavTestMesh, which needs the NavMeshInstance
 * of a running level, and EndNavTestLevel empties the mesh before the level ends.
 */
#include "server/nav_mesh/nav_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/nav_mesh/nav_mesh.h"

std::vector<CNavArea*> NavTestMesh(const std::vector<NavTestRect>& rects, bool reset, float minX, float maxX,
								   float minY, float maxY)
{
	CNavMesh& mesh = *NavMeshInstance;
	if (reset)
		mesh.Reset();
	// A grid that is still there is kept, and the bounds passed in then have no effect.
	if (!mesh.HasGrid())
		mesh.CreateGrid(minX, maxX, minY, maxY);
	std::vector<CNavArea*> areas;
	for (const NavTestRect& r : rects)
	{
		CNavArea* area = new CNavArea(Vector(r.x0, r.y0, r.z), Vector(r.x1, r.y1, r.z));
		mesh.AddArea(area);
		areas.push_back(area);
	}
	return areas;
}

void StartNavTestLevel(const std::string& map)
{
	// The flag outlives the call, so later levels do not add the search path again.
	static bool searchPathAdded = false;
	// A player per level, as in a game: the editor works for it, and a level reached by a level change
	// finishes its start when the player becomes active.
	static const bool playerSet = (TestHostOptions().connectClients = true, true);
	(void)playerSet;
	TestHost();
	if (!searchPathAdded)
	{
		HostFileSystem().AddSearchPath((qv::SourceDir() + "/server/nav_mesh/testdata").c_str(), "GAME");
		searchPathAdded = true;
	}
	qv::LogCapture quiet;
	ASSERT_TRUE(TestHost().StartLevel(map)) << TestHost().LastError();
	ASSERT_NE(NavMeshInstance, nullptr);
}

void EndNavTestLevel()
{
	qv::LogCapture quiet;
	if (NavMeshInstance)
		NavMeshInstance->Reset();
	TestHost().EndLevel();
}

NavBytes& NavBytes::U32(uint32_t v)
{
	// Low byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
	for (int i = 0; i < 4; ++i)
		m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
	return *this;
}

NavBytes& NavBytes::U16(uint16_t v)
{
	m_bytes.push_back(static_cast<uint8_t>(v));
	m_bytes.push_back(static_cast<uint8_t>(v >> 8));
	return *this;
}

NavBytes& NavBytes::U8(uint8_t v)
{
	m_bytes.push_back(v);
	return *this;
}

NavBytes& NavBytes::F32(float v)
{
	uint32_t bits;
	// Copies the bit pattern instead of converting the value: 1.0f becomes 0x3F800000, stored as
	// 00 00 80 3F.
	std::memcpy(&bits, &v, sizeof(bits));
	return U32(bits);
}

NavBytes& NavBytes::Text(const std::string& text)
{
	m_bytes.insert(m_bytes.end(), text.begin(), text.end());
	m_bytes.push_back(0);
	return *this;
}
