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
