#pragma once
// A resupply a level designer places instead of a fixed pickup: once a player
// can see its area it spawns what he lacks most (counting the pickups already
// lying near), then removes itself. A master resupply only lends its targets.
#include "server/entity/pointentity.h"

class CBasePlayer;

class CItem_DynamicResupply : public CPointEntity
{
public:
	QV_CLASS(CItem_DynamicResupply, CPointEntity);
	DATA_DECLARE();

	static constexpr int SF_DYNAMICRESUPPLY_USE_MASTER = 0x1;
	static constexpr int SF_DYNAMICRESUPPLY_IS_MASTER = 0x2;
	static constexpr int SF_DYNAMICRESUPPLY_ALWAYS_SPAWN = 0x4;
	static constexpr int kHealthRows = 2;
	static constexpr int kAmmoRows = 9;

	CItem_DynamicResupply();

	void Spawn() override;
	void Precache() override;
	void Activate() override;

	void CheckPVSThink();
	void InputCalculateType(InputData& data);
	void InputBecomeMaster(InputData& data);

	// The whole evaluation for that player; removes this entity afterwards.
	void SpawnDynamicItem(CBasePlayer* player);

	float m_flDesiredHealth[kHealthRows];
	float m_flDesiredAmmo[kAmmoRows];
};
