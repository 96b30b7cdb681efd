#pragma once
// Collects the players and the NPCs that avoid others within a radius of the
// local player, as the engine's spatial partition reports them.
#include "brodel1/containers/utlvector.h"
#include "platform/engine/handle_base.h"
#include "platform/engine/spatial_partition.h"

class C_BaseEntity;
class C_BasePlayer;

class CPlayerAndObjectEnumerator final : public IPartitionEnumerator
{
public:
	explicit CPlayerAndObjectEnumerator(float radius);
	// Stops the query when there is no local player.
	IterationReply EnumElement(IHandleEntity* handleEntity) override;
	int GetObjectCount() const { return m_Objects.Count(); }
	// Null outside the list and for an entity gone since it was collected.
	C_BaseEntity* GetObject(int index) const;

private:
	float m_flRadiusSquared;
	CUtlVector<CHandleBase> m_Objects;
	C_BasePlayer* m_pLocal;
};
