#pragma once
// The minimap in the left HUD: a window of the map picture centred on the
// player, with the player's arrow, the office characters, the guards' view
// cones and the items marked to be shown. The picture and its reference points
// arrive with the server's "minimap_trigger"; until then nothing is drawn.
#include "client/entry/c_baseentity.h"
#include "client/game_layer/qv_frame.h"
#include "client/game_layer/qv_minimaptransform.h"
#include "platform/engine/game_events.h"

class CQVGuard;

// The server's minimap volume as received. The minimap takes its picture from
// the volume's event, so nothing on the client reads these fields; the strings
// arrive into four bytes, at most three characters.
class CQVminimapInfo : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_MinimapInfo);
	static const char* ClassName() { return "CQVminimapInfo"; }
	const char* GetImagePath() const { return m_ImagePath; }

private:
	char m_ImagePath[4] = {};
	int m_MapA_x = 0, m_MapA_y = 0, m_MapB_x = 0, m_MapB_y = 0;
	int m_WorldA_x = 0, m_WorldA_y = 0, m_WorldB_x = 0, m_WorldB_y = 0;
	float m_Zoom = 0.0f;
};

class CQVminimapMarker : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_MinimapMarker);
	static const char* ClassName() { return "CQVminimapMarker"; }
	const char* GetText() const { return m_text; }

private:
	char m_text[4] = {};
};

class CQVMinimap : public QVFrame, public IGameEventListener2
{
public:
	explicit CQVMinimap(panex::Panel* parent);
	~CQVMinimap() override;

	// Runs with the minimap as the drawing target, from the left HUD's painting.
	void DrawMap();
	QVMapPoint WorldToMap(const Vector& world) const { return m_Transform.WorldToMap({world.x, world.y}); }
	QVMapPoint MapToUV(QVMapPoint map) const { return m_Transform.MapToUV(map); }
	QVMapPoint MapToPanel(QVMapPoint map) const;
	QVMapPoint ClampToPanel(QVMapPoint point) const { return QVMinimapTransform::ClampToPanel(point, m_DrawRect); }
	void DrawBlip(QVMapPoint point);
	// The text is drawn as given; it is never a format.
	void DrawLabel(int x, int y, bool centred, const char* text);
	void DrawArrow();

	const QVMinimapTransform& Transform() const { return m_Transform; }
	const QVMapRect& DrawRect() const { return m_DrawRect; }
	// The corners of the player's arrow, clockwise from its top left, for a view yaw in degrees.
	static void ArrowCorners(float centreX, float centreY, float yaw, QVMapPoint corners[4]);

	// QVFrame
	bool IsFrameActive() override { return true; }
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void Paint() override {}
	void PaintBackground() override {}
	void OnTick() override {}
	void OnCommand(const char*) override {}
	void OnCursorMoved(int, int) override {}
	void OnMousePressed(panex::MouseCode) override {}

	// IGameEventListener2
	void FireGameEvent(IGameEvent* event) override;

private:
	void DrawCone(CQVGuard* guard, QVMapPoint guardPoint);

	QVMinimapTransform m_Transform;
	QVMapRect m_DrawRect;
	int m_ScreenRect[4] = {};
	int m_iMapTexture = -1;
	int m_iArrowTexture = -1, m_iBlipTexture = -1, m_iGreenTexture = -1, m_iRedTexture = -1, m_iFrameTexture = -1;
	panex::HFont m_hFont = 0;
	char16_t m_LabelBuffer[4096] = {};
};
