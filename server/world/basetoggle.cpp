// The toggle base's moves, the routine that uses every entity of a name, and
// the simplest point entities.
#include "server/entry/mapentities.h"
#include "server/world/basetoggle.h"

#include <cmath>
#include <cstdlib>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/entitylist.h"
#include "server/entity/pointentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"

// Times the straight and turning moves of a self-moving brush, fires entities by name, and
// registers a few point entities. LinearMove and AngularMove store the goal and the kind of move,
// then set a velocity and a done time; MoveDone later reads both back to stop the mover on its
// goal. Whoever starts a move must therefore leave m_movementType and the final goal alone until
// MoveDone has run. AxisDir and AxisDelta read the same two spawn flags, so the axis of a turn and
// the measure of it agree.
DATA_BEGIN(CBaseToggle)
DATA_FIELD(m_toggle_state, FIELD_INTEGER)
DATA_FIELD(m_flMoveDistance, FIELD_FLOAT)
DATA_FIELD(m_flWait, FIELD_FLOAT)
DATA_FIELD(m_flLip, FIELD_FLOAT)
DATA_FIELD(m_vecPosition1, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecPosition2, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecMoveAng, FIELD_VECTOR)
DATA_FIELD(m_vecAngle1, FIELD_VECTOR)
DATA_FIELD(m_vecAngle2, FIELD_VECTOR)
DATA_FIELD(m_flHeight, FIELD_FLOAT)
DATA_FIELD(m_hActivator, FIELD_EHANDLE)
DATA_FIELD(m_vecFinalDest, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecFinalAngle, FIELD_VECTOR)
DATA_FIELD(m_sMaster, FIELD_STRING)
DATA_FIELD(m_movementType, FIELD_INTEGER)
DATA_END()

bool CBaseToggle::KeyValue(const char* keyName, const char* value)
{
	if (Q_strcasecmp(keyName, "lip") == 0)
		m_flLip = MapEntity_KeyFloat(keyName, value);
	else if (Q_strcasecmp(keyName, "wait") == 0)
		m_flWait = MapEntity_KeyFloat(keyName, value);
	else if (Q_strcasecmp(keyName, "master") == 0)
		m_sMaster = AllocPooledString(value);
	else if (Q_strcasecmp(keyName, "distance") == 0)
		m_flMoveDistance = MapEntity_KeyFloat(keyName, value);
	else
		return BaseClass::KeyValue(keyName, value);
	return true;
}

// Without a master it is never locked. With one, the answer depends on the activator held at this
// moment, so m_hActivator has to be set before asking.
bool CBaseToggle::IsLockedByMaster()
{
	return m_sMaster != STRING_NONE && !UTIL_IsMasterTriggered(m_sMaster, m_hActivator.Get());
}

// NaN fails the first comparison; infinity passes it and is stopped by the second.
bool CBaseToggle::UsableSpeed(float speed) { return speed > 0.0f && std::isfinite(speed); }

void CBaseToggle::LinearMove(const Vector& destination, float speed)
{
	m_vecFinalDest = destination;
	m_movementType = 1;
	if (destination == GetLocalOrigin())
	{
		// Already there: the arrival runs inside this call, so a caller can get its MoveDone
		// before LinearMove returns. It also keeps a zero travel time out of the division below.
		MoveDone();
		return;
	}
	if (!UsableSpeed(speed))
	{
		// An endless journey: no velocity, and no arrival.
		SetLocalVelocity(vec3_origin);
		SetMoveDoneTime(-1.0f);
		return;
	}
	Vector delta = destination - GetLocalOrigin();
	// 100 units at speed 50 take 2 seconds, and the velocity is the delta times 0.5, which is 50
	// units a second along the path.
	float travelTime = delta.Length() / speed;
	SetMoveDoneTime(travelTime);
	SetLocalVelocity(delta * (1.0f / travelTime));
}

void CBaseToggle::AngularMove(const QAngle& destination, float speed)
{
	m_vecFinalAngle = destination;
	m_movementType = 2;
	if (destination == GetLocalAngles())
	{
		MoveDone();
		return;
	}
	if (!UsableSpeed(speed))
	{
		SetLocalAngularVelocity(vec3_angle);
		SetMoveDoneTime(-1.0f);
		return;
	}
	// The angles are subtracted without wrapping: from yaw 350 to yaw 10 the mover turns back
	// through 340 degrees, not forward through 20.
	QAngle delta = destination - GetLocalAngles();
	float travelTime = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z) / speed;
	SetMoveDoneTime(travelTime);
	SetLocalAngularVelocity(delta * (1.0f / travelTime));
}

void CBaseToggle::MoveDone()
{
	// Whole ticks of velocity overshoot or fall short: arrival lands exactly on the goal.
	switch (m_movementType)
	{
	case 1:
		UTIL_SetOrigin(this, m_vecFinalDest);
		SetAbsVelocity(vec3_origin);
		SetMoveDoneTime(-1.0f);
		break;
	case 2:
		SetLocalAngles(m_vecFinalAngle);
		SetLocalAngularVelocity(vec3_angle);
		SetMoveDoneTime(-1.0f);
		break;
	default:
		break;
	}
	// Cleared before the base call, so a new move begun from there keeps its own type.
	m_movementType = 0;
	BaseClass::MoveDone();
}

// Flag 0x40 wins over 0x80 when both are set; with neither the turn is about yaw.
void CBaseToggle::AxisDir()
{
	if (m_spawnflags & 0x40)
		m_vecMoveAng = QAngle(0, 0, 1);
	else if (m_spawnflags & 0x80)
		m_vecMoveAng = QAngle(1, 0, 0);
	else
		m_vecMoveAng = QAngle(0, 1, 0);
}

// A signed difference on the axis AxisDir picks, also unwrapped: yaw 10 against 350 gives -340.
float CBaseToggle::AxisDelta(int spawnFlags, const QAngle& a, const QAngle& b)
{
	if (spawnFlags & 0x40)
		return a.z - b.z;
	if (spawnFlags & 0x80)
		return a.x - b.x;
	return a.y - b.y;
}

void FireTargetsByName(const char* targetName, CBaseEntity* activator, CBaseEntity* caller, UseMode useType,
					   float value)
{
	if (!targetName || !targetName[0])
		return;
	DevMsg(2, "Firing: (%s)\n", targetName);
	int tick = g_engineGlobals ? g_engineGlobals->tickcount % 1000 : 0;
	// The activator is the searching entity too, so "!self" names it as "!activator" does.
	for (CBaseEntity* target = gEntList.FindEntityByName(nullptr, targetName, activator, activator); target;
		 target = gEntList.FindEntityByName(target, targetName, activator, activator))
	{
		// An earlier target's Use may have removed this one; it stays in the list until deleted,
		// so it is passed over here.
		if (target->IsMarkedForDeletion())
			continue;
		DevMsg(2, "[%03d] Found: %s, firing (%s)\n", tick, target->GetDebugName(), targetName);
		target->Use(activator, caller, useType, value);
	}
}

// --- simple point entities ----------------------------------------------------------------

// Exists only while the map loads: others may read its place and name as they spawn.
class CNullEntity : public CBaseEntity
{
public:
	QV_CLASS(CNullEntity, CBaseEntity);
	void Spawn() override { UTIL_Remove(this); }
};
QV_ENTITY_FACTORY(info_null, CNullEntity);

class CBaseDMStart : public CPointEntity
{
public:
	QV_CLASS(CBaseDMStart, CPointEntity);
	DATA_DECLARE();
	// The master is asked anew at each call, so a start point can open and close during play.
	bool IsTriggered(CBaseEntity* activator) override { return UTIL_IsMasterTriggered(m_Master, activator); }

	string_t m_Master;
};
DATA_BEGIN(CBaseDMStart)
DATA_KEYFIELD(m_Master, FIELD_STRING, "master")
DATA_END()
QV_ENTITY_FACTORY(info_player_deathmatch, CBaseDMStart);

// These carry no behaviour of their own here: each class name simply maps to the plain point
// entity.
QV_ENTITY_FACTORY(info_target, CPointEntity);
QV_ENTITY_FACTORY(info_player_start, CPointEntity);
QV_ENTITY_FACTORY(info_player_coop, CPointEntity);
QV_ENTITY_FACTORY(info_landmark, CPointEntity);
QV_ENTITY_FACTORY(info_teleport_destination, CPointEntity);
QV_ENTITY_FACTORY(logic_proximity, CPointEntity);
