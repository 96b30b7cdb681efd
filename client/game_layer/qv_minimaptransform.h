#pragma once
// How the minimap relates world positions, map-picture pixels, texture
// coordinates and the panel, kept apart from the panel so it can be tested
// without windows. Map pixels count y from the picture's bottom.
struct QVMapPoint
{
	float x = 0.0f, y = 0.0f;
};

struct QVMapRect
{
	int left = 0, top = 0, right = 0, bottom = 0;
};

class QVMinimapTransform
{
public:
	// Two reference points in world units and the same two in picture pixels
	// (y from the top, as the map's author measured them). False, and nothing
	// changed, when the world points coincide or a value is not finite: no
	// scale follows from them.
	bool Configure(QVMapPoint worldA, QVMapPoint worldB, QVMapPoint mapA, QVMapPoint mapB, int mapWide, int mapTall);

	QVMapPoint WorldToMap(QVMapPoint world) const;
	// (-1, -1) while the picture has no size.
	QVMapPoint MapToUV(QVMapPoint map) const;
	// A map pixel in the panel's rectangle, the window centred on the player.
	QVMapPoint MapToPanel(QVMapPoint map, QVMapPoint playerWorld, const QVMapRect& rect) const;
	static QVMapPoint ClampToPanel(QVMapPoint point, const QVMapRect& rect);
	// Where a label of the size starts so that it stays 8 pixels inside the
	// rectangle; a label wider (taller) than the room left keeps the left (top) bound.
	static void ClampLabel(int& x, int& y, int wide, int tall, const QVMapRect& rect);

	bool IsConfigured() const { return m_bConfigured; }
	float Scale() const { return m_flScale; }
	float Zoom() const { return m_flZoom; }
	QVMapPoint MapA() const { return m_MapA; }
	QVMapPoint MapB() const { return m_MapB; }
	void SetPictureSize(int wide, int tall)
	{
		m_iMapWide = wide;
		m_iMapTall = tall;
	}

private:
	QVMapPoint m_WorldA, m_WorldB, m_MapA, m_MapB;
	float m_flScale = 1.0f;
	float m_flZoom = 1.0f;
	int m_iMapWide = 0, m_iMapTall = 0;
	bool m_bConfigured = false;
};
