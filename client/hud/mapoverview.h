/*
 * Holds the state behind the level map and the steps that turn it into a frame. Callers push in
 * positions, objects, mode and zoom, and the short setters here just store the value for a later
 * frame to use. Paint runs the zoom and layout steps before it draws, so drawing works with the
 * current zoom and panel size. A point passes through two conversions on its way to the screen:
 * WorldToMap takes it into map space, and MapToPanel takes it from there to panel pixels. Drawing
 * and visibility rules are virtual, so a derived map can replace them one at a time.
 */
#pragma once
// A top-down picture of the level ("overview") with the players on it (icon,
// name, health bar and recent track) and free objects: a small window that
// follows the watched player, or the whole map on screen.
#include <cstdint>
#include <string>
#include <vector>

#include "brodel1/keyvalues/color.h"
#include "brodel1/math/vector.h"
#include "client/hud/iviewport.h"
#include "client/panex/panel.h"
#include "platform/engine/game_events.h"

class CMapOverview : public panex::Panel, public IViewPortPanel, public IGameEventListener2
{
	PANEX_DECLARE_CLASS(CMapOverview, panex::Panel);

public:
	static constexpr int kMaxPlayers = 32;
	static constexpr int kMaxTeams = 32;
	// Thirty points join into at most 29 segments.
	static constexpr int kMaxTrail = 30;
	// Side of map space. The view origin and the map centre both start at 512, 512, half of it.
	static constexpr float kMapSize = 1024.0f;
	// How far apart two track points may lie on screen and still be joined.
	static constexpr float kMaxTrackSegment = 128.0f;

	enum
	{
		MAP_MODE_OFF = 0,
		MAP_MODE_SMALL = 1,
		MAP_MODE_LARGE = 2,
	};

	struct MapPlayer
	{
		int index = 0;
		int userid = 0;
		int icon = -1;
		Color color;
		// Room for 31 characters and the terminator.
		char name[32] = {};
		int team = 0;
		int health = 0;
		Vector position;
		QAngle angle;
		// Map-space points, newest first; a point at (0, 0) ends the track.
		Vector2D trail[kMaxTrail];
	};

	struct MapObject
	{
		// What callers keep to name an object in the later calls, instead of a pointer into the
		// list.
		int objectID = 0;
		int index = 0;
		int icon = -1;
		char name[32] = {};
		Color color;
		Vector position;
		QAngle angle;
		float status = -1.0f;
		float size = 0.0f;
		float endtime = -1.0f;
	};

	// A line of a track as drawn: panel-space ends and the alpha it takes.
	struct TrackSegment
	{
		float x0, y0, x1, y1;
		int alpha;
	};

	explicit CMapOverview(IViewPort* viewport);
	~CMapOverview() override;

	const char* GetName() override { return "overview"; }
	void SetData(KeyValues* data) override;
	void Reset() override;
	void Update() override;
	bool NeedsUpdate() override;
	// The spectator bar asks this of the active panel before it opens the scores. With false here,
	// the map does not hold them back.
	bool TakesInput() override { return false; }
	void ShowPanel(bool show) override { SetVisible(show); }
	panex::PanelHandle GetPanelHandle() override { return panex::Panel::GetPanelHandle(); }
	// Both bases offer this method. The qualified call picks the panel's own, and without the
	// qualifier the function would call itself without end.
	bool IsVisible() override { return panex::Panel::IsVisible(); }
	// This override would hide the other SetParent overloads of the panel, so the using
	// declaration below brings them back.
	void SetParent(panex::PanelHandle parent) override { panex::Panel::SetParent(parent); }
	using panex::Panel::SetParent;

	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void Paint() override;
	void FireGameEvent(IGameEvent* event) override;

	// Returns the zoom being aimed for. While a timed change runs, what is on screen can still
	// differ; CurrentZoom gives that.
	virtual float GetZoom() { return m_fZoom; }
	virtual int GetMode() { return m_nMode; }
	virtual void SetShowNames(bool show) { m_bShowNames = show; }
	virtual void SetShowHealth(bool show) { m_bShowHealth = show; }
	// Takes an interval in seconds and not a switch: the value goes straight into
	// m_fTrailUpdateInterval.
	virtual void SetShowTracks(float seconds) { m_fTrailUpdateInterval = seconds; }
	virtual void SetPlayerPositions(int index, const Vector& position, const QAngle& angle);
	virtual void SetMap(const char* mapName);
	// The clock is handed in from outside, so the map's time moves on only when this is called.
	virtual void SetTime(float time) { m_fWorldTime = time; }
	virtual void SetMode(int mode);
	virtual bool SetTeamColor(int team, Color color);
	virtual void SetZoom(float zoom, float seconds);
	virtual void SetFollowAngle(bool state) { m_bFollowAngle = state; }
	virtual void SetFollowEntity(int entityIndex) { m_nFollowEntity = entityIndex; }
	virtual void SetCenter(const Vector2D& mapPosition);
	virtual void SetAngle(float yaw) { m_fViewAngle = yaw; }
	virtual Vector2D WorldToMap(const Vector& worldPosition);
	virtual int AddObject(const char* icon, int entityIndex, float lifetime);
	virtual void SetObjectIcon(int objectID, const char* icon, float size);
	virtual void SetObjectText(int objectID, const char* text, Color color);
	virtual void SetObjectStatus(int objectID, float value);
	virtual void SetObjectPosition(int objectID, const Vector& position, const QAngle& angle);
	virtual void RemoveObject(int objectID);
	virtual bool CanPlayerBeSeen(const MapPlayer& player);
	virtual bool CanPlayerHealthBeSeen(const MapPlayer& player);
	// Names follow the health rule through a virtual call, so overriding CanPlayerHealthBeSeen
	// changes both unless this is overridden too.
	virtual bool CanPlayerNameBeSeen(const MapPlayer& player) { return CanPlayerHealthBeSeen(player); }
	virtual void DrawCenter();
	virtual void DrawObjects();
	virtual void DrawMap();
	virtual void DrawMapPlayers();
	virtual void DrawTracks();
	virtual void UpdateTracks();
	virtual void ResetRound();
	virtual void ResetTeams();

	// The segments DrawTracks draws for one player, in order.
	std::vector<TrackSegment> TrackSegments(const MapPlayer& player);
	Vector2D MapToPanel(const Vector2D& mapPosition);
	// The frame's zoom and layout steps (Paint runs them first).
	void UpdateZoom(float frameTime);
	void UpdateSizeAndPosition(float frameTime);

	// There is no range check: slot counts from 0 and must stay below kMaxPlayers, so 31 is the
	// last one.
	MapPlayer& Player(int slot) { return m_Players[slot]; }
	// A view of the live list, not a snapshot. Adding or removing objects can invalidate iterators
	// and references taken from it.
	const std::vector<MapObject>& Objects() const { return m_Objects; }
	int MapTexture() const { return m_nMapTextureID; }
	const Vector2D& ClampedCenter() const { return m_MapCenter; }
	float FullZoom() const { return m_fFullZoom; }
	float TargetZoom() const { return m_fZoom; }
	float CurrentZoom() const { return m_fCurrentZoom; }
	int MapLoads() const { return m_nMapLoads; }
	float ResizeSpeed() const { return m_fResizeSpeed; }

private:
	MapPlayer* FindPlayerByUserID(int userid);
	// Objects lie by value in a vector, so a pointer to one may dangle after an object is added or
	// removed. Look it up again by its ID instead of keeping it.
	MapObject* FindObject(int objectID);
	int TextureForIcon(const char* icon);
	void DrawIcon(int icon, float size, const Vector& position, float yaw, float value, Color barColor,
				  const char* text, Color textColor);
	void UpdatePlayers();
	void UpdateFollowEntity();
	void UpdateObjects();
	void LayoutTarget(int& x, int& y, int& wide, int& tall);

	IViewPort* m_pViewPort;
	KeyValues* m_MapKeyValues = nullptr;
	std::string m_MapName;
	int m_nMapTextureID = -1;
	Vector m_MapOrigin;
	float m_fMapScale = 1.0f;
	bool m_bRotateMap = false;
	float m_fFullZoom = 1.0f;
	float m_fZoom = 3.0f;
	float m_fCurrentZoom = 3.0f;
	float m_fZoomSpeed = 0.0f;
	bool m_bFollowAngle = false;
	float m_fViewAngle = 0.0f;
	Vector2D m_ViewOrigin{512.0f, 512.0f};
	Vector2D m_MapCenter{512.0f, 512.0f};
	int m_nFollowEntity = 0;
	int m_nMode = MAP_MODE_OFF;
	float m_fResizeSpeed = 1000.0f;
	float m_fNextUpdateTime = 0.0f;
	float m_fNextTrailUpdate = 0.0f;
	float m_fTrailUpdateInterval = 1.0f;
	float m_fWorldTime = 0.0f;
	float m_fLastFrameTime = -1.0f;
	bool m_bShowNames = true;
	bool m_bShowHealth = true;
	float m_flIconSize = 64.0f;
	panex::HFont m_hIconFont = 0;
	int m_TeamIcons[kMaxTeams] = {};
	Color m_TeamColors[kMaxTeams];
	// Room kept beside the team tables for a derived overview; cleared with them, read by nothing here.
	uint8_t m_TeamSpare[256] = {};
	std::vector<std::pair<std::string, int>> m_TextureIDs;
	MapPlayer m_Players[kMaxPlayers];
	std::vector<MapObject> m_Objects;
	int m_ObjectCounterID = 0;
	int m_nMapLoads = 0;
};

// The overview while one exists.
CMapOverview* GetMapOverview();
