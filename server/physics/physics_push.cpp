// Pushers: a mover steps along its velocity over its own clock, carries its
// children, and pushes the entities standing on it or caught in its sweep.
// Anything that cannot make way undoes the whole step: pusher, children and
// every pushed entity go back, and the pusher's clock stands still.
#include "server/physics/physics_push.h"

#include <alloca.h>

#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/spatial_partition.h"
#include "platform/engine/physics_engine.h"
#include "server/ai/ai_basenpc.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "shared/physics/entity_links.h"
#include "server/physics/physics_pushrecord.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"

namespace
{
// Needs both the physics move type and an object that is free to move. The push filters let such
// entities through; one that reports itself unmoveable is left to the ordinary filter.
bool IsMoveablePhysics(CBaseEntity* entity)
{
	if (!entity || entity->GetMoveType() != MOVETYPE_VPHYSICS)
		return false;
	IPhysicsObject* physics = entity->VPhysicsGetObject();
	return physics && physics->IsMoveable();
}

CBaseEntity* RootMoveParent(CBaseEntity* entity)
{
	while (entity && entity->GetMoveParent())
		entity = entity->GetMoveParent();
	return entity;
}

// True for entities that cannot hold a pusher up: TryPushBlocker leaves them where their sweep
// ended and reports success without testing the place.
bool NeverBlocks(CBaseEntity* entity)
{
	const CCollisionProperty* collision = entity->CollisionProp();
	return collision->BoundingRadius() == 0.0f || !entity->IsSolid() ||
		   collision->IsSolidFlagSet(SOLIDF_VOLUME_CONTENTS);
}

int g_pushStamp = 0;

// Collects the entities a push may move: those standing on a pusher and those
// overlapping one. Each is counted once per pass through its stamp, and the
// root of its own hierarchy is what gets pushed.
class CPushBlockerEnum : public IPartitionEnumerator
{
public:
	// The pusher list must be filled first, as Pusher(0) is read here. Taking a new stamp makes
	// the marks of earlier passes stale without a walk to clear them.
	explicit CPushBlockerEnum(CPhysicsPushedEntities& pushed) : m_pushed(pushed), m_stamp(++g_pushStamp)
	{
		m_rootPusher = RootMoveParent(pushed.Pusher(0));
		for (int i = 0; i < pushed.PusherCount(); ++i)
			m_pushersOnly.AddEntityToHit(pushed.Pusher(i));
	}

	IterationReply EnumElement(IHandleEntity* handle) override
	{
		CBaseEntity* entity = UTIL_EntityFromHandle(handle);
		if (!entity || entity->m_nPushStamp == m_stamp || !IsCandidate(entity))
			return ITERATION_CONTINUE;
		CBaseEntity* root = RootMoveParent(entity);
		// Members of the pusher's own hierarchy already travel with it, so pushing them would move
		// them twice.
		if (root == m_rootPusher)
			return ITERATION_CONTINUE;
		if (!StandsOnPusher(entity) && !IntersectsPusher(entity))
			return ITERATION_CONTINUE;
		root->m_nPushStamp = m_stamp;
		m_pushed.AddPushedEntity(root);
		return ITERATION_CONTINUE;
	}

private:
	bool IsCandidate(CBaseEntity* entity) const
	{
		if (entity->GetSolid() == SHAPE_NONE || entity->CollisionProp()->IsSolidFlagSet(SOLIDF_NOT_SOLID))
			return false;
		switch (entity->GetMoveType())
		{
		case MOVETYPE_NONE:
		case MOVETYPE_VPHYSICS:
		case MOVETYPE_PUSH:
		case MOVETYPE_NOCLIP:
			return false;
		default:
			break;
		}
		return !g_gameRules ||
			   g_gameRules->ShouldCollide(entity->GetCollisionGroup(), m_rootPusher->GetCollisionGroup());
	}

	bool StandsOnPusher(CBaseEntity* entity) const
	{
		CBaseEntity* ground = entity->GetGroundEntity();
		if (!ground)
			return false;
		for (int i = 0; i < m_pushed.PusherCount(); ++i)
		{
			if (m_pushed.Pusher(i) == ground)
				return true;
		}
		return false;
	}

	bool IntersectsPusher(CBaseEntity* entity)
	{
		TraceResult trace;
		const Vector& origin = entity->GetAbsOrigin();
		// Start and end are equal, so this is a plain overlap test, and its filter hits only
		// pushers. They have already been moved by now, so startsolid tells of an overlap at their
		// new place.
		UTIL_TraceEntityWithFilter(entity, origin, origin, entity->PhysicsSolidMaskForEntity(), &m_pushersOnly,
								   &trace);
		return trace.startsolid;
	}

	CPhysicsPushedEntities& m_pushed;
	int m_stamp;
	CBaseEntity* m_rootPusher;
	CTraceFilterAgainstEntityList m_pushersOnly;
};
} // namespace

// --- trace filters -------------------------------------------------------------------------

CTraceFilterPushMove::CTraceFilterPushMove(CBaseEntity* entity, int collisionGroup)
	: CTraceFilterSimple(entity, collisionGroup), m_pRootParent(RootMoveParent(entity))
{
}

// Lets the sweep pass through the entity's own hierarchy, things owned by a member of it, and
// moveable physics objects. The simple filter decides the rest.
bool CTraceFilterPushMove::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	CBaseEntity* entity = UTIL_EntityFromHandle(handle);
	if (entity)
	{
		if (RootMoveParent(entity) == m_pRootParent)
			return false;
		CBaseEntity* owner = entity->GetOwnerEntity();
		if (owner && RootMoveParent(owner) == m_pRootParent)
			return false;
		if (IsMoveablePhysics(entity))
			return false;
	}
	return CTraceFilterSimple::ShouldHitEntity(handle, contentsMask);
}

// Makes no exception for hierarchy or owner, unlike the sweep's filter. The pushers are back in
// the partition when it is used, so one that still overlaps the entity can make the place count as
// taken.
bool CTraceFilterPushFinal::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	if (IsMoveablePhysics(UTIL_EntityFromHandle(handle)))
		return false;
	return CTraceFilterSimple::ShouldHitEntity(handle, contentsMask);
}

bool CTraceFilterAgainstEntityList::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	return m_EntityList.Find(handle) != -1;
}

// --- the pushed entities ---------------------------------------------------------------------

CPhysicsPushedEntities& PushedEntities()
{
	// The pushes below share this one instance, so its lists and start values describe the latest
	// push only.
	static CPhysicsPushedEntities pushed;
	return pushed;
}

CPhysicsPushedEntities::CPhysicsPushedEntities()
{
	m_Pushers.EnsureCapacity(8);
	m_Moved.EnsureCapacity(32);
}

void CPhysicsPushedEntities::BeginPush(CBaseEntity* root)
{
	m_Pushers.RemoveAll();
	m_Moved.RemoveAll();
	m_iBlocker = -1;
	// Taken before the clock or the pusher moves, because SavePushList later reports where the
	// step began. PerformPush gets here once even when the pusher both turns and travels.
	m_rootPusherStartLocalOrigin = root->GetLocalOrigin();
	m_rootPusherStartLocalAngles = root->GetLocalAngles();
	m_rootPusherStartLocalTime = root->m_flLocalTime;
}

// Adds a parent before its children, so m_Pushers[0] is the root, which the push code relies on.
// It has to run before the root moves, or startAbsOrigin would hold the new place.
void CPhysicsPushedEntities::SetupAllInHierarchy(CBaseEntity* entity)
{
	if (!entity)
		return;
	PusherInfo info{entity, entity->GetAbsOrigin()};
	m_Pushers.AddToTail(info);
	for (CBaseEntity* child = entity->FirstMoveChild(); child; child = child->NextMovePeer())
		SetupAllInHierarchy(child);
}

void CPhysicsPushedEntities::AddPushedEntity(CBaseEntity* entity)
{
	int index = m_Moved.AddToTail();
	PushedEntityInfo& info = m_Moved[index];
	info.entity = entity;
	info.startAbsOrigin = entity->GetAbsOrigin();
	info.trace = TraceResult();
	info.blocked = false;
	info.pusherIsGround = false;
}

void CPhysicsPushedEntities::MoveTo(CBaseEntity* entity, const Vector& absOrigin) { entity->SetAbsOrigin(absOrigin); }

void CPhysicsPushedEntities::LinearlyMoveRootEntity(CBaseEntity* root, float moveTime, Vector* absPushDelta)
{
	// The local velocity moves the root within its parent's space, while the push on others is a
	// world vector and so comes from the absolute velocity.
	Vector move = root->GetLocalVelocity() * moveTime;
	root->SetLocalOrigin(root->GetLocalOrigin() + move);
	*absPushDelta = root->GetAbsVelocity() * moveTime;
}

void CPhysicsPushedEntities::RotateRootEntity(CBaseEntity* root, float moveTime, RotatingPushMove& rotation)
{
	rotation.amove = root->GetLocalAngularVelocity() * moveTime;
	rotation.origin = root->GetAbsOrigin();
	MatrixCopy(root->EntityToWorldTransform(), rotation.startLocalToWorld);
	root->SetLocalAngles(root->GetLocalAngles() + rotation.amove);
	MatrixCopy(root->EntityToWorldTransform(), rotation.endLocalToWorld);
}

void CPhysicsPushedEntities::GenerateBlockingEntityList()
{
	QV_PROFILE("CPhysicsPushedEntities::GenerateBlockingEntityList");
	CollectCandidates(nullptr);
}

void CPhysicsPushedEntities::GenerateBlockingEntityListAddBox(const Vector& absPushDelta)
{
	QV_PROFILE("CPhysicsPushedEntities::GenerateBlockingEntityListAddBox");
	CollectCandidates(&absPushDelta);
}

// Runs after the pushers have moved. With a null absPushDelta only their new boxes are searched;
// the linear push passes its step so that entities at the old place are found too.
void CPhysicsPushedEntities::CollectCandidates(const Vector* absPushDelta)
{
	m_Moved.RemoveAll();
	CPushBlockerEnum blockers(*this);
	for (int i = m_Pushers.Count() - 1; i >= 0; --i)
	{
		CBaseEntity* pusher = m_Pushers[i].entity;
		if (pusher->GetSolid() == SHAPE_NONE ||
			pusher->CollisionProp()->IsSolidFlagSet(SOLIDF_NOT_SOLID | SOLIDF_VOLUME_CONTENTS))
			continue;
		Vector mins, maxs;
		pusher->CollisionProp()->WorldSpaceAABB(&mins, &maxs);
		if (absPushDelta)
		{
			// The box then covers the pusher where it started as well as where it is.
			for (int axis = 0; axis < 3; ++axis)
			{
				// The step is taken back off the trailing side. A box at 10 to 26 after a step of
				// +10 becomes 0 to 26; one at -10 to 6 after -10 becomes -10 to 16.
				if ((*absPushDelta)[axis] >= 0.0f)
					mins[axis] -= (*absPushDelta)[axis];
				else
					maxs[axis] -= (*absPushDelta)[axis];
			}
		}
		if (partition)
			partition->EnumerateElementsInBox(SPATIAL_SERVER_NON_STATIC_EDICTS, mins, maxs, false, &blockers);
	}
}

bool CPhysicsPushedEntities::IsPushedPositionFree(CBaseEntity* entity)
{
	TraceResult trace;
	CTraceFilterPushFinal filter(entity, entity->GetCollisionGroup());
	const Vector& origin = entity->GetAbsOrigin();
	UTIL_TraceEntityWithFilter(entity, origin, origin, entity->PhysicsSolidMaskForEntity(), &filter, &trace);
	return !trace.startsolid;
}

bool CPhysicsPushedEntities::TryPushBlocker(PushedEntityInfo& info, const Vector& push, bool rotating)
{
	CBaseEntity* entity = info.entity;
	// The pushers are out of the partition for the sweep, so the entity does
	// not stop on the very thing that pushes it.
	int count = m_Pushers.Count();
	// One slot per pusher keeps the state HideElement returned, to be handed back after the sweep.
	// At least one slot is asked for, so the size is never zero.
	int* states = static_cast<int*>(alloca(sizeof(int) * (count > 0 ? count : 1)));
	for (int i = 0; i < count; ++i)
		states[i] = partition ? partition->HideElement(m_Pushers[i].entity->CollisionProp()->GetPartitionHandle()) : 0;
	Vector start = entity->GetAbsOrigin();
	CTraceFilterPushMove moveFilter(entity, entity->GetCollisionGroup());
	UTIL_TraceEntityWithFilter(entity, start, start + push, entity->PhysicsSolidMaskForEntity(), &moveFilter,
							   &info.trace);
	for (int i = 0; i < count; ++i)
	{
		if (partition)
			partition->UnhideElement(m_Pushers[i].entity->CollisionProp()->GetPartitionHandle(), states[i]);
	}

	CBaseEntity* ground = entity->GetGroundEntity();
	// Climbing to the root lets a rider on a child part count too, when the first pusher is itself
	// the top of its hierarchy.
	info.pusherIsGround = ground && RootMoveParent(ground) == m_Pushers[0].entity;

	bool allowNudge = false;
	if (m_bUnblockable && (entity->IsPlayer() || entity->IsNPC()))
	{
		// The sweep's result is ignored here: the player or NPC goes the full distance, and only
		// then is the place tested.
		MoveTo(entity, start + push);
		allowNudge = true;
	}
	else
	{
		if (info.trace.fraction != 0.0f)
			MoveTo(entity, info.trace.endpos);
		if (NeverBlocks(entity))
			return true;
		// A full straight sweep settles a linear push, and an overlap then only earns a warning. A
		// turn's push is the straight line between two points of an arc, so its end is tested even
		// after a clear sweep.
		if (!rotating && info.trace.fraction == 1.0f)
		{
			if (!IsPushedPositionFree(entity))
				Warning("Interpenetrating entities! (%s and %s)\n", entity->GetClassname(),
						m_Pushers[0].entity->GetClassname());
			return true;
		}
	}

	// A sweep cut from 10 units to 4 is no failure by itself; the entity blocks only if something,
	// such as the pusher, overlaps it where it stopped.
	info.blocked = !IsPushedPositionFree(entity);
	if (!info.blocked)
		return true;
	if (!allowNudge)
		return false;

	// An unblockable pusher shoves players and NPCs aside along its own axes.
	Vector destination = entity->GetAbsOrigin();
	Vector xAxis, yAxis;
	MatrixGetColumn(m_Pushers[0].entity->EntityToWorldTransform(), 0, xAxis);
	MatrixGetColumn(m_Pushers[0].entity->EntityToWorldTransform(), 1, yAxis);
	// Half a unit each way along the pusher's x and y axes, tried in this order from the same
	// destination. The first free place wins; if none is free, the entity stays at the destination
	// and the push still succeeds.
	const Vector nudges[4] = {xAxis * 0.5f, xAxis * -0.5f, yAxis * 0.5f, yAxis * -0.5f};
	for (const Vector& nudge : nudges)
	{
		MoveTo(entity, destination + nudge);
		if (IsPushedPositionFree(entity))
		{
			info.blocked = false;
			return true;
		}
	}
	MoveTo(entity, destination);
	DevMsg(1, "Ignoring player blocking train!\n");
	info.blocked = false;
	return true;
}

bool CPhysicsPushedEntities::TryLinearPushAll(const Vector& push)
{
	m_iBlocker = -1;
	// Stops at the first entity that cannot make way and keeps its index for ReportBlocker and the
	// caller. Entries with lower indices have not been tried by then.
	for (int i = m_Moved.Count() - 1; i >= 0; --i)
	{
		if (!TryPushBlocker(m_Moved[i], push, false))
		{
			m_iBlocker = i;
			return false;
		}
	}
	return true;
}

void CPhysicsPushedEntities::ComputeRotationalPushMove(PushedEntityInfo& info, const RotatingPushMove& rotation,
													   Vector& push, CBaseEntity* root)
{
	CBaseEntity* entity = info.entity;
	Vector start = entity->CollisionProp()->GetCollisionOrigin();
	if (root->GetSolid() == SHAPE_VPHYSICS)
	{
		// A physics pusher turns the corner of the box that leads, not its centre.
		Vector mins, maxs;
		entity->CollisionProp()->WorldSpaceAABB(&mins, &maxs);
		for (int axis = 0; axis < 3; ++axis)
			start[axis] = push[axis] < 0.0f ? maxs[axis] : mins[axis];
	}
	Vector local, end;
	// The point is expressed in the pusher's old pose and put back through its new one. A point
	// 100 units along x from the pivot, turned a quarter from +x towards +y, ends 100 along y: the
	// push is (-100, 100, 0).
	MatrixInverseTransformPoint(start, rotation.startLocalToWorld, local);
	MatrixTransformPoint(local, rotation.endLocalToWorld, end);
	push = end - start;
}

bool CPhysicsPushedEntities::TryRotationalPushAll(const RotatingPushMove& rotation, CBaseEntity* root)
{
	m_iBlocker = -1;
	Vector push(0, 0, 0);
	for (int i = m_Moved.Count() - 1; i >= 0; --i)
	{
		ComputeRotationalPushMove(m_Moved[i], rotation, push, root);
		if (!TryPushBlocker(m_Moved[i], push, true))
		{
			m_iBlocker = i;
			return false;
		}
	}
	return true;
}

void CPhysicsPushedEntities::CompletePushers()
{
	float frameTime = FrameTime();
	for (int i = m_Pushers.Count() - 1; i >= 0; --i)
	{
		CBaseEntity* pusher = m_Pushers[i].entity;
		// The start origin hands over where the step began. Walking backwards handles children
		// before their parents.
		pusher->TouchTriggersAfterMove(&m_Pushers[i].startAbsOrigin);
		pusher->UpdatePhysicsShadowToCurrentPosition(frameTime);
	}
}

void CPhysicsPushedEntities::CompleteRotatedEntity(CBaseEntity* entity, const RotatingPushMove& rotation)
{
	if (entity->IsPlayer())
	{
		QAngle angularVelocity = entity->GetLocalAngularVelocity();
		angularVelocity.y = rotation.amove.y;
		entity->SetLocalAngularVelocity(angularVelocity);
		CPlayerState* state = static_cast<CBasePlayer*>(entity)->PlayerData();
		state->fixangle = 2;
		// Added, not assigned, so a later push does not wipe the turn of an earlier one.
		state->anglechange = state->anglechange + rotation.amove;
		return;
	}
	// Pitch and roll of a pushed entity never change.
	QAngle angles = entity->GetAbsAngles();
	angles.y += rotation.amove.y;
	entity->SetAbsAngles(angles);
}

// Runs only after the whole pass has made way. Trigger checks and impacts wait until now, so an
// undone step reports just the blocker's impact, through ReportBlocker.
void CPhysicsPushedEntities::CompletePush(bool rotating, const RotatingPushMove* rotation)
{
	CompletePushers();
	float frameTime = FrameTime();
	for (int i = m_Moved.Count() - 1; i >= 0; --i)
	{
		PushedEntityInfo& info = m_Moved[i];
		CBaseEntity* entity = info.entity;
		entity->TouchTriggersAfterMove(&info.startAbsOrigin);
		entity->UpdatePhysicsShadowToCurrentPosition(frameTime);
		if (info.pusherIsGround && entity->IsNPC())
		{
			if (CAI_BaseNPC* npc = dynamic_cast<CAI_BaseNPC*>(entity))
				npc->NotifyPushMove();
		}
		if (CBaseEntity* hit = UTIL_EntityFromHandle(info.trace.m_pEnt))
			entity->PhysicsReportImpact(hit, info.trace);
		if (rotating && rotation)
			CompleteRotatedEntity(entity, *rotation);
	}
}

void CPhysicsPushedEntities::ReportBlocker()
{
	if (m_iBlocker < 0)
		return;
	PushedEntityInfo& info = m_Moved[m_iBlocker];
	if (CBaseEntity* hit = UTIL_EntityFromHandle(info.trace.m_pEnt))
		info.entity->PhysicsReportImpact(hit, info.trace);
}

// Origins are all there is to undo, because a pushed entity's angles change only in CompletePush.
// Entries the pass never reached are set to the place they already had.
void CPhysicsPushedEntities::RestorePushedEntities()
{
	for (int i = m_Moved.Count() - 1; i >= 0; --i)
		MoveTo(m_Moved[i].entity, m_Moved[i].startAbsOrigin);
}

// Returns null when the step stands, otherwise the entity that blocked it. The root moves first
// and the others are then cleared from its new place; putting its local origin back also brings
// back the children that hang on it.
CBaseEntity* CPhysicsPushedEntities::PerformLinearPush(CBaseEntity* root, float moveTime)
{
	m_bUnblockable = (root->GetFlags() & FL_UNBLOCKABLE_BY_PLAYER) != 0;
	m_Pushers.RemoveAll();
	SetupAllInHierarchy(root);
	Vector startOrigin = root->GetLocalOrigin();
	Vector absPushDelta;
	LinearlyMoveRootEntity(root, moveTime, &absPushDelta);
	GenerateBlockingEntityListAddBox(absPushDelta);
	if (TryLinearPushAll(absPushDelta))
	{
		CompletePush(false, nullptr);
		return nullptr;
	}
	ReportBlocker();
	root->SetLocalOrigin(startOrigin);
	RestorePushedEntities();
	return m_Moved[m_iBlocker].entity;
}

CBaseEntity* CPhysicsPushedEntities::PerformRotatePush(CBaseEntity* root, float moveTime)
{
	m_bUnblockable = (root->GetFlags() & FL_UNBLOCKABLE_BY_PLAYER) != 0;
	m_Pushers.RemoveAll();
	SetupAllInHierarchy(root);
	QAngle startAngles = root->GetLocalAngles();
	RotatingPushMove rotation;
	RotateRootEntity(root, moveTime, rotation);
	// No step is passed, so the search covers just the turned boxes; riders and overlapping
	// entities are picked from those.
	GenerateBlockingEntityList();
	if (TryRotationalPushAll(rotation, root))
	{
		CompletePush(true, &rotation);
		return nullptr;
	}
	ReportBlocker();
	root->SetLocalAngles(startAngles);
	RestorePushedEntities();
	return m_Moved[m_iBlocker].entity;
}

void CPhysicsPushedEntities::SavePushList(physicspushlist_t* list) const
{
	list->localMoveTime = m_rootPusherStartLocalTime;
	list->localOrigin = m_rootPusherStartLocalOrigin;
	list->localAngles = m_rootPusherStartLocalAngles;
	// At most 32 entries are kept: with 40 pushed, the first 32 are stored and the rest left out.
	int count = m_Moved.Count() < 32 ? m_Moved.Count() : 32;
	list->pushedCount = count;
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* entity = m_Moved[i].entity;
		list->pushedEnts[i] = entity;
		list->pushVec[i] = entity->GetAbsOrigin() - m_Moved[i].startAbsOrigin;
	}
}

// --- the pusher's side -------------------------------------------------------------------------

void CBaseEntity::PhysicsPusher()
{
	QV_PROFILE("CBaseEntity::PhysicsPusher");
	if (!PhysicsRunThinks(0))
		return;
	m_flVPhysicsUpdateLocalTime = m_flLocalTime;
	// The step is cut to end on the done time: with 4.95 on the clock, a done time of 5.0 and a
	// frame of 0.1, it is 0.05. A negative done time gives -1, and PerformPush then moves nothing.
	float moveTime = m_flMoveDoneTime >= 0.0f ? m_flMoveDoneTime - m_flLocalTime : -1.0f;
	if (moveTime > FrameTime())
		moveTime = FrameTime();
	PerformPush(moveTime);
}

CBaseEntity* CBaseEntity::PhysicsPushMove(float moveTime)
{
	QV_PROFILE("CBaseEntity::PhysicsPushMove");
	// The clock runs even without velocity, so a done time can arrive while the pusher rests. A
	// blocked step gives the time back, which postpones the arrival instead of cutting the travel
	// short.
	m_flLocalTime += moveTime;
	if (m_vecVelocity == vec3_origin)
		return nullptr;
	CBaseEntity* blocker = PushedEntities().PerformLinearPush(this, moveTime);
	if (blocker)
		m_flLocalTime -= moveTime;
	return blocker;
}

CBaseEntity* CBaseEntity::PhysicsPushRotate(float moveTime)
{
	QV_PROFILE("CBaseEntity::PhysicsPushRotate");
	m_flLocalTime += moveTime;
	if (m_vecAngVelocity == vec3_angle)
		return nullptr;
	CBaseEntity* blocker = PushedEntities().PerformRotatePush(this, moveTime);
	if (blocker)
		m_flLocalTime -= moveTime;
	return blocker;
}

void CBaseEntity::PerformPush(float moveTime)
{
	QV_PROFILE("CBaseEntity::PerformPush");
	EHANDLE previousBlocker = m_pBlocker;
	CPhysicsPushedEntities& pushed = PushedEntities();
	pushed.BeginPush(this);
	if (moveTime > 0.0f)
	{
		CBaseEntity* blocker;
		if (m_vecAngVelocity == vec3_angle)
			blocker = PhysicsPushMove(moveTime);
		else if (m_vecVelocity == vec3_origin)
			blocker = PhysicsPushRotate(moveTime);
		else
		{
			// Turning and travelling advance the clock once, by the larger step.
			float startTime = m_flLocalTime;
			blocker = PhysicsPushRotate(moveTime);
			if (!blocker)
			{
				float rotatedTime = m_flLocalTime;
				// Both calls start from the same clock: from 1.0 the turn gives 1.1, the clock
				// returns to 1.0 and the travel gives 1.1 again, not 1.2. If the travel is
				// blocked, the turn stays and the clock ends at 1.1.
				m_flLocalTime = startTime;
				blocker = PhysicsPushMove(moveTime);
				if (m_flLocalTime < rotatedTime)
					m_flLocalTime = rotatedTime;
			}
		}
		m_pBlocker = blocker;
		// Handle values are compared, not pointers, so a previous blocker that has since been
		// removed still counts as a change and leads to EndBlocked. StartBlocked comes once per
		// new blocker, Blocked on each blocked push.
		if (m_pBlocker.ToInt() != previousBlocker.ToInt())
		{
			if (previousBlocker.ToInt() != INVALID_EHANDLE_INDEX)
				EndBlocked();
			if (CBaseEntity* current = m_pBlocker.Get())
				StartBlocked(current);
		}
		if (CBaseEntity* current = m_pBlocker.Get())
			Blocked(current);
		if (IPhysicsObject* physics = VPhysicsGetObject())
			physics->Wake();
	}
	if (VPhysicsGetObject())
	{
		if (moveTime > 0.0f && !m_pBlocker.Get() && GetSolid() == SHAPE_VPHYSICS && pushed.CountMovedEntities() > 0)
		{
			auto* list = static_cast<physicspushlist_t*>(CreateDataObject(PHYSICSPUSHLIST));
			if (list)
				pushed.SavePushList(list);
		}
		// A pusher with a physics object leaves here, so its MoveDone is not called from this
		// method.
		return;
	}
	if (m_flMoveDoneTime > 0.0f && m_flMoveDoneTime <= m_flLocalTime)
	{
		// Cleared before the call, so MoveDone can set a new done time without having it wiped.
		// The -1 also keeps this branch from running again.
		SetMoveDoneTime(-1.0f);
		MoveDone();
	}
}
