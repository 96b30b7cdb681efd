/*
 * Draws a top-down map with the players, their trails and added objects, and answers the viewport,
 * two console commands and game events. Events and Update change settings and the player table;
 * Paint does the work of a frame, first advancing size, zoom, centre, objects, players and trails
 * and then drawing them. Positions go from the world to map coordinates in WorldToMap and on to
 * panel pixels in MapToPanel, which applies centre, turn and zoom. m_Players is indexed from 0
 * while entity slots count from 1, so slot n is entry n - 1.
 */
#include "client/hud/mapoverview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/spectatorgui.h"
#include "client/hud/viewport_files.h"
#include "client/panex/toolkit.h"
#include "client/player/c_baseplayer.h"
#include "client/player/c_playerresource.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

ConVar overview_health("overview_health", "1", 0, "Show player's health in map overview.\n");
ConVar overview_names("overview_names", "1", 0, "Show player's names in map overview.\n");
ConVar overview_tracks("overview_tracks", "1", 0, "Show player's tracks in map overview.\n");
// Update passes the inverse to SetFollowAngle: a locked map does not turn with the view.
ConVar overview_locked("overview_locked", "1", 0, "Locks map angle, doesn't follow view angle.\n");
ConVar overview_alpha("overview_alpha", "1.0", 0, "Overview map translucency.\n");
// The visibility checks read 0 as showing players of both sides and 1 as showing the viewer's own
// team; CanPlayerBeSeen hides players from a playing viewer for other values.
ConVar mp_forcecamera("mp_forcecamera", "0", 0, "Restricts spectator modes for dead players");

namespace
{
// Set by the constructor and cleared by the destructor; the console commands reach the panel
// through it and do nothing while it is null.
CMapOverview* g_pMapOverview = nullptr;

int ForceCamera() { return mp_forcecamera.GetInt(); }

// "overview_zoom 2 0.5 rel" at a current zoom of 1.5 asks for 3.0 over half a second. Any third
// argument makes the zoom relative, as its text is not looked at. Text that is no number reads as
// 0, which SetZoom raises to its minimum.
void OverviewZoom()
{
	CMapOverview* overview = GetMapOverview();
	if (!overview || !engine || engine->Cmd_Argc() < 2)
		return;
	float zoom = static_cast<float>(std::atof(engine->Cmd_Argv(1)));
	const float seconds = engine->Cmd_Argc() > 2 ? static_cast<float>(std::atof(engine->Cmd_Argv(2))) : 0.0f;
	if (engine->Cmd_Argc() > 3)
		zoom *= overview->CurrentZoom();
	overview->SetZoom(zoom, seconds);
}

void OverviewMode()
{
	CMapOverview* overview = GetMapOverview();
	if (!overview || !engine)
		return;
	// Without an argument the command steps through off, small and large and then back to off.
	if (engine->Cmd_Argc() > 1)
		overview->SetMode(std::atoi(engine->Cmd_Argv(1)));
	else
		overview->SetMode(overview->GetMode() >= CMapOverview::MAP_MODE_LARGE ? CMapOverview::MAP_MODE_OFF
																				: overview->GetMode() + 1);
}

ConCommand overview_zoom_cmd("overview_zoom", OverviewZoom, "Sets overview map zoom: <zoom> [<time>] [rel]");
ConCommand overview_mode_cmd("overview_mode", OverviewMode, "Sets overview map mode off,small,large: <0|1|2>");
} // namespace

CMapOverview* GetMapOverview() { return g_pMapOverview; }

CMapOverview::CMapOverview(IViewPort* viewport) : panex::Panel(nullptr, "overview"), m_pViewPort(viewport)
{
	g_pMapOverview = this;
	SetBounds(0, 0, 256, 256);
	SetBgColor(Color(0, 0, 0, 100));
	SetPaintBackgroundEnabled(true);
	// Stays hidden until SetMode shows it.
	SetVisible(false);
	for (Color& color : m_TeamColors)
		color = Color(0, 0, 0, 0);
	if (gameeventmanager)
	{
		for (const char* event : {"game_newmap", "round_start", "player_connect", "player_info", "player_team",
								  "player_spawn", "player_death", "player_disconnect"})
			gameeventmanager->AddListener(this, event, false);
	}
}

CMapOverview::~CMapOverview()
{
	if (m_MapKeyValues)
		m_MapKeyValues->deleteThis();
	// The event manager holds a pointer to this panel, so it has to be taken off before the object
	// is gone.
	if (gameeventmanager)
		gameeventmanager->RemoveListener(this);
	// A newer overview may have put itself here already, and its pointer must stay.
	if (g_pMapOverview == this)
		g_pMapOverview = nullptr;
}

void CMapOverview::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	SetBgColor(Color(0, 0, 0, 100));
	SetPaintBackgroundEnabled(true);
	m_hIconFont = scheme ? scheme->GetFont("DefaultSmall", IsProportional()) : panex::HFont(0);
}

// --- the viewport's side -------------------------------------------------------------------

void CMapOverview::SetData(KeyValues* data)
{
	if (!data)
		return;
	// The present values serve as defaults, so a missing key leaves its setting unchanged.
	m_fZoom = data->GetFloat("zoom", m_fZoom);
	m_nFollowEntity = data->GetInt("entity", m_nFollowEntity);
}

bool CMapOverview::NeedsUpdate() { return ClientCurTime() > m_fNextUpdateTime; }

void CMapOverview::Update()
{
	SetShowNames(overview_names.GetBool());
	SetShowHealth(overview_health.GetBool());
	SetFollowAngle(!overview_locked.GetBool());
	SetShowTracks(overview_tracks.GetFloat());
	// Makes NeedsUpdate true again after 0.2 s, so a changed console variable read here takes up
	// to that long to show.
	m_fNextUpdateTime = ClientCurTime() + 0.2f;
	SetTime(ClientCurTime());

	C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
	// Without a local player the follow entity stays as it was.
	if (!local)
		return;
	const int mode = local->GetObserverMode();
	C_BaseEntity* target = local->GetObserverTarget();
	// Observing in eye or chase follows the observed player, and nothing while there is none.
	if (mode == 3 || mode == 4)
		SetFollowEntity(target ? target->entindex() : 0);
	else
		SetFollowEntity(local->entindex());
}

void CMapOverview::Reset() { ResetRound(); }

// Starts a round with players on teams above 1 at full health and with empty trails; a cleared
// point is the end mark that TrackSegments stops at. Objects are dropped, but m_ObjectCounterID
// runs on, so an old object ID does not come to mean a new object.
void CMapOverview::ResetRound()
{
	for (MapPlayer& player : m_Players)
	{
		if (player.team > 1)
			player.health = 100;
		for (Vector2D& point : player.trail)
			point = Vector2D();
		player.position = Vector();
		player.angle = QAngle();
	}
	m_Objects.clear();
}

void CMapOverview::ResetTeams()
{
	for (int i = 0; i < kMaxTeams; ++i)
	{
		m_TeamIcons[i] = 0;
		m_TeamColors[i] = Color(0, 0, 0, 0);
	}
	std::memset(m_TeamSpare, 0, sizeof(m_TeamSpare));
	m_TextureIDs.clear();
}

// The colour is copied into a player entry when that player's team is set or changes, so colours
// have to be in place before the players are assigned. A team number outside the table is refused.
bool CMapOverview::SetTeamColor(int team, Color color)
{
	if (team < 0 || team >= kMaxTeams)
		return false;
	m_TeamColors[team] = color;
	return true;
}

// --- the map --------------------------------------------------------------------------------

void CMapOverview::SetMap(const char* mapName)
{
	// The same map is not read twice, so a repeated "game_newmap" costs nothing.
	if (!mapName || (m_MapKeyValues && m_MapName == mapName))
		return;
	m_MapName = mapName;
	if (m_MapKeyValues)
		m_MapKeyValues->deleteThis();
	m_MapKeyValues = new KeyValues(mapName);
	char file[300];
	std::snprintf(file, sizeof(file), "resource/overviews/%s.txt", mapName);
	++m_nMapLoads;
	// The name comes from the server's "game_newmap" and must stay inside the game's folders.
	if (!IsPlainGameFileName(mapName) || !m_MapKeyValues->LoadFromFile(filesystem, file, "GAME"))
	{
		DevMsg(1, "Error! CMapOverview::SetMap: couldn't load file %s.\n", file);
		// With -1 DrawMap draws no image, while players and objects are still drawn over the
		// background.
		m_nMapTextureID = -1;
		return;
	}
	panex::ISurface* surface = panex::GetSurface();
	const char* material = m_MapKeyValues->GetString("material");
	m_nMapTextureID = surface ? surface->CreateTextureId() : -1;
	int wide = 0, tall = 0;
	if (surface)
	{
		surface->BindTextureFile(m_nMapTextureID, material, 1, false);
		surface->GetTextureSize(m_nMapTextureID, wide, tall);
	}
	// Without a surface both sizes stay 0 and would pass as square, so the surface is tested on
	// its own.
	if (!surface || wide != tall)
	{
		DevMsg(1, "Error! CMapOverview::SetMap: map image must be a square.\n");
		m_nMapTextureID = -1;
		return;
	}
	const OverviewDescription description = ReadOverviewDescription(m_MapKeyValues);
	m_MapOrigin = description.origin;
	m_fMapScale = description.scale;
	m_bRotateMap = description.rotate;
	m_fFullZoom = description.zoom;
	// Stops a zoom still running from the previous map; the trail time of 0 lets UpdateTracks take
	// its next point at once.
	m_fZoomSpeed = 0.0f;
	m_fNextTrailUpdate = 0.0f;
}

// World y grows upwards and map y downwards, hence the minus. With origin (-2000, 3000) and scale
// 5, the world point (-1000, 2000) becomes (200, 200). The scale must not be zero.
Vector2D CMapOverview::WorldToMap(const Vector& world)
{
	return Vector2D((world.x - m_MapOrigin.x) / m_fMapScale, -(world.y - m_MapOrigin.y) / m_fMapScale);
}

void CMapOverview::SetZoom(float zoom, float seconds)
{
	// Exactly -1 asks for the map's own full zoom, or 1 without a map image. Other values are held
	// within 0.5 to 5, and the negated test also catches a NaN, which fails every comparison.
	if (zoom == -1.0f)
		zoom = m_nMapTextureID != -1 ? m_fFullZoom : 1.0f;
	else if (!(zoom >= 0.5f))
		zoom = 0.5f;
	else if (zoom > 5.0f)
		zoom = 5.0f;
	m_fZoom = zoom;
	if (seconds <= 0.0f)
	{
		m_fCurrentZoom = zoom;
		m_fZoomSpeed = 0.0f;
	}
	else
	{
		// Going from 1 to 3 in one second gives a speed of 2 per second; UpdateZoom multiplies it
		// by the frame time.
		m_fZoomSpeed = std::fabs(m_fCurrentZoom - zoom) / seconds;
	}
	// The allowed centre depends on the zoom, so it has to be worked out again.
	SetCenter(m_ViewOrigin);
}

void CMapOverview::UpdateZoom(float frameTime)
{
	if (m_fZoomSpeed <= 0.0f || m_fCurrentZoom == m_fZoom)
		return;
	const float step = m_fZoomSpeed * frameTime;
	// The last step lands exactly on the target; otherwise the zoom would swing around it and the
	// equality test above would not end the movement.
	if (std::fabs(m_fZoom - m_fCurrentZoom) <= step)
		m_fCurrentZoom = m_fZoom;
	else
		m_fCurrentZoom += m_fZoom > m_fCurrentZoom ? step : -step;
}

void CMapOverview::SetCenter(const Vector2D& mapPosition)
{
	// Keeps the position as given for DrawCenter, while m_MapCenter below may be held back from
	// the map's edge.
	m_ViewOrigin = mapPosition;
	// At full zoom or below the map stays centred, whatever is followed.
	if (m_fCurrentZoom <= m_fFullZoom)
	{
		m_MapCenter = Vector2D(512.0f, 512.0f);
		return;
	}
	// At zoom z the panel's height shows kMapSize / z of the map, so half of that is the nearest
	// the centre may come to an edge. At zoom 2 the margin is a quarter of the map.
	const float margin = kMapSize / (2.0f * m_fCurrentZoom);
	m_MapCenter.x = std::clamp(mapPosition.x, margin, kMapSize - margin);
	m_MapCenter.y = std::clamp(mapPosition.y, margin, kMapSize - margin);
}

Vector2D CMapOverview::MapToPanel(const Vector2D& mapPosition)
{
	int wide = 0, tall = 0;
	GetSize(wide, tall);
	Vector2D offset = mapPosition - m_MapCenter;
	float turn = 0.0f;
	// Turns the map so that the view direction points up. A yaw of 90 already does and gives 0; a
	// yaw of 0 looks along map x, and the turn of -90 takes the offset (1, 0) to (0, -1), which is
	// up on the panel. Following the view takes precedence over a rotated map.
	if (m_bFollowAngle)
		turn = m_fViewAngle - 90.0f;
	else if (m_bRotateMap)
		turn = 90.0f;
	if (turn != 0.0f)
	{
		const float radians = turn * 3.14159265f / 180.0f;
		const float c = std::cos(radians), s = std::sin(radians);
		offset = Vector2D(offset.x * c - offset.y * s, offset.x * s + offset.y * c);
	}
	// The height scales both axes, so the map stays square in a wide panel; at zoom 1 it fills the
	// height.
	const float scale = m_fCurrentZoom / kMapSize * static_cast<float>(tall);
	return Vector2D(offset.x * scale + wide / 2.0f, offset.y * scale + tall / 2.0f);
}

// --- modes and layout -------------------------------------------------------------------------

void CMapOverview::SetMode(int mode)
{
	// Speed 0 makes UpdateSizeAndPosition jump to the target. The branches below set 1000 pixels
	// per second only when the map was already on, so a map just switched on appears in place.
	m_fResizeSpeed = 0.0f;
	if (mode == MAP_MODE_OFF)
	{
		if (m_pViewPort)
			m_pViewPort->ShowPanel(this, false);
		else
			SetVisible(false);
	}
	else if (mode == MAP_MODE_SMALL)
	{
		if (m_nMode != MAP_MODE_OFF)
			m_fResizeSpeed = 1000.0f;
		// Starts from the whole map and closes in on the local player within a second.
		m_fCurrentZoom = 1.0f;
		SetZoom(3.0f, 1.0f);
		C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
		SetFollowEntity(local ? local->entindex() : 0);
		if (m_pViewPort)
			m_pViewPort->ShowPanel(this, true);
		else
			SetVisible(true);
	}
	else if (mode == MAP_MODE_LARGE)
	{
		if (m_nMode != MAP_MODE_OFF)
			m_fResizeSpeed = 1000.0f;
		SetZoom(-1.0f, 0.5f);
		SetFollowEntity(0);
		if (m_pViewPort)
			m_pViewPort->ShowPanel(this, true);
		else
			SetVisible(true);
	}
	// Has to follow the branches, which test the previous mode, and precede the layout, which
	// reads the new one.
	m_nMode = mode;
	UpdateSizeAndPosition(0.0f);
}

void CMapOverview::LayoutTarget(int& x, int& y, int& wide, int& tall)
{
	const int screenWide = ScreenWidth(), screenTall = ScreenHeight();
	CSpectatorGUI* bars = GetSpectatorGUI();
	const bool barsShown = bars && bars->IsVisible();
	if (m_nMode == MAP_MODE_SMALL)
	{
		// On a 640 by 480 screen the small map is 160 by 120 at x 478, y 2. The margin of 2 grows
		// with the screen height, and a visible top bar pushes the map down.
		wide = screenWide / 4;
		tall = static_cast<int>(wide * 0.7501875f);
		x = screenWide - wide - screenTall * 2 / 480;
		y = screenTall * 2 / 480 + (barsShown ? bars->GetTopBarHeight() : 0);
	}
	else
	{
		x = 0;
		y = barsShown ? bars->GetTopBarHeight() : 0;
		wide = screenWide;
		tall = screenTall - y - (barsShown ? bars->GetBottomBarHeight() : 0);
	}
}

void CMapOverview::UpdateSizeAndPosition(float frameTime)
{
	if (m_nMode != MAP_MODE_SMALL && m_nMode != MAP_MODE_LARGE)
		return;
	int tx = 0, ty = 0, tw = 0, tt = 0;
	LayoutTarget(tx, ty, tw, tt);
	if (m_fResizeSpeed <= 0.0f)
	{
		SetBounds(tx, ty, tw, tt);
		return;
	}
	int x = 0, y = 0, w = 0, t = 0;
	GetBounds(x, y, w, t);
	const int step = static_cast<int>(m_fResizeSpeed * frameTime);
	// Moves a value towards its target by at most one step without passing it; a value that has
	// arrived stays, so the speed need not be reset.
	auto approach = [step](int from, int to) { return from < to ? std::min(from + step, to) : std::max(from - step, to); };
	SetBounds(approach(x, tx), approach(y, ty), approach(w, tw), approach(t, tt));
}

// --- players and objects ------------------------------------------------------------------------

void CMapOverview::SetPlayerPositions(int index, const Vector& position, const QAngle& angle)
{
	// The index counts from 0, one less than the entity index.
	if (index < 0 || index >= kMaxPlayers)
		return;
	m_Players[index].position = position;
	m_Players[index].angle = angle;
}

CMapOverview::MapPlayer* CMapOverview::FindPlayerByUserID(int userid)
{
	for (MapPlayer& player : m_Players)
		if (player.userid == userid)
			return &player;
	return nullptr;
}

// The pointer leads into m_Objects and is good only until an object is added or removed.
CMapOverview::MapObject* CMapOverview::FindObject(int objectID)
{
	for (MapObject& object : m_Objects)
		if (object.objectID == objectID)
			return &object;
	return nullptr;
}

int CMapOverview::TextureForIcon(const char* icon)
{
	if (!icon)
		return -1;
	// One texture per icon name is kept, so objects sharing an icon share its ID. Without a
	// surface nothing is stored, and a later call tries again.
	for (const auto& known : m_TextureIDs)
		if (known.first == icon)
			return known.second;
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return -1;
	const int id = surface->CreateTextureId();
	surface->BindTextureFile(id, icon, 1, false);
	m_TextureIDs.emplace_back(icon, id);
	return id;
}

int CMapOverview::AddObject(const char* icon, int entityIndex, float lifetime)
{
	MapObject object;
	object.objectID = m_ObjectCounterID++;
	object.index = entityIndex;
	object.icon = TextureForIcon(icon);
	object.size = m_flIconSize;
	// A lifetime of 5 at time 100 ends at 105; zero or less stores -1, which UpdateObjects does
	// not expire.
	object.endtime = lifetime > 0.0f ? ClientCurTime() + lifetime : -1.0f;
	m_Objects.push_back(object);
	return object.objectID;
}

void CMapOverview::SetObjectIcon(int objectID, const char* icon, float size)
{
	if (MapObject* object = FindObject(objectID))
	{
		object->icon = TextureForIcon(icon);
		object->size = size;
	}
}

void CMapOverview::SetObjectText(int objectID, const char* text, Color color)
{
	if (MapObject* object = FindObject(objectID))
	{
		// Longer text is cut to the field, and null empties it. The colour also serves the status
		// bar in DrawObjects.
		std::snprintf(object->name, sizeof(object->name), "%s", text ? text : "");
		object->color = color;
	}
}

// DrawIcon shows a bar for values from 0 to 1, so a value outside that range hides it.
void CMapOverview::SetObjectStatus(int objectID, float value)
{
	if (MapObject* object = FindObject(objectID))
		object->status = value;
}

void CMapOverview::SetObjectPosition(int objectID, const Vector& position, const QAngle& angle)
{
	// For an object tied to an entity, UpdateObjects replaces this position in the next frame
	// while the entity is found.
	if (MapObject* object = FindObject(objectID))
	{
		object->position = position;
		object->angle = angle;
	}
}

void CMapOverview::RemoveObject(int objectID)
{
	m_Objects.erase(std::remove_if(m_Objects.begin(), m_Objects.end(),
								   [objectID](const MapObject& o) { return o.objectID == objectID; }),
					m_Objects.end());
}

bool CMapOverview::CanPlayerBeSeen(const MapPlayer& player)
{
	C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
	// The local player is left out here, so no icon, name or trail is drawn for him.
	if (!local || player.index == local->entindex())
		return false;
	// A viewer on team 0 or 1 sees the others whatever mp_forcecamera says, but players on those
	// teams are hidden from a viewer on a playing team.
	if (local->m_iTeamNum == 0 || local->m_iTeamNum == 1)
		return true;
	if (player.team == 0 || player.team == 1)
		return false;
	switch (ForceCamera())
	{
	case 0:
		return true;
	case 1:
		return player.team == local->m_iTeamNum;
	default:
		return false;
	}
}

bool CMapOverview::CanPlayerHealthBeSeen(const MapPlayer& player)
{
	C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
	if (!local)
		return false;
	if (local->m_iTeamNum == 0 || local->m_iTeamNum == 1)
		return true;
	return ForceCamera() == 0 || player.team == local->m_iTeamNum;
}

// --- the frame ----------------------------------------------------------------------------------

void CMapOverview::UpdateFollowEntity()
{
	C_BaseEntity* followed = m_nFollowEntity ? ClientEntityList().GetBaseEntity(m_nFollowEntity) : nullptr;
	// Without an entity to follow the view rests on the middle of the map at angle 0.
	if (!followed)
	{
		SetCenter(Vector2D(512.0f, 512.0f));
		SetAngle(0.0f);
		return;
	}
	const Vector position = followed->EyePosition();
	const QAngle angles = followed->EyeAngles();
	if (m_nFollowEntity >= 1 && m_nFollowEntity <= kMaxPlayers)
		SetPlayerPositions(m_nFollowEntity - 1, position, angles);
	SetCenter(WorldToMap(position));
	SetAngle(angles.y);
}

void CMapOverview::UpdateObjects()
{
	const float now = ClientCurTime();
	// Expired objects go first, so the loop below does not look up entities for them. An object
	// whose entity is not found keeps its last position.
	m_Objects.erase(std::remove_if(m_Objects.begin(), m_Objects.end(),
								   [now](const MapObject& o) { return o.endtime > 0.0f && o.endtime < now; }),
					m_Objects.end());
	for (MapObject& object : m_Objects)
		if (object.index)
			if (C_BaseEntity* entity = ClientEntityList().GetBaseEntity(object.index))
			{
				object.position = entity->GetAbsOrigin();
				object.angle = entity->GetAbsAngles();
			}
}

void CMapOverview::UpdatePlayers()
{
	for (int i = 0; i < kMaxPlayers; ++i)
	{
		MapPlayer& player = m_Players[i];
		const int slot = i + 1;
		player.index = slot;
		if (g_PR && g_PR->IsConnected(slot))
		{
			// A dead player counts as health 0, which keeps him out of UpdateTracks and
			// DrawMapPlayers.
			player.health = g_PR->IsAlive(slot) ? g_PR->GetHealth(slot) : 0;
			const int team = g_PR->GetTeam(slot);
			if (team != player.team)
			{
				player.team = team;
				if (team >= 0 && team < kMaxTeams)
				{
					player.icon = m_TeamIcons[team];
					player.color = m_TeamColors[team];
				}
			}
		}
		auto* entity = dynamic_cast<C_BasePlayer*>(ClientEntityList().GetBaseEntity(slot));
		// A dormant entity gets no updates from the server, so its last known position stays on
		// the map.
		if (entity && !entity->IsDormant())
		{
			player.position = entity->EyePosition();
			player.angle = entity->EyeAngles();
		}
	}
}

void CMapOverview::UpdateTracks()
{
	if (m_fWorldTime < m_fNextTrailUpdate)
		return;
	// Takes one trail point per second of world time.
	m_fNextTrailUpdate = m_fWorldTime + 1.0f;
	for (MapPlayer& player : m_Players)
	{
		if (player.health <= 0 || player.team <= 1)
			continue;
		// Shifts from the old end, so a point is copied before it is overwritten; entry 0 is the
		// newest. Points are kept in map coordinates, so a trail follows later zooms and turns.
		for (int i = kMaxTrail - 1; i > 0; --i)
			player.trail[i] = player.trail[i - 1];
		player.trail[0] = WorldToMap(player.position);
	}
}

std::vector<CMapOverview::TrackSegment> CMapOverview::TrackSegments(const MapPlayer& player)
{
	std::vector<TrackSegment> segments;
	for (int i = 0; i + 1 < kMaxTrail; ++i)
	{
		const Vector2D& a = player.trail[i];
		const Vector2D& b = player.trail[i + 1];
		// A point at (0, 0) is unset, and the older ones behind it are unset too.
		if ((a.x == 0.0f && a.y == 0.0f) || (b.x == 0.0f && b.y == 0.0f))
			break;
		const Vector2D pa = MapToPanel(a), pb = MapToPanel(b);
		// A jump too long for walking, such as a respawn elsewhere, is left out, but the older
		// segments still follow. Squared lengths save the square root.
		if ((pb - pa).LengthSqr() > kMaxTrackSegment * kMaxTrackSegment)
			continue;
		// Older segments fade: 255 for the newest, 170 at i = 10.
		segments.push_back({pa.x, pa.y, pb.x, pb.y, static_cast<int>(255.0f - 8.5f * i)});
	}
	return segments;
}

void CMapOverview::DrawTracks()
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface || overview_tracks.GetFloat() <= 0.0f)
		return;
	for (const MapPlayer& player : m_Players)
	{
		if (!CanPlayerBeSeen(player))
			continue;
		for (const TrackSegment& segment : TrackSegments(player))
		{
			surface->SetDrawColor(player.color.r(), player.color.g(), player.color.b(), segment.alpha);
			surface->DrawLine(static_cast<int>(segment.x0), static_cast<int>(segment.y0), static_cast<int>(segment.x1),
							  static_cast<int>(segment.y1));
		}
	}
}

void CMapOverview::DrawMap()
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface || m_nMapTextureID < 0)
		return;
	// The corners take the same path as the players, so centre, turn and zoom move the image and
	// the icons together. Their order has to match the texture corners in st.
	const Vector2D corners[4] = {MapToPanel(Vector2D(0, 0)), MapToPanel(Vector2D(kMapSize - 1, 0)),
								 MapToPanel(Vector2D(kMapSize - 1, kMapSize - 1)),
								 MapToPanel(Vector2D(0, kMapSize - 1))};
	panex::SurfaceVertex points[4];
	const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	for (int i = 0; i < 4; ++i)
	{
		points[i].x = corners[i].x;
		points[i].y = corners[i].y;
		points[i].s = st[i][0];
		points[i].t = st[i][1];
	}
	const float alpha = std::clamp(overview_alpha.GetFloat(), 0.0f, 1.0f);
	surface->SetDrawColor(255, 255, 255, static_cast<int>(255.0f * alpha));
	surface->SetTexture(m_nMapTextureID);
	surface->DrawTexturedPolygon(4, points);
}

void CMapOverview::DrawIcon(int icon, float size, const Vector& position, float yaw, float value, Color barColor,
							const char* text, Color textColor)
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	int wide = 0, tall = 0;
	GetSize(wide, tall);
	const Vector2D at = MapToPanel(WorldToMap(position));
	// An icon whose centre lies outside the panel is dropped with its bar and text.
	if (at.x < 0 || at.y < 0 || at.x > wide || at.y > tall)
		return;
	// The size is in map units, so icons grow with the zoom: a size of kMapSize / 32 at zoom 2 in
	// a 480 tall panel gives a radius of 15.
	const float radius = size * m_fCurrentZoom / kMapSize * static_cast<float>(tall) / 2.0f;
	// Yaw runs counterclockwise but panel y points down, hence the minus. When the map follows the
	// view, an icon facing the same way as the view is not turned.
	const float turn = (m_bFollowAngle ? m_fViewAngle - yaw : -yaw) * 3.14159265f / 180.0f;
	const float c = std::cos(turn), s = std::sin(turn);
	panex::SurfaceVertex points[4];
	const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
	for (int i = 0; i < 4; ++i)
	{
		const float dx = corners[i][0] * radius, dy = corners[i][1] * radius;
		points[i].x = at.x + dx * c - dy * s;
		points[i].y = at.y + dx * s + dy * c;
		points[i].s = (corners[i][0] + 1) / 2;
		points[i].t = (corners[i][1] + 1) / 2;
	}
	surface->SetDrawColor(255, 255, 255, 255);
	// Without a texture the bar and text are still drawn.
	if (icon > 0)
	{
		surface->SetTexture(icon);
		surface->DrawTexturedPolygon(4, points);
	}
	int y = static_cast<int>(at.y + radius);
	if (value >= 0.0f && value <= 1.0f && barColor.a() > 0)
	{
		const int x0 = static_cast<int>(at.x - radius);
		surface->SetDrawColor(0, 0, 0, 255);
		surface->FillRect(x0, y, static_cast<int>(at.x + radius), y + 4);
		surface->SetDrawColor(barColor);
		// With a radius of 15 the bar is 30 wide, and a value of 0.5 fills 15 of it over the black
		// ground.
		surface->FillRect(x0, y, x0 + static_cast<int>(value * 2.0f * radius), y + 4);
		y += 5;
	}
	if (text && *text)
	{
		char16_t wide16[32];
		int n = 0;
		// Takes up to 31 characters. The cast to unsigned char keeps bytes above 127 from turning
		// negative and widening to wrong high values.
		for (; text[n] && n < 31; ++n)
			wide16[n] = static_cast<unsigned char>(text[n]);
		wide16[n] = 0;
		int textWide = 0, textTall = 0;
		surface->GetTextSize(m_hIconFont, wide16, textWide, textTall);
		const int x = static_cast<int>(at.x) - textWide / 2;
		surface->SetTextFont(m_hIconFont);
		// The black copy, one pixel to the right, goes first as a shadow under the coloured text.
		surface->SetTextColor(0, 0, 0, 255);
		surface->SetTextPos(x + 1, y);
		surface->PrintText(wide16, n);
		surface->SetTextColor(textColor);
		surface->SetTextPos(x, y);
		surface->PrintText(wide16, n);
	}
}

void CMapOverview::DrawObjects()
{
	for (const MapObject& object : m_Objects)
		DrawIcon(object.icon, object.size, object.position, object.angle.y, object.status, object.color, object.name,
				 object.color);
}

void CMapOverview::DrawMapPlayers()
{
	for (const MapPlayer& player : m_Players)
	{
		if (!CanPlayerBeSeen(player) || player.health <= 0)
			continue;
		// Hidden health is passed as -1 and a hidden name as null, which DrawIcon leaves out;
		// health 75 becomes a bar value of 0.75.
		const bool health = m_bShowHealth && CanPlayerHealthBeSeen(player);
		const bool name = m_bShowNames && CanPlayerNameBeSeen(player);
		DrawIcon(player.icon, m_flIconSize, player.position, player.angle.y, health ? player.health / 100.0f : -1.0f,
				 Color(0, 255, 0, 255), name ? player.name : nullptr, player.color);
	}
}

void CMapOverview::DrawCenter()
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	// Uses the position before SetCenter limits it, so near the map's edge the mark leaves the
	// panel's middle and stays on the followed entity.
	const Vector2D at = MapToPanel(m_ViewOrigin);
	surface->SetDrawColor(255, 0, 0, 255);
	surface->FillRect(static_cast<int>(at.x) - 2, static_cast<int>(at.y) - 2, static_cast<int>(at.x) + 2,
					  static_cast<int>(at.y) + 2);
}

void CMapOverview::Paint()
{
	const float now = ClientCurTime();
	// The first frame has no earlier time, so it counts as 0 and moves nothing.
	const float frameTime = m_fLastFrameTime < 0.0f ? 0.0f : now - m_fLastFrameTime;
	m_fLastFrameTime = now;
	UpdateSizeAndPosition(frameTime);
	// Must precede UpdateFollowEntity, whose SetCenter uses the current zoom for its margin.
	UpdateZoom(frameTime);
	UpdateFollowEntity();
	UpdateObjects();
	UpdatePlayers();
	UpdateTracks();
	// Later calls paint over earlier ones: the map lies at the bottom and the centre mark on top.
	DrawMap();
	DrawTracks();
	DrawObjects();
	DrawMapPlayers();
	DrawCenter();
}

// --- events --------------------------------------------------------------------------------------

void CMapOverview::FireGameEvent(IGameEvent* event)
{
	const char* name = event->GetName();
	if (std::strcmp(name, "game_newmap") == 0)
	{
		SetMap(event->GetString("mapname"));
		return;
	}
	if (std::strcmp(name, "round_start") == 0)
	{
		ResetRound();
		return;
	}
	if (std::strcmp(name, "player_connect") == 0 || std::strcmp(name, "player_info") == 0)
	{
		// This index counts from 0, so the entity slot is one higher.
		const int index = event->GetInt("index");
		if (index < 0 || index >= kMaxPlayers)
			return;
		MapPlayer& player = m_Players[index];
		player.index = index + 1;
		player.userid = event->GetInt("userid");
		std::snprintf(player.name, sizeof(player.name), "%s", event->GetString("name", "unknown"));
		// A new connection clears what the previous player in this entry left; "player_info" keeps
		// trail, team and health.
		if (std::strcmp(name, "player_connect") == 0)
		{
			for (Vector2D& point : player.trail)
				point = Vector2D();
			player.team = 0;
			player.health = 0;
		}
		return;
	}
	// The remaining events name a player by user ID, which a connect or info event must have
	// stored first; an unknown ID is ignored.
	MapPlayer* player = FindPlayerByUserID(event->GetInt("userid"));
	if (!player)
		return;
	if (std::strcmp(name, "player_team") == 0)
	{
		const int team = event->GetInt("team");
		if (team < 0 || team >= kMaxTeams)
			return;
		player->team = team;
		player->icon = m_TeamIcons[team];
		player->color = m_TeamColors[team];
	}
	else if (std::strcmp(name, "player_death") == 0 || std::strcmp(name, "player_spawn") == 0)
	{
		// Clearing the trail on both events keeps a line from being drawn between the place of
		// death and the spawn point.
		player->health = std::strcmp(name, "player_death") == 0 ? 0 : 100;
		for (Vector2D& point : player->trail)
			point = Vector2D();
	}
	else if (std::strcmp(name, "player_disconnect") == 0)
	{
		*player = MapPlayer();
	}
}
