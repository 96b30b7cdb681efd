// The player getting into and out of a vehicle's seat.
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entitylist.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_base.h"
#include "shared/entity/entity_consts.h"
#include "shared/movement/player_consts.h"

namespace
{
constexpr int kPlayerVehicleCollisionGroupPlayer = 5;
constexpr int kCollisionGroupInVehicle = 10;
} // namespace

// Null both on foot and when the stored handle no longer resolves, so callers test one result for
// either case.
IServerVehicle* CBasePlayer::GetVehicle()
{
	CBaseEntity* vehicle = m_hVehicle.Get();
	return vehicle ? vehicle->GetServerVehicle() : nullptr;
}

// A player on foot counts as using standard weapons; in a seat the vehicle decides by the role
// held.
bool CBasePlayer::UsingStandardWeaponsInVehicle()
{
	IServerVehicle* vehicle = GetVehicle();
	return !vehicle || vehicle->IsPassengerUsingStandardWeapons(vehicle->GetPassengerRole(this));
}

// The refusals come first: a missing vehicle, a taken seat or a weapon that will not holster
// returns false before the player's movement, parent or seat is changed.
bool CBasePlayer::GetInVehicle(IServerVehicle* vehicle, int role)
{
	if (!vehicle || vehicle->GetPassenger(role))
		return false;
	CBaseEntity* vehicleEntity = vehicle->GetVehicleEnt();
	if (!vehicle->IsPassengerUsingStandardWeapons(role))
	{
		CBaseCombatWeapon* weapon = GetActiveWeapon();
		if (weapon && !weapon->Holster())
			return false;
		SetLocal(m_Local.m_iHideHUD, m_Local.m_iHideHUD | static_cast<int32_t>(HIDEHUD_WEAPONSELECTION));
	}
	if (!vehicle->IsPassengerVisible(role))
		AddEffects(EFFECTF_NODRAW);
	ViewPunchReset(0.0f);
	SetAbsVelocity(vec3_origin);
	SetMoveType(MOVETYPE_NOCLIP);

	Vector start = GetAbsOrigin();
	QAngle startAngles = GetAbsAngles();
	vehicle->GetPassengerStartPoint(role, &start, &startAngles);
	SetAbsOrigin(start);
	SetAbsAngles(startAngles);
	// Parented after the absolute position is set, so the player rides at the seat's offset from
	// the vehicle.
	SetParent(vehicleEntity);
	SetCollisionGroup(kCollisionGroupInVehicle);
	RemoveFlag(FL_DUCKING);
	// Someone who got in ducked must sit at the standing view height, so the duck flag, view
	// offset and timer are reset together.
	SetViewOffset(g_gameRules ? g_gameRules->GetViewVectors()->m_vView : GetViewOffset());
	SetLocal(m_Local.m_bDucked, false);
	SetLocal(m_Local.m_bDucking, false);
	SetLocal(m_Local.m_flDucktime, 0.0f);

	vehicle->SetPassenger(role, this);
	m_hVehicle = vehicleEntity;
	NetworkStateChanged();
	if (g_pNotify)
		g_pNotify->ReportNamedEvent(this, "PlayerEnteredVehicle");
	OnVehicleStart();
	return true;
}

// An exit point equal to vec3_origin means none was given, and the vehicle is then asked for the
// point and angles.
void CBasePlayer::LeaveVehicle(const Vector& exitPoint, const QAngle& exitAngles)
{
	IServerVehicle* vehicle = GetVehicle();
	if (!vehicle)
		return;
	// Read while the player still holds the seat; the same role empties it at the end, after
	// m_hVehicle has been cleared.
	const int role = vehicle->GetPassengerRole(this);
	SetParent(nullptr);

	Vector point = exitPoint;
	QAngle angles = exitAngles;
	if (point == vec3_origin)
	{
		point = GetAbsOrigin();
		angles = GetAbsAngles();
		vehicle->GetPassengerExitPoint(role, &point, &angles);
	}
	OnVehicleEnd(point);
	SetAbsOrigin(point);
	SetAbsAngles(angles);
	SetAbsVelocity(vec3_origin);
	pl.v_angle = QAngle(angles.x, angles.y, 0.0f);
	pl.fixangle = 1;

	SetLocal(m_Local.m_iHideHUD, m_Local.m_iHideHUD & ~static_cast<int32_t>(HIDEHUD_WEAPONSELECTION));
	RemoveEffects(EFFECTF_NODRAW);
	UpdateTransmitState();
	SetMoveType(MOVETYPE_WALK);
	SetCollisionGroup(kPlayerVehicleCollisionGroupPlayer);
	m_hVehicle = nullptr;
	NetworkStateChanged();

	vehicle->SetPassenger(role, nullptr);

	// A dead player leaves the seat too, but no weapon is deployed.
	if (GetLifeState() == LIFESTATE_ALIVE)
	{
		CBaseCombatWeapon* weapon = GetActiveWeapon();
		if (weapon && !weapon->IsWeaponVisible())
		{
			weapon->Deploy();
			ShowCrosshair(true);
		}
	}
}
