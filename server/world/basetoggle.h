#pragma once
// The base of every brush entity that travels on its own between two
// positions or two orientations (lifts, doors, trains), and of the trigger
// volumes: the two ends, the travel state, the master gate and the two timed
// moves. Arrival snaps the mover exactly onto its goal.
#include "server/entity/baseentity.h"

// Travel states.
enum TOGGLE_STATE
{
	TS_AT_TOP = 0,
	TS_AT_BOTTOM = 1,
	TS_GOING_UP = 2,
	TS_GOING_DOWN = 3,
};

class CBaseToggle : public CBaseEntity
{
public:
	QV_CLASS(CBaseToggle, CBaseEntity);
	DATA_DECLARE();

	CBaseToggle() = default;
	explicit CBaseToggle(bool serverOnly) : CBaseEntity(serverOnly) {}

	bool KeyValue(const char* keyName, const char* value) override;
	bool KeyValueVector(const char* keyName, const Vector& value) override
	{
		return BaseClass::KeyValueVector(keyName, value);
	}
	bool KeyValueFloat(const char* keyName, float value) override { return BaseClass::KeyValueFloat(keyName, value); }
	void MoveDone() override;
	float GetDelay() override { return m_flWait; }
	bool IsLockedByMaster() override;

	// A straight move to the destination (local space) at that speed.
	void LinearMove(const Vector& destination, float speed);
	// A turn to the destination angles at that speed (degrees per second).
	void AngularMove(const QAngle& destination, float speed);
	void AxisDir();
	static float AxisDelta(int spawnFlags, const QAngle& a, const QAngle& b);

	int m_toggle_state = TS_AT_TOP;
	float m_flMoveDistance = 0.0f;
	float m_flWait = 0.0f;
	float m_flLip = 0.0f;
	Vector m_vecPosition1;
	Vector m_vecPosition2;
	QAngle m_vecMoveAng;
	QAngle m_vecAngle1;
	QAngle m_vecAngle2;
	float m_flHeight = 0.0f;
	EHANDLE m_hActivator;
	Vector m_vecFinalDest;
	QAngle m_vecFinalAngle;
	int m_movementType = 0; // 0 none, 1 linear, 2 angular
	string_t m_sMaster;

private:
	// A speed that is not positive and finite cannot reach a goal: the mover stands, as at speed 0. A
	// negative speed would drive it away from its goal without end, out of the world; an infinite one
	// or NaN would give it a velocity no position survives.
	static bool UsableSpeed(float speed);
};

// Uses every entity of that name (no entity for a null or empty name).
void FireTargetsByName(const char* targetName, CBaseEntity* activator, CBaseEntity* caller, UseMode useType,
					   float value);
