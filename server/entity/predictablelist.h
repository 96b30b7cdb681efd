#pragma once
// The entities that clients predict, by handle.
#include "brodel1/containers/utlvector.h"
#include "server/entity/ehandle.h"

class IPredictableList
{
public:
	virtual CBaseEntity* GetPredictable(int index) const = 0;
	virtual int GetPredictableCount() const = 0;

protected:
	~IPredictableList() = default;
};

class CPredictableList final : public IPredictableList
{
public:
	CBaseEntity* GetPredictable(int index) const override;
	int GetPredictableCount() const override { return m_Predictables.Count(); }

	void AddToPredictableList(CHandleBase handle);
	// Takes the handle out, keeping the order of the others.
	void RemoveFromPredictablesList(CHandleBase handle);

private:
	CUtlVector<EHANDLE> m_Predictables;
};

extern CPredictableList g_Predictables;
extern IPredictableList* predictables;
