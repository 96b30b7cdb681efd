#pragma once
// The leaves and entities along a swept box, gathered once by the engine's
// trace interface so that many short traces in that region test only them.
#include "brodel1/containers/utlvector.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/spatial_partition.h"

class CTraceListData : public IPartitionEnumerator
{
public:
	explicit CTraceListData(int leafMax = 256, int entityMax = 1024)
	{
		m_aLeafList.SetCount(leafMax);
		m_aEntityList.SetCount(entityMax);
	}
	virtual ~CTraceListData() = default;

	void Reset()
	{
		m_nLeafCount = 0;
		m_nEntityCount = 0;
	}
	bool IsEmpty() const { return m_nLeafCount == 0 && m_nEntityCount == 0; }

	void AddLeaf(int leaf)
	{
		if (m_nLeafCount >= m_aLeafList.Count())
			m_aLeafList.SetCount(m_aLeafList.Count() > 0 ? m_aLeafList.Count() * 2 : 16);
		m_aLeafList[m_nLeafCount++] = leaf;
	}

	IterationReply EnumElement(IHandleEntity* handleEntity) override
	{
		if (m_nEntityCount >= m_aEntityList.Count())
		{
			Warning("CTraceListData: Max entity count along ray exceeded!\n");
			m_aEntityList.SetCount(m_aEntityList.Count() > 0 ? m_aEntityList.Count() * 2 : 16);
		}
		m_aEntityList[m_nEntityCount++] = handleEntity;
		return ITERATION_CONTINUE;
	}

	// The counts say how many entries are in use; the lists' sizes are capacities.
	int m_nLeafCount = 0;
	CUtlVector<int> m_aLeafList;
	int m_nEntityCount = 0;
	CUtlVector<IHandleEntity*> m_aEntityList;
};
