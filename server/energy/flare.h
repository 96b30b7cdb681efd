#pragma once
// The flare: a burning stick that lights and smokes on the client, hisses while
// it burns and goes out with a falling hiss. Maps start, end and launch it;
// code throws a burning one that sticks, bounces, ignites and burns.
#include "server/animation/basecombatcharacter.h"
#include "server/entity/ehandle.h"

class CSoundPatch;

enum
{
	SF_FLARE_NO_LIGHT = 0x1,
	SF_FLARE_NO_SMOKE = 0x2,
	SF_FLARE_INFINITE = 0x4,
	SF_FLARE_START_OFF = 0x8,
};

class CFlare : public CBaseCombatCharacter
{
public:
	QV_CLASS(CFlare, CBaseCombatCharacter);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CFlare();
	~CFlare() override;

	void Precache() override;
	void Spawn() override;
	void Activate() override;
	int Restore(IRestore& restore) override;
	int Classify() override;
	unsigned int PhysicsSolidMaskForEntity() const override { return 0x0202400B; }

	void BeginBurning(float time);
	void BurnOutIn(float time);
	void LaunchFlare(const Vector& direction, float speed);

	void FlareThink();
	void FlareTouch(CBaseEntity* other);
	void FlareBurnTouch(CBaseEntity* other);

	void InputStart(InputData& data);
	void InputDie(InputData& data);
	void InputLaunch(InputData& data);

	CSoundPatch* BurnSound() const { return m_pBurnSound; }

	// A handle, saved as an entity reference: the thrower may be gone long before the flare burns out.
	EHANDLE m_hOwner;
	int32_t m_nBounces = 0;
	float m_flTimeBurnOut = 0.0f;
	float m_flScale = 1.0f;
	float m_flDuration = 0.0f;
	float m_flNextDamage = 0.0f;
	CSoundPatch* m_pBurnSound = nullptr;
	bool m_bFading = false;
	bool m_bLight = true;
	bool m_bSmoke = true;

private:
	void StartBurnSound();
};

CFlare* CreateBurningFlare(const Vector& origin, const QAngle& angles, CBaseEntity* owner, float lifetime);
