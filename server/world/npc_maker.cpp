// NPC makers and their spawn destinations: the shared timer, counts and
// inputs, the room and sight checks, making a child by class name or from the
// template text, and placing it at a destination, in a radius or in a line.
#include "server/world/npc_maker.h"

#include <cfloat>
#include <cmath>
#include <vector>
#include <cstring>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/mapentities.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/physics/props.h"
#include "server/player/player.h"
#include "server/world/templates.h"

namespace
{
// Runs the whole life of a made NPC, from the timer or input that asks for it to the notice of its
// death. The timer and the Spawn input both lead to SpawnOneNPC, which each maker type overrides.
// It asks CanMakeNPC, creates the child, sets its keys and flags while it is still unspawned, then
// calls FinishChild, AfterChildSpawn and ChildMade in that order. The remaining total and the live
// count are the shared state: ChildMade lowers one and raises the other, and DeathNotice lowers
// the live count again. A failed attempt returns before ChildMade, so it uses up nothing.
constexpr unsigned int kNpcSolid = 0x0202400B;
constexpr unsigned int kGroundMask = 0x46004003;
constexpr unsigned int kSightMask = 0x4081;
constexpr int kCapAcrossTransition = 0x2;

// Pitch and roll are dropped so that a tilted maker or destination still yields an upright child:
// (30, 90, 10) becomes (0, 90, 0).
QAngle YawOnly(const QAngle& angles) { return QAngle(0.0f, angles.y, 0.0f); }
} // namespace

// --- the base maker -------------------------------------------------------------------------------------------------

DATA_BEGIN(CBaseNPCMaker)
DATA_KEYFIELD(m_nMaxNumNPCs, FIELD_INTEGER, "MaxNPCCount")
DATA_KEYFIELD(m_flSpawnFrequency, FIELD_FLOAT, "SpawnFrequency")
DATA_KEYFIELD(m_nMaxLiveChildren, FIELD_INTEGER, "MaxLiveChildren")
DATA_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled")
DATA_FIELD(m_nLiveChildren, FIELD_INTEGER)
DATA_OUTPUT(m_OnSpawnNPC, "OnSpawnNPC")
DATA_OUTPUT(m_OnAllSpawned, "OnAllSpawned")
DATA_OUTPUT(m_OnAllSpawnedDead, "OnAllSpawnedDead")
DATA_INPUTFUNC(FIELD_VOID, "Spawn", InputSpawnNPC)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_INPUTFUNC(FIELD_INTEGER, "SetMaxChildren", InputSetMaxChildren)
DATA_INPUTFUNC(FIELD_INTEGER, "AddMaxChildren", InputAddMaxChildren)
DATA_INPUTFUNC(FIELD_INTEGER, "SetMaxLiveChildren", InputSetMaxLiveChildren)
DATA_INPUTFUNC(FIELD_FLOAT, "SetSpawnFrequency", InputSetSpawnFrequency)
DATA_THINKFUNC(MakerThink)
DATA_END()

void CBaseNPCMaker::Spawn()
{
	SetSolid(SHAPE_NONE);
	m_nLiveChildren = 0;
	Precache();
	// An infinite maker forces the fade flag on, and its children inherit it when they are made.
	if (m_spawnflags & SF_NPCMAKER_INF_CHILD)
		AddSpawnFlags(SF_NPCMAKER_FADE);
	if (m_bDisabled)
	{
		// Without a think the timer is off, but the Spawn input still works because it does not
		// look at m_bDisabled.
		SetThink(nullptr);
	}
	else
	{
		SetThink(&CBaseNPCMaker::MakerThink);
		// The first attempt comes 0.1 s after spawning whatever the spawn frequency; the frequency
		// counts from that think onwards.
		SetNextThink(Now() + 0.1f);
	}
}

int CBaseNPCMaker::ObjectCaps() { return BaseClass::ObjectCaps() & ~kCapAcrossTransition; }

// The total is what remains to be made, not what was made, so zero or less means used up unless
// the maker is infinite.
bool CBaseNPCMaker::IsUsedUp() { return !(m_spawnflags & SF_NPCMAKER_INF_CHILD) && m_nMaxNumNPCs <= 0; }

bool CBaseNPCMaker::HumanHullFits(const Vector& origin)
{
	// The human hull is used whatever class the child will have. The first trace drops it from 2
	// units above the point to find the ground; the second starts 1 unit above where it landed and
	// sweeps 1 unit up. With ground at z = 0 under the point, that tests the hull from about z = 1
	// to z = 2, and starting in something solid or touching anything on the way means no fit.
	const Vector mins = AI_HullMins(HULL_HUMAN);
	const Vector maxs = AI_HullMaxs(HULL_HUMAN);
	TraceResult down;
	UTIL_TraceHull(origin + Vector(0, 0, 2), origin - Vector(0, 0, 8192), mins, maxs, kNpcSolid, nullptr, 0, &down);
	const Vector standing = down.endpos + Vector(0, 0, 1);
	TraceResult up;
	UTIL_TraceHull(standing, standing + Vector(0, 0, 1), mins, maxs, kNpcSolid, nullptr, 0, &up);
	return !(up.startsolid || up.allsolid || up.fraction < 1.0f);
}

bool CBaseNPCMaker::CanMakeNPC(bool ignoreSolidEntities)
{
	// A limit of zero or less means no limit. With a limit of 1 and one child alive, 1 >= 1
	// refuses the next until DeathNotice lowers the count.
	if (m_nMaxLiveChildren > 0 && m_nLiveChildren >= m_nMaxLiveChildren)
		return false;
	if (!ignoreSolidEntities)
	{
		const Vector origin = GetAbsOrigin();
		CBaseEntity* list[128];
		// The box is 68 by 68 units, flat at the maker's origin, and the flags narrow the list to
		// players and NPCs. Props do not hold a maker back here; AfterChildSpawn clears them.
		const int count = UTIL_EntitiesInBox(list, 128, origin - Vector(34, 34, 0), origin + Vector(34, 34, 0),
											 FL_CLIENT | FL_NPC);
		for (int i = 0; i < count; ++i)
		{
			// The hull traces run just when a solid character is near, so someone standing inside
			// the box but leaving room for a human hull does not block the child.
			if (list[i] && !(list[i]->GetSolidFlags() & SOLIDF_NOT_SOLID) && !HumanHullFits(origin))
				return false;
		}
	}
	if (m_spawnflags & SF_NPCMAKER_HIDEFROMPLAYER)
	{
		// Player slots count from 1. Without engine globals the loop is skipped and the maker
		// counts as unseen.
		for (int i = 1; g_engineGlobals && i <= g_engineGlobals->maxClients; ++i)
		{
			CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(i));
			// Both tests must pass for the player to block: the origin inside the view cone and a
			// clear line to it. A player facing away, or behind a wall, does not hold the maker
			// back.
			if (player && player->FInViewCone(GetAbsOrigin()) && player->FVisiblePoint(GetAbsOrigin(), kSightMask))
				return false;
		}
	}
	return true;
}

void CBaseNPCMaker::MakerThink()
{
	// The next time is set before spawning because ChildMade may clear the think when the last
	// child is made. It also means a refused attempt is retried one period later.
	SetNextThink(Now() + m_flSpawnFrequency);
	SpawnOneNPC();
}

void CBaseNPCMaker::Enable()
{
	// A used-up maker returns with m_bDisabled unchanged, so its total must be raised before it
	// can be enabled.
	if (IsUsedUp())
		return;
	m_bDisabled = false;
	SetThink(&CBaseNPCMaker::MakerThink);
	// The first attempt after enabling does not wait out a period.
	SetNextThink(Now());
}

void CBaseNPCMaker::Disable()
{
	// Stops the timer alone: living children stay and are still counted.
	m_bDisabled = true;
	SetThink(nullptr);
}

void CBaseNPCMaker::InputSpawnNPC(InputData&)
{
	if (!IsUsedUp())
		SpawnOneNPC();
}

void CBaseNPCMaker::InputEnable(InputData&) { Enable(); }
void CBaseNPCMaker::InputDisable(InputData&) { Disable(); }

void CBaseNPCMaker::InputToggle(InputData&)
{
	// A used-up maker that is disabled stays so, since Enable returns early.
	if (m_bDisabled)
		Enable();
	else
		Disable();
}

// Replaces the number left to make. With 5 set and 3 made, 2 remain; setting 5 again allows five
// more. The timer that ChildMade stopped stays stopped until Enable.
void CBaseNPCMaker::InputSetMaxChildren(InputData& data) { m_nMaxNumNPCs = data.value.Int(); }

void CBaseNPCMaker::InputAddMaxChildren(InputData& data)
{
	// A value that did not arrive as an integer leaves the total as it was.
	if (data.value.FieldType() == FIELD_INTEGER)
		m_nMaxNumNPCs += data.value.Int();
}

// Lowering the limit below the live count removes nobody; it holds back new children until enough
// have died.
void CBaseNPCMaker::InputSetMaxLiveChildren(InputData& data) { m_nMaxLiveChildren = data.value.Int(); }
// The think already scheduled keeps its time; the new period applies from the next MakerThink.
void CBaseNPCMaker::InputSetSpawnFrequency(InputData& data) { m_flSpawnFrequency = data.value.Float(); }

void CBaseNPCMaker::DeathNotice(CBaseEntity*)
{
	--m_nLiveChildren;
	// The last death counts just when nothing is left to make. With a total of 3, the deaths of
	// the first and second child fire nothing if the third has yet to come.
	if (m_nLiveChildren <= 0 && !(m_spawnflags & SF_NPCMAKER_INF_CHILD) && IsUsedUp())
		m_OnAllSpawnedDead.FireOutput(this, this);
}

// Must follow DispatchSpawn, because the trace uses the child's own box, which it lacks until
// then.
void CBaseNPCMaker::AfterChildSpawn(CAI_BaseNPC* child)
{
	// Props the child stands in are cleared away, one after another; a prop made
	// not solid leaves the lists traces search, so the next trace finds the one beneath.
	for (;;)
	{
		TraceResult trace;
		// Start and end are the same point, so this tests the space the child occupies rather than
		// a path.
		UTIL_TraceEntity(child, child->GetAbsOrigin(), child->GetAbsOrigin(), kNpcSolid, &trace);
		CBaseEntity* hit = TraceHitEntity(trace);
		// The loop ends at the first hit that is no prop, or at no hit at all.
		if (!hit || !dynamic_cast<CBaseProp*>(hit))
			return;
		hit->AddSolidFlags(SOLIDF_NOT_SOLID);
		UTIL_RemoveImmediate(hit);
	}
}

void CBaseNPCMaker::FinishChild(CAI_BaseNPC* child)
{
	// The hook is the last chance to change the child before it spawns; keys and flags set by the
	// callers are already in place.
	BeforeChildSpawn(child);
	DispatchSpawn(child);
	child->SetOwnerEntity(this);
	child->Activate();
}

void CBaseNPCMaker::ChildMade()
{
	// The live count rises for infinite makers too, so that MaxLiveChildren limits them as well.
	++m_nLiveChildren;
	if (m_spawnflags & SF_NPCMAKER_INF_CHILD)
		return;
	// A total of 3 goes to 2, 1 and 0, and the third child fires OnAllSpawned and stops the timer.
	// m_bDisabled is left as it was.
	--m_nMaxNumNPCs;
	if (IsUsedUp())
	{
		m_OnAllSpawned.FireOutput(this, this);
		SetThink(nullptr);
	}
}

// --- "npc_maker" ----------------------------------------------------------------------------------------------------

DATA_BEGIN(CNPCMaker)
DATA_KEYFIELD(m_iszNPCClassname, FIELD_STRING, "NPCType")
DATA_KEYFIELD(m_ChildTargetName, FIELD_STRING, "NPCTargetname")
DATA_KEYFIELD(m_SquadName, FIELD_STRING, "NPCSquadName")
DATA_KEYFIELD(m_spawnEquipment, FIELD_STRING, "additionalequipment")
DATA_KEYFIELD(m_strHintGroup, FIELD_STRING, "NPCHintGroup")
DATA_KEYFIELD(m_RelationshipString, FIELD_STRING, "Relationship")
DATA_END()

QV_ENTITY_FACTORY(npc_maker, CNPCMaker);

void CNPCMaker::Precache()
{
	BaseClass::Precache();
	// A missing class name gives a warning but keeps the maker, unlike the template maker, which
	// removes itself.
	if (m_iszNPCClassname == STRING_NONE || !*STRING(m_iszNPCClassname))
	{
		Warning("npc_maker %s has no specified NPC-to-spawn classname.\n", STRING(GetEntityName()));
		return;
	}
	UTIL_PrecacheOther(STRING(m_iszNPCClassname));
}

void CNPCMaker::SpawnOneNPC()
{
	if (!CanMakeNPC())
		return;
	const char* className = m_iszNPCClassname != STRING_NONE ? STRING(m_iszNPCClassname) : "";
	CBaseEntity* created = CreateEntityByName(className);
	auto* child = dynamic_cast<CAI_BaseNPC*>(created);
	if (!child)
	{
		// A class that is no character is never spawned: it must not stay behind half made.
		if (created)
			UTIL_RemoveImmediate(created);
		Warning("NULL Ent in NPCMaker!\n");
		return;
	}
	if (m_RelationshipString != STRING_NONE)
		child->KeyValue("Relationship", STRING(m_RelationshipString));
	// This comes before the child is placed, named or spawned, so what goes out is a handle to an
	// NPC still being set up.
	m_OnSpawnNPC.Set(EHANDLE(child), child, this);
	child->SetAbsOrigin(GetAbsOrigin());
	child->SetAbsAngles(YawOnly(GetAbsAngles()));
	// Set for each child here; SF_NPCMAKER_NO_DROP is read by the template maker's SpawnOneNPC
	// alone.
	child->AddSpawnFlags(SF_NPC_MAKER_CHILD_FALL_TO_GROUND);
	if (m_spawnflags & SF_NPCMAKER_FADE)
		child->AddSpawnFlags(SF_NPC_MAKER_CHILD_FADE_CORPSE);
	if (m_spawnEquipment != STRING_NONE)
		child->KeyValue("additionalequipment", STRING(m_spawnEquipment));
	if (m_SquadName != STRING_NONE)
		child->KeyValue("squadname", STRING(m_SquadName));
	child->SetHintGroup(m_strHintGroup);

	FinishChild(child);
	// The name is given after the spawn, and an empty one leaves the child's name untouched.
	if (m_ChildTargetName != STRING_NONE && *STRING(m_ChildTargetName))
		child->SetName(m_ChildTargetName);
	AfterChildSpawn(child);
	ChildMade();
}

// --- spawn destinations ---------------------------------------------------------------------------------------------

DATA_BEGIN(CNPCSpawnDestination)
DATA_KEYFIELD(m_ReuseDelay, FIELD_FLOAT, "ReuseDelay")
DATA_KEYFIELD(m_RenameNPC, FIELD_STRING, "RenameNPC")
DATA_FIELD(m_TimeNextAvailable, FIELD_TIME)
DATA_OUTPUT(m_OnSpawnNPC, "OnSpawnNPC")
DATA_END()

QV_ENTITY_FACTORY(info_npc_spawn_destination, CNPCSpawnDestination);

// Starting at the current time makes a new destination available at once, since IsAvailable
// accepts equality.
CNPCSpawnDestination::CNPCSpawnDestination() : m_TimeNextAvailable(Now()) {}

bool CNPCSpawnDestination::IsAvailable() const { return m_TimeNextAvailable <= Now(); }

void CNPCSpawnDestination::OnSpawnedNPC(CAI_BaseNPC* npc)
{
	// Renaming comes before the output, so the NPC passed as activator already carries its new
	// name.
	if (m_RenameNPC != STRING_NONE && *STRING(m_RenameNPC))
		npc->SetName(m_RenameNPC);
	m_OnSpawnNPC.FireOutput(npc, this);
	// Used at time 10 with a delay of 5, the destination is free again from 15. A delay of 0 frees
	// it at once.
	m_TimeNextAvailable = Now() + m_ReuseDelay;
}

// --- "npc_template_maker" -------------------------------------------------------------------------------------------

DATA_BEGIN(CTemplateNPCMaker)
DATA_KEYFIELD(m_iszTemplateName, FIELD_STRING, "TemplateName")
DATA_FIELD(m_iszTemplateData, FIELD_STRING)
DATA_KEYFIELD(m_flRadius, FIELD_FLOAT, "radius")
DATA_KEYFIELD(m_iszDestinationGroup, FIELD_STRING, "DestinationGroup")
DATA_KEYFIELD(m_CriterionVisibility, FIELD_INTEGER, "CriterionVisibility")
DATA_KEYFIELD(m_CriterionDistance, FIELD_INTEGER, "CriterionDistance")
DATA_INPUTFUNC(FIELD_VOID, "SpawnNPCInRadius", InputSpawnInRadius)
DATA_INPUTFUNC(FIELD_VOID, "SpawnNPCInLine", InputSpawnInLine)
DATA_INPUTFUNC(FIELD_STRING, "ChangeDestinationGroup", InputChangeDestinationGroup)
DATA_END()

QV_ENTITY_FACTORY(npc_template_maker, CTemplateNPCMaker);

void CTemplateNPCMaker::Precache()
{
	BaseClass::Precache();
	// Template text already held, such as that restored with a saved game, is not looked up again.
	if (m_iszTemplateData == STRING_NONE)
	{
		if (m_iszTemplateName == STRING_NONE || !*STRING(m_iszTemplateName))
		{
			Warning("npc_template_maker %s has no template NPC!\n", STRING(GetEntityName()));
			// Spawn goes on using this object after Precache returns, so the removal has to be the
			// deferred kind, not UTIL_RemoveImmediate.
			UTIL_Remove(this);
			return;
		}
		m_iszTemplateData = TemplateStore_FindMapDataByName(STRING(m_iszTemplateName));
		if (m_iszTemplateData == STRING_NONE)
		{
			DevWarning("npc_template_maker %s: template NPC %s not found!\n", STRING(GetEntityName()),
					   STRING(m_iszTemplateName));
			UTIL_Remove(this);
			return;
		}
	}
	MapEntity_PrecacheEntity(STRING(m_iszTemplateData));
}

CAI_BaseNPC* CTemplateNPCMaker::CreateFromTemplate()
{
	// The NPC comes back created but not spawned or counted; the caller must finish it or remove
	// it. An entity of another kind is deleted here, and the caller gets null.
	CBaseEntity* entity = nullptr;
	if (m_iszTemplateData != STRING_NONE)
		MapEntity_ParseEntity(entity, STRING(m_iszTemplateData), nullptr);
	auto* npc = dynamic_cast<CAI_BaseNPC*>(entity);
	if (!npc)
	{
		if (entity)
			UTIL_RemoveImmediate(entity);
		Warning("NULL Ent in NPCMaker!\n");
	}
	return npc;
}

void CTemplateNPCMaker::SpawnOneNPC()
{
	// Both a nonzero radius and the flag are needed; a radius alone leaves the normal path in use.
	// MakeNPCInRadius makes its own CanMakeNPC check.
	if (m_flRadius != 0.0f && (m_spawnflags & SF_NPCMAKER_ALWAYSUSERADIUS))
	{
		MakeNPCInRadius();
		return;
	}
	if (!CanMakeNPC())
		return;
	CNPCSpawnDestination* destination = nullptr;
	if (m_iszDestinationGroup != STRING_NONE && *STRING(m_iszDestinationGroup))
	{
		// The destination is picked before the child is created, so a failed search leaves no
		// entity to clean up.
		destination = ChooseSpawnDestination();
		if (!destination)
		{
			if (GetDeveloperLevel() >= 2)
				DevMsg("%s '%s' failed to find a valid spawnpoint in destination group: '%s'\n", GetClassname(),
					   STRING(GetEntityName()), STRING(m_iszDestinationGroup));
			return;
		}
	}
	CAI_BaseNPC* child = CreateFromTemplate();
	if (!child)
		return;
	if (destination)
	{
		child->SetAbsOrigin(destination->GetAbsOrigin());
		child->SetAbsAngles(YawOnly(destination->GetAbsAngles()));
		// The rename and the start of the reuse delay happen here, before the child spawns.
		destination->OnSpawnedNPC(child);
	}
	else
	{
		child->SetAbsOrigin(GetAbsOrigin());
		child->SetAbsAngles(YawOnly(GetAbsAngles()));
	}
	m_OnSpawnNPC.Set(EHANDLE(child), child, this);
	if (m_spawnflags & SF_NPCMAKER_FADE)
		child->AddSpawnFlags(SF_NPC_MAKER_CHILD_FADE_CORPSE);
	// The template's text may carry this flag, and the copy would otherwise still be marked as a
	// template.
	child->RemoveSpawnFlags(SF_NPC_MAKER_CHILD_TEMPLATE);
	if (!(m_spawnflags & SF_NPCMAKER_NO_DROP))
		child->AddSpawnFlags(SF_NPC_MAKER_CHILD_FALL_TO_GROUND);
	FinishChild(child);
	AfterChildSpawn(child);
	ChildMade();
}

void CTemplateNPCMaker::MakeNPCInRadius()
{
	// Characters at the maker's own origin do not matter, as the child goes elsewhere; the live
	// limit and the sight check still apply.
	if (!CanMakeNPC(true))
		return;
	CAI_BaseNPC* child = CreateFromTemplate();
	if (!child)
		return;
	Vector spot;
	// The unspawned child is passed along so that its hull can decide which spots have room.
	if (!FindSpotForNPCInRadius(&spot, GetAbsOrigin(), child, m_flRadius))
	{
		DevMsg("**Failed to place NPC in radius!\n");
		// The child has neither spawned nor been counted, so removing it leaves both counts as
		// they were.
		UTIL_RemoveImmediate(child);
		return;
	}
	child->SetAbsOrigin(spot);
	m_OnSpawnNPC.Set(EHANDLE(child), child, this);
	child->AddSpawnFlags(SF_NPC_MAKER_CHILD_FALL_TO_GROUND);
	child->RemoveSpawnFlags(SF_NPC_MAKER_CHILD_TEMPLATE);
	FinishChild(child);
	AfterChildSpawn(child);
	ChildMade();
}

void CTemplateNPCMaker::MakeNPCInLine()
{
	if (!CanMakeNPC(true))
		return;
	CAI_BaseNPC* child = CreateFromTemplate();
	if (!child)
		return;
	m_OnSpawnNPC.Set(EHANDLE(child), child, this);

	TraceResult ground;
	// The line starts on the ground under the maker, searched for up to 8192 units down, with the
	// child itself ignored.
	UTIL_TraceLine(GetAbsOrigin(), GetAbsOrigin() - Vector(0, 0, 8192), kGroundMask, child, 0, &ground);
	Vector forward;
	GetVectors(&forward, nullptr, nullptr);
	// The minus sign makes the line run backwards from the maker's facing, one hull width a step.
	// For a hull 32 wide facing +x, the tries are at x offsets 0, -32, -64 and so on to -288 for
	// the tenth.
	const Vector step = forward * -AI_HullWidth(child->GetHullType());
	const Vector mins = AI_HullMins(child->GetHullType());
	const Vector maxs = AI_HullMaxs(child->GetHullType());
	Vector point = ground.endpos;
	bool placed = false;
	for (int attempt = 0; attempt < 10 && !placed; ++attempt)
	{
		TraceResult room;
		UTIL_TraceHull(point, point + Vector(0, 0, 10), mins, maxs, kGroundMask, child, 0, &room);
		if (room.fraction == 1.0f && !room.startsolid)
		{
			// A free sweep ends 10 units above the tried point; the fall flag set below brings the
			// child to the ground.
			child->SetAbsOrigin(room.endpos);
			placed = true;
		}
		else
		{
			point += step;
		}
	}
	if (!placed)
		DevMsg("**Failed to place NPC in line!\n");
	child->AddSpawnFlags(SF_NPC_MAKER_CHILD_FALL_TO_GROUND);
	child->RemoveSpawnFlags(SF_NPC_MAKER_CHILD_TEMPLATE);
	FinishChild(child);
	AfterChildSpawn(child);
	ChildMade();
}

CNPCSpawnDestination* CTemplateNPCMaker::ChooseSpawnDestination()
{
	// Sight and distance are both measured from the local player, so without one no destination
	// can be chosen.
	CBasePlayer* player = UTIL_GetLocalPlayer();
	if (!player)
		return nullptr;
	CBaseEntity* first = gEntList.FindEntityByName(nullptr, m_iszDestinationGroup);
	if (!first)
	{
		DevWarning("Template NPC Spawner (%s) doesn't have any spawn destinations!\n", GetDebugName());
		return nullptr;
	}
	std::vector<CNPCSpawnDestination*> candidates;
	const float hullTop = AI_HullMaxs(HULL_HUMAN).z;
	for (CBaseEntity* entity = first; entity && candidates.size() < 100;
		 entity = gEntList.FindEntityByName(entity, m_iszDestinationGroup))
	{
		// Other entities may share the group's name; they are passed over, as are destinations
		// still in their reuse delay.
		auto* destination = dynamic_cast<CNPCSpawnDestination*>(entity);
		if (!destination || !destination->IsAvailable())
			continue;
		if (m_CriterionVisibility != TS_YN_DONT_CARE)
		{
			const Vector origin = destination->GetAbsOrigin();
			// Seeing either the ground point or the height of a human's top is enough to count as
			// visible, so a low wall does not hide a destination.
			const bool visible = player->FVisiblePoint(origin, kSightMask) ||
								 player->FVisiblePoint(origin + Vector(0, 0, hullTop), kSightMask);
			// A visible spot passes for TS_YN_YES and a hidden one for TS_YN_NO; any other value
			// reaching this line rejects both.
			if (!(visible ? m_CriterionVisibility == TS_YN_YES : m_CriterionVisibility == TS_YN_NO))
				continue;
		}
		candidates.push_back(destination);
	}
	if (candidates.empty())
		return nullptr;

	if (m_CriterionDistance == TS_DIST_DONT_CARE)
	{
		// The five draws are independent and may repeat a candidate, so null can come back even if
		// one that was not drawn has room.
		for (int attempt = 0; attempt < 5; ++attempt)
		{
			// The upper bound is inclusive, hence the minus one; the list is known not to be empty
			// here.
			CNPCSpawnDestination* pick = candidates[EngineRandomInt(0, static_cast<int>(candidates.size()) - 1)];
			if (HumanHullFits(pick->GetAbsOrigin()))
				return pick;
		}
		return nullptr;
	}
	if (m_CriterionDistance != TS_DIST_NEAREST && m_CriterionDistance != TS_DIST_FARTHEST)
		return nullptr;
	CNPCSpawnDestination* best = nullptr;
	float bestDistance = 0.0f;
	for (CNPCSpawnDestination* destination : candidates)
	{
		if (!HumanHullFits(destination->GetAbsOrigin()))
			continue;
		// Squared lengths keep the same order without a square root: 300 and 900 units compare as
		// 90000 and 810000.
		const float distance = (destination->GetAbsOrigin() - player->GetAbsOrigin()).LengthSqr();
		const bool better = m_CriterionDistance == TS_DIST_NEAREST ? distance < bestDistance : distance > bestDistance;
		// The first fitting candidate is taken whatever bestDistance holds. The comparison is
		// strict, so of two equally far the earlier one stays.
		if (!best || better)
		{
			best = destination;
			bestDistance = distance;
		}
	}
	return best;
}

// Works without the flag that SpawnOneNPC needs for the radius path.
void CTemplateNPCMaker::InputSpawnInRadius(InputData&) { MakeNPCInRadius(); }
void CTemplateNPCMaker::InputSpawnInLine(InputData&) { MakeNPCInLine(); }

void CTemplateNPCMaker::InputChangeDestinationGroup(InputData& data)
{
	// The group is looked up by name at each spawn, so the next one uses it. An empty name sends
	// children back to the maker's own origin.
	m_iszDestinationGroup = data.value.StringID();
}
