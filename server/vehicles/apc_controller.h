#pragma once
// "point_apc_controller": swings itself (and what the map parents to it)
// toward a named target and fires "OnFireAtTarget" with the aim while the
// target, a player riding a vehicle, is in range and in sight.
#include "brodel1/math/mathlib.h"
#include "server/entity/entityoutput.h"
#include "server/entity/pointentity.h"

class CAPCController : public CPointEntity
{
public:
	QV_CLASS(CAPCController, CPointEntity);
	DATA_DECLARE();

	static constexpr int SF_APC_CONTROLLER_ACTIVE = 0x1;

	void Spawn() override;
	void Precache() override;
	bool KeyValue(const char* keyName, const char* value) override;
	int ObjectCaps() override { return BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION; }
	bool ShouldSavePhysics() override { return false; }
	void Think() override;
	void UpdateOnRemove() override;

	void InputActivate(InputData& data);
	void InputDeactivate(InputData& data);

	bool IsInRange(float distance) const;
	Vector BarrelWorldPosition();
	// The angles that put the barrel's line through the target (in the parent's
	// frame); false for a target nearer the pivot than the barrel is.
	bool AnglesToTarget(const Vector& target, QAngle* angles);
	void TrackAndFire();
	void RefreshParentMatrix();
	void PlayRotateSounds();
	void StopRotateSounds();

	bool IsActive() const { return (m_spawnflags & SF_APC_CONTROLLER_ACTIVE) != 0; }
	CBaseEntity* GetTarget() const { return m_hTarget.Get(); }
	bool IsFireDelayed() const { return m_bFireDelayed; }
	float GetFiringDelay() const { return m_flFiringDelay; }

private:
	float m_yawCenter = 0.0f;
	float m_yawRate = 0.0f;
	float m_yawTolerance = 0.0f;
	float m_pitchCenter = 0.0f;
	float m_pitchRate = 0.0f;
	float m_pitchTolerance = 0.0f;
	float m_minRange = 0.0f;
	float m_maxRange = 0.0f;
	Vector m_barrelPos;
	Vector m_sightOrigin;
	string_t m_soundStartRotate = STRING_NONE;
	string_t m_soundStopRotate = STRING_NONE;
	string_t m_soundLoopRotate = STRING_NONE;
	string_t m_targetEntityName = STRING_NONE;
	EHANDLE m_hTarget;
	Matrix3x4 m_parentMatrix;
	float m_flFiringDelay = 0.0f;
	bool m_bFireDelayed = false;
	COutputVector m_OnFireAtTarget;
};
