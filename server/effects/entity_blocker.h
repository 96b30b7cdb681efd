#pragma once
// An invisible box that stops box-shaped movement (players, NPCs, and with a
// static physics object physics objects too) while line traces pass through.
#include "server/entity/baseentity.h"

class CEntityBlocker : public CBaseEntity
{
public:
	QV_CLASS(CEntityBlocker, CBaseEntity);

	// Creates and spawns a blocker of that box at the origin; null when creation fails.
	static CEntityBlocker* CreateBlocker(const Vector& origin, const Vector& mins, const Vector& maxs,
										 CBaseEntity* owner = nullptr, bool blockPhysics = false);

	void Spawn() override;
	bool TestCollision(const Ray&, unsigned int, TraceResult&) override { return false; }
};
