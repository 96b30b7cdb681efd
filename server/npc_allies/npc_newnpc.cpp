#include "server/npc_allies/npc_newnpc.h"

#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_schedule.h"
#include "server/entry/entityfactory.h"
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
int g_newNPCGeneration = -1;

// No schedule text: the schedule has a name and an id and nothing runs it. Its loader is its own, so that a
// task or schedule that cannot be added leaves the activity and the condition unregistered too.
bool DefineNewNPC()
{
	static const char* const className = "CNewNPC";
	if (!g_newNPCSpace.Init(className, CAI_BaseNPC::GetSchedulingSymbols(),
							&CAI_BaseNPC::AccessClassScheduleIdSpaceDirect()))
		return false;
	if (!g_newNPCSpace.AddTask("TASK_MYCUSTOMTASK", CNewNPC::TASK_MYCUSTOMTASK, className) ||
		!g_newNPCSpace.AddSchedule("SCHED_MYCUSTOMSCHEDULE", CNewNPC::SCHED_MYCUSTOMSCHEDULE, className))
		return false;
	CNewNPC::ACT_MYCUSTOMACTIVITY = AI_DeclarePrivateActivity("ACT_MYCUSTOMACTIVITY");
	return CAI_ClassSchedules::AddClassCondition(
		&g_newNPCSpace, {"COND_MYCUSTOMCONDITION", CNewNPC::COND_MYCUSTOMCONDITION}, className);
}
} // namespace

bool CNewNPC::RegisterClassSchedules()
{
	if (g_newNPCGeneration != g_AI_SchedulesManager.LoadCount())
	{
		g_newNPCGeneration = g_AI_SchedulesManager.LoadCount();
		// Defined for this generation whatever it reported: what failed is simply not found.
		DefineNewNPC();
	}
	return true;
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
