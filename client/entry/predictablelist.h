#pragma once
// The entities this client predicts: ascending by entity index, the ones the
// client created itself (index -1) last.
#include <vector>

#include "platform/engine/handle_base.h"

class C_BaseEntity;

class IPredictableList
{
public:
	virtual C_BaseEntity* GetPredictable(int slot) = 0;
	virtual int CountPredictables() = 0;

protected:
	~IPredictableList() = default;
};

class CPredictableList : public IPredictableList
{
public:
	C_BaseEntity* GetPredictable(int slot) override;
	int CountPredictables() override { return static_cast<int>(m_Predictables.size()); }

	// Adding one already present changes nothing.
	void AddToPredictableList(CHandleBase handle);
	void RemoveFromPredictablesList(CHandleBase handle);

private:
	std::vector<CHandleBase> m_Predictables;
};

CPredictableList* predictables();
