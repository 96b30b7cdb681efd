#pragma once
// Server utilities about the world: water, floors and solids, bubbles and
// blood drips, and the entities in a box, a sphere or along a ray.
#include "platform/engine/spatial_partition.h"
#include "shared/physics/water_level.h"

class CBaseEntity;
class ITraceFilter;
struct Ray;
struct TraceResult;
struct Vector;

// A vertical trace down from max z to min z that stops at water surfaces.
float UTIL_FindWaterSurface(const Vector& position, float minZ, float maxZ);
void UTIL_Bubbles(const Vector& mins, const Vector& maxs, int count);
// Bubbles along the part of the segment under water (count cut to match).
void UTIL_BubbleTrail(const Vector& from, const Vector& to, int count);
void UTIL_BloodDrips(const Vector& origin, const Vector& direction, int colour, int amount);
// A stream of blood from origin along direction, to the players who see it (nothing where
// that colour of blood is not shown); the amount is held to 255.
void UTIL_EmitBloodStream(const Vector& origin, const Vector& direction, int colour, int amount);
// The "bloodspray" effect; nothing for colour -1 (a body that does not bleed).
void UTIL_BloodSpray(const Vector& origin, const Vector& direction, int colour, int amount, int flags);
void UTIL_PlayerDecalTrace(TraceResult* trace, int decalNumber);
// Whether the entity stands on ground: its bottom corners in solid, or the
// floor within a step below its centre and every corner.
bool UTIL_CheckBottom(CBaseEntity* entity, ITraceFilter* filter, float stepHeight);
Vector UTIL_ClosestPointOnLine(const Vector& start, const Vector& through, const Vector& point, bool clamp);

// Collects the entities the partition reports whose game flags share a bit
// with the mask (every entity for mask 0) until the list is full.
class CFlaggedEntitiesEnum : public IPartitionEnumerator
{
public:
	CFlaggedEntitiesEnum(CBaseEntity** list, int capacity, int flagMask)
		: m_pList(list), m_listMax(capacity), m_flagMask(flagMask)
	{
	}
	IterationReply EnumElement(IHandleEntity* handle) override;
	int GetCount() const { return m_count; }
	bool AddToList(CBaseEntity* entity);

private:
	CBaseEntity** m_pList;
	int m_listMax;
	int m_flagMask;
	int m_count = 0;
};

int UTIL_EntitiesInBox(CBaseEntity** list, int capacity, const Vector& mins, const Vector& maxs, int flagMask);
int UTIL_EntitiesInSphere(CBaseEntity** list, int capacity, const Vector& centre, float radius, int flagMask);
int UTIL_EntitiesAlongRay(CBaseEntity** list, int capacity, const Ray& ray, int flagMask);

// Up to 512 entities touching a sphere, walked with a cursor.
class CEntitySphereQuery
{
public:
	CEntitySphereQuery(const Vector& centre, float radius, int flagMask = 0);
	CBaseEntity* GetCurrentEntity() { return m_cursor < m_count ? m_list[m_cursor] : nullptr; }
	void NextEntity() { ++m_cursor; }

private:
	static constexpr int kMaxEntities = 512;
	CBaseEntity* m_list[kMaxEntities];
	int m_count = 0;
	int m_cursor = 0;
};
