#include "server/entity/entitylist.h"

#include "platform/brodel0/vprof.h"

CGlobalEntityList gEntList;

void CGlobalEntityList::CleanupDeleteList()
{
	VPROF_BUDGET("CGlobalEntityList::CleanupDeleteList", VPROF_BUDGETGROUP_OTHER_UNACCOUNTED);
}

int CGlobalEntityList::ResetDeleteList() { return 0; }

void CGlobalEntityList::Clear() {}
