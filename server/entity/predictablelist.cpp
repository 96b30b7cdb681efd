/*
 * Keeps the handles of predicted entities in one global list, free of repeats, and hands them out
 * by index as entity pointers.
 */
#include "server/entity/predictablelist.h"

#include "server/entity/baseentity.h"

CPredictableList g_Predictables;
IPredictableList* predictables = &g_Predictables;

CBaseEntity* CPredictableList::GetPredictable(int index) const
{
	return m_Predictables.IsValidIndex(index) ? m_Predictables[index].Get() : nullptr;
}

void CPredictableList::AddToPredictableList(CHandleBase handle)
{
	// Find gives -1 when there is no match, so adding a handle twice leaves one entry at its first
	// place.
	if (m_Predictables.Find(EHANDLE(handle)) >= 0)
		return;
	m_Predictables.AddToTail(EHANDLE(handle));
}

void CPredictableList::RemoveFromPredictablesList(CHandleBase handle) { m_Predictables.FindAndRemove(EHANDLE(handle)); }

void CBaseEntity::AddToPredictableList(CBaseEntity* entity)
{
	g_Predictables.AddToPredictableList(entity ? entity->GetRefHandle() : CHandleBase());
}
