#include "server/npc_allies/npc_newnpc.h"

#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_schedule.h"
#include "server/entry/entityfactory.h"
#include "shared/animation/activitylist.h"
#include "shared/entity/entity_consts.h"

QV_ENTITY_FACTORY(npc_newnpc, CNewNPC);

DATA_BEGIN(CNewNPC)
DATA_FIELD(m_iDeleteThisField, FIELD_INTEGER)
DATA_END()

int CNewNPC::ACT_MYCUSTOMACTIVITY = -1;

namespace
{
constexpr const char* kModel = "models/mymodel.mdl";

CAI_ClassScheduleIdSpace g_newNPCSpace;

// No schedule text: the schedule has a name and an id and nothing runs it.
CAI_ClassSchedules& NewNPCSchedules()
{
	static CAI_ClassSchedules schedules("CNewNPC", &g_newNPCSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
										{{"SCHED_MYCUSTOMSCHEDULE", CNewNPC::SCHED_MYCUSTOMSCHEDULE}},
										{{"TASK_MYCUSTOMTASK", CNewNPC::TASK_MYCUSTOMTASK}},
										{{"COND_MYCUSTOMCONDITION", CNewNPC::COND_MYCUSTOMCONDITION}}, {});
	return schedules;
}
} // namespace

bool CNewNPC::RegisterClassSchedules()
{
	static int generation = -1;
	const bool loaded = NewNPCSchedules().EnsureLoaded();
	if (generation != g_AI_SchedulesManager.LoadCount())
	{
		generation = g_AI_SchedulesManager.LoadCount();
		const int known = ActivityList_IndexForName("ACT_MYCUSTOMACTIVITY");
		ACT_MYCUSTOMACTIVITY = known != -1 ? known : ActivityList_RegisterPrivateActivity("ACT_MYCUSTOMACTIVITY");
	}
	return loaded;
}

CNewNPC::CNewNPC() { RegisterClassSchedules(); }

bool CNewNPC::AreClassSchedulesLoaded() { return BaseClass::AreClassSchedulesLoaded() && RegisterClassSchedules(); }

CAI_ClassScheduleIdSpace* CNewNPC::GetClassScheduleIdSpace()
{
	RegisterClassSchedules();
	return &g_newNPCSpace;
}

void CNewNPC::Precache()
{
	PrecacheModel(kModel);
	BaseClass::Precache();
}

void CNewNPC::Spawn()
{
	Precache();
	SetModel(kModel);
	SetHullType(0);
	SetHullSizeNormal();
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetMoveType(MOVETYPE_STEP);
	SetBloodColor(247);
	if (GetHealth() != 20)
		SetHealth(20);
	m_flFieldOfView = 0.5f;
	SetState(NPC_STATE_NONE);
	CapabilitiesClear();
	InitializeNPC();
}
