#pragma once
// Fires that carry heat: they ignite above zero, grow, heat and hurt what is
// in their box and go out; the fire system starts, heats and douses them.
#include "server/entity/baseentity.h"
#include "server/entity/entityoutput.h"
#include "server/entity/sendprop.h"

class CFire;

enum
{
	SF_FIRE_INFINITE = 0x1,
	SF_FIRE_SMOKELESS = 0x2,
	SF_FIRE_START_ON = 0x4,
	SF_FIRE_START_FULL = 0x8,
	SF_FIRE_DONT_DROP = 0x10,
	SF_FIRE_NO_GLOW = 0x20,
	SF_FIRE_DIE_PERMANENT = 0x80,
};

enum
{
	FIRE_NATURAL = 0,
	FIRE_PLASMA = 1,
};

// The drawn flame or plasma of a burning fire.
class CBaseFire : public CBaseEntity
{
public:
	QV_CLASS(CBaseFire, CBaseEntity);
	DATA_DECLARE();

	enum
	{
		bitsFIRE_ACTIVE = 0x1,
		bitsFIRE_SMOKE = 0x2,
		bitsFIRE_GLOW = 0x8,
	};
	virtual void SetScale(float startScale, float endScale, float time);
	virtual void SetScale(float endScale, float time);
	virtual void SetActive(bool active) { SetFlagBit(bitsFIRE_ACTIVE, active); }

	float m_flStartScale = 0.0f;
	float m_flScale = 0.0f;
	float m_flScaleTime = 0.0f;
	int m_nFlags = 0;

protected:
	void SetFlagBit(int bit, bool on) { NetworkSet(m_nFlags, on ? (m_nFlags | bit) : (m_nFlags & ~bit)); }
};

class CFireSmoke : public CBaseFire
{
public:
	QV_CLASS(CFireSmoke, CBaseFire);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CFireSmoke();
	void Precache() override;
	void Spawn() override { Precache(); }
	void SetSmoke(bool smoke) { SetFlagBit(bitsFIRE_SMOKE, smoke); }
	void SetGlow(bool glow) { SetFlagBit(bitsFIRE_GLOW, glow); }

	int m_nFlameModelIndex = 0;
};

class CPlasma : public CBaseFire
{
public:
	QV_CLASS(CPlasma, CBaseFire);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CPlasma();
	void Precache() override;
	void SetSmoke(bool smoke) { SetFlagBit(bitsFIRE_SMOKE, smoke); }

	int m_nPlasmaModelIndex = 0;
	int m_nPlasmaModelIndex2 = 0;
	int m_nGlowModelIndex = 0;
};

class CFire : public CBaseEntity
{
public:
	QV_CLASS(CFire, CBaseEntity);
	DATA_DECLARE();

	CFire();
	void Spawn() override;
	void Precache() override;
	void Activate() override;
	void DrawDebugGeometryOverlays() override;
	int OnTakeDamage(const class CTakeDamageInfo&) override { return 0; }
	void UpdateOnRemove() override;
	virtual void Update(float simTime);

	void Setup(const Vector& position, float fireSize, float attackTime, float fuel, int flags, int fireType);
	void BeginBurning();
	void StartFire();
	void AddHeat(float heat, bool selfHeat = false);
	void Extinguish(float heat);
	void GoOut();
	void GoOutAfter(float seconds);
	// False with zero boxes while out or while the fire has no height to burn to.
	bool GetFireBox(Vector& mins, Vector& maxs) const;
	void Disable();
	bool IsBurning() const { return m_flHeatLevel > 0.0f; }
	void SetFireOwner(CBaseEntity* owner) { m_hOwner = owner; }
	float GetHeatLevel() const { return m_flHeatLevel; }

	void BurnThink();
	void GoOutThink();
	void InputStartFire(InputData&);
	void InputExtinguish(InputData&);
	void InputExtinguishTemporary(InputData&);
	void InputEnable(InputData&) { m_bEnabled = true; }
	void InputDisable(InputData&) { Disable(); }

	EHANDLE m_hEffect;
	EHANDLE m_hOwner;
	int m_nFireType = FIRE_NATURAL;
	float m_flFuel = 0.0f;
	float m_flDamageTime = 0.0f;
	float m_lastDamage = 0.0f;
	float m_flFireSize = 0.0f;
	float m_flHeatLevel = 0.0f;
	float m_flHeatAbsorb = 8.0f;
	float m_flDamageScale = 0.0f;
	float m_flMaxHeat = 0.0f;
	float m_flAttackTime = 0.0f;
	bool m_bEnabled = false;
	bool m_bStartDisabled = false;
	bool m_bDidActivate = false;
	float m_flShownHeatLevel = 0.0f;
	COutputEvent m_OnIgnited;
	COutputEvent m_OnExtinguished;

private:
	void CreateEffect(int fireType, float scale);
	void RemoveEffect();
	void ShrinkToOutSize();
};

// Answers true when a new fire was made; near a burning fire it feeds that one instead.
bool FireSystem_StartFire(const Vector& position, float fireHeight, float attack, float fuel, int flags,
						  CBaseEntity* owner, int fireType = FIRE_NATURAL);
bool FireSystem_StartFire(CBaseEntity* entity, float fireHeight, float attack, float fuel, int flags,
						  CBaseEntity* owner, int fireType = FIRE_NATURAL);
void FireSystem_AddHeatInRadius(const Vector& origin, float radius, float heat);
void FireSystem_DouseInRadius(const Vector& origin, float radius, float rate);
// The halved fire box of a burning fire, relative to its origin; false and zero boxes otherwise.
bool FireSystem_GetFireDamageBox(CBaseEntity* entity, Vector& mins, Vector& maxs);
int FireSystem_FindFires(CFire** list, int capacity, bool onlyBurning, const Vector& centre, float radius);
bool FireSystem_NoBurningFireNear(const Vector& position, float radius);
