#pragma once
// A useable ladder as the client knows it: from the server, or made from the
// map's text as "func_useableladder". Its two mount points and the list of every
// live ladder are what the player's predicted movement searches, as the
// server's does. Never drawn, never solid. Its dismount points stay the
// server's: on the client the list is always empty.
#include <vector>

#include "brodel1/containers/utlvector.h"
#include "client/entry/c_baseentity.h"

class C_FuncLadder : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	static const char* ClassName() { return "C_FuncLadder"; }

	C_FuncLadder();
	~C_FuncLadder() override;

	static int LadderCount();
	static C_FuncLadder* LadderAt(int index);
	// Every live ladder, in creation order. The list itself lives until the library unloads, past
	// the entity list that releases the last ladders then.
	static std::vector<C_FuncLadder*>& s_LadderList;

	// Not drawn, not solid, and the mount points settled onto what they stand on.
	void Spawn() override;
	// Keys of the map text ("point0", "point1", "StartDisabled") through the data description.
	bool KeyValue(const char* key, const char* value) override;
	datadesc_t* GetDataDescMap() override;

	// Stores the two points (as given), puts the higher one on top, and lowers each
	// onto a floor up to 4 units below it, unless the standing hull starts in solid there.
	void SettleMountPoints(const Vector& top, const Vector& bottom);

	// The mount points in world space: the local origin plus the stored point, through the move parent.
	Vector TopMountPoint() const { return ToWorld(m_vecPlayerMountPositionTop); }
	Vector BottomMountPoint() const { return ToWorld(m_vecPlayerMountPositionBottom); }
	Vector LadderAxis() const
	{
		const Vector top = TopMountPoint();
		return top - BottomMountPoint();
	}
	int DismountCount() const { return m_Dismounts.Count(); }
	// The dismount point's entity; null out of range or for a handle that no longer resolves.
	C_BaseEntity* DismountAt(int index) const;
	bool IsFake() const { return m_bFakeLadder; }

	Vector m_vecLadderDir;
	CUtlVector<CHandleBase> m_Dismounts;
	Vector m_vecPlayerMountPositionTop;
	Vector m_vecPlayerMountPositionBottom;
	bool m_bDisabled = false;
	bool m_bFakeLadder = false;

private:
	Vector ToWorld(const Vector& point) const;
	Vector SettleOnFloor(const Vector& point) const;
};

// Where a server ladder lets the player off; the client only knows it exists.
class C_InfoLadderDismount final : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	static const char* ClassName() { return "C_InfoLadderDismount"; }
};
