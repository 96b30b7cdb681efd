#pragma once
// The entity that carries the rules' networked fields to the clients. A map
// places it; at most one exists at a time.
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"

class CGameRulesProxy : public CBaseEntity
{
public:
	QV_CLASS(CGameRulesProxy, CBaseEntity);
	QV_SERVER_CLASS();

	CGameRulesProxy();
	~CGameRulesProxy() override;

	// Never carried across a level transition.
	int ObjectCaps() override;
	// Sent to every client, always (from its spawn on: it has no edict while it is constructed).
	int UpdateTransmitState() override;
	void Spawn() override;

	// The proxy of the level, or null.
	static CGameRulesProxy* Current();
};
