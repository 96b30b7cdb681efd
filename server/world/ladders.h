#pragma once
// A useable ladder: an invisible segment between two mount points, with the
// dismount points found near it, kept in one list for the player movement.
#include <vector>

#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"

class CFuncLadder : public CBaseEntity
{
public:
	QV_CLASS(CFuncLadder, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CFuncLadder();
	~CFuncLadder() override;

	void Spawn() override;
	void Activate() override;
	// Sent to every client though never drawn: each client's movement climbs it too.
	int UpdateTransmitState() override;
	// Both mount hulls, the ladder's bounds and a box at each dismount point.
	void DrawDebugGeometryOverlays() override;

	static int GetLadderCount();
	static CFuncLadder* GetLadder(int index);

	// Top and bottom (swapped when the second is higher), each lifted onto a
	// floor it is sunk into by less than 4 units.
	void SetEndPoints(const Vector& first, const Vector& second);
	Vector GetTopPosition() const { return ToWorld(m_vecPlayerMountPositionTop); }
	Vector GetBottomPosition() const { return ToWorld(m_vecPlayerMountPositionBottom); }
	Vector ComputeLadderDir() const { return GetTopPosition() - GetBottomPosition(); }
	int GetDismountCount() const { return static_cast<int>(m_Dismounts.size()); }
	CBaseEntity* GetDismount(int index) const;
	bool IsFakeLadder() const { return m_bFakeLadder; }
	bool IsEnabled() const { return !m_bDisabled; }
	// The player is the outputs' activator, the ladder their caller.
	// The ladder is the activator and the climber the caller.
	void PlayerGotOn(CBaseEntity* player) { m_OnPlayerGotOnLadder.FireOutput(this, player); }
	void PlayerGotOff(CBaseEntity* player) { m_OnPlayerGotOffLadder.FireOutput(this, player); }

	void InputEnable(InputData&) { m_bDisabled = false; }
	void InputDisable(InputData&) { m_bDisabled = true; }

	Vector m_vecPlayerMountPositionTop;
	Vector m_vecPlayerMountPositionBottom;
	Vector m_vecLadderDir;
	std::vector<EHANDLE> m_Dismounts;
	bool m_bDisabled = false;
	bool m_bFakeLadder = false;
	COutputEvent m_OnPlayerGotOnLadder;
	COutputEvent m_OnPlayerGotOffLadder;

private:
	Vector ToWorld(const Vector& offset) const;
	void FindNearbyDismountPoints();
};

// The invisible box that holds the goal of a player's slide onto or off a
// ladder while the slide runs, so nothing else takes the spot.
class CReservePlayerSpot : public CBaseEntity
{
public:
	QV_CLASS(CReservePlayerSpot, CBaseEntity);

	void Spawn() override;
	// A new box over mins..maxs at goal, owned by owner; valid tells whether the owner's
	// hull fits there (or 1 unit higher). The box is made either way.
	static CReservePlayerSpot* ReserveSpot(CBaseEntity* owner, const Vector& goal, const Vector& mins,
										   const Vector& maxs, bool& valid);
};
