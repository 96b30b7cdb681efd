/*
 * Converts world positions to map pixels, texture coordinates and panel positions. Configure
 * derives one scale from two reference points, and the other conversions build on it: MapToPanel
 * runs the player through WorldToMap and MapToUV and places the given pixel relative to the
 * result.
 */
#include "client/game_layer/qv_minimaptransform.h"

#include <algorithm>
#include <cmath>

namespace
{
float Distance(QVMapPoint a, QVMapPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }
bool Finite(QVMapPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }
} // namespace

bool QVMinimapTransform::Configure(QVMapPoint worldA, QVMapPoint worldB, QVMapPoint mapA, QVMapPoint mapB,
								   int mapWide, int mapTall)
{
	// Turns y from the top into y from the bottom: 200 in a picture 1024 tall becomes 824.
	const QVMapPoint flippedA{mapA.x, static_cast<float>(mapTall) - mapA.y};
	const QVMapPoint flippedB{mapB.x, static_cast<float>(mapTall) - mapB.y};
	if (!Finite(worldA) || !Finite(worldB) || !Finite(flippedA) || !Finite(flippedB))
		return false;
	const float worldDistance = Distance(worldA, worldB);
	const float scale = Distance(flippedA, flippedB) / worldDistance;
	// Written as a negation so that NaN fails too. Members are assigned only after this, so a
	// refused call keeps the earlier setup.
	if (!(worldDistance > 0.0f) || !std::isfinite(scale))
		return false;
	m_WorldA = worldA;
	m_WorldB = worldB;
	m_MapA = flippedA;
	m_MapB = flippedB;
	m_iMapWide = mapWide;
	m_iMapTall = mapTall;
	m_flScale = scale;
	m_flZoom = 0.2f;
	m_bConfigured = true;
	return true;
}

QVMapPoint QVMinimapTransform::WorldToMap(QVMapPoint world) const
{
	// Scales and shifts without turning, so world axes must run along the picture's. With scale
	// 0.1, a point 500 units right of A lands 50 pixels right of it.
	return {m_flScale * (world.x - m_WorldA.x) + m_MapA.x, m_flScale * (world.y - m_WorldA.y) + m_MapA.y};
}

QVMapPoint QVMinimapTransform::MapToUV(QVMapPoint map) const
{
	if (m_iMapWide <= 0 || m_iMapTall <= 0)
		return {-1.0f, -1.0f};
	return {map.x / static_cast<float>(m_iMapWide), 1.0f - map.y / static_cast<float>(m_iMapTall)};
}

QVMapPoint QVMinimapTransform::MapToPanel(QVMapPoint map, QVMapPoint playerWorld, const QVMapRect& rect) const
{
	const QVMapPoint player = MapToUV(WorldToMap(playerWorld));
	const QVMapPoint uv = MapToUV(map);
	const float z = m_flZoom;
	// At zoom 0.2 the window spans 0.4 of the picture. An offset of 0.1 in a 132 wide rectangle
	// gives 132 * 0.3 / 0.4 = 99; no offset gives the middle, 66.
	return {rect.left + (rect.right - rect.left) * (uv.x - player.x + z) / (2.0f * z),
			rect.top + (rect.bottom - rect.top) * (uv.y - player.y + z) / (2.0f * z)};
}

QVMapPoint QVMinimapTransform::ClampToPanel(QVMapPoint point, const QVMapRect& rect)
{
	return {std::clamp(point.x, static_cast<float>(rect.left), static_cast<float>(rect.right)),
			std::clamp(point.y, static_cast<float>(rect.top), static_cast<float>(rect.bottom))};
}

void QVMinimapTransform::ClampLabel(int& x, int& y, int wide, int tall, const QVMapRect& rect)
{
	// Not std::clamp: its bounds may cross here, and then the left (top) one wins.
	x = std::max(std::min(x, rect.right - wide - 8), rect.left + 8);
	y = std::max(std::min(y, rect.bottom - tall - 8), rect.top + 8);
}
