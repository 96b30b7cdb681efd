/*
 * Paints one recorded frame into a raster from above and writes it as a PNG. The leaf grid fixes
 * the picture's size and the single world-to-pixel mapping that every painter shares. Layers go on
 * from back to front, since later paint covers earlier: world boxes, cell outlines, view lines,
 * renderables, shadows, sprites, boat water and last the eye. What comes after the cells needs a
 * main view, the record with id 0; without one the picture ends there.
 */
#include "platform/host/host_topview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/host/gui/gui_raster.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_shadowmgr.h"

namespace
{
constexpr int kLongSide = 800;
constexpr int kMargin = 24;

// Turns world units into pixels. With scale 0.5, a point 200 units right of minX lands in column
// 24 + 100 = 124. Rows are measured down from maxY because image rows grow downward while world y
// grows north.
struct Mapping
{
	float minX = 0.0f, maxY = 0.0f, scale = 1.0f;
	int X(float x) const { return kMargin + static_cast<int>(std::lround((x - minX) * scale)); }
	int Y(float y) const { return kMargin + static_cast<int>(std::lround((maxY - y) * scale)); }
};

void FillRect(CGuiRaster& raster, int x0, int y0, int x1, int y1, Color color, int alpha)
{
	// Callers pass mapped corners, and the flipped y axis makes a box's minimum the larger row.
	// Without the swap the row loop would paint nothing.
	if (x0 > x1)
		std::swap(x0, x1);
	if (y0 > y1)
		std::swap(y0, y1);
	for (int y = y0; y <= y1; ++y)
		raster.DrawLine(x0, y, x1, y, color, alpha);
}

void OutlineRect(CGuiRaster& raster, int x0, int y0, int x1, int y1, Color color, int alpha)
{
	raster.DrawLine(x0, y0, x1, y0, color, alpha);
	raster.DrawLine(x1, y0, x1, y1, color, alpha);
	raster.DrawLine(x1, y1, x0, y1, color, alpha);
	raster.DrawLine(x0, y1, x0, y0, color, alpha);
}
} // namespace

namespace
{
void PaintShadows(CGuiRaster& raster, const Mapping& map, const CHostShadowMgr& shadows)
{
	for (const CHostShadowMgr::Record& record : shadows.Records())
	{
		// Records that are dead, disabled or without any projection put nothing on the ground, so
		// they are passed over.
		if (!record.live || record.kind != 1 || !record.enabled || record.projections == 0)
			continue;
		VMatrix toTexture, toWorld;
		std::memcpy(toTexture.Base(), record.info.worldToShadow, sizeof(float) * 16);
		// The record holds the world-to-texture matrix, and the outline needs the way back. A
		// matrix without an inverse has no rectangle to show, so the record is skipped.
		if (!MatrixInvertGeneral(toTexture, toWorld))
			continue;
		// A record without a material is painted orange, like one drawn from the texture page.
		const bool simple = record.material && std::strcmp(record.material->GetName(), "decals/simpleshadow") == 0;
		const Color colour = simple ? Color(110, 120, 150, 255) : Color(250, 150, 40, 255);
		// The texture's unit square, listed around its edge so that neighbours in the array are
		// neighbours on the outline; the diagonals are then 0-2 and 1-3.
		const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
		int x[4], y[4];
		for (int i = 0; i < 4; ++i)
		{
			Vector world;
			MatrixTransformPointProjective(toWorld, Vector(corners[i][0], corners[i][1], 0.0f), world);
			x[i] = map.X(world.x);
			y[i] = map.Y(world.y);
		}
		for (int i = 0; i < 4; ++i)
			raster.DrawLine(x[i], y[i], x[(i + 1) % 4], y[(i + 1) % 4], colour, 255);
		raster.DrawLine(x[0], y[0], x[2], y[2], colour, 120);
		raster.DrawLine(x[1], y[1], x[3], y[3], colour, 120);
		raster.Dot(map.X(record.origin.x), map.Y(record.origin.y), 1, colour, 255);
	}
}

void PaintDetailSprites(CGuiRaster& raster, const Mapping& map, const std::vector<HostMeshDraw>& draws)
{
	for (const HostMeshDraw& draw : draws)
	{
		if (draw.screen || draw.material != "detail/detailsprites")
			continue;
		// Four vertices make a sprite, and an incomplete rest is ignored: of 10 vertices, quads
		// start at 0 and 4 and the last two are left out.
		for (size_t quad = 0; quad + 3 < draw.vertices.size(); quad += 4)
		{
			Vector centre;
			for (size_t i = 0; i < 4; ++i)
				centre += draw.vertices[quad + i].position * 0.25f;
			// Black under, so a faded sprite shows dark rather than not at all.
			const int alpha = draw.vertices[quad].color[3];
			raster.Dot(map.X(centre.x), map.Y(centre.y), 3, Color(0, 0, 0, 255), 255);
			raster.Dot(map.X(centre.x), map.Y(centre.y), 3, Color(90, 255, 90, 255), alpha);
		}
	}
}

// A boat's water as seen from above: each spray quad outlined in white, the wake strip's two
// edges and its rungs in pale cyan, whatever alpha they were drawn with.
void PaintBoatWater(CGuiRaster& raster, const Mapping& map, const std::vector<HostMeshDraw>& draws)
{
	auto line = [&](const Vector& a, const Vector& b, Color colour)
	{ raster.DrawLine(map.X(a.x), map.Y(a.y), map.X(b.x), map.Y(b.y), colour, 255); };
	for (const HostMeshDraw& draw : draws)
	{
		if (draw.screen)
			continue;
		const std::vector<HostDrawVertex>& v = draw.vertices;
		// The vertices are read four to a quad although the primitive is triangles. Draws with
		// fewer than 24 vertices, six quads, are passed over.
		if (draw.material == "effects/splashwake1" && draw.primitive == MATERIAL_TRIANGLES && v.size() >= 24)
			for (size_t quad = 0; quad + 3 < v.size(); quad += 4)
				for (size_t i = 0; i < 4; ++i)
					line(v[quad + i].position, v[quad + (i + 1) % 4].position, Color(255, 255, 255, 255));
		// Strip vertices come in pairs, one on each edge of the wake, so i to i + 1 is a rung and
		// i to i + 2 runs along an edge.
		if (draw.material == "effects/splashwake4" && draw.primitive == MATERIAL_TRIANGLE_STRIP)
			for (size_t i = 0; i + 1 < v.size(); i += 2)
			{
				const Color wake(150, 240, 255, 255);
				line(v[i].position, v[i + 1].position, wake);
				// The last pair has no next one to join. Six vertices give three rungs but only
				// two lengths of each edge.
				if (i + 3 < v.size())
				{
					line(v[i].position, v[i + 2].position, wake);
					line(v[i + 1].position, v[i + 3].position, wake);
				}
			}
	}
}
} // namespace

bool HostWriteTopView(const char* path, const CHostLeafGrid& grid, const std::vector<HostWorldBox>& world,
					  const std::vector<HostViewRecord>& views, const HostTopViewExtras& extras)
{
	const Vector& mins = grid.Mins();
	const Vector& maxs = grid.Maxs();
	const float cell = grid.CellSize();
	// The grid's cells cover a whole number of cells from its minimum corner.
	const int countX = std::max(1, static_cast<int>(std::ceil((maxs.x - mins.x) / cell)));
	// At least one cell each way keeps the spans from being zero, which the scale divides by. A
	// depth of 1000 with cells of 256 rounds up to 4 cells, a span of 1024.
	const int countY = std::max(1, static_cast<int>(std::ceil((maxs.y - mins.y) / cell)));
	const float spanX = countX * cell, spanY = countY * cell;
	Mapping map;
	map.minX = mins.x;
	// The top edge comes from the whole cells, not from maxs.y, so that a last row reaching past
	// the map still fits.
	map.maxY = mins.y + spanY;
	// One scale serves both directions to keep shapes true, and the longer side gets 800 pixels. A
	// span of 4096 by 2048 gives a picture of 848 by 448 with its margins.
	map.scale = static_cast<float>(kLongSide) / std::max(spanX, spanY);
	const int wide = static_cast<int>(spanX * map.scale) + 2 * kMargin;
	const int tall = static_cast<int>(spanY * map.scale) + 2 * kMargin;
	CGuiRaster raster(wide, tall);

	// Water blue, and outlined bright when the frame drew it with reflection or refraction views.
	bool waterViews = false;
	for (const HostViewRecord& view : views)
		waterViews = waterViews || view.id == 3 || view.id == 4;
	for (const HostWorldBox& box : world)
	{
		const bool water = (box.contents & 0x20) != 0;
		FillRect(raster, map.X(box.mins.x), map.Y(box.mins.y), map.X(box.maxs.x), map.Y(box.maxs.y),
				 water ? Color(60, 110, 220, 255) : Color(150, 150, 150, 255), water ? 150 : 160);
		if (water && waterViews)
			OutlineRect(raster, map.X(box.mins.x), map.Y(box.mins.y), map.X(box.maxs.x), map.Y(box.maxs.y),
						Color(80, 240, 255, 255), 255);
	}

	// Should several views have id 0, the last one in the list wins.
	const HostViewRecord* main = nullptr;
	for (const HostViewRecord& view : views)
		if (view.id == 0)
			main = &view;

	// Every column of cells faintly; those the main view reached brighter.
	std::vector<bool> reached(static_cast<size_t>(countX) * countY, false);
	if (main)
		for (uint16_t leaf : main->leafList)
		{
			Vector lo, hi;
			grid.LeafBounds(leaf, lo, hi);
			// The leaf's low corner picks its column, so leaves stacked above one another light
			// the same cell. The range check below keeps a leaf outside the grid from writing past
			// the vector.
			const int cx = static_cast<int>((lo.x - mins.x) / cell), cy = static_cast<int>((lo.y - mins.y) / cell);
			if (cx >= 0 && cx < countX && cy >= 0 && cy < countY)
				reached[static_cast<size_t>(cy) * countX + cx] = true;
		}
	for (int cy = 0; cy < countY; ++cy)
		for (int cx = 0; cx < countX; ++cx)
		{
			const float x0 = mins.x + cx * cell, y0 = mins.y + cy * cell;
			const bool lit = reached[static_cast<size_t>(cy) * countX + cx];
			OutlineRect(raster, map.X(x0), map.Y(y0), map.X(x0 + cell), map.Y(y0 + cell),
						lit ? Color(240, 200, 80, 255) : Color(90, 90, 110, 255), lit ? 200 : 120);
		}

	if (main)
	{
		// A far plane well beyond the map is cut to twice the sum of the spans. That is still
		// longer than the picture's diagonal, so from an eye on the map the lines reach its edge.
		const float reach = std::min(main->farZ, (spanX + spanY) * 2.0f);
		const float yaw = main->angles.y * 3.14159265f / 180.0f;
		const float half = main->fov * 0.5f * 3.14159265f / 180.0f;
		const int ex = map.X(main->origin.x), ey = map.Y(main->origin.y);
		for (float side : {-1.0f, 1.0f})
		{
			// The two sides lie half the field of view either way from the yaw: yaw 0 with a field
			// of 90 gives -45 and +45 degrees.
			const float a = yaw + side * half;
			raster.DrawLine(ex, ey, map.X(main->origin.x + std::cos(a) * reach),
							map.Y(main->origin.y + std::sin(a) * reach), Color(255, 255, 255, 255), 230);
		}
		for (const HostViewRecord::Drawn& drawn : main->drawn)
		{
			const Color colour = drawn.group == 0   ? Color(60, 220, 60, 255)
								 : drawn.group == 1 ? Color(70, 120, 255, 255)
													: Color(250, 230, 40, 255);
			raster.Dot(map.X(drawn.origin.x), map.Y(drawn.origin.y), 4, colour, 255);
		}
		if (extras.shadows)
			PaintShadows(raster, map, *extras.shadows);
		if (extras.draws)
		{
			PaintDetailSprites(raster, map, *extras.draws);
			PaintBoatWater(raster, map, *extras.draws);
		}
		// The eye last, over the player's own dot.
		raster.Dot(ex, ey, 2, Color(255, 255, 255, 255), 255);
	}
	return raster.WritePng(path);
}
