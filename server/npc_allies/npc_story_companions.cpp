/*
 * Builds the two companions on the player companion class, each with its own schedule space
 * chained under the companion's. Ilvane spawns either walking, with a tool prop parented to her,
 * or carried and without it; her think returns her to walking once the parent is gone, and
 * animation events make, move and animate the tool. Dorvin forces his model before anything is
 * precached and adds footsteps, facial scenes and a networked class. Both finish Spawn with
 * InitializeNPC, after their flags and health are set.
 */
#include "server/npc_allies/npc_story_companions.h"

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_class_schedules.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/npc_allies/npc_story_characters.h"
#include "server/physics/props.h"
#include "server/scenes/scenecache.h"
#include "shared/animation/activities.h"
#include "shared/animation/eventlist.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/entity_consts.h"

QV_ENTITY_FACTORY(npc_ilvane, CNPC_Ilvane);
QV_ENTITY_FACTORY(npc_dorvin, CNPC_Dorvin);

ConVar sk_dorvin_health("sk_dorvin_health", "0");

namespace
{
// Engine-side flags both companions carry.
constexpr int STORY_COMPANION_EFLAGS = 0x08000000 | 0x10000000 | 0x40000000;
// His handler answers these two events itself; other numbers go on to the base class.
constexpr int AE_DORVIN_FOOTSTEP_LEFT = 2050;
constexpr int AE_DORVIN_FOOTSTEP_RIGHT = 2051;
// Walking set: ground movement, doors, head turning, weapons, squads and the companion's others.
constexpr int ILVANE_GROUND_CAPS = (1 << 0) | (1 << 10) | (1 << 11) | (1 << 12) | (1 << 26) | (1 << 27) | (1 << 21) |
								   (1 << 23) | (1 << 25) | (1 << 29) | (1 << 6) | (1 << 24);
// Bits 12, 23 and 25 of the walking set, the same value as CStoryCharacter::CARRIED_CAPS. Ground
// movement (bit 0) and doors (bit 11) are left out.
constexpr int ILVANE_CARRIED_CAPS = (1 << 12) | (1 << 23) | (1 << 25);
// How long after her last attack, and after she last saw her enemy, she keeps an angry stance.
constexpr float ANGRY_AFTER_ATTACK = 3.0f;
// Longer than the attack limit, so an enemy seen 6 s ago keeps her angry even when her last attack
// was 5 s ago.
constexpr float ANGRY_AFTER_SIGHT = 8.0f;

CAI_ClassScheduleIdSpace g_ilvaneSpace;
CAI_ClassScheduleIdSpace g_dorvinSpace;

// Neither adds symbols of its own; each space only sits under the companion's.
CAI_ClassSchedules& IlvaneSchedules(CAI_ClassScheduleIdSpace* companionSpace)
{
	// Built on the first call with the parent space given then; later calls return the same object
	// and ignore their argument.
	static CAI_ClassSchedules schedules("CNPC_Ilvane", &g_ilvaneSpace, companionSpace, {}, {}, {}, {});
	return schedules;
}

CAI_ClassSchedules& DorvinSchedules(CAI_ClassScheduleIdSpace* companionSpace)
{
	static CAI_ClassSchedules schedules("CNPC_Dorvin", &g_dorvinSpace, companionSpace, {}, {}, {}, {});
	return schedules;
}

// Spawn hands these over by index as idle, alert and combat, so the order matters.
const char* const kDorvinExpressions[] = {
	"scenes/Expressions/DorvinIdle.vcd",
	"scenes/Expressions/DorvinAlert.vcd",
	"scenes/Expressions/DorvinCombat.vcd",
};
} // namespace

// --- Ilvane ---------------------------------------------------------------------------------------------------------

int CNPC_Ilvane::AE_ILVANE_EMPTOOL_ATTACHMENT = -1;
// Both stay at -1 until the first constructor registers the names and stores the numbers.
int CNPC_Ilvane::AE_ILVANE_EMPTOOL_SEQUENCE = -1;

DATA_BEGIN(CNPC_Ilvane)
DATA_FIELD(m_hEmpTool, FIELD_EHANDLE)
DATA_END()

CNPC_Ilvane::CNPC_Ilvane()
{
	// The base version is named outright: the virtual one is overridden below, and that override
	// fetches the parent space through this same call.
	IlvaneSchedules(BaseClass::GetClassScheduleIdSpace()).EnsureLoaded();
	AE_ILVANE_EMPTOOL_ATTACHMENT = EventList_AddModelPrivateEvent("AE_ILVANE_EMPTOOL_ATTACHMENT");
	AE_ILVANE_EMPTOOL_SEQUENCE = EventList_AddModelPrivateEvent("AE_ILVANE_EMPTOOL_SEQUENCE");
}

bool CNPC_Ilvane::AreClassSchedulesLoaded()
{
	// The base class's schedules come first; if they fail to load, her own are not tried.
	return BaseClass::AreClassSchedulesLoaded() && IlvaneSchedules(BaseClass::GetClassScheduleIdSpace()).EnsureLoaded();
}

CAI_ClassScheduleIdSpace* CNPC_Ilvane::GetClassScheduleIdSpace()
{
	IlvaneSchedules(BaseClass::GetClassScheduleIdSpace()).EnsureLoaded();
	return &g_ilvaneSpace;
}

void CNPC_Ilvane::ChooseModel()
{
	if (GetModelName() == STRING_NONE || !*STRING(GetModelName()))
		m_ModelName = AllocPooledString(kModel);
}

void CNPC_Ilvane::Precache()
{
	BaseClass::Precache();
	PrecacheScriptSound("npc_ilvane.die");
	// Falls back to kModel when no name is set, so the lookup is never made on STRING_NONE.
	PrecacheModel(GetModelName() != STRING_NONE ? STRING(GetModelName()) : kModel);
	PrecacheModel(kToolModel);
}

void CNPC_Ilvane::Spawn()
{
	BaseClass::Spawn();
	if (GetMoveParent())
	{
		// Riding a parent she neither walks nor carries her tool.
		SetMoveType(MOVETYPE_NONE);
		// The base spawn may already have granted abilities, and CapabilitiesAdd alone would leave
		// them next to the carried set.
		CapabilitiesClear();
		CapabilitiesAdd(ILVANE_CARRIED_CAPS);
	}
	else
	{
		SetupGroundMove(this, ILVANE_GROUND_CAPS);
		CreateEmpTool();
	}
	AddEFlags(STORY_COMPANION_EFLAGS);
	// Set after the base class's Spawn so that its health does not replace hers.
	SetHealth(80);
	InitializeNPC();
}

void CNPC_Ilvane::CreateEmpTool()
{
	CBaseEntity* tool = CreateEntityByName("prop_dynamic");
	// Stored before the null check, so a failed creation leaves the handle empty and the next
	// attachment event tries again.
	m_hEmpTool = tool;
	if (!tool)
		return;
	tool->SetModel(kToolModel);
	tool->SetName(AllocPooledString("Ilvane_Emptool"));
	tool->SetParent(this, LookupAttachment("Emp_Holster"));
	tool->SetOwnerEntity(this);
	tool->SetSolid(SHAPE_NONE);
	// Zeroed after parenting, which makes them offsets from the attachment: the tool sits exactly
	// on it.
	tool->SetLocalOrigin(vec3_origin);
	tool->SetLocalAngles(vec3_angle);
	DispatchSpawn(tool);
}

void CNPC_Ilvane::HandleAnimEvent(animevent_t* event)
{
	if (event->event == AE_ILVANE_EMPTOOL_ATTACHMENT)
	{
		// The tool can be missing here, for one after she spawned on a parent, and is then made on
		// the holster before it moves to the attachment the event names.
		if (!m_hEmpTool.Get())
			CreateEmpTool();
		CBaseEntity* tool = m_hEmpTool.Get();
		if (!tool)
			return;
		tool->SetParent(this, LookupAttachment(event->options));
		tool->SetLocalOrigin(vec3_origin);
		tool->SetLocalAngles(vec3_angle);
		return;
	}
	if (event->event == AE_ILVANE_EMPTOOL_SEQUENCE)
	{
		// Gives null both for an empty handle and for a prop of another class, and the event is
		// then dropped.
		auto* tool = dynamic_cast<CDynamicProp*>(m_hEmpTool.Get());
		if (!tool)
			return;
		// The name is looked up on the tool's model, not on hers; an unknown one gives -1 and
		// plays nothing.
		const int sequence = tool->LookupSequence(event->options);
		if (sequence != -1)
			tool->PlaySequence(sequence);
		return;
	}
	BaseClass::HandleAnimEvent(event);
}

void CNPC_Ilvane::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	BaseClass::TraceAttack(info, direction, trace);
	// Set after the base class has handled the hit, so nothing done there can undo it.
	m_fNoDamageDecal = true;
}

int CNPC_Ilvane::NPC_TranslateActivity(int activity)
{
	const int translated = BaseClass::NPC_TranslateActivity(activity);
	// Tests the base class's result, so an activity it has already turned into something else is
	// left alone.
	if (translated == ACT_IDLE && (GetState() == NPC_STATE_ALERT || GetState() == NPC_STATE_COMBAT) &&
		(Now() - m_flLastAttackTime < ANGRY_AFTER_ATTACK || Now() - GetEnemyLastTimeSeen() < ANGRY_AFTER_SIGHT))
		return ACT_IDLE_ANGRY;
	return translated;
}

void CNPC_Ilvane::PrescheduleThink()
{
	BaseClass::PrescheduleThink();
	// Released by the parent that carried her: she walks again (her tool comes with a later event).
	if (GetMoveType() == MOVETYPE_NONE && !GetMoveParent())
	{
		SetupGroundMove(this, ILVANE_GROUND_CAPS);
		// She had no physics hull while carried, so one is made now that she moves by herself.
		SetupVPhysicsHull();
	}
	if (HasCondition(COND_TALKER_PLAYER_DEAD))
		SpeakWhenPermitted("TLK_PLDEAD");
}

void CNPC_Ilvane::DeathSound(const CTakeDamageInfo*)
{
	// Cuts off a line in progress so that it does not run on under the death sound.
	SentenceStop();
	EmitSound("npc_ilvane.die");
}

bool CNPC_Ilvane::CreateBehaviors()
{
	AddBehavior(&m_HolsterBehavior);
	return BaseClass::CreateBehaviors();
}

// --- Dorvin ---------------------------------------------------------------------------------------------------------

DATA_BEGIN(CNPC_Dorvin)
DATA_END()

EXTERN_SEND_TABLE(DT_AI_BaseNPC);

// His send table adds no properties of its own; it only nests the base NPC's table under a
// separate class name.
QV_SERVER_CLASS_IMPL(CNPC_Dorvin, DT_NPC_Dorvin)
SEND_TABLE_BEGIN(CNPC_Dorvin, DT_NPC_Dorvin)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_AI_BaseNPC)),
SEND_TABLE_END()

CNPC_Dorvin::CNPC_Dorvin() { DorvinSchedules(BaseClass::GetClassScheduleIdSpace()).EnsureLoaded(); }

bool CNPC_Dorvin::AreClassSchedulesLoaded()
{
	return BaseClass::AreClassSchedulesLoaded() && DorvinSchedules(BaseClass::GetClassScheduleIdSpace()).EnsureLoaded();
}

CAI_ClassScheduleIdSpace* CNPC_Dorvin::GetClassScheduleIdSpace()
{
	DorvinSchedules(BaseClass::GetClassScheduleIdSpace()).EnsureLoaded();
	return &g_dorvinSpace;
}

void CNPC_Dorvin::ChooseModel() { m_ModelName = AllocPooledString(kModel); }

void CNPC_Dorvin::Precache()
{
	// Must come before the base class's Precache, so that whatever it does with the model name
	// meets his model and not the map's.
	ChooseModel();
	BaseClass::Precache();
	PrecacheScriptSound("NPC_Dorvin.FootstepLeft");
	PrecacheScriptSound("NPC_Dorvin.FootstepRight");
	PrecacheScriptSound("NPC_Dorvin.Die");
	for (const char* scene : kDorvinExpressions)
		PrecacheInstancedScene(scene);
}

void CNPC_Dorvin::Spawn()
{
	Precache();
	// His health is his own; "sk_dorvin_health" is registered but never read.
	SetHealth(HEALTH);
	// There are three scenes for four parameters, so the last one gets null.
	SetStateExpressions(kDorvinExpressions[0], kDorvinExpressions[1], kDorvinExpressions[2], nullptr);
	BaseClass::Spawn();
	AddEFlags(STORY_COMPANION_EFLAGS);
	InitializeNPC();
}

void CNPC_Dorvin::HandleAnimEvent(animevent_t* event)
{
	if (event->event == AE_DORVIN_FOOTSTEP_LEFT)
	{
		EmitSound("NPC_Dorvin.FootstepLeft", event->eventtime);
		return;
	}
	if (event->event == AE_DORVIN_FOOTSTEP_RIGHT)
	{
		EmitSound("NPC_Dorvin.FootstepRight", event->eventtime);
		return;
	}
	BaseClass::HandleAnimEvent(event);
}

void CNPC_Dorvin::DeathSound(const CTakeDamageInfo*)
{
	SentenceStop();
	EmitSound("npc_dorvin.die");
}
