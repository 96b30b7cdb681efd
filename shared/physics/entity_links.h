#pragma once
// Touch and ground links between entities, and the optional per-entity data
// objects that hold them. An entity carries only a 32-bit mask of the data
// object types it has; the objects themselves live in the access system.
#include "brodel1/math/vector.h"
#include "physics_types_binding.h"

enum
{
	GROUNDLINK = 0,
	TOUCHLINK = 1,
	STEPSIMULATION = 2,
	MODELWIDTHSCALE = 3,
	POSITIONWATCHER = 4,
	PHYSICSPUSHLIST = 5,
	NUM_DATAOBJECT_TYPES = 32
};

// One touch link; a touch list is circular through a head of the same type.
struct touchlink_t
{
	CSharedHandle entityTouched;
	int touchStamp;
	touchlink_t* nextLink;
	touchlink_t* prevLink;
	int flags;
};

enum
{
	FTOUCHLINK_START_TOUCH = 0x1,
};

// One entity standing on the list's owner; circular through a head.
struct groundlink_t
{
	CSharedHandle entity;
	groundlink_t* nextLink;
	groundlink_t* prevLink;
};

// Samples of a step mover's position around each step, for smooth sending.
struct StepSimulationStep
{
	int nTickCount;
	Vector vecOrigin;
	Quaternion qRotation;
};

struct StepSimulationData
{
	bool m_bOriginActive;
	bool m_bAnglesActive;
	StepSimulationStep m_Previous2;
	StepSimulationStep m_Previous;
	StepSimulationStep m_Discontinuity;
	StepSimulationStep m_Next;
	QAngle m_angNextRotation;
	int m_nLastProcessTickCount;
	Vector m_vecNetworkOrigin;
	QAngle m_angNetworkAngles;
};

// A timed change of an animated model's width, interpolated by its owner.
struct ModelWidthScale
{
	float m_flModelWidthScaleStart;
	float m_flModelWidthScaleGoal;
	float m_flModelWidthScaleFinishTime;
	float m_flModelWidthScaleStartTime;
};

// The push record a pusher keeps while it moves: where it started and whom it
// pushed how far.
struct physicspushlist_t
{
	float localMoveTime;
	Vector localOrigin;
	QAngle localAngles;
	int pushedCount;
	CSharedHandle pushedEnts[32];
	Vector pushVec[32];
};

// Told whenever a watched entity's absolute position is recomputed.
class IPositionWatcher
{
public:
	virtual void OnWatchedEntityMoved(CSharedEntity* moved) = 0;

protected:
	~IPositionWatcher() = default;
};

// The watcher must implement IPositionWatcher; others are not added.
void WatchPosition(CSharedEntity* watcher, CSharedEntity* moving);
void StopWatchingPosition(CSharedEntity* watcher, CSharedEntity* moving);
void NotifyPositionWatchers(CSharedEntity* moving);

// Link records come from two pools and are counted for the reports.
touchlink_t* AllocTouchLink();
void FreeTouchLink(touchlink_t* link);
groundlink_t* AllocGroundLink();
void FreeGroundLink(groundlink_t* link);
int TouchLinksInUse();
int GroundLinksInUse();

// entity's touch link to other is dropped (other ends its touch with entity).
void PhysicsNotifyUntouch(CSharedEntity* entity, CSharedEntity* other);
// entity stops standing on other.
void PhysicsNotifyGroundRemoval(CSharedEntity* entity, CSharedEntity* other);

// Calls fn for the entity each touch link names (null for a link whose entity is gone).
void PhysicsForEachTouchLink(CSharedEntity* entity, void (*fn)(CSharedEntity* linked, void* context), void* context);
// While one lives, dropping links makes no touch callbacks (a half-destroyed entity).
class CTouchCallbackSuppressor
{
public:
	CTouchCallbackSuppressor();
	~CTouchCallbackSuppressor();
	CTouchCallbackSuppressor(const CTouchCallbackSuppressor&) = delete;
	CTouchCallbackSuppressor& operator=(const CTouchCallbackSuppressor&) = delete;

private:
	bool m_saved;
};
