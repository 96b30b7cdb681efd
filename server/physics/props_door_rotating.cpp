// "prop_door_rotating": a model door that turns about its vertical axis to an
// open yaw on either side, reserving the room it sweeps while it moves.
#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/ai/ai_basenpc.h"
#include "server/effects/entity_blocker.h"
#include "server/sound/soundemittersystem.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/physics/props_door.h"
#include "server/player/gamerules.h"
#include "shared/animation/activitylist.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Works out where a hinged door swings and carries out the motion that the base door asks for.
// Spawn derives the closed and two open angles and measures the box swept on either side; those
// boxes serve for clearance tests and for the blocker entity that holds the room. MoveToGoal turns
// an angle into a velocity and a timer, and MoveDone ends the swing and passes control to the base
// door's callback. m_angGoal links the steps: it is the target of the move, the place to resume
// to, and the record of which side the door is open to.
ConVar g_debug_doors("g_debug_doors", "0");

constexpr unsigned int kDoorClearMask = 0x0201400B;
constexpr int kCollisionGroupDoorBlocker = 14;
constexpr int kSoundTypeMoveAway = 0x1000;
constexpr float kMoveAwaySoundDuration = 0.5f;
constexpr float kLightObjectMass = 32.0f;
constexpr float kDebugBoxSeconds = 10.0f;

// Things that keep a door from sweeping its room: not the door or who opens
// it, not what refuses to collide, not light loose physics objects.
class CTraceFilterDoor : public CTraceFilterSimple
{
public:
	CTraceFilterDoor(const IHandleEntity* door, const IHandleEntity* activator, int collisionGroup)
		: CTraceFilterSimple(door, collisionGroup), m_activator(activator)
	{
	}
	// The cheap general tests come first, then the collision rules of the entity and of the game,
	// and last the exception for light objects.
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override
	{
		if (!UTIL_StandardFilterRules(handle, contentsMask))
			return false;
		if (!UTIL_PassEntityFilter(handle, GetPassEntity()) || (m_activator && handle == m_activator))
			return false;
		CBaseEntity* entity = UTIL_EntityFromHandle(handle);
		if (!entity)
			return true; // static props count
		if (!entity->ShouldCollide(GetCollisionGroup(), contentsMask))
			return false;
		if (g_gameRules && !g_gameRules->ShouldCollide(GetCollisionGroup(), entity->GetCollisionGroup()))
			return false;
		if (entity->GetMoveType() == MOVETYPE_VPHYSICS)
		{
			IPhysicsObject* object = entity->VPhysicsGetObject();
			// Something of mass 31 is ignored, as the door can push it aside; mass 32 counts as an
			// obstacle, and so does a lighter object that cannot move.
			if (object && object->IsMoveable() && object->GetMass() < kLightObjectMass)
				return false;
		}
		return true;
	}

private:
	const IHandleEntity* m_activator;
};

// Takes the three angles as one vector. For a pure yaw turn this is the plain number of degrees:
// (0, -90, 0) gives 90.
float AngleLength(const QAngle& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
} // namespace

QV_ENTITY_FACTORY(prop_door_rotating, CPropDoorRotating);

// The swept boxes are not saved; OnRestore measures them again from the saved angles.
DATA_BEGIN(CPropDoorRotating)
DATA_KEYFIELD(m_eSpawnPosition, FIELD_INTEGER, "spawnpos")
DATA_KEYFIELD(m_vecAxis, FIELD_VECTOR, "axis")
DATA_KEYFIELD(m_flDistance, FIELD_FLOAT, "distance")
DATA_KEYFIELD(m_angRotationAjar, FIELD_VECTOR, "ajarangles")
DATA_FIELD(m_angRotationClosed, FIELD_VECTOR)
DATA_FIELD(m_angRotationOpenForward, FIELD_VECTOR)
DATA_FIELD(m_angRotationOpenBack, FIELD_VECTOR)
DATA_FIELD(m_angGoal, FIELD_VECTOR)
DATA_FIELD(m_hDoorBlocker, FIELD_EHANDLE)
DATA_END()

void CPropDoorRotating::Spawn()
{
	// The angles must be ready before the base Spawn, which calls SnapToSpawnPosition. The placed
	// angles count as closed.
	m_angRotationClosed = GetLocalAngles();
	m_vecAxis = Vector(0, 0, 1);
	if (m_flDistance == 0.0f)
		m_flDistance = 90.0f;
	// The sign is dropped so that forward is always the lower yaw. Closed at yaw 30 with distance
	// 90, the door opens forward to -60 and back to 120.
	m_flDistance = std::fabs(m_flDistance);
	m_angRotationOpenForward = m_angRotationClosed;
	m_angRotationOpenForward.y -= m_flDistance;
	m_angRotationOpenBack = m_angRotationClosed;
	m_angRotationOpenBack.y += m_flDistance;

	BaseClass::Spawn();
	if (IsMarkedForDeletion())
		return;
	// Measured after the base Spawn, which gives the door the collision shape whose bounds are
	// read.
	CalculateDoorVolume(m_angRotationClosed, m_angRotationOpenForward, m_vecForwardBoundsMin, m_vecForwardBoundsMax);
	CalculateDoorVolume(m_angRotationClosed, m_angRotationOpenBack, m_vecBackBoundsMin, m_vecBackBoundsMax);
}

void CPropDoorRotating::OnRestore()
{
	BaseClass::OnRestore();
	CalculateDoorVolume(m_angRotationClosed, m_angRotationOpenForward, m_vecForwardBoundsMin, m_vecForwardBoundsMax);
	CalculateDoorVolume(m_angRotationClosed, m_angRotationOpenBack, m_vecBackBoundsMin, m_vecBackBoundsMax);
}

void CPropDoorRotating::CalculateDoorVolume(const QAngle& closed, const QAngle& open, Vector& mins, Vector& maxs)
{
	// The door is turned to each end and back to measure it: that is no move, and leaves the
	// time it last moved as it was (a restore measures it too, and must not change it).
	QAngle saved = GetLocalAngles();
	const float movedAt = m_flSimulationTime;
	Vector closedMins, closedMaxs, openMins, openMaxs;
	SetLocalAngles(closed);
	CollisionProp()->WorldSpaceAABB(&closedMins, &closedMaxs);
	SetLocalAngles(open);
	CollisionProp()->WorldSpaceAABB(&openMins, &openMaxs);
	SetLocalAngles(saved);
	NetworkSet(m_flSimulationTime, movedAt);
	const Vector& origin = GetAbsOrigin();
	// The box around both end positions, made relative to the origin so it can be placed there
	// again. A thin door 48 units long, closed along y and open along x, gives about 0 to 48 on
	// both axes.
	mins = Vector(std::min(closedMins.x, openMins.x), std::min(closedMins.y, openMins.y),
				  std::min(closedMins.z, openMins.z)) -
		   origin;
	maxs = Vector(std::max(closedMaxs.x, openMaxs.x), std::max(closedMaxs.y, openMaxs.y),
				  std::max(closedMaxs.z, openMaxs.z)) -
		   origin;
}

void CPropDoorRotating::GetSweptBox(int side, Vector& mins, Vector& maxs) const
{
	if (side == DOOR_CHECK_FORWARD)
	{
		mins = m_vecForwardBoundsMin;
		maxs = m_vecForwardBoundsMax;
	}
	else if (side == DOOR_CHECK_BACKWARD)
	{
		mins = m_vecBackBoundsMin;
		maxs = m_vecBackBoundsMax;
	}
	else
	{
		// The smallest box holding both sides: x from 0 to 48 and x from -48 to 0 become -48 to
		// 48.
		mins = Vector(std::min(m_vecForwardBoundsMin.x, m_vecBackBoundsMin.x),
					  std::min(m_vecForwardBoundsMin.y, m_vecBackBoundsMin.y),
					  std::min(m_vecForwardBoundsMin.z, m_vecBackBoundsMin.z));
		maxs = Vector(std::max(m_vecForwardBoundsMax.x, m_vecBackBoundsMax.x),
					  std::max(m_vecForwardBoundsMax.y, m_vecBackBoundsMax.y),
					  std::max(m_vecForwardBoundsMax.z, m_vecBackBoundsMax.z));
	}
}

void CPropDoorRotating::SnapToSpawnPosition()
{
	QAngle angles = m_angRotationClosed;
	m_eDoorState = DOOR_STATE_CLOSED;
	// The old start-open flag wins over the spawn position. State and angles are set directly, so
	// no outputs fire and no sounds play.
	if ((m_spawnflags & SF_DOOR_START_OPEN_OBSOLETE) || m_eSpawnPosition == DOOR_SPAWN_OPEN_FORWARD)
	{
		angles = m_angRotationOpenForward;
		m_eDoorState = DOOR_STATE_OPEN;
	}
	else if (m_eSpawnPosition == DOOR_SPAWN_OPEN_BACK)
	{
		angles = m_angRotationOpenBack;
		m_eDoorState = DOOR_STATE_OPEN;
	}
	else if (m_eSpawnPosition == DOOR_SPAWN_AJAR)
	{
		// Taken as the door's full local angles, not as an offset from closed.
		angles = m_angRotationAjar;
		m_eDoorState = DOOR_STATE_AJAR;
	}
	SetLocalAngles(angles);
	// Closing from a spawn position knows which side the door stands open to.
	m_angGoal = angles;
}

// --- Clearance ---------------------------------------------------------------------------------------------------

bool CPropDoorRotating::CheckDoorClear(int side)
{
	Vector mins, maxs;
	GetSweptBox(side, mins, maxs);
	const Vector& origin = GetAbsOrigin();
	// Whoever uses the door is left out, or a player standing close would keep it from moving.
	CTraceFilterDoor filter(this, m_hActivator.Get(), 0);
	TraceResult trace;
	// The trace has no length, so only the start-in-solid flags tell whether something is inside
	// the box.
	UTIL_TraceHull(origin, origin, mins, maxs, kDoorClearMask, &filter, &trace);
	bool clear = !trace.allsolid && !trace.startsolid;
	if (g_debug_doors.GetBool())
	{
		if (clear)
		{
			DebugOverlay_Box(origin, mins, maxs, 0, 255, 0, 0, kDebugBoxSeconds);
		}
		else
		{
			DebugOverlay_Box(origin, mins, maxs, 255, 0, 0, 0, kDebugBoxSeconds);
			if (CBaseEntity* hit = UTIL_EntityFromHandle(trace.m_pEnt))
				DebugOverlay_Box(hit->GetAbsOrigin(), hit->CollisionProp()->OBBMins(), hit->CollisionProp()->OBBMaxs(),
								 220, 220, 0, 0, kDebugBoxSeconds);
		}
	}
	return clear;
}

bool CPropDoorRotating::CanDoorClose(bool autoClose)
{
	// A led door asks its master, so the group gives one answer and one blocked door holds back
	// all of them.
	if (CBasePropDoor* master = GetMaster())
		return master->CanDoorClose(autoClose);
	for (int i = 0; i < GetLinkedDoorCount(); ++i)
	{
		auto* door = dynamic_cast<CPropDoorRotating*>(GetLinkedDoor(i));
		if (!door)
			continue;
		// Closing by itself needs both sides free; closing by use needs only the side the door
		// stands open to.
		int side = autoClose ? DOOR_CHECK_FULL : (door->IsOpenToTheBack() ? DOOR_CHECK_BACKWARD : DOOR_CHECK_FORWARD);
		if (!door->CheckDoorClear(side))
			return false;
	}
	return CheckDoorClear(autoClose ? DOOR_CHECK_FULL : (IsOpenToTheBack() ? DOOR_CHECK_BACKWARD : DOOR_CHECK_FORWARD));
}

// --- Movement ----------------------------------------------------------------------------------------------------

void CPropDoorRotating::StartOpening(CBaseEntity* openAwayFrom)
{
	int side = DOOR_CHECK_FORWARD;
	if (openAwayFrom)
	{
		Vector forward;
		AnglesToForward(GetAbsAngles(), forward);
		// Compares both positions along the door's facing. With the door at 0 and the entity at 40
		// in front, it opens to the back; at equal distance it stays with forward.
		if (DotProduct(openAwayFrom->GetAbsOrigin(), forward) > DotProduct(GetAbsOrigin(), forward))
			side = DOOR_CHECK_BACKWARD;
		// A player opening a door away from himself into a crowded side gets the other side.
		CBaseEntity* activator = m_hActivator.Get();
		if (activator && activator->IsPlayer() && openAwayFrom->IsPlayer() && !CheckDoorClear(side))
			side = side == DOOR_CHECK_FORWARD ? DOOR_CHECK_BACKWARD : DOOR_CHECK_FORWARD;
	}
	// Tested again because the side may have changed, and the other side was not tested. A crowded
	// side does not stop the swing; it only decides how the blocker is set up.
	bool clear = CheckDoorClear(side);

	// The old blocker goes first, since the handle can hold only one and the former would be left
	// in the world.
	RemoveDoorBlocker();
	Vector mins, maxs;
	GetSweptBox(side, mins, maxs);
	const Vector& origin = GetAbsOrigin();
	if (CEntityBlocker* blocker = CEntityBlocker::CreateBlocker(origin, mins, maxs, openAwayFrom, false))
	{
		m_hDoorBlocker = blocker;
		blocker->SetCollisionGroup(kCollisionGroupDoorBlocker);
		// A solid blocker here would enclose whatever already stands in the room.
		if (!clear)
			blocker->AddSolidFlags(SOLIDF_NOT_SOLID);
	}
	// The farthest horizontal reach from the hinge sets how far the warning carries: x from -2 to
	// 48 and y from -48 to 2 give 48.
	float volume = std::max(std::max(std::fabs(mins.x), maxs.x), std::max(std::fabs(mins.y), maxs.y));
	CSoundEnt::InsertSound(kSoundTypeMoveAway, origin + (mins + maxs) * 0.5f, static_cast<int>(volume),
						   kMoveAwaySoundDuration, openAwayFrom);
	MoveToGoal(side == DOOR_CHECK_FORWARD ? m_angRotationOpenForward : m_angRotationOpenBack);
}

void CPropDoorRotating::StartClosing()
{
	CBaseEntity* blocker = m_hDoorBlocker.Get();
	// The side must be read before MoveToGoal makes the closed angles the goal, after which
	// IsOpenToTheBack would no longer tell. If the room is taken the blocker stays as it is.
	if (blocker && CheckDoorClear(IsOpenToTheBack() ? DOOR_CHECK_BACKWARD : DOOR_CHECK_FORWARD))
		blocker->RemoveSolidFlags(SOLIDF_NOT_SOLID);
	MoveToGoal(m_angRotationClosed);
}

void CPropDoorRotating::OnDoorFullyOpened()
{
	// Once open, the door no longer needs the room, but the blocker is kept for StartClosing to
	// use again.
	if (CBaseEntity* blocker = m_hDoorBlocker.Get())
		blocker->AddSolidFlags(SOLIDF_NOT_SOLID);
}

void CPropDoorRotating::OnDoorFullyClosed() { RemoveDoorBlocker(); }

void CPropDoorRotating::RemoveDoorBlocker()
{
	if (CBaseEntity* blocker = m_hDoorBlocker.Get())
		UTIL_Remove(blocker);
	m_hDoorBlocker = nullptr;
}

void CPropDoorRotating::MoveToGoal(const QAngle& goal)
{
	m_angGoal = goal;
	QAngle delta = goal - GetLocalAngles();
	float travel = AngleLength(delta);
	// Ends the move at once, which also avoids a division by zero. Callers must therefore have
	// state and callback in place before they come here.
	if (travel == 0.0f || m_flSpeed <= 0.0f)
	{
		MoveDone();
		return;
	}
	// At speed 100, a turn of 90 degrees takes 0.9 seconds, and the velocity comes out at 100
	// degrees per second.
	float seconds = travel / m_flSpeed;
	SetLocalAngularVelocity(delta * (1.0f / seconds));
	SetMoveDoneTime(seconds);
}

void CPropDoorRotating::MoveDone()
{
	// Sets the exact goal, so that rounding over the swing does not add up.
	SetLocalAngles(m_angGoal);
	SetLocalAngularVelocity(vec3_angle);
	// The timer is cleared before the base MoveDone runs the callback, because the callback may
	// start it again for the automatic close.
	SetMoveDoneTime(-1.0f);
	BaseClass::MoveDone();
}

void CPropDoorRotating::HaltDoor()
{
	SetLocalAngularVelocity(vec3_angle);
	// Without this the timer would still run out and MoveDone would jump the door to its goal
	// through the blocker. The goal is kept for ResumeDoor.
	SetMoveDoneTime(-1.0f);
}

// Time is worked out afresh from the present angle: stopped 30 degrees short at speed 100, the
// door needs 0.3 seconds more.
void CPropDoorRotating::ResumeDoor() { MoveToGoal(m_angGoal); }

float CPropDoorRotating::GetOpenDuration()
{
	// Measured from the present angle to the forward side; from closed, the back side is equally
	// far.
	return AngleLength(m_angRotationOpenForward - GetLocalAngles()) / m_flSpeed;
}

void CPropDoorRotating::GetNPCOpenInfo(CAI_BaseNPC* npc, opendata_t& data)
{
	Vector forward, right;
	AnglesToVectors(GetAbsAngles(), &forward, &right, nullptr);
	// With the door at (0, 0, 54) and yaw 0, an NPC at x 100 is sent to (64, 24, 0) and faces -x.
	// It is kept on its own side, facing the door; a null NPC gets the other side.
	data.vecStandPos = GetAbsOrigin() - right * 24.0f;
	data.vecStandPos.z -= 54.0f;
	CBaseEntity* entity = npc;
	if (entity && DotProduct(entity->GetAbsOrigin(), forward) > DotProduct(GetAbsOrigin(), forward))
	{
		data.vecStandPos = data.vecStandPos + forward * 64.0f;
		data.vecFaceDir = -forward;
	}
	else
	{
		data.vecStandPos = data.vecStandPos - forward * 64.0f;
		data.vecFaceDir = forward;
	}
	data.eActivity = ActivityList_IndexForName("ACT_OPEN_DOOR");
}

void CPropDoorRotating::UpdateOnRemove()
{
	// The blocker is an entity of its own and would otherwise go on holding the room after the
	// door is gone.
	RemoveDoorBlocker();
	BaseClass::UpdateOnRemove();
}
