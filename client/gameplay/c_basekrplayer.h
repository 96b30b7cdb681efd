#pragma once
// The base game's player on the client, the class the server's player arrives
// as: the game's own local data, the sprint flag, a field-of-view floor, the
// weapon-drop command, the ladder exit, and steering that slides the local
// player's commands around nearby NPCs instead of stopping against them.
#include "client/player/c_baseplayer.h"
#include "shared/movement/ladder_move.h"


// What only the owner's client receives of the game's player ("DT_KR2Local").
class C_KR2PlayerLocalData
{
public:
	// The ladder held and the ladder-move record, predicted with the player's movement.
	virtual datadesc_t* GetPredictionDescMap();
	virtual void NoteChanged() {}

	float m_flSuitPower = 0.0f;
	uint8_t m_bZooming = 0;
	int32_t m_bitsActiveDevices = 0;
	int32_t m_iSquadMemberCount = 0;
	int32_t m_iSquadMedicCount = 0;
	uint8_t m_fSquadInFollowMode = 0;
	uint8_t m_bWeaponLowered = 0;
	CHandleBase m_hLadder;
	LadderMove_t m_LadderMove;
};

class C_BaseKRPlayer : public C_BasePlayer
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_KR2_Player);
	static const char* ClassName() { return "C_BaseKRPlayer"; }

	// Asks the server to drop the weapon in hand.
	void DropPrimaryWeapon() override;
	// The player's part of a command, then the steering around NPCs unless it drives something.
	void CreateMove(float inputSampleTime, CUserCmd* cmd) override;
	// The common field of view plus the zoom, never below the floor (5 in single player, else "default_fov").
	float GetFOV() const override;
	bool IsZooming() const { return m_KR2Local.m_bZooming != 0; }
	bool IsZoomedIn() const override { return IsZooming(); }
	bool IsSprinting() const { return m_fIsSprinting != 0; }
	int ActiveSuitDevices() const override { return m_KR2Local.m_bitsActiveDevices; }
	// Off the ladder: walking again, with no ladder.
	void ExitLadder() override;
	void OnDataChanged(DataUpdateKind updateType) override;
	// The body stands upright whatever the eyes look at: drawn with no pitch, then turned back.
	int DrawModel(int flags) override;
	// The ladder held and the slide onto it or off it are predicted with the rest of the movement.
	datadesc_t* GetPredictionDescMap() override;

	// Adds to the command's forward and side moves a push away from nearby moving NPCs.
	void AvoidNPCs(float frameTime, CUserCmd* cmd);
	void SetZoomTarget(float target, float duration);
	float CurrentZoomOffset() const;

	C_KR2PlayerLocalData m_KR2Local;
	uint8_t m_fIsSprinting = 0;

private:
	mutable float m_flZoomStart = 0.0f;
	float m_flZoomEnd = 0.0f;
	float m_flZoomRate = 0.0f;
	float m_flZoomStartTime = 0.0f;
};
