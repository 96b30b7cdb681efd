#include "shared/entity/dirty_partition_list.h"

#include <vector>

#include "partition_binding.h"
#include "platform/engine/handle_base.h"
#include "platform/engine/spatial_partition.h"
#include "shared/entry/gamesystem.h"

extern ISpatialPartition* partition;

namespace
{
// A game system, so that it hooks itself to the partition when the library starts and
// forgets its queue when a level's entities are gone.
class CDirtySpatialPartitionEntityList final : public CAutoGameSystem, public IPartitionQueryCallback
{
public:
	bool Init() override
	{
		if (partition)
			partition->InstallQueryCallback(this);
		return true;
	}
	void Shutdown() override
	{
		if (partition)
			partition->RemoveQueryCallback(this);
	}
	void LevelShutdownPostEntity() override { m_dirty.clear(); }
	void OnPartitionQuery() override
	{
		if (PartitionEntriesMayRefresh())
			Flush();
	}

	void Flush()
	{
		// A refresh may queue more entities; the list is read again each step.
		while (!m_dirty.empty())
		{
			const CHandleBase handle = m_dirty.back();
			m_dirty.pop_back();
			RefreshPartitionEntryOf(handle);
		}
	}

	std::vector<CHandleBase> m_dirty;
};
CDirtySpatialPartitionEntityList g_DirtyPartitionList;
} // namespace

void DirtyPartitionList_Add(const CHandleBase& entity) { g_DirtyPartitionList.m_dirty.push_back(entity); }
void DirtyPartitionList_Flush() { g_DirtyPartitionList.Flush(); }
int DirtyPartitionList_Count() { return static_cast<int>(g_DirtyPartitionList.m_dirty.size()); }
