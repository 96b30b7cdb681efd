/*
 * Use creates a CItemSoda owned by the machine and sets m_CanInDispenser, which blocks further
 * drops. The can's touch handler clears that flag through its owner, so the two classes depend on
 * each other.
 */
#pragma once
// A vending machine's chute and the soda cans it drops.
#include "server/animation/baseanimating.h"

class CEnvBeverage : public CBaseEntity
{
public:
	QV_CLASS(CEnvBeverage, CBaseEntity);
	DATA_DECLARE();

	bool KeyValue(const char* key, const char* value) override;
	void Precache() override;
	void Spawn() override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void InputActivate(InputData& data);

	bool m_CanInDispenser = false;
	int m_nBeverageType = 0;
};

class CItemSoda : public CBaseAnimating
{
public:
	QV_CLASS(CItemSoda, CBaseAnimating);
	DATA_DECLARE();

	void Precache() override;
	void Spawn() override;
	void CanThink();
	void CanTouch(CBaseEntity* other);
};
