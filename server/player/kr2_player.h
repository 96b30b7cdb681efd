#pragma once
// The base game's player, under the game layer's player. Its suit, sprint,
// zoom, flashlight, squad and ladder behaviour come with the base game's
// weapons and player; for now it carries what the game layer's player builds
// on: its local data record (sent to its own client) and the sprint flag.
#include "server/entity/ehandle.h"
#include "server/player/player.h"

// What only the player's own client receives of the base game's player.
struct CKR2PlayerLocalData
{
	float m_flSuitPower = 0.0f;
	bool m_bZooming = false;
	int32_t m_bitsActiveDevices = 0;
	int32_t m_iSquadMemberCount = 0;
	int32_t m_iSquadMedicCount = 0;
	bool m_fSquadInFollowMode = false;
	bool m_bWeaponLowered = false;
	EHANDLE m_hLadder;
};

class CKR2_Player : public CBasePlayer
{
public:
	DECLARE_CLASS(CKR2_Player, CBasePlayer);

	CKR2PlayerLocalData m_KR2Local;
	bool m_fIsSprinting = false;
};

EXTERN_SEND_TABLE(DT_KR2Local);
