#pragma once
// Healing: the kit and the vial a player walks over, and the two wall chargers
// he holds use on to draw health point by point from a store that empties.
#include "server/animation/baseanimating.h"
#include "server/entity/entityoutput.h"
#include "server/world/basetoggle.h"
#include "server/world/item.h"

class CHealthKit : public CItem
{
public:
	QV_CLASS(CHealthKit, CItem);
	void Spawn() override;
	void Precache() override;
	bool MyTouch(CBasePlayer* player) override;
};

class CHealthVial : public CItem
{
public:
	QV_CLASS(CHealthVial, CItem);
	void Spawn() override;
	void Precache() override;
	bool MyTouch(CBasePlayer* player) override;
};

// The brush charger.
class CWallHealth : public CBaseToggle
{
public:
	QV_CLASS(CWallHealth, CBaseToggle);
	DATA_DECLARE();

	void Spawn() override;
	void Precache() override;
	bool KeyValue(const char* keyName, const char* value) override;
	int ObjectCaps() override { return BaseClass::ObjectCaps() | m_iCaps; }
	bool CreateVPhysics() override;
	int DrawDebugTextOverlays() override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;

	void Off();
	void Recharge();

	float m_flNextCharge = 0.0f;
	int32_t m_iReactivate = 0;
	int32_t m_iJuice = 0;
	int32_t m_iOn = 0;
	float m_flSoundTime = 0.0f;
	int32_t m_nState = 0;
	int32_t m_iCaps = 0;
	COutputFloat m_OutRemainingHealth;
	COutputEvent m_OnPlayerUse;
};

// The model charger, whose animation shows how much is left.
class CNewWallHealth : public CBaseAnimating
{
public:
	QV_CLASS(CNewWallHealth, CBaseAnimating);
	DATA_DECLARE();

	void Spawn() override;
	void Precache() override;
	bool KeyValue(const char* keyName, const char* value) override;
	int ObjectCaps() override { return BaseClass::ObjectCaps() | m_iCaps; }
	bool CreateVPhysics() override;
	int DrawDebugTextOverlays() override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void StudioFrameAdvance() override;

	void Off();
	void Recharge();

	float m_flNextCharge = 0.0f;
	int32_t m_iReactivate = 0;
	int32_t m_iJuice = 0;
	int32_t m_iOn = 0;
	float m_flSoundTime = 0.0f;
	int32_t m_nState = 0;
	int32_t m_iCaps = 0;
	float m_flJuice = 0.0f;
	COutputFloat m_OutRemainingHealth;
	COutputEvent m_OnPlayerUse;
};
