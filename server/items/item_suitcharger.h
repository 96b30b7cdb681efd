#pragma once
// Suit chargers: the brush on the wall and the model unit whose animation shows
// what is left. A player holding use on one draws armour from a store that
// empties, reporting at half, empty and full, and refills when the rules allow.
#include "server/animation/baseanimating.h"
#include "server/entity/entityoutput.h"
#include "server/world/basetoggle.h"

// What both chargers hold and report, in save order.
#define QV_SUIT_CHARGER_MEMBERS                                                                                        \
	float m_flNextCharge = 0.0f;                                                                                       \
	int32_t m_iReactivate = 0;                                                                                         \
	int32_t m_iJuice = 0;                                                                                              \
	int32_t m_iOn = 0;                                                                                                 \
	float m_flSoundTime = 0.0f;                                                                                        \
	int32_t m_nState = 0;                                                                                              \
	COutputFloat m_OutRemainingCharge;                                                                                 \
	COutputEvent m_OnHalfEmpty;                                                                                        \
	COutputEvent m_OnEmpty;                                                                                            \
	COutputEvent m_OnFull;                                                                                             \
	COutputEvent m_OnPlayerUse;

// The brush charger.
class CRecharge : public CBaseToggle
{
public:
	QV_CLASS(CRecharge, CBaseToggle);
	DATA_DECLARE();

	void Spawn() override;
	void Precache() override;
	bool KeyValue(const char* keyName, const char* value) override;
	bool CreateVPhysics() override;
	int ObjectCaps() override { return BaseClass::ObjectCaps() | 32; }
	int DrawDebugTextOverlays() override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;

	void Off();
	void Recharge();
	void InputRecharge(InputData& data) { Recharge(); }
	void UpdateJuice(int newJuice);
	float MaxJuice();

	QV_SUIT_CHARGER_MEMBERS
};

// The model charger.
class CNewRecharge : public CBaseAnimating
{
public:
	QV_CLASS(CNewRecharge, CBaseAnimating);
	DATA_DECLARE();

	void Spawn() override;
	void Precache() override;
	bool KeyValue(const char* keyName, const char* value) override;
	bool CreateVPhysics() override;
	int ObjectCaps() override { return BaseClass::ObjectCaps() | m_iCaps; }
	int DrawDebugTextOverlays() override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void StudioFrameAdvance() override;

	void Off();
	void Recharge();
	void InputRecharge(InputData& data) { Recharge(); }
	void UpdateJuice(int newJuice);
	float MaxJuice();

	QV_SUIT_CHARGER_MEMBERS
	int32_t m_iCaps = 0;
	float m_flJuice = 0.0f;
};
