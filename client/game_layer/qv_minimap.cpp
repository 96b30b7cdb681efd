/*
 * Draws the HUD map panel and registers the two networked entities that belong to it. The
 * constructor reserves texture ids and subscribes to events; FireGameEvent then checks the
 * reference points, binds the picture and configures m_Transform, and DrawMap returns at once
 * until that has succeeded. Positions go from world units to map pixels to the panel through
 * m_Transform and m_DrawRect, which ApplySchemeSettings fills in. Texture, draw colour and text
 * colour are state of the shared surface that the drawing helpers leave changed, so the draw
 * colour is set again before each picture.
 */
#include "client/game_layer/qv_minimap.h"

#include <cmath>
#include <cstring>
#include <typeinfo>

#include "platform/brodel0/dbg.h"
#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_clickables.h"
#include "client/panex/toolkit.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

QV_CLIENT_CLASS_IMPL(CQVminimapInfo, DT_MinimapInfo, QVMinimapInfo);
RECV_TABLE_BEGIN(CQVminimapInfo, DT_MinimapInfo)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropString(RECV_MEMBER_TABLE(m_ImagePath), 4), RecvPropInt(RECV_MEMBER(m_MapA_x)),
	RecvPropInt(RECV_MEMBER(m_MapA_y)), RecvPropInt(RECV_MEMBER(m_MapB_x)), RecvPropInt(RECV_MEMBER(m_MapB_y)),
	RecvPropInt(RECV_MEMBER(m_WorldA_x)), RecvPropInt(RECV_MEMBER(m_WorldA_y)), RecvPropInt(RECV_MEMBER(m_WorldB_x)),
	RecvPropInt(RECV_MEMBER(m_WorldB_y)), RecvPropFloat(RECV_MEMBER(m_Zoom)), RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(CQVminimapMarker, DT_MinimapMarker, QVMinimapMarker);
RECV_TABLE_BEGIN(CQVminimapMarker, DT_MinimapMarker)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropString(RECV_MEMBER_TABLE(m_text), 4), RECV_TABLE_END()

namespace
{
constexpr float kMinimapDegreesToRadians = 3.14159265358979f / 180.0f;

// Returns -1 without a surface, and then leaves wide and tall untouched. The size is written only
// when both pointers are given.
int LoadTexture(const char* file, bool filtered, int* wide = nullptr, int* tall = nullptr)
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return -1;
	const int id = surface->CreateTextureId();
	surface->BindTextureFile(id, file, filtered ? 1 : 0, false);
	if (wide && tall)
		surface->GetTextureSize(id, *wide, *tall);
	return id;
}

// A positive angle turns +x towards +y: (1, 0) by 90 degrees gives (0, 1). That is
// counter-clockwise in the world, where DrawCone uses it, but clockwise on the panel, where y
// grows downwards and ArrowCorners uses it.
QVMapPoint Rotated(float x, float y, float degrees)
{
	const float c = std::cos(degrees * kMinimapDegreesToRadians), s = std::sin(degrees * kMinimapDegreesToRadians);
	return {x * c - y * s, x * s + y * c};
}
} // namespace

CQVMinimap::CQVMinimap(panex::Panel* parent) : QVFrame(nullptr, "minimap")
{
	SetParent(parent);
	SetKeyboardInputEnabled(false);
	SetMouseInputEnabled(false);
	SetProportional(false);
	SetSizeable(false);
	SetMoveable(false);
	// The toolkit's frame keeps no byte options to set.
	SetVisible(true);
	SetAlpha(255);
	SetPaintBackgroundEnabled(true);
	if (panex::IScheme* schemes = panex::GetSchemeManager())
		if (panex::ISchemeData* scheme = schemes->GetSchemeData(GetScheme()))
			m_hFont = scheme->GetFont("DefaultSmall", false);
	// Only an id is reserved here. FireGameEvent binds a file to it, and the same id is reused for
	// each later picture.
	m_iMapTexture = panex::GetSurface() ? panex::GetSurface()->CreateTextureId() : -1;
	int wide, tall;
	m_iArrowTexture = LoadTexture("ui/minimap_arrow", true, &wide, &tall);
	m_iBlipTexture = LoadTexture("ui/blip", true, &wide, &tall);
	m_iGreenTexture = LoadTexture("ui/frustum_green", true, &wide, &tall);
	m_iRedTexture = LoadTexture("ui/frustum_red", true, &wide, &tall);
	if (gameeventmanager)
	{
		gameeventmanager->AddListener(this, "minimap_trigger", true);
		gameeventmanager->AddListener(this, "game_newmap", false);
	}
	if (panex::IScheme* schemes = panex::GetSchemeManager())
		SetScheme(schemes->LoadSchemeFromFile("resource/MirefoldScheme.res", "MirefoldScheme"));
	if (panex::IPanex* core = panex::GetCore())
		core->AddTickSignal(GetPanelHandle(), 100);
	DevMsg("Minimap has been constructed\n");
	m_iFrameTexture = LoadTexture("ui/hud_frame", false);
}

CQVMinimap::~CQVMinimap()
{
	// The manager was handed this pointer in the constructor, so it must be withdrawn here, or a
	// later event would call into a destroyed panel.
	if (gameeventmanager)
		gameeventmanager->RemoveListener(this);
}

void CQVMinimap::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	QVFrame::ApplySchemeSettings(scheme);
	int screenWide, screenTall;
	ScreenSize(screenWide, screenTall);
	const int wide = Scaled(132), tall = Scaled(128);
	const int x = Scaled(18);
	// Works out to the screen height less Scaled(132). The panel is Scaled(128) tall, so a small
	// gap stays below it.
	const int y = static_cast<int>(screenTall / 480.0 * 480.0 - Scaled(132));
	// Drawing uses the panel's own coordinates, so this rectangle starts at zero, while
	// m_ScreenRect holds the screen position followed by width and height, not right and bottom.
	m_DrawRect = {0, 0, wide, tall};
	m_ScreenRect[0] = x;
	m_ScreenRect[1] = y;
	m_ScreenRect[2] = wide;
	m_ScreenRect[3] = tall;
	SetBounds(x, y, wide, tall);
}

void CQVMinimap::FireGameEvent(IGameEvent* event)
{
	if (!event || strcmp(event->GetName(), "minimap_trigger") != 0)
		return;
	const char* image = event->GetString("imagepath", "");
	const QVMapPoint worldA{static_cast<float>(event->GetInt("worldA_x")), static_cast<float>(event->GetInt("worldA_y"))};
	const QVMapPoint worldB{static_cast<float>(event->GetInt("worldB_x")), static_cast<float>(event->GetInt("worldB_y"))};
	const QVMapPoint mapA{static_cast<float>(event->GetInt("mapA_x")), static_cast<float>(event->GetInt("mapA_y"))};
	const QVMapPoint mapB{static_cast<float>(event->GetInt("mapB_x")), static_cast<float>(event->GetInt("mapB_y"))};
	// Checked before the picture is loaded, so a refused event keeps the old picture too.
	QVMinimapTransform trial;
	// A picture size of 1 by 1 is enough for the check: the height shifts both flipped map points
	// equally, so their distance, and with it the scale, does not depend on it.
	if (!trial.Configure(worldA, worldB, mapA, mapB, 1, 1))
	{
		Warning("Minimap: ignoring \"minimap_trigger\" for \"%s\": world points (%g, %g) and (%g, %g) give no scale\n",
				image, worldA.x, worldA.y, worldB.x, worldB.y);
		return;
	}
	int wide = 0, tall = 0;
	if (panex::ISurface* surface = panex::GetSurface(); surface && m_iMapTexture >= 0)
	{
		surface->BindTextureFile(m_iMapTexture, image, 1, false);
		surface->GetTextureSize(m_iMapTexture, wide, tall);
	}
	// Must follow the binding above, because the real height is needed to flip the map points' y.
	// Without a surface the size stays 0 by 0 and MapToUV answers (-1, -1).
	m_Transform.Configure(worldA, worldB, mapA, mapB, wide, tall);
}

QVMapPoint CQVMinimap::MapToPanel(QVMapPoint map) const
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	// With no local player the window is centred on the world's origin.
	const Vector origin = player ? player->GetAbsOrigin() : Vector(0, 0, 0);
	return m_Transform.MapToPanel(map, {origin.x, origin.y}, m_DrawRect);
}

void CQVMinimap::ArrowCorners(float centreX, float centreY, float yaw, QVMapPoint corners[4])
{
	const float half = 12.0f;
	const QVMapPoint square[4] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
	for (int i = 0; i < 4; ++i)
	{
		// The arrow picture points up, which matches yaw 90, so that yaw gives no turn. At yaw 0
		// the turn is +90 degrees: the top left corner (-12, -12) moves to (12, -12) and the arrow
		// points right.
		const QVMapPoint turned = Rotated(square[i].x, square[i].y, -(yaw - 90.0f));
		corners[i] = {centreX + turned.x, centreY + turned.y};
	}
}

// Draws a 10 by 10 pixel square around the point in the current draw colour, which the caller sets
// first. The surface is not checked here; DrawMap has done so before calling.
void CQVMinimap::DrawBlip(QVMapPoint point)
{
	panex::ISurface* surface = panex::GetSurface();
	const int x = static_cast<int>(point.x), y = static_cast<int>(point.y);
	surface->SetTexture(m_iBlipTexture);
	surface->DrawTexturedRect(x - 5, y - 5, x + 5, y + 5);
}

void CQVMinimap::DrawLabel(int x, int y, bool centred, const char* text)
{
	panex::ISurface* surface = panex::GetSurface();
	// Leaves an empty string to measure and print when there is no localizer, instead of the
	// previous label's text.
	m_LabelBuffer[0] = 0;
	if (panex::ILocalize* localize = panex::GetLocalize())
		localize->ConvertNarrowToWide(text, m_LabelBuffer, sizeof(m_LabelBuffer));
	int wide = 0, tall = 0;
	surface->GetTextSize(m_hFont, m_LabelBuffer, wide, tall);
	if (centred)
		x -= wide / 2;
	// Comes after centring and before the box is drawn, so that box and text move together. Font
	// and text colour are the caller's to set.
	QVMinimapTransform::ClampLabel(x, y, wide, tall, m_DrawRect);
	surface->SetDrawColor(0, 0, 0, 128);
	surface->FillRect(x - 4, y - 2, x + wide + 4, y + tall + 2);
	surface->SetTextPos(x, y);
	int length = 0;
	while (m_LabelBuffer[length])
		++length;
	surface->PrintText(m_LabelBuffer, length);
}

void CQVMinimap::DrawCone(CQVGuard* guard, QVMapPoint guardPoint)
{
	const Vector& look = guard->GetLookDirection();
	const Vector& origin = guard->GetAbsOrigin();
	QVMapPoint ends[2];
	const float halfAngles[2] = {-guard->GetFieldOfView() / 2.0f, guard->GetFieldOfView() / 2.0f};
	for (int i = 0; i < 2; ++i)
	{
		QVMapPoint edge = Rotated(look.x, look.y, halfAngles[i]);
		const float length = std::hypot(edge.x, edge.y);
		// The look direction's flat part gets shorter as the guard looks up or down, so each edge
		// is brought to unit length before it is stretched to 1.3 times the view distance. A zero
		// length is left alone to avoid dividing by zero.
		const float reach = guard->GetViewDistance() * 1.3f;
		if (length > 0.0f)
			edge = {edge.x / length * reach, edge.y / length * reach};
		ends[i] = ClampToPanel(MapToPanel(m_Transform.WorldToMap({origin.x + edge.x, origin.y + edge.y})));
	}
	// The cone's colour is its picture's: red or green, translucent.
	panex::ISurface* surface = panex::GetSurface();
	surface->SetTexture(guard->SeesPlayer() ? m_iRedTexture : m_iGreenTexture);
	surface->SetDrawColor(255, 255, 255, 255);
	// World y points up and panel y down, so ends[1], turned by the positive half angle, comes
	// first to keep the corners clockwise on screen, as in DrawArrow.
	const panex::SurfaceVertex cone[3] = {{guardPoint.x, guardPoint.y, 0.0f, 0.0f},
										  {ends[1].x, ends[1].y, 0.0f, 1.0f},
										  {ends[0].x, ends[0].y, 1.0f, 0.0f}};
	surface->DrawTexturedPolygon(3, cone);
}

void CQVMinimap::DrawArrow()
{
	QAngle view(0, 0, 0);
	if (engine)
		engine->GetViewAngles(view);
	QVMapPoint corners[4];
	// MapToPanel puts the player in the middle of the rectangle, so the arrow needs no position of
	// its own. Without an engine the yaw stays 0.
	ArrowCorners((m_DrawRect.left + m_DrawRect.right) / 2.0f, (m_DrawRect.top + m_DrawRect.bottom) / 2.0f, view.y,
				 corners);
	panex::ISurface* surface = panex::GetSurface();
	surface->SetTexture(m_iArrowTexture);
	surface->SetDrawColor(255, 255, 255, 255);
	// Listed in the same order as the corners, so the picture turns with the square.
	const float coords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	panex::SurfaceVertex arrow[4];
	for (int i = 0; i < 4; ++i)
		arrow[i] = {corners[i].x, corners[i].y, coords[i][0], coords[i][1]};
	surface->DrawTexturedPolygon(4, arrow);
}

void CQVMinimap::DrawMap()
{
	panex::ISurface* surface = panex::GetSurface();
	if (!m_Transform.IsConfigured() || !surface)
		return;
	// Set ahead of the texture check because the error label below needs the font too.
	surface->SetTextFont(m_hFont);
	if (m_iMapTexture < 0)
	{
		surface->SetTextColor(255, 0, 0, 255);
		DrawLabel(20, 20, false, "Could not load overview map texture, blame Halvo!");
		return;
	}
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	const Vector& origin = player->GetAbsOrigin();
	const QVMapPoint centre = MapToUV(m_Transform.WorldToMap({origin.x, origin.y}));
	const float z = m_Transform.Zoom();
	// Every picture gets its own colour: left to the label boxes' translucent black (or another
	// panel's colour), the map, blips and the guards' red or green cones would all draw dark.
	surface->SetDrawColor(255, 255, 255, 255);
	surface->SetTexture(m_iMapTexture);
	// The window reaches z to each side of the player in texture coordinates, the same span
	// MapToPanel uses. If the two differed, blips would drift off the places they mark.
	surface->DrawTexturedSubRect(m_DrawRect.left, m_DrawRect.top, m_DrawRect.right, m_DrawRect.bottom, centre.x - z,
								 centre.y - z, centre.x + z, centre.y + z);

	// Lifts a label clear of its blip. With a 12 pixel font the text starts 20 above the point and
	// ends 8 above it; its box reaches 2 lower, to 6 above, while the blip starts 5 above.
	const int lift = surface->GetFontTall(m_hFont) + 8;
	const auto& list = ClientEntityList().BaseEntities();
	for (unsigned short i = list.Head(); i != list.InvalidIndex(); i = list.Next(i))
	{
		C_BaseEntity* entity = list[i];
		const Vector& at = entity->GetAbsOrigin();
		const QVMapPoint q = MapToPanel(m_Transform.WorldToMap({at.x, at.y}));
		// Points on the border count as outside, and the negated form also drops a NaN position. A
		// guard outside the window loses its cone as well as its blip.
		if (!(q.x > m_DrawRect.left && q.x < m_DrawRect.right && q.y > m_DrawRect.top && q.y < m_DrawRect.bottom))
			continue;
		const int labelX = static_cast<int>(q.x), labelY = static_cast<int>(q.y) - lift;
		// The typeid comparisons match the exact class only, so a class derived from CQVNpc or
		// CQVGuard gets no blip through them. Items go through dynamic_cast, which accepts derived
		// classes too.
		const std::type_info& type = typeid(*entity);
		if (type == typeid(CQVNpc))
		{
			const char* name = static_cast<CQVNpc*>(entity)->GetProperName();
			// These placeholder names hide the character entirely, blip included.
			if (strcmp(name, "Unnamed NPC") == 0 || strcmp(name, ".") == 0)
				continue;
			surface->SetTextColor(255, 255, 255, 255);
			surface->SetDrawColor(255, 255, 255, 255);
			DrawBlip(q);
			DrawLabel(labelX, labelY, true, name);
		}
		else if (type == typeid(CQVGuard))
		{
			// Drawn before the blip so that the guard's mark stays on top of the cone.
			DrawCone(static_cast<CQVGuard*>(entity), q);
			surface->SetDrawColor(255, 255, 255, 255);
			DrawBlip(q);
		}
		else if (CQVItem* item = dynamic_cast<CQVItem*>(entity); item && item->ShowsInMinimap())
		{
			surface->SetTextColor(255, 255, 0, 255);
			surface->SetDrawColor(255, 255, 0, 255);
			DrawBlip(q);
			const char* display = item->GetIcon(3);
			DrawLabel(labelX, labelY, true, display[0] ? display : item->GetIcon(2));
		}
	}
	// Comes after the entities so that no blip or label covers the player; the frame follows last
	// and lies over everything.
	DrawArrow();
	surface->SetDrawColor(255, 255, 255, 255);
	surface->SetTexture(m_iFrameTexture);
	surface->DrawTexturedSubRect(m_DrawRect.left, m_DrawRect.top, m_DrawRect.right, m_DrawRect.bottom, 0.056640625f,
								 0.0f, 0.46875f, 0.390625f);
}
