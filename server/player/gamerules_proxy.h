#pragma once
// The entity that carries the rules' networked fields to the clients. A map
// places it; at most one exists at a time.
#include "server/entity/baseentity.h"

class CGameRulesProxy : public CBaseEntity
{
public:
	DECLARE_CLASS(CGameRulesProxy, CBaseEntity);

	CGameRulesProxy();
	~CGameRulesProxy() override;

	// Never carried across a level transition.
	int ObjectCaps() override;

	// The proxy of the level, or null.
	static CGameRulesProxy* Current();
};
