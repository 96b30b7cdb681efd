#pragma once
// Pushers (move type 7) carry their hierarchy and push what stands on them or
// is in their way; a push that something cannot make way for is undone whole.
#include "brodel1/containers/utlvector.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "server/entry/util_trace.h"

class CBaseEntity;
struct physicspushlist_t;

// One rotating push: where the root started and its frame before and after.
struct RotatingPushMove
{
	Vector origin;
	Matrix3x4 startLocalToWorld;
	Matrix3x4 endLocalToWorld;
	QAngle amove;
};

// Sweeps of a pushed entity: its own root's hierarchy and moveable physics
// objects are not in the way.
class CTraceFilterPushMove : public CTraceFilterSimple
{
public:
	CTraceFilterPushMove(CBaseEntity* entity, int collisionGroup);
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;

private:
	CBaseEntity* m_pRootParent;
};

// The final check of a pushed entity's place: moveable physics objects never block it.
class CTraceFilterPushFinal : public CTraceFilterSimple
{
public:
	using CTraceFilterSimple::CTraceFilterSimple;
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;
};

// Hits only the entities of its list, never the world.
class CTraceFilterAgainstEntityList : public CTraceFilter
{
public:
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;
	int GetTraceType() const override { return TRACE_ENTITIES_ONLY; }
	void AddEntityToHit(IHandleEntity* handle) { m_EntityList.AddToTail(handle); }

private:
	CUtlVector<IHandleEntity*> m_EntityList;
};

class CPhysicsPushedEntities
{
public:
	struct PusherInfo
	{
		CBaseEntity* entity;
		Vector startAbsOrigin;
	};
	struct PushedEntityInfo
	{
		CBaseEntity* entity;
		Vector startAbsOrigin;
		TraceResult trace;
		bool blocked;
		bool pusherIsGround;
	};

	CPhysicsPushedEntities();

	// Empties both lists and remembers where the root stands and its clock.
	void BeginPush(CBaseEntity* root);
	CBaseEntity* PerformLinearPush(CBaseEntity* root, float moveTime);
	CBaseEntity* PerformRotatePush(CBaseEntity* root, float moveTime);
	int CountMovedEntities() const { return m_Moved.Count(); }
	void SavePushList(physicspushlist_t* list) const;
	void AddPushedEntity(CBaseEntity* entity);
	int PusherCount() const { return m_Pushers.Count(); }
	CBaseEntity* Pusher(int index) const { return m_Pushers[index].entity; }

private:
	void SetupAllInHierarchy(CBaseEntity* entity);
	void LinearlyMoveRootEntity(CBaseEntity* root, float moveTime, Vector* absPushDelta);
	void RotateRootEntity(CBaseEntity* root, float moveTime, RotatingPushMove& rotation);
	void GenerateBlockingEntityList();
	void GenerateBlockingEntityListAddBox(const Vector& absPushDelta);
	void CollectCandidates(const Vector* absPushDelta);
	bool TryLinearPushAll(const Vector& push);
	bool TryRotationalPushAll(const RotatingPushMove& rotation, CBaseEntity* root);
	void ComputeRotationalPushMove(PushedEntityInfo& info, const RotatingPushMove& rotation, Vector& push,
								   CBaseEntity* root);
	bool TryPushBlocker(PushedEntityInfo& info, const Vector& push, bool rotating);
	bool IsPushedPositionFree(CBaseEntity* entity);
	void CompletePush(bool rotating, const RotatingPushMove* rotation);
	void CompletePushers();
	void CompleteRotatedEntity(CBaseEntity* entity, const RotatingPushMove& rotation);
	void ReportBlocker();
	void RestorePushedEntities();
	static void MoveTo(CBaseEntity* entity, const Vector& absOrigin);

	CUtlVector<PusherInfo> m_Pushers;
	CUtlVector<PushedEntityInfo> m_Moved;
	int m_iBlocker = -1;
	bool m_bUnblockable = false;
	Vector m_rootPusherStartLocalOrigin;
	QAngle m_rootPusherStartLocalAngles;
	float m_rootPusherStartLocalTime = 0.0f;
};

// The one set of pushed entities every push reuses.
CPhysicsPushedEntities& PushedEntities();
