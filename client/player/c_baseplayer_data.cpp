// The player's networked data: its tables, the local player, the field of
// view, and what each network update does.
#include <algorithm>
#include <cstddef>

#include "brodel1/convar/convar.h"
#include "client/entities/c_soundscape.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/client_util.h"
#include "client/hud/hud.h"
#include "client/hud/hud_history_resource.h"
#include "client/hud/weapon_selection.h"
#include "client/player/c_baseplayer.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/iclientvehicle.h"
#include "client/view/clientthinklist.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/iclientrender.h"
#include "shared/gameplay/weapon_parse.h"

ConVar default_fov("default_fov", "75", 0x4000);
ConVar zoom_sensitivity_ratio("zoom_sensitivity_ratio", "1.0", 0,
							  "Additional mouse sensitivity scale factor applied when FOV is zoomed in.");

C_BasePlayer* C_BasePlayer::s_pLocalPlayer = nullptr;

// The map's "player" is the client's player too.
QV_ENTITY_FACTORY(player, C_BasePlayer);

EXTERN_RECV_TABLE(DT_BaseCombatCharacter);

namespace
{
// A new field of view starts its blend from the one in effect now.
void RecvProxy_FOV(const RecvProxyInput* data, void* object, void* out)
{
	CPlayerLocalData* local = static_cast<CPlayerLocalData*>(object);
	const int value = data->m_Value.m_Int;
	if (value != local->m_iFOV)
	{
		if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
			local->m_iFOVStart = static_cast<int>(player->GetFOV());
		else
			local->m_iFOVStart = local->m_iFOV ? local->m_iFOV : default_fov.GetInt();
		local->m_flFOVTime = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	}
	local->m_iFOV = value;
}

// A new default makes the next change immediate.
void RecvProxy_DefaultFOV(const RecvProxyInput* data, void* object, void*)
{
	CPlayerLocalData* local = static_cast<CPlayerLocalData*>(object);
	if (data->m_Value.m_Int != local->m_iDefaultFOV)
		local->m_flFOVRate = 0.0f;
	local->m_iDefaultFOV = data->m_Value.m_Int;
}

// The velocity arrives one axis at a time; only a changed axis goes through the
// setter, which keeps the absolute velocity in step.
template <int Axis> void RecvProxy_LocalVelocityAxis(const RecvProxyInput* data, void* object, void*)
{
	C_BaseEntity* player = static_cast<C_BasePlayer*>(object);
	Vector velocity = player->GetLocalVelocity();
	if (velocity[Axis] == data->m_Value.m_Float)
		return;
	velocity[Axis] = data->m_Value.m_Float;
	player->SetLocalVelocity(velocity);
}

// A colour arrives as 32 bits.
void RecvProxy_Color(const RecvProxyInput* data, void*, void* out)
{
	*static_cast<uint32_t*>(out) = static_cast<uint32_t>(data->m_Value.m_Int);
}
} // namespace

#define LOCAL_OFFSET(field) static_cast<int>(offsetof(CPlayerLocalData, field))

RECV_TABLE_BEGIN(CPlayerLocalData, DT_Local)
RecvPropInt(RECV_MEMBER_ARRAY(m_chAreaBits)), RecvPropArray(32, 1, "m_chAreaBits"), RecvPropInt(RECV_MEMBER(m_iHideHUD)),
	RecvPropInt(RECV_MEMBER(m_iFOV), 0, RecvProxy_FOV), RecvPropFloat(RECV_MEMBER(m_flFOVRate)),
	RecvPropInt(RECV_MEMBER(m_iDefaultFOV), 0, RecvProxy_DefaultFOV), RecvPropInt(RECV_MEMBER(m_bDucked)),
	RecvPropInt(RECV_MEMBER(m_bDucking)), RecvPropInt(RECV_MEMBER(m_bInDuckJump)), RecvPropFloat(RECV_MEMBER(m_flDucktime)),
	RecvPropFloat(RECV_MEMBER(m_flDuckJumpTime)), RecvPropFloat(RECV_MEMBER(m_flJumpTime)),
	RecvPropFloat(RECV_MEMBER(m_flFallVelocity)), RecvPropVector(RECV_MEMBER(m_vecClientBaseVelocity)),
	RecvPropVector(RECV_MEMBER(m_vecPunchAngle)), RecvPropVector(RECV_MEMBER(m_vecPunchAngleVel)),
	RecvPropInt(RECV_MEMBER(m_bDrawViewmodel)), RecvPropInt(RECV_MEMBER(m_bWearingSuit)), RecvPropInt(RECV_MEMBER(m_bPoisoned)),
	RecvPropFloat(RECV_MEMBER(m_flStepSize)), RecvPropInt(RECV_MEMBER(m_bAllowAutoMovement)),
	RecvPropInt("m_skybox3d.scale", LOCAL_OFFSET(m_skybox3d.scale)),
	RecvPropVector("m_skybox3d.origin", LOCAL_OFFSET(m_skybox3d.origin)),
	RecvPropInt("m_skybox3d.area", LOCAL_OFFSET(m_skybox3d.area)),
	RecvPropInt("m_skybox3d.fog.enable", LOCAL_OFFSET(m_skybox3d.fog.enable), 1),
	RecvPropInt("m_skybox3d.fog.blend", LOCAL_OFFSET(m_skybox3d.fog.blend), 1),
	RecvPropVector("m_skybox3d.fog.dirPrimary", LOCAL_OFFSET(m_skybox3d.fog.dirPrimary)),
	RecvPropInt("m_skybox3d.fog.colorPrimary", LOCAL_OFFSET(m_skybox3d.fog.colorPrimary), 4, 0, RecvProxy_Color),
	RecvPropInt("m_skybox3d.fog.colorSecondary", LOCAL_OFFSET(m_skybox3d.fog.colorSecondary), 4, 0, RecvProxy_Color),
	RecvPropFloat("m_skybox3d.fog.start", LOCAL_OFFSET(m_skybox3d.fog.start)),
	RecvPropFloat("m_skybox3d.fog.end", LOCAL_OFFSET(m_skybox3d.fog.end)),
	RecvPropInt("m_fog.enable", LOCAL_OFFSET(m_fog.enable), 1),
	RecvPropInt("m_fog.blend", LOCAL_OFFSET(m_fog.blend), 1),
	RecvPropVector("m_fog.dirPrimary", LOCAL_OFFSET(m_fog.dirPrimary)),
	RecvPropInt("m_fog.colorPrimary", LOCAL_OFFSET(m_fog.colorPrimary), 4, 0, RecvProxy_Color),
	RecvPropInt("m_fog.colorSecondary", LOCAL_OFFSET(m_fog.colorSecondary), 4, 0, RecvProxy_Color),
	RecvPropFloat("m_fog.start", LOCAL_OFFSET(m_fog.start)), RecvPropFloat("m_fog.end", LOCAL_OFFSET(m_fog.end)),
	RecvPropFloat("m_fog.farz", LOCAL_OFFSET(m_fog.farz)),
	RecvPropVector("m_audio.localSound[0]", LOCAL_OFFSET(m_audio.localSound[0])),
	RecvPropVector("m_audio.localSound[1]", LOCAL_OFFSET(m_audio.localSound[1])),
	RecvPropVector("m_audio.localSound[2]", LOCAL_OFFSET(m_audio.localSound[2])),
	RecvPropVector("m_audio.localSound[3]", LOCAL_OFFSET(m_audio.localSound[3])),
	RecvPropVector("m_audio.localSound[4]", LOCAL_OFFSET(m_audio.localSound[4])),
	RecvPropVector("m_audio.localSound[5]", LOCAL_OFFSET(m_audio.localSound[5])),
	RecvPropVector("m_audio.localSound[6]", LOCAL_OFFSET(m_audio.localSound[6])),
	RecvPropVector("m_audio.localSound[7]", LOCAL_OFFSET(m_audio.localSound[7])),
	RecvPropInt("m_audio.soundscapeIndex", LOCAL_OFFSET(m_audio.soundscapeIndex)),
	RecvPropInt("m_audio.localBits", LOCAL_OFFSET(m_audio.localBits)),
	RecvPropEHandle("m_audio.ent", LOCAL_OFFSET(m_audio.ent), 4, RecvProxy_IntToEHandle),
	RECV_TABLE_END()

	// What only the player's own client receives (the server sends it to no other).
	RECV_TABLE_BEGIN(C_BasePlayer, DT_LocalPlayerExclusive)
		RecvPropDataTable(RECV_MEMBER_TABLE(m_Local), 0, &REFERENCE_RECV_TABLE(DT_Local)),
	RecvPropFloat("m_vecViewOffset[0]", static_cast<int>(offsetof(C_BasePlayer, m_vecViewOffset))),
	RecvPropFloat("m_vecViewOffset[1]", static_cast<int>(offsetof(C_BasePlayer, m_vecViewOffset) + sizeof(float))),
	RecvPropFloat("m_vecViewOffset[2]", static_cast<int>(offsetof(C_BasePlayer, m_vecViewOffset) + 2 * sizeof(float))),
	RecvPropFloat(RECV_MEMBER(m_flFriction)),
	RecvPropInternalArray("m_iAmmo", static_cast<int>(offsetof(C_BasePlayer, m_iAmmo)), sizeof(int32_t),
						  C_BaseCombatCharacter::MAX_AMMO_TYPES, RecvPropInt(nullptr, 0, sizeof(int32_t))),
	RecvPropInt(RECV_MEMBER(m_fOnTarget)), RecvPropInt(RECV_MEMBER(m_nTickBase)), RecvPropInt(RECV_MEMBER(m_nNextThinkTick)),
	RecvPropEHandle(RECV_MEMBER(m_hLastWeapon), RecvProxy_IntToEHandle),
	RecvPropEHandle(RECV_MEMBER(m_hGroundEntity), RecvProxy_IntToEHandle),
	RecvPropFloat("m_vecVelocity[0]", 0, 4, 0, RecvProxy_LocalVelocityAxis<0>),
	RecvPropFloat("m_vecVelocity[1]", 0, 4, 0, RecvProxy_LocalVelocityAxis<1>),
	RecvPropFloat("m_vecVelocity[2]", 0, 4, 0, RecvProxy_LocalVelocityAxis<2>),
	RecvPropVector(RECV_MEMBER(m_vecBaseVelocity)), RecvPropEHandle(RECV_MEMBER_ARRAY(m_hViewModel), RecvProxy_IntToEHandle),
	RecvPropArray(2, sizeof(CHandleBase), "m_hViewModel"),
	RecvPropEHandle(RECV_MEMBER(m_hConstraintEntity), RecvProxy_IntToEHandle),
	RecvPropVector(RECV_MEMBER(m_vecConstraintCenter)), RecvPropFloat(RECV_MEMBER(m_flConstraintRadius)),
	RecvPropFloat(RECV_MEMBER(m_flConstraintWidth)), RecvPropFloat(RECV_MEMBER(m_flConstraintSpeedFactor)),
	RecvPropFloat(RECV_MEMBER(m_flDeathTime)), RecvPropInt(RECV_MEMBER(m_nWaterLevel)),
	RecvPropFloat(RECV_MEMBER(m_flLaggedMovementValue)),
	RECV_TABLE_END()

		QV_CLIENT_CLASS_IMPL(C_BasePlayer, DT_BasePlayer, CBasePlayer);
RECV_TABLE_BEGIN(C_BasePlayer, DT_BasePlayer)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseCombatCharacter)),
	RecvPropDataTable("localdata", 0, 0, &REFERENCE_RECV_TABLE(DT_LocalPlayerExclusive)),
	RecvPropDataTable(RECV_MEMBER_TABLE(pl), 0, &REFERENCE_RECV_TABLE(DT_PlayerState)),
	RecvPropEHandle(RECV_MEMBER(m_hVehicle), RecvProxy_IntToEHandle), RecvPropInt(RECV_MEMBER(m_MoveType)),
	RecvPropInt(RECV_MEMBER(m_iHealth)), RecvPropInt(RECV_MEMBER(m_intCameraZone)), RecvPropInt(RECV_MEMBER(m_lifeState)),
	RecvPropFloat(RECV_MEMBER(m_flMaxspeed)), RecvPropInt(RECV_MEMBER(m_fFlags)), RecvPropInt(RECV_MEMBER(m_iObserverMode)),
	RecvPropEHandle(RECV_MEMBER(m_hObserverTarget), RecvProxy_IntToEHandle),
	RecvPropEHandle(RECV_MEMBER_ARRAY(m_hObserverViewModel), RecvProxy_IntToEHandle),
	RecvPropArray(2, sizeof(CHandleBase), "m_hObserverViewModel"), RecvPropString(RECV_MEMBER(m_szLastPlaceName)),
	RECV_TABLE_END()

		C_BasePlayer::~C_BasePlayer()
{
	if (s_pLocalPlayer == this)
		s_pLocalPlayer = nullptr;
}

void C_BasePlayer::SetGroundEntity(C_BaseEntity* ground)
{
	m_hGroundEntity = ground ? ground->GetRefEHandle() : CHandleBase();
	if (ground)
		AddFlag(FL_ONGROUND);
	else
		RemoveFlag(FL_ONGROUND);
}

float C_BasePlayer::GetFOV() const
{
	float fov = static_cast<float>(m_Local.m_iFOV);
	// A seat may have a view of its own when the player has none.
	if (fov == 0.0f)
	{
		if (IClientVehicle* vehicle = GetVehicle())
			vehicle->SeatFieldOfView(fov);
	}
	if (fov == 0.0f)
		fov = static_cast<float>(default_fov.GetInt());
	// A zoom eases from where it started along a smooth step.
	if (fov != static_cast<float>(m_Local.m_iFOVStart) && m_Local.m_flFOVRate > 0.0f && g_engineGlobals)
	{
		const float t = (g_engineGlobals->curtime - m_Local.m_flFOVTime) / m_Local.m_flFOVRate;
		if (t >= 1.0f)
		{
			// The change is over: a clock that later falls back before its end blends no more.
			m_Local.m_iFOVStart = static_cast<int>(fov);
			return fov;
		}
		const float start = static_cast<float>(m_Local.m_iFOVStart);
		return start + (3.0f * t * t - 2.0f * t * t * t) * (fov - start);
	}
	return fov;
}

int C_BasePlayer::GetMinFOV() const { return engine && engine->GetMaxClients() == 1 ? 5 : 75; }

float C_BasePlayer::GetFOVRatio() const
{
	const float fov = GetFOV();
	const float defaultFov = static_cast<float>(m_Local.m_iDefaultFOV);
	if (fov == defaultFov || defaultFov < 0.001f)
		return 1.0f;
	return fov / defaultFov;
}

int C_BasePlayer::AmmoPickups(const int32_t* before, const int32_t* after, AmmoPickup* out, int capacity)
{
	int count = 0;
	for (int type = 0; type < MAX_AMMO_TYPES && count < capacity; ++type)
		if (after[type] > before[type])
			out[count++] = AmmoPickup{type, after[type] - before[type]};
	return count;
}

void C_BasePlayer::OnPreDataChanged(DataUpdateKind updateType)
{
	for (int type = 0; type < MAX_AMMO_TYPES; ++type)
		m_iOldAmmo[type] = m_iAmmo[type];
	C_BaseCombatCharacter::OnPreDataChanged(updateType);
}

void C_BasePlayer::OnDataChanged(DataUpdateKind updateType)
{
	if (IsLocalPlayer())
		SetPredictionEligible(true);
	C_BaseCombatCharacter::OnDataChanged(updateType);
	// What was received may change how the player is drawn (its render mode, the camera's
	// third-person switch) where no setter sees it.
	if (!IsLocalPlayer())
	{
		m_nLastAmmoPickups = 0;
		UpdateVisibility();
		return;
	}
	// The areas the server says the player can see into bound what the view draws.
	if (render)
		render->SetAreaBits(m_Local.m_chAreaBits, static_cast<int>(sizeof(m_Local.m_chAreaBits)));
	// The ammunition gains go to the pickup history, but not those of a weapon that tells its own.
	m_nLastAmmoPickups = AmmoPickups(m_iOldAmmo, m_iAmmo, m_LastAmmoPickups, MAX_AMMO_TYPES);
	auto* history = m_nLastAmmoPickups ? dynamic_cast<CHudHistoryResource*>(gHUD.FindElement("CHudHistoryResource"))
									   : nullptr;
	for (int i = 0; history && i < m_nLastAmmoPickups; ++i)
		if (!HasNoAmmoPickupWeapon(m_LastAmmoPickups[i].type))
			history->AddAmmoToHistory(m_LastAmmoPickups[i].type, m_LastAmmoPickups[i].amount);
	UpdateVisibility();
}

bool C_BasePlayer::HasNoAmmoPickupWeapon(int ammoType) const
{
	// The first weapon that uses the type speaks for it.
	const FileWeaponInfo_t* info = WeaponHudResource::GetWeaponInfoForAmmo(ammoType);
	return info && (info->m_iFlags & ITEM_FLAG_NOAMMOPICKUPS);
}

void C_BasePlayer::UpdateMouseSensitivity() const
{
	// A zoomed view turns slower, by the share of the default view it shows.
	const int fov = static_cast<int>(std::max(GetFOV(), static_cast<float>(GetMinFOV())));
	const ConVar* sensitivity = cvar ? cvar->FindVar("sensitivity") : nullptr;
	const float base = sensitivity ? sensitivity->GetFloat() : 0.0f;
	if (gHUD.m_flMouseSensitivityFactor != 0.0f)
		gHUD.m_flMouseSensitivity = gHUD.m_flMouseSensitivityFactor * base;
	else if (fov == default_fov.GetInt() || default_fov.GetInt() == 0)
		gHUD.m_flMouseSensitivity = 0.0f;
	else
		gHUD.m_flMouseSensitivity =
			static_cast<float>(fov) / default_fov.GetFloat() * zoom_sensitivity_ratio.GetFloat() * base;
}

void C_BasePlayer::PostDataUpdate(DataUpdateKind updateType)
{
	C_BaseCombatCharacter::PostDataUpdate(updateType);
	// Footsteps and the flashlight are looked at every frame.
	if (updateType == UPDATE_KIND_CREATED)
		SetNextClientThink(CLIENT_THINK_ALWAYS);
	if (engine && entindex() == engine->GetLocalPlayer())
	{
		s_pLocalPlayer = this;
		SetPredictionEligible(true);
		UpdatePredictionState("PostDataUpdate");
		default_fov.SetValueInt(m_Local.m_iDefaultFOV);
		UpdateMouseSensitivity();
		// The first update starts the eyes where the engine looks and the stairs smoothing at the feet.
		if (updateType == UPDATE_KIND_CREATED)
		{
			if (engine)
				engine->GetViewAngles(m_angEyeAngles);
			m_flOldPlayerZ = GetLocalOrigin().z;
		}
		ClientSoundscapeSystem()->UpdateSoundscapeFromAudioParams(m_Local.m_audio);
		return;
	}
	const float elapsed = m_flSimulationTime - m_flLastSimulationTime;
	if (elapsed > 0.0f && updateType != UPDATE_KIND_CREATED)
		SetLocalVelocity((GetLocalOrigin() - m_vecLastOrigin) / elapsed);
	m_vecLastOrigin = GetLocalOrigin();
	m_flLastSimulationTime = m_flSimulationTime;
	// Another player looks where its body faces: an observer in its eyes sees that way.
	m_angEyeAngles = GetLocalAngles();
	m_hViewModel[0] = m_hViewModel[1] = CHandleBase();
}
