#pragma once
// For the navigation-mesh tests: areas built by hand, alone or filed in the
// level's mesh, and the level they run in.
#include <memory>
#include <string>
#include <vector>

#include "server/nav_mesh/nav_area.h"

// Areas of their own, in no mesh, deleted with the holder.
class NavTestAreas
{
public:
	CNavArea* Make(float x0, float y0, float x1, float y1, float z)
	{
		m_areas.emplace_back(new CNavArea(Vector(x0, y0, z), Vector(x1, y1, z)));
		return m_areas.back().get();
	}

private:
	std::vector<std::unique_ptr<CNavArea>> m_areas;
};

struct NavTestRect
{
	float x0, y0, x1, y1, z;
};

// Files flat areas in the level's mesh (emptied first unless reset is false),
// over a grid covering the given bounds when the mesh has none yet.
std::vector<CNavArea*> NavTestMesh(const std::vector<NavTestRect>& rects, bool reset = true, float minX = -3000,
								   float maxX = 3000, float minY = -3000, float maxY = 3000);
// Starts a level of the sample game or of the tests' own maps ("tests/NAME").
void StartNavTestLevel(const std::string& map);
void EndNavTestLevel();
// A little-endian byte string built field by field, as a test writes a file it expects.
class NavBytes
{
public:
	NavBytes& U32(uint32_t v);
	NavBytes& U16(uint16_t v);
	NavBytes& U8(uint8_t v);
	NavBytes& F32(float v);
	NavBytes& Vec(float x, float y, float z) { return F32(x).F32(y).F32(z); }
	NavBytes& Text(const std::string& text); // with its NUL
	const std::vector<uint8_t>& Bytes() const { return m_bytes; }
	size_t Size() const { return m_bytes.size(); }

private:
	std::vector<uint8_t> m_bytes;
};
