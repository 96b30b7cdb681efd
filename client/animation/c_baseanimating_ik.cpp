// Where the inverse-kinematics targets of a model lock on: a foot's target
// finds the ground under it, a hand's target the nearest attachment of the same
// name on a model close by. The heights the feet found go to the server with
// the next user command, so that its idea of the floor follows what was drawn.
#include <cfloat>
#include <cmath>

#include "brodel1/math/collision.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/input.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/spatial_partition.h"
#include "shared/animation/bone_ik.h"

namespace
{
// The lists the bone setup may search even while the frame keeps them suppressed.
constexpr PartitionListMask kIKSearchLists = 0xAC;
// The mask of the sweeps that look past what a target's first sweep started in.
constexpr unsigned int kIKRetryMask = 0x200400B;
// How far, and among how many models, an attachment target looks for its attachment.
constexpr float kAttachmentSearchRadius = 64.0f;
constexpr int kAttachmentSearchCount = 128;
// A slope steeper than this holds the foot as if it were this steep.
constexpr float kSteepestGround = 0.707f;

// Feet stand on the world and on props, never on the NPCs walking among them.
class CTraceFilterSkipNPCs final : public CTraceFilterSimple
{
public:
	using CTraceFilterSimple::CTraceFilterSimple;
	bool ShouldHitEntity(IHandleEntity* handleEntity, int contentsMask) override
	{
		if (!CTraceFilterSimple::ShouldHitEntity(handleEntity, contentsMask))
			return false;
		C_BaseEntity* entity =
			handleEntity ? g_EntityList.GetBaseEntityFromHandle(handleEntity->GetRefHandle()) : nullptr;
		return !entity || !entity->IsNPC();
	}
};

// The partition's suppressed lists, with the ones a bone setup searches let go for its duration.
class CReleaseSuppressedLists
{
public:
	CReleaseSuppressedLists()
	{
		if (!partition)
			return;
		m_saved = partition->GetSuppressedLists();
		partition->SuppressLists(kIKSearchLists, false);
	}
	~CReleaseSuppressedLists()
	{
		if (partition)
			partition->SuppressLists(m_saved, true);
	}

private:
	PartitionListMask m_saved = 0;
};

void SweepBox(const Vector& start, const Vector& end, float radius, unsigned int mask, ITraceFilter& filter,
			  TraceResult& trace)
{
	trace = TraceResult();
	trace.startpos = start;
	trace.endpos = end;
	trace.fraction = 1.0f;
	Ray ray;
	ray.Init(start, end, Vector(-radius, -radius, 0.0f), Vector(radius, radius, 1.0f));
	enginetrace->TraceRay(ray, mask, &filter, &trace);
}

// A normal no steeper than the steepest ground a foot holds on: its vertical part at least
// 0.707, the horizontal part shortened to keep it a unit vector.
Vector HoldableNormal(const Vector& normal)
{
	if (normal.z >= kSteepestGround)
		return normal;
	Vector flat(normal.x, normal.y, 0.0f);
	const float length = flat.Length();
	if (length <= 0.0f)
		return Vector(0.0f, 0.0f, 1.0f);
	flat *= std::sqrt(0.5f) / length;
	return Vector(flat.x, flat.y, kSteepestGround);
}
} // namespace

void C_BaseAnimating::CalculateIKLocks(float /*currentTime*/)
{
	CIKState* ik = m_pIKContext.get();
	if (!ik || ik->GoalCount() == 0 || !enginetrace)
		return;
	CReleaseSuppressedLists released;
	CTraceFilterSkipNPCs filter(this, GetCollisionGroup());
	Vector up;
	AnglesToVectors(GetRenderAngles(), nullptr, nullptr, &up);
	float lowest = FLT_MAX, highest = -FLT_MAX;

	for (int i = 0; i < ik->GoalCount(); ++i)
	{
		CIKGoal& goal = ik->Goal(i);
		if (!goal.IsActive())
			continue;
		if (goal.type == IK_GROUND)
		{
			const float r = std::fmax(goal.radius, 1.0f);
			const unsigned int mask = PhysicsSolidMaskForEntity();
			const Vector position = goal.idealPos;
			TraceResult trace;
			SweepBox(position + up * goal.height, position - up * goal.height, r, mask, filter, trace);
			if (trace.startsolid)
			{
				// From inside something: come at the target from the side its leg reaches from,
				// then drop onto what is below.
				Vector toward = goal.traceClosest - position;
				NormalizeVector(toward);
				TraceResult across;
				SweepBox(position + toward * goal.height, position, r, kIKRetryMask, filter, across);
				if (!across.startsolid)
					SweepBox(across.endpos, across.endpos - up * goal.height, r, kIKRetryMask, filter, trace);
				else
					trace = across;
			}
			if (trace.startsolid)
			{
				if (HitWorld(trace))
				{
					goal.SetPosition(trace.startpos);
					goal.SetAngles(GetRenderAngles());
				}
				else
				{
					goal.SetFailed();
				}
				continue;
			}
			if (HitWorld(trace))
			{
				const Vector normal = HoldableNormal(trace.plane.normal);
				goal.SetPositionOnSlope(trace.endpos, normal);
				goal.SetNormal(normal);
				if (goal.release < 0.1f)
				{
					lowest = std::fmin(lowest, goal.idealPos.z);
					highest = std::fmax(highest, goal.idealPos.z);
				}
			}
			else if (trace.m_pEnt && TraceHitEntity(trace))
			{
				goal.SetPosition(trace.endpos);
				goal.SetAngles(GetRenderAngles());
			}
			else
			{
				goal.SetFailed();
			}
		}
		else if (goal.type == IK_ATTACHMENT)
		{
			LockOntoNearestAttachment(goal);
		}
	}
	if (lowest <= highest && input)
		input->AddIKGroundContactInfo(entindex(), lowest, highest);
}

void C_BaseAnimating::LockOntoNearestAttachment(CIKGoal& goal)
{
	if (!goal.attachment || !goal.attachment[0])
	{
		goal.SetFailed();
		return;
	}
	SphereEntityList nearby(goal.idealPos, kAttachmentSearchRadius, 0, SPATIAL_CLIENT_NON_STATIC_EDICTS);
	float closest = goal.radius;
	bool found = false;
	Vector bestOrigin;
	QAngle bestAngles;
	int looked = 0;
	while (C_BaseEntity* entity = nearby.Next())
	{
		if (++looked > kAttachmentSearchCount)
			break;
		C_BaseAnimating* other = entity->GetBaseAnimating();
		// This model's own attachments hang on the bones being computed now.
		if (!other || other == this)
			continue;
		const int attachment = other->LookupAttachment(goal.attachment);
		Vector origin;
		QAngle angles;
		if (attachment <= 0 || !other->GetAttachment(attachment, origin, angles))
			continue;
		const float distance = (origin - goal.idealPos).Length();
		if (distance < closest)
		{
			closest = distance;
			bestOrigin = origin;
			bestAngles = angles;
			found = true;
		}
	}
	if (!found)
	{
		goal.SetFailed();
		return;
	}
	goal.SetPosition(bestOrigin);
	goal.SetAngles(bestAngles);
}
