/*
 * Gives the cannon, the crane and the pod their client behaviour as seats. The receive tables fill
 * in the driver's handle, the enter and exit flags and the exit point, and the shared seat
 * template turns these into the driver's eye through ComputeVehicleDriverView. That blend keeps
 * its state in each seat's view record, which the constructors set up and the data descriptions
 * save. After an update, the crane and the pod compare the present driver with the last one to act
 * once as he enters or leaves.
 */
#include "client/gameplay/c_prop_vehicle_seats.h"

#include <cstddef>

#include "client/entry/c_descfield.h"
#include "client/entry/dt_recv.h"
#include "client/player/c_baseplayer.h"
#include "client/view/clientshadowmgr.h"
#include "shared/entry/usercmd.h"

namespace
{
// The cannon's barrel and the crane's arm reach this far above the body.
constexpr float kTallReach = 660.0f;

// Null when the handle finds no entity, and also when it finds one that is not a player.
C_BasePlayer* PropVehicleSeatsPlayerFromHandle(CHandleBase handle) { return dynamic_cast<C_BasePlayer*>(ClientEntityFromHandle(handle)); }

// A seat's own description: the view record, embedded, over its base's.
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
template <class Seat> datadesc_t* SeatDataDescMap(const char* className, datadesc_t* baseMap)
{
	// Static per instantiation, so each seat class has its own table; the class name and base map
	// are taken on the first call only.
	static fielddesc_t fields[] = {
		DescField(FIELD_EMBEDDED, "m_ViewSmoothingData", static_cast<int>(offsetof(Seat, m_ViewSmoothingData)), 1,
				  FDESC_SAVE, static_cast<int>(sizeof(ViewSmoothingData_t)), 0.0f,
				  ViewSmoothingData_t::GetDataDescMap()),
	};
	static datadesc_t map = {fields, 1, className, baseMap, 0, 0, 0};
	return &map;
}
_Pragma("GCC diagnostic pop")
} // namespace

datadesc_t* C_PropCannon::GetDataDescMap()
{
	return SeatDataDescMap<C_PropCannon>("C_PropCannon", C_BaseAnimating::GetDataDescMap());
}
datadesc_t* C_PropCrane::GetDataDescMap()
{
	return SeatDataDescMap<C_PropCrane>("C_PropCrane", C_BaseAnimating::GetDataDescMap());
}
// Chains to C_PhysicsProp, the pod's own base, where the other two chain to C_BaseAnimating; a
// wrong base here would lose inherited fields from the save.
datadesc_t* C_PropVehiclePrisonerPod::GetDataDescMap()
{
	return SeatDataDescMap<C_PropVehiclePrisonerPod>("C_PropVehiclePrisonerPod", C_PhysicsProp::GetDataDescMap());
}

template <class Base> C_BasePlayer* C_SeatVehicle<Base>::PassengerForRole(int role)
{
	return role == 0 ? PropVehicleSeatsPlayerFromHandle(m_hPlayer) : nullptr;
}

template <class Base> int C_SeatVehicle<Base>::RoleOfPassenger(C_BasePlayer* player)
{
	// The null test comes first because an empty seat's handle also gives null, and a null player
	// would otherwise match it as role 0.
	return player && player == PropVehicleSeatsPlayerFromHandle(m_hPlayer) ? 0 : -1;
}

template <class Base> void C_SeatVehicle<Base>::SeatViewPosition(int role, Vector* eyeOrigin, QAngle* eyeAngles)
{
	ComputeVehicleDriverView(PassengerForRole(role), eyeOrigin, eyeAngles, m_bEnterAnimOn, m_bExitAnimOn,
							 m_vecEyeExitEndpoint, m_ViewSmoothingData, SeatFovOutput());
}

// The template's bodies are in this source file, so a seat on another base needs its own
// instantiation here.
template class C_SeatVehicle<C_BaseAnimating>;
template class C_SeatVehicle<C_PhysicsProp>;

EXTERN_RECV_TABLE(DT_BaseAnimating);
EXTERN_RECV_TABLE(DT_PhysicsProp);

QV_CLIENT_CLASS_IMPL(C_PropCannon, DT_PropCannon, CPropCannon);
RECV_TABLE_BEGIN(C_PropCannon, DT_PropCannon)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseAnimating)),
	RecvPropEHandle(RECV_MEMBER(m_hPlayer), RecvProxy_IntToEHandle), RecvPropInt(RECV_MEMBER(m_bEnterAnimOn)),
	RecvPropInt(RECV_MEMBER(m_bExitAnimOn)), RecvPropVector(RECV_MEMBER(m_vecEyeExitEndpoint)),
RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(C_PropCrane, DT_PropCrane, CPropCrane);
RECV_TABLE_BEGIN(C_PropCrane, DT_PropCrane)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseAnimating)),
	RecvPropEHandle(RECV_MEMBER(m_hPlayer), RecvProxy_IntToEHandle), RecvPropInt(RECV_MEMBER(m_bMagnetOn)),
	RecvPropInt(RECV_MEMBER(m_bEnterAnimOn)), RecvPropInt(RECV_MEMBER(m_bExitAnimOn)),
	RecvPropVector(RECV_MEMBER(m_vecEyeExitEndpoint)),
RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(C_PropVehiclePrisonerPod, DT_PropVehiclePrisonerPod, CPropVehiclePrisonerPod);
RECV_TABLE_BEGIN(C_PropVehiclePrisonerPod, DT_PropVehiclePrisonerPod)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_PhysicsProp)),
	RecvPropEHandle(RECV_MEMBER(m_hPlayer), RecvProxy_IntToEHandle), RecvPropInt(RECV_MEMBER(m_bEnterAnimOn)),
	RecvPropInt(RECV_MEMBER(m_bExitAnimOn)), RecvPropVector(RECV_MEMBER(m_vecEyeExitEndpoint)),
RECV_TABLE_END()

C_PropCannon::C_PropCannon() { SetFixedSeatViewDefaults(m_ViewSmoothingData, this); }

void C_PropCannon::GetRenderBounds(Vector& mins, Vector& maxs)
{
	C_BaseAnimating::GetRenderBounds(mins, maxs);
	// Added to what the base has just written, so the base call must come first; a top of 40
	// becomes 700, and mins stays as it was.
	maxs.y += kTallReach;
}

C_PropCrane::C_PropCrane() { SetFixedSeatViewDefaults(m_ViewSmoothingData, this); }

void C_PropCrane::GetRenderBounds(Vector& mins, Vector& maxs)
{
	C_BaseAnimating::GetRenderBounds(mins, maxs);
	maxs.y += kTallReach;
}

void C_PropCrane::PostDataUpdate(DataUpdateKind updateType)
{
	C_BaseAnimating::PostDataUpdate(updateType);
	const bool driven = PropVehicleSeatsPlayerFromHandle(m_hPlayer) != nullptr;
	const bool wasDriven = ClientEntityFromHandle(m_hLastDriver) != nullptr;
	// Acts only on the change: saving again while driven would overwrite the old direction with
	// the straight-down one, leaving nothing to restore.
	if (driven && !wasDriven)
	{
		// From the cab the load below must show its shadow right under it.
		m_vecSavedShadowDir = ClientShadowMgr()->GetShadowDirection();
		ClientShadowMgr()->SetShadowDirection(Vector(0.0f, 0.0f, -1.0f));
	}
	else if (!driven && wasDriven)
	{
		ClientShadowMgr()->SetShadowDirection(m_vecSavedShadowDir);
	}
}

C_PropVehiclePrisonerPod::C_PropVehiclePrisonerPod() { SetPrisonerPodViewDefaults(m_ViewSmoothingData, this); }

// When the driver has just gone, clears the mark of a running animation so that it does not carry
// over to the next one.
void C_PropVehiclePrisonerPod::PostDataUpdate(DataUpdateKind updateType)
{
	C_PhysicsProp::PostDataUpdate(updateType);
	if (!PropVehicleSeatsPlayerFromHandle(m_hPlayer) && ClientEntityFromHandle(m_hLastDriver))
		m_ViewSmoothingData.bWasRunningAnim = false;
}

void C_PropVehiclePrisonerPod::AdjustCommandView(int, CUserCmd* cmd)
{
	if (!cmd)
		return;
	static const float kYawLimits[2] = {-60.0f, 60.0f};
	static const float kPitchLimits[2] = {-90.0f, 38.0f};
	// Limits are relative to the seat: with the seat at yaw 180, a command yaw of 100 is 80 off
	// and becomes 120. Roll has no limits and passes through.
	ClampAnglesToSeat(this, kYawLimits, kPitchLimits, nullptr, cmd->viewAngles);
}
