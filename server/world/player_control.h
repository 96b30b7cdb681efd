#pragma once
// A controller that takes the local player over: "Activate" hides it, keeps the
// player's view, place, movement and weapon, and puts the player, not solid, at
// its own place and facing; "Deactivate" gives all of it back. It also measures,
// one direction per call, how far the nearest clip surface lies around it.
// No map class name is registered for it: nothing places it.
#include "server/animation/basecombatcharacter.h"

class CPlayer_Control : public CBaseCombatCharacter
{
public:
	QV_CLASS(CPlayer_Control, CBaseCombatCharacter);
	DATA_DECLARE();

	static constexpr float kClipSearchDistance = 1600.0f;
	// The direction index that starts a new round of the clip search.
	static constexpr int kClipRoundStart = 5;

	void Precache() override {}
	void Spawn() override;
	bool CreateVPhysics() override;
	int UpdateTransmitState() override;

	// One step of the clip search; answers the nearest distance of the last finished round.
	float MeasureClipDistance();

	void InputActivate(InputData& data);
	void InputDeactivate(InputData& data);
	void InputSetThrust(InputData&) {}
	void InputSetSideThrust(InputData&) {}

	bool IsActive() const { return m_bActive; }
	int GetClipTraceDirection() const { return m_nPClipTraceDir; }
	float GetCurrentMinClipDistance() const { return m_flCurrMinClipDist; }
	float GetLastMinClipDistance() const { return m_flLastMinClipDist; }

private:
	bool m_bActive = false;
	int32_t m_nPClipTraceDir = 0;
	float m_flCurrMinClipDist = 0.0f;
	float m_flLastMinClipDist = 0.0f;
	int32_t m_nSaveFOV = 0;
	Vector m_vSaveOrigin;
	QAngle m_vSaveAngles;
	int32_t m_nSaveMoveType = 0;
	int32_t m_nSaveMoveCollide = 0;
	Vector m_vSaveViewOffset;
	EHANDLE m_pSaveWeapon; // kept as a handle, so a save never holds a stale address
};
