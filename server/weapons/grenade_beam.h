#pragma once
// The pulse-laser gun's bolt: an invisible point that flies straight, bounces,
// and is drawn as a red streak between itself and a chaser that leaves the
// launch point after a lag and follows its path, bending at the last bounce.
#include "server/animation/basegrenade.h"

class CBeam;
class CGrenadeBeam;

class CGrenadeBeamChaser : public CBaseAnimating
{
public:
	QV_CLASS(CGrenadeBeamChaser, CBaseAnimating);
	DATA_DECLARE();

	static CGrenadeBeamChaser* Create(CGrenadeBeam* target);
	void Spawn() override;
	void ChaserThink();

	// A handle, so a chaser whose bolt is gone notices and goes too.
	EHANDLE m_pTarget;
};

class CGrenadeBeam : public CBaseGrenade
{
public:
	QV_CLASS(CGrenadeBeam, CBaseGrenade);
	DATA_DECLARE();

	static CGrenadeBeam* Create(CBaseEntity* owner, const Vector& start);
	int UpdateTransmitState() override;
	void Spawn() override;
	void Precache() override;

	void SetBeamStyle(const color32& colour, float width);
	void Shoot(const Vector& direction, float speed, float lifetime, float lag, float damage);
	void CreateBeams();
	void UpdateBeams();
	Vector GetChaserTargetPos();
	Vector AdvanceChaserTarget();
	void GrenadeBeamTouch(CBaseEntity* other);
	void KillBeam();

	Vector m_vLaunchPos;
	float m_flBeamWidth = 0.0f;
	float m_flBeamSpeed = 0.0f;
	float m_flBeamLag = 0.0f;
	float m_flLaunchTime = 0.0f;
	float m_flLastTouchTime = 0.0f;
	EHANDLE m_hBeamChaser;
	int32_t m_nNumHits = 0;
	Vector m_pHitLocation[1];
	EHANDLE m_pBeam[2];

private:
	CBeam* Beam(int i) const;
};
