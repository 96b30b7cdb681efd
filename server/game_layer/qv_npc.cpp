#include "server/game_layer/qv_npc.h"

#include <strings.h>

#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/game_layer/qv_player.h"
#include "server/scenes/scenecache.h"
#include "server/scenes/scenemanager.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/datadesc.h"
#include "shared/entity/entity_consts.h"

namespace
{
const char* const kDefaultCharacterModel = "models/humans/group01/female_01.mdl";
const char* const kIdleExpression = "scenes/Expressions/DorvinIdle.vcd";
const char* const kAlertExpression = "scenes/Expressions/DorvinAlert.vcd";
const char* const kCombatExpression = "scenes/Expressions/DorvinCombat.vcd";
constexpr int kCharacterCapabilities = 0x00801801 | 0x02000000;
// Engine-side flags: not dissolved, not made a ragdoll by the charged gravity gun,
// not touched by the gravity gun at all.
constexpr int kCharacterEFlags = 0x08000000 | 0x10000000 | 0x40000000;
constexpr int kEventFootstepLeft = 2050;
constexpr int kEventFootstepRight = 2051;

CAI_ClassScheduleIdSpace g_npcSpace;
CAI_ClassSchedules g_npcSchedules("QVNpc", &g_npcSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
								  {{"SCHED_QV_RUN_TO_PLAYER", QVNpc::SCHED_QV_RUN_TO_PLAYER}},
								  {
									  {"TASK_QV_EXCLAIM", QVNpc::TASK_QV_EXCLAIM},
									  {"TASK_QV_START_DIALOG", QVNpc::TASK_QV_START_DIALOG},
								  },
								  {},
								  {"Schedule\n\tSCHED_QV_RUN_TO_PLAYER\n\n\tTasks\n"
								   "\t\tTASK_STOP_MOVING\t\t0\n"
								   "\t\tTASK_TARGET_PLAYER\t\t0\n"
								   "\t\tTASK_FACE_TARGET\t\t0\n"
								   "\t\tTASK_QV_EXCLAIM\t\t1\n"
								   "\t\tTASK_QV_START_DIALOG\t0\n"
								   "\n\tInterrupts\n"});

QVplayer* LocalQVPlayer() { return ToQVPlayer(UTIL_GetLocalPlayer()); }

float EngineTime() { return engine ? engine->Time() : 0.0f; }

// A client names a scene: only a relative name inside the game folder, of a
// length a file name can have, is ever handed to the scene system.
bool IsAcceptableSceneName(const char* name)
{
	return strnlen(name, QVNpc::kMaxSceneName + 1) <= QVNpc::kMaxSceneName && IsSafeSceneName(name);
}
} // namespace

QVNpc::QVNpc()
{
	g_npcSchedules.EnsureLoaded();
	ListenForEvent("QV_SpeakDialog", true);
}

bool QVNpc::AreClassSchedulesLoaded() { return g_npcSchedules.AreLoaded(); }

// The class names no squad slots of its own: its slot space is the NPC's.
const char* QVNpc::SquadSlotName(int slot) const { return BaseClass::SquadSlotName(slot); }

CAI_ClassScheduleIdSpace* QVNpc::GetClassScheduleIdSpace()
{
	g_npcSchedules.EnsureLoaded();
	return &g_npcSpace;
}

void QVNpc::Precache()
{
	if (GetModelName() == STRING_NONE)
	{
		const Vector& o = GetAbsOrigin();
		Msg("%s at (%.3f, %.3f, %.3f) has no model name!\n", GetClassname(), o.x, o.y, o.z);
		m_ModelName = AllocPooledString("models/error.mdl");
	}
	PrecacheModel(STRING(GetModelName()));
	CAI_BaseActor::Precache();
	PrecacheScriptSound("NPC_Dorvin.FootstepLeft");
	PrecacheScriptSound("NPC_Dorvin.FootstepRight");
	PrecacheScriptSound("NPC_Dorvin.Die");
	for (const char* scene : {kIdleExpression, kAlertExpression, kCombatExpression})
		PrecacheInstancedScene(scene);
}

void QVNpc::Spawn()
{
	NetworkSet(cqvType, 3);
	if (GetModelName() == STRING_NONE)
		m_ModelName = AllocPooledString(kDefaultCharacterModel);
	PrecacheModel(STRING(GetModelName()));
	Precache();
	SetModel(STRING(GetModelName()));
	SetStateExpressions(kIdleExpression, kAlertExpression, kCombatExpression, nullptr);
	AddEFlags(EFLAG_DONTBLOCKLOS);
	SetHullType(HULL_HUMAN);
	SetHullSizeNormal(false);
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetMoveType(MOVETYPE_STEP);
	SetBloodColor(BLOOD_COLOR_RED);
	SetHealth(8);
	m_flFieldOfView = 0.5f;
	SetState(NPC_STATE_NONE);
	CapabilitiesAdd(kCharacterCapabilities);
	AddEFlags(kCharacterEFlags);
	InitializeNPC();
	CopyNamesForClient();
	SetTransmitState(FL_EDICT_ALWAYS);
}

// The networked copies are not saved: a loaded character would reach the client
// without its names and could no longer be clicked into its dialogue.
void QVNpc::OnRestore()
{
	BaseClass::OnRestore();
	CopyNamesForClient();
}

void QVNpc::CopyNamesForClient()
{
	Q_strncpy(m_DialogFile, STRING(m_String_DialogFile), sizeof(m_DialogFile));
	Q_strncpy(m_ProperName, STRING(m_String_ProperName), sizeof(m_ProperName));
	NetworkStateChanged();
}

// The state is asked again when a model is set, at a wake and when the effects or sky flags change: marked
// once at spawn, the character would then fall back to being sent by view.
int QVNpc::UpdateTransmitState() { return SetTransmitState(FL_EDICT_ALWAYS); }

void QVNpc::HandleAnimEvent(animevent_t* event)
{
	switch (event->event)
	{
	case kEventFootstepLeft:
		EmitSound("NPC_Dorvin.FootstepLeft", event->eventtime);
		break;
	case kEventFootstepRight:
		EmitSound("NPC_Dorvin.FootstepRight", event->eventtime);
		break;
	default:
		CAI_BaseNPC::HandleAnimEvent(event);
		break;
	}
}

void QVNpc::FireGameEvent(IGameEvent* event)
{
	// A client's event that names no speaker is meant for nobody: it must not drive every unnamed NPC.
	if (strcasecmp(event->GetName(), "QV_SpeakDialog") != 0 || !STRING(GetEntityName())[0])
		return;
	if (strcasecmp(event->GetString("speaker", ""), STRING(GetEntityName())) != 0)
		return;
	SpeakDialog(event->GetString("chorFile", ""));
}

float QVNpc::SpeakDialog(const char* chorFile)
{
	if (!chorFile)
		chorFile = "";
	const bool cancel = strcmp(chorFile, "cancel") == 0;
	QVplayer* player = LocalQVPlayer();
	if (player)
		AddLookTargetEntity(player, 0.9f, 10.0f, 0.0f);
	const float now = EngineTime();
	if (cancel)
	{
		CancelInstancedScenesOwnedBy(this);
		if (player)
			player->SetInDialogue(false);
		return 0.0f;
	}
	// The last answer's scene is still playing: this answer replaces it.
	if (m_flLastSceneStart + m_flLastSceneDuration > now)
	{
		CancelInstancedScenesOwnedBy(this);
		if (player)
			player->SetInDialogue(false);
	}
	// A name from the client that leads outside the game folder is played as no scene at all (duration 0).
	if (IsAcceptableSceneName(chorFile))
	{
		m_flLastSceneDuration = PlayScene(chorFile, 0.0f);
	}
	else
	{
		Warning("DIALOGUE:  %s refuses the scene \"%.64s%s\": not a relative file name inside the game folder\n",
				GetDebugName(), chorFile, strlen(chorFile) > 64 ? "..." : "");
		m_flLastSceneDuration = 0.0f;
	}
	m_flLastSceneStart = now;
	if (!player)
		return m_flLastSceneDuration;
	player->SetInDialogue(true);
	if (!GetScriptedSequence())
		SetSchedule(SCHED_QV_RUN_TO_PLAYER);
	return m_flLastSceneDuration;
}

DATA_BEGIN(QVNpc)
DATA_KEYFIELD(m_String_DialogFile, FIELD_STRING, "dialogFile")
DATA_KEYFIELD(m_String_ProperName, FIELD_STRING, "properName")
DATA_END()

EXTERN_SEND_TABLE(DT_AI_BaseNPC);
QV_SERVER_CLASS_IMPL(QVNpc, DT_QVNpc)
SEND_TABLE_BEGIN(QVNpc, DT_QVNpc)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_AI_BaseNPC)), SendPropString(SEND_MEMBER(m_DialogFile)),
	SendPropString(SEND_MEMBER(m_ProperName)),
SEND_TABLE_END()

QV_ENTITY_FACTORY(qv_npc, QVNpc);
