#pragma once
// The scoreboard's figures of every player slot, gathered ten times a second
// and sent to every client ("player_manager").
#include "server/entity/baseentity.h"
#include "server/entity/ehandle.h"
#include "server/entity/sendprop.h"

class CPlayerResource : public CBaseEntity
{
public:
	QV_CLASS(CPlayerResource, CBaseEntity);
	QV_SERVER_CLASS();
	DATA_DECLARE();

	static const int kSlots = 33; // entry 0 is never written

	void Spawn() override;
	int ObjectCaps() override { return BaseClass::ObjectCaps() | CAPS_DONT_SAVE; }
	int UpdateTransmitState() override;

	virtual void ResourceThink();
	virtual void UpdatePlayerData();

	int m_iPing[kSlots] = {};
	int m_iScore[kSlots] = {};
	int m_iDeaths[kSlots] = {};
	int m_bConnected[kSlots] = {};
	int m_iTeam[kSlots] = {};
	int m_bAlive[kSlots] = {};
	int m_iHealth[kSlots] = {};
	int m_intCameraZone[kSlots] = {};
	int m_nUpdateCounter = 0;

private:
	void SetElement(int (&array)[kSlots], int index, int value);
};

// The level's player-resource entity, as the game rules made it.
extern CHandle<CPlayerResource> g_hPlayerResource;
