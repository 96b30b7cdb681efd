#include "client/gameplay/c_prop_vehicle.h"

#include "client/entry/dt_recv.h"
#include "client/player/c_baseplayer.h"

EXTERN_RECV_TABLE(DT_BaseAnimating);
QV_CLIENT_CLASS_IMPL(C_PropVehicleDriveable, DT_PropVehicleDriveable, CPropVehicleDriveable);
RECV_TABLE_BEGIN(C_PropVehicleDriveable, DT_PropVehicleDriveable)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseAnimating)),
	RecvPropFloat(RECV_MEMBER(m_flThrottle)), RecvPropInt(RECV_MEMBER(m_bEnterAnimOn)),
	RecvPropInt(RECV_MEMBER(m_bExitAnimOn)),
RECV_TABLE_END()

C_PropVehicleDriveable::C_PropVehicleDriveable() = default;
C_PropVehicleDriveable::~C_PropVehicleDriveable() = default;

C_BasePlayer* C_PropVehicleDriveable::PassengerForRole(int role)
{
	// The local player is the only driver the client knows of: his vehicle handle says where he sits.
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (role != 0 || !player || player->GetVehicle() != this)
		return nullptr;
	return player;
}

int C_PropVehicleDriveable::RoleOfPassenger(C_BasePlayer* player)
{
	return player && player == PassengerForRole(0) ? 0 : -1;
}

bool C_PropVehicleDriveable::GetDriverEyes(Vector& origin, QAngle& angles)
{
	const int eyes = LookupAttachment("vehicle_driver_eyes");
	if (eyes > 0 && GetAttachment(eyes, origin, angles))
		return true;
	origin = GetAbsOrigin();
	angles = GetAbsAngles();
	return false;
}

void C_PropVehicleDriveable::SeatViewPosition(int role, Vector* eyeOrigin, QAngle* eyeAngles)
{
	Vector origin;
	QAngle attachmentAngles;
	GetDriverEyes(origin, attachmentAngles);
	SmoothEyePosition(origin, attachmentAngles);
	if (eyeOrigin)
		*eyeOrigin = origin;
	// The driver looks where he turned his own view.
	if (C_BasePlayer* driver = PassengerForRole(role))
		if (eyeAngles)
			*eyeAngles = driver->EyeAngles();
}
