#include "server/player/kr2_player.h"

#include <cstddef>

BEGIN_SEND_TABLE(CKR2PlayerLocalData, DT_KR2Local)
SendPropFloat(SENDINFO(m_flSuitPower), 10, SPROP_UNSIGNED | SPROP_ROUNDUP, 0.0f, 100.0f),
	SendPropBool(SENDINFO(m_bZooming)), SendPropInt(SENDINFO(m_bitsActiveDevices), 3, SPROP_UNSIGNED),
	SendPropInt(SENDINFO(m_iSquadMemberCount)), SendPropInt(SENDINFO(m_iSquadMedicCount)),
	SendPropBool(SENDINFO(m_fSquadInFollowMode)), SendPropBool(SENDINFO(m_bWeaponLowered)),
	SendPropEHandle(SENDINFO(m_hLadder)),
END_SEND_TABLE()
