/*
 * Answers spatial questions about water, floors and nearby entities, and sends bubble, blood and
 * decal effects to clients. The effect functions work out heights or limit amounts, then pass the
 * result to the temporary-entity system with a recipient filter, or to the effect dispatcher. The
 * entity queries share one enumerator: the spatial partition calls it for each candidate, it
 * filters by flags and fills the caller's array, and the query returns its count. The sphere query
 * object runs such a query once, in its constructor, and afterwards only walks the stored list.
 */
#include "server/entry/util_world.h"

#include <algorithm>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/engine/engine_server.h"
#include "server/effects/temp_entities.h"
#include "server/entity/baseentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/effects/effect_dispatch.h"
#include "shared/effects/effect_data.h"

// Off by default; when on, UTIL_CheckBottom draws each of its downward traces in red for five
// seconds.
ConVar r_visualizetraces("r_visualizetraces", "0", 0x4000);

// If the trace meets no water it ends at its end point, so the result is minZ. A return of minZ
// can therefore mean that no surface was found.
float UTIL_FindWaterSurface(const Vector& position, float minZ, float maxZ)
{
	Vector start(position.x, position.y, maxZ);
	Vector end(position.x, position.y, minZ);
	CWaterTraceFilter filter;
	TraceResult trace;
	UTIL_TraceLine(start, end, HITS_WATER, &filter, &trace);
	return trace.endpos.z;
}

void UTIL_Bubbles(const Vector& mins, const Vector& maxs, int count)
{
	Vector centre = (mins + maxs) * 0.5f;
	// The height runs from the bottom of the box to the surface above its centre, which is looked
	// for up to 1024 units up. With mins.z at 0 and the surface at 200, the height is 200.
	float height = UTIL_WaterLevel(centre, centre.z, centre.z + 1024.0f) - mins.z;
	CPASFilter filter(centre);
	g_pTempEntsSystem->Bubbles(filter, 0.0f, &mins, &maxs, height, g_sModelIndexBubbles, count, 8.0f);
}

void UTIL_BubbleTrail(const Vector& from, const Vector& to, int count)
{
	float fromHeight = UTIL_WaterLevel(from, from.z, from.z + 256.0f) - from.z;
	float toHeight = UTIL_WaterLevel(to, to.z, to.z + 256.0f) - to.z;
	// A height above 0 means the point lies below the water surface.
	bool fromWet = fromHeight > 0.0f;
	bool toWet = toHeight > 0.0f;
	if (!fromWet && !toWet)
		return;
	Vector start = from;
	Vector end = to;
	if (fromWet != toWet)
	{
		// Cut the segment at the surface; the count follows the part kept.
		const Vector& wet = fromWet ? from : to;
		// Measuring from the wet end, whichever argument it was, lets one formula serve both
		// directions.
		const Vector& dry = fromWet ? to : from;
		float surface = UTIL_WaterLevel(wet, wet.z, dry.z);
		// With the wet end at z 0, the dry end at 100 and the surface at 25, the fraction is 0.25,
		// so a count of 40 becomes 10. Equal heights would divide by zero, so they give 0, which
		// puts the cut on the wet point.
		float fraction = dry.z != wet.z ? (surface - wet.z) / (dry.z - wet.z) : 0.0f;
		Vector cut = wet + (dry - wet) * fraction;
		if (fromWet)
			end = cut;
		else
			start = cut;
		// The conversion drops the remainder, so a small count can reach 0.
		count = static_cast<int>(count * fraction);
	}
	// Measured again because an end may have moved to the surface: the higher of the two water
	// levels less the lower end of the kept segment.
	float height = std::max(UTIL_WaterLevel(start, start.z, start.z + 256.0f),
							UTIL_WaterLevel(end, end.z, end.z + 256.0f)) -
				   std::min(start.z, end.z);
	CBroadcastRecipientFilter filter;
	g_pTempEntsSystem->BubbleTrail(filter, 0.0f, &start, &end, height, g_sModelIndexBubbles, count, 8.0f);
}

void UTIL_BloodDrips(const Vector& origin, const Vector& direction, int colour, int amount)
{
	if (!UTIL_BloodAllowed(colour))
		return;
	CPVSFilter filter(origin);
	// The colour argument only decides whether anything is sent; the drawn colour is fixed here.
	// An amount of 300 goes out as 255, and smaller amounts pass unchanged.
	g_pTempEntsSystem->BloodSprite(filter, 0.0f, &origin, &direction, 247, 63, 14, 255, std::min(amount, 255));
}

void UTIL_EmitBloodStream(const Vector& origin, const Vector& direction, int colour, int amount)
{
	if (!UTIL_BloodAllowed(colour))
		return;
	CPVSFilter filter(origin);
	g_pTempEntsSystem->BloodStream(filter, 0.0f, &origin, &direction, 247, 63, 14, 255, std::min(amount, 255));
}

void UTIL_BloodSpray(const Vector& origin, const Vector& direction, int colour, int amount, int flags)
{
	if (colour == -1)
		return;
	CEffectData data;
	data.m_vOrigin = origin;
	data.m_vNormal = direction;
	data.m_flScale = static_cast<float>(amount);
	// Only the low eight bits of the flags are passed on, so 0x1FF becomes 0xFF.
	data.m_fFlags = flags & 0xFF;
	data.m_nColor = static_cast<unsigned char>(colour);
	DispatchEffect("bloodspray", data);
}

void UTIL_PlayerDecalTrace(TraceResult* trace, int decalNumber)
{
	// A fraction of 1 means the trace reached its end without a hit, so there is no surface to
	// mark.
	if (trace->fraction == 1.0f)
		return;
	CBroadcastRecipientFilter filter;
	g_pTempEntsSystem->PlayerDecal(filter, 0.0f, &trace->endpos, decalNumber, trace->GetEntityIndex());
}

// Works in two stages: a cheap point test under the four corners, which settles the answer if all
// are solid, then downward traces from the centre and the corners.
bool UTIL_CheckBottom(CBaseEntity* entity, ITraceFilter* filter, float stepHeight)
{
	// The local bounds are added to the origin without rotation, so the entity's angles do not
	// affect the footprint.
	Vector mins = entity->GetAbsOrigin() + entity->CollisionProp()->OBBMins();
	Vector maxs = entity->GetAbsOrigin() + entity->CollisionProp()->OBBMaxs();
	const float corners[4][2] = {{mins.x, mins.y}, {maxs.x, mins.y}, {mins.x, maxs.y}, {maxs.x, maxs.y}};

	bool allSolid = true;
	for (const auto& corner : corners)
	{
		if (!(enginetrace->GetPointContents(Vector(corner[0], corner[1], mins.z - 1.0f), nullptr) & HITS_SOLID))
		{
			allSolid = false;
			break;
		}
	}
	if (allSolid)
		return true;

	// Used only when the caller gives no filter. It is declared at function level because
	// traceFilter may point to it until the last trace.
	CTracePassFilter passFilter(entity);
	ITraceFilter* traceFilter = filter ? filter : &passFilter;
	unsigned int mask = entity->PhysicsSolidMaskForEntity();
	auto traceDown = [&](float x, float y, TraceResult& trace)
	{
		// With the bottom at z 100 and a step of 18, each trace runs from 118 down to 82.
		Vector start(x, y, mins.z + stepHeight);
		Vector end(x, y, mins.z - stepHeight);
		UTIL_TraceLine(start, end, mask, traceFilter, &trace);
		if (r_visualizetraces.GetBool())
			DebugOverlay_Line(trace.startpos, trace.endpos, 255, 0, 0, true, 5.0f);
	};
	TraceResult centre;
	traceDown((mins.x + maxs.x) * 0.5f, (mins.y + maxs.y) * 0.5f, centre);
	if (centre.fraction == 1.0f)
		return false;
	for (const auto& corner : corners)
	{
		TraceResult trace;
		traceDown(corner[0], corner[1], trace);
		// Only a drop below the centre counts: with a step of 18, a centre floor at 110 and a
		// corner floor at 90 fail, while a corner higher than the centre passes.
		if (trace.fraction == 1.0f || centre.endpos.z - trace.endpos.z > stepHeight)
			return false;
	}
	return true;
}

Vector UTIL_ClosestPointOnLine(const Vector& start, const Vector& through, const Vector& point, bool clamp)
{
	Vector d = through - start;
	float lengthSqr = d.LengthSqr();
	// Equal points give no direction, and the division below would be by zero.
	if (lengthSqr == 0.0f)
		return start;
	// The position along the line, 0 at start and 1 at through. From (0,0,0) through (10,0,0), the
	// point (15,5,0) gives 1.5: the result is (15,0,0), or (10,0,0) when clamped.
	float t = (point - start).Dot(d) / lengthSqr;
	if (clamp)
		t = std::min(std::max(t, 0.0f), 1.0f);
	return start + d * t;
}

// --- entity queries ----------------------------------------------------------------------------------

bool CFlaggedEntitiesEnum::AddToList(CBaseEntity* entity)
{
	if (m_count >= m_listMax)
		return false;
	m_pList[m_count++] = entity;
	return true;
}

IterationReply CFlaggedEntitiesEnum::EnumElement(IHandleEntity* handle)
{
	CBaseEntity* entity = UTIL_EntityFromHandle(handle);
	// Handles without an entity, such as static props, are passed over without ending the walk.
	if (!entity)
		return ITERATION_CONTINUE;
	if (m_flagMask && !(entity->GetFlags() & m_flagMask))
		return ITERATION_CONTINUE;
	// The walk stops at the first match that does not fit, not when the list becomes full. A count
	// equal to the capacity can thus mean that matches were left out.
	return AddToList(entity) ? ITERATION_CONTINUE : ITERATION_STOP;
}

int UTIL_EntitiesInBox(CBaseEntity** list, int capacity, const Vector& mins, const Vector& maxs, int flagMask)
{
	CFlaggedEntitiesEnum found(list, capacity, flagMask);
	// Without a partition the query reports 0 entities and leaves the list untouched.
	if (partition)
		partition->EnumerateElementsInBox(SPATIAL_SERVER_NON_STATIC_EDICTS, mins, maxs, false, &found);
	return found.GetCount();
}

int UTIL_EntitiesInSphere(CBaseEntity** list, int capacity, const Vector& centre, float radius, int flagMask)
{
	CFlaggedEntitiesEnum found(list, capacity, flagMask);
	if (partition)
		partition->EnumerateElementsInSphere(SPATIAL_SERVER_NON_STATIC_EDICTS, centre, radius, false, &found);
	return found.GetCount();
}

int UTIL_EntitiesAlongRay(CBaseEntity** list, int capacity, const Ray& ray, int flagMask)
{
	CFlaggedEntitiesEnum found(list, capacity, flagMask);
	if (partition)
		partition->EnumerateElementsAlongRay(SPATIAL_SERVER_NON_STATIC_EDICTS, ray, false, &found);
	return found.GetCount();
}

CEntitySphereQuery::CEntitySphereQuery(const Vector& centre, float radius, int flagMask)
{
	// Slots from m_count onwards stay uninitialised, so readers have to check the cursor against
	// the count, as GetCurrentEntity does.
	m_count = UTIL_EntitiesInSphere(m_list, kMaxEntities, centre, radius, flagMask);
}
