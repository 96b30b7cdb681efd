#pragma once
// Lifts and corner trains: the sound-holding base, the elevator platform and
// its rotating form (which the track changers build on).
#include "server/world/basetoggle.h"

class CSoundPatch;

class CBasePlatTrain : public CBaseToggle
{
public:
	QV_CLASS(CBasePlatTrain, CBaseToggle);
	DATA_DECLARE();

	~CBasePlatTrain() override;
	bool KeyValue(const char* keyName, const char* value) override;
	void Precache() override;
	virtual bool IsToggleMode() { return (m_spawnflags & 0x1) != 0; }

	void StartMovementSound();
	void StopMovementSound();
	void PlayArrivalSound(int channel);

	string_t m_NoiseMoving;
	string_t m_NoiseArrived;
	CSoundPatch* m_pMovementSound = nullptr; // the looping sound now playing, or none
	float m_volume = 0.0f;
	float m_flTWidth = 0.0f;
	float m_flTLength = 0.0f;
};

class CFuncPlat : public CBasePlatTrain
{
public:
	QV_CLASS(CFuncPlat, CBasePlatTrain);
	DATA_DECLARE();

	void Spawn() override;
	void Precache() override;
	bool CreateVPhysics() override;
	void UpdateOnRemove() override;
	void Blocked(CBaseEntity* other) override;

	virtual void GoUp();
	virtual void GoDown();
	virtual void HitTop();
	virtual void HitBottom();

	void PlatUse(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value);
	void CallGoDown() { GoDown(); }
	void CallHitTop() { HitTop(); }
	void CallHitBottom() { HitBottom(); }

	void InputToggle(InputData& data);
	void Toggle();
	void InputGoUp(InputData& data);
	void InputGoDown(InputData& data);

	// Run by the plat and by the track changers.
	void SetupPlat();

	string_t m_sNoise;
	EHANDLE m_hTrigger; // the touch volume on top; not saved, rebuilt by Precache
};

class CFuncPlatRot : public CFuncPlat
{
public:
	QV_CLASS(CFuncPlatRot, CFuncPlat);
	DATA_DECLARE();

	void Spawn() override;
	void GoUp() override;
	void GoDown() override;
	void HitTop() override;
	void HitBottom() override;

	void ComputeRotationEnds();
	void RotateTowards(const QAngle& destination);

	QAngle m_end;
	QAngle m_start;
};
