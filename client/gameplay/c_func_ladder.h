#pragma once
// A useable ladder as the client knows it from the server: its two mount
// points and the list of every live ladder, which the player's predicted
// movement searches as the server's does. Never drawn, never solid.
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

	// The mount points in world space: the local origin plus the stored point, through the move parent.
	Vector TopMountPoint() const { return ToWorld(m_vecPlayerMountPositionTop); }
	Vector BottomMountPoint() const { return ToWorld(m_vecPlayerMountPositionBottom); }
	bool IsFake() const { return m_bFakeLadder; }

	Vector m_vecLadderDir;
	Vector m_vecPlayerMountPositionTop;
	Vector m_vecPlayerMountPositionBottom;
	bool m_bDisabled = false;
	bool m_bFakeLadder = false;

private:
	Vector ToWorld(const Vector& point) const;
};
