/*
 * Runs the client side of a vehicle that a player can drive: its driver changes, camera, aim
 * limits, shadow and HUD. Around each network update the old driver handle is kept and compared
 * with the new one, and that comparison starts or stops the per-frame think that refreshes the
 * shadow. The seat methods know a single role, 0, for the driver. The HUD method draws a gun
 * crosshair and two warning icons, whose pulse advances by one step per draw.
 */
#include "client/gameplay/c_prop_vehicle.h"

#include <cstddef>

#include "brodel1/convar/convar.h"
#include "client/entry/c_descfield.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/hud/hud.h"
#include "client/player/c_baseplayer.h"
#include "client/view/clientshadowmgr.h"
#include "client/view/clientthinklist.h"
#include "client/view/viewrender_state.h"
#include "shared/entry/usercmd.h"

// Keeps the driver's command pitch within the seat's reach.
ConVar r_VehicleViewClamp("r_VehicleViewClamp", "1", 0x4000);

namespace
{
// Hidden (0x20) or shadowless (0x10) entities cast nothing.
constexpr int kNoShadowEffects = 0x10 | 0x20;
constexpr int kInterpolateAlways = 2;

// An entity that is not a player counts as no driver, because the cast then gives null.
C_BasePlayer* PlayerFromHandle(CHandleBase handle) { return dynamic_cast<C_BasePlayer*>(ClientEntityFromHandle(handle)); }

void DrawWarningIcon(CHudTexture* icon, int xAt640, int& counter, bool& fading, bool& shown)
{
	const int blue = StepWarningIconPulse(counter, fading, shown);
	// Positions are laid out on a 640 by 480 screen and scaled up: 385 becomes 770 at a width of
	// 1280. The icon is centred on row 467, its height counted in layout units.
	const int x = static_cast<int>(static_cast<float>(ScreenWidth()) / 640.0f * static_cast<float>(xAt640));
	const int y = static_cast<int>(static_cast<float>(ScreenHeight()) / 480.0f *
								   (467.0f - static_cast<float>(icon->Height()) / 2.0f));
	icon->DrawSelf(x, y, Color(0, 0, blue, 255));
}
} // namespace

// Gives the icon's blue level and moves the pulse on by one call, so its speed follows the draw
// rate, not the clock. The first call only sets the state and returns 255. After that it falls
// 255, 245 down to 65 in 20 calls, then climbs 55, 65 up to 245 in the next 20, and repeats,
// staying within 55 to 255.
int StepWarningIconPulse(int& counter, bool& fading, bool& shown)
{
	if (!shown)
	{
		shown = true;
		fading = true;
		counter = 0;
		return 255;
	}
	const int blue = fading ? 255 - 10 * counter : 55 + 10 * counter;
	counter = (counter + 1) % 20;
	if (counter == 0)
		fading = !fading;
	return blue;
}

EXTERN_RECV_TABLE(DT_BaseAnimating);
QV_CLIENT_CLASS_IMPL(C_PropVehicleDriveable, DT_PropVehicleDriveable, CPropVehicleDriveable);
RECV_TABLE_BEGIN(C_PropVehicleDriveable, DT_PropVehicleDriveable)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseAnimating)),
	RecvPropEHandle(RECV_MEMBER(m_hPlayer), RecvProxy_IntToEHandle), RecvPropInt(RECV_MEMBER(m_nSpeed)),
	RecvPropInt(RECV_MEMBER(m_nRPM)), RecvPropFloat(RECV_MEMBER(m_flThrottle)),
	RecvPropInt(RECV_MEMBER(m_nBoostTimeLeft)), RecvPropInt(RECV_MEMBER(m_nHasBoost)),
	RecvPropInt(RECV_MEMBER(m_nScannerDisabledWeapons)), RecvPropInt(RECV_MEMBER(m_nScannerDisabledVehicle)),
	RecvPropInt(RECV_MEMBER(m_bEnterAnimOn)), RecvPropInt(RECV_MEMBER(m_bExitAnimOn)),
	RecvPropInt(RECV_MEMBER(m_bUnableToFire)), RecvPropVector(RECV_MEMBER(m_vecEyeExitEndpoint)),
	RecvPropInt(RECV_MEMBER(m_bHasGun)), RecvPropVector(RECV_MEMBER(m_vecGunCrosshair)),
RECV_TABLE_END()

C_PropVehicleDriveable::C_PropVehicleDriveable()
{
	SetDriveableViewDefaults(m_ViewSmoothingData, this);
	// Registered in the vehicle's own map, which GetVarMapping links to the base class's map.
	RegisterInterpVarIn(m_DriveableVarMap, &m_vecGunCrosshair, &m_iv_vecGunCrosshair, kInterpolateAlways);
}

C_PropVehicleDriveable::~C_PropVehicleDriveable() = default;

InterpVarMap* C_PropVehicleDriveable::GetVarMapping()
{
	// The link to the base map is made at the first request, and the flag keeps later calls from
	// repeating it.
	if (!m_DriveableVarMap.m_bInitialized)
	{
		m_DriveableVarMap.m_bInitialized = true;
		m_DriveableVarMap.m_pBaseClassVarMapping = C_BaseAnimating::GetVarMapping();
	}
	return &m_DriveableVarMap;
}

// GCC warns about offsetof on a class that is not standard layout, as one with virtual methods is;
// the warning is silenced for this function alone.
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")

datadesc_t* C_PropVehicleDriveable::GetDataDescMap()
{
	// One static table serves all vehicles. It adds the view smoothing data to the saved fields
	// and chains to the base class's map for the rest.
	static fielddesc_t fields[] = {
		DescField(FIELD_EMBEDDED, "m_ViewSmoothingData",
				  static_cast<int>(offsetof(C_PropVehicleDriveable, m_ViewSmoothingData)), 1, FDESC_SAVE,
				  static_cast<int>(sizeof(ViewSmoothingData_t)), 0.0f, ViewSmoothingData_t::GetDataDescMap()),
	};
	static datadesc_t map = {fields,
							 static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])),
							 "C_PropVehicleDriveable",
							 C_BaseAnimating::GetDataDescMap(),
							 0,
							 0,
							 0};
	return &map;
}

_Pragma("GCC diagnostic pop")

ShadowKind C_PropVehicleDriveable::GetShadowCastType()
{
	if (!GetModel() || IsEffectActive(kNoShadowEffects))
		return SHADOW_CAST_NONE;
	// This shadow is a texture made from the model, which is why ClientThink has to mark it dirty.
	return SHADOW_CAST_RENDER_TO_TEXTURE;
}

void C_PropVehicleDriveable::OnPreDataChanged(DataUpdateKind updateType)
{
	C_BaseAnimating::OnPreDataChanged(updateType);
	// Must be taken before the update overwrites m_hPlayer, or OnDataChanged could not tell that
	// the driver changed.
	m_hLastDriver = m_hPlayer;
}

void C_PropVehicleDriveable::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseAnimating::OnDataChanged(updateType);
	C_BasePlayer* driver = PlayerFromHandle(m_hPlayer);
	C_BaseEntity* lastDriver = ClientEntityFromHandle(m_hLastDriver);
	// Only a change between empty and occupied counts. If one driver directly replaces another and
	// both are still found, neither branch runs and thinking goes on.
	if (driver && !lastDriver)
	{
		DriverEntered(driver);
		SetNextClientThink(CLIENT_THINK_ALWAYS);
	}
	else if (!driver && lastDriver)
	{
		m_ViewSmoothingData.bWasRunningAnim = false;
		SetNextClientThink(CLIENT_THINK_REMOVE);
	}
}

void C_PropVehicleDriveable::ClientThink()
{
	// A driven vehicle moves every frame: its shadow's texture must follow.
	ClientShadowMgr()->MarkEntityShadowDirty(this, true);
}

C_BasePlayer* C_PropVehicleDriveable::PassengerForRole(int role)
{
	return role == 0 ? PlayerFromHandle(m_hPlayer) : nullptr;
}

int C_PropVehicleDriveable::RoleOfPassenger(C_BasePlayer* player)
{
	// The player is tested first so that null does not match an empty seat; -1 means no seat.
	return player && player == PlayerFromHandle(m_hPlayer) ? 0 : -1;
}

void C_PropVehicleDriveable::SeatViewPosition(int role, Vector* eyeOrigin, QAngle* eyeAngles)
{
	// The smoothing data and the field of view are members, so what one call leaves in them is
	// there for the next.
	ComputeVehicleDriverView(PassengerForRole(role), eyeOrigin, eyeAngles, m_bEnterAnimOn, m_bExitAnimOn,
							 m_vecEyeExitEndpoint, m_ViewSmoothingData, &m_flVehicleFOV);
}

void C_PropVehicleDriveable::ClampViewToSeat(const float* yawLimits, const float* pitchLimits,
											 const float* rollLimits, QAngle& angles)
{
	ClampAnglesToSeat(this, yawLimits, pitchLimits, rollLimits, angles);
}

void C_PropVehicleDriveable::AdjustCommandView(int, CUserCmd* cmd)
{
	if (!cmd || !r_VehicleViewClamp.GetInt())
		return;
	// Limits pitch alone. Negative pitch looks up, so the driver gets far more reach upwards than
	// down.
	static const float kPitchLimits[2] = {-85.0f, 25.0f};
	ClampViewToSeat(nullptr, kPitchLimits, nullptr, cmd->viewAngles);
}

void C_PropVehicleDriveable::DrawCrosshairIcon(CHudTexture* icon, const Vector& world, Color color)
{
	Vector screen;
	UTIL_WorldToScreen(world, screen);
	const int width = ScreenWidth();
	const int height = ScreenHeight();
	// Screen coordinates count from the centre, with 1 at the edge: at a width of 1280, 0.5 gives
	// 640 + 0.5 * 641 = 960.5. Height is subtracted because pixel rows grow downwards. Half the
	// icon's size is then taken off to centre it on the point.
	float x = static_cast<float>(width / 2) + 0.5f * (static_cast<float>(width) * screen.x + 1.0f);
	float y = static_cast<float>(height / 2) - 0.5f * (static_cast<float>(height) * screen.y + 1.0f);
	x -= static_cast<float>(icon->Width() / 2);
	y -= static_cast<float>(icon->Height() / 2);
	icon->DrawSelf(static_cast<int>(x), static_cast<int>(y), color);
}

void C_PropVehicleDriveable::DrawVehicleHud()
{
	if (m_bHasGun)
	{
		if (CHudTexture* icon = gHUD.GetIcon("gunhair"))
		{
			DrawCrosshairIcon(icon, m_vecGunCrosshair, m_bUnableToFire ? gHUD.m_clrCaution : gHUD.m_clrNormal);
		}
	}
	// Each warning has its own counter and flags, so the two pulses run independently even though
	// they share one picture. While a warning is off its pulse is not stepped here.
	if (m_nScannerDisabledWeapons)
		if (CHudTexture* icon = gHUD.GetIcon("dmg_bio"))
			DrawWarningIcon(icon, 385, m_iWeaponIconBlink, m_bWeaponIconFading, m_bWeaponIconShown);
	if (m_nScannerDisabledVehicle)
		if (CHudTexture* icon = gHUD.GetIcon("dmg_bio"))
			DrawWarningIcon(icon, 410, m_iVehicleIconBlink, m_bVehicleIconFading, m_bVehicleIconShown);
}
