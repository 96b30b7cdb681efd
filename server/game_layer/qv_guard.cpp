// The guard and the exclamation mark it shows. A guard watches a cone in front
// of its head; the first sight of the player starts its catch schedule (stop,
// target, face, exclaim, open the dialogue), and the caught flag that all
// guards share keeps the others from catching a player who is already frozen.
#include <algorithm>
#include <cmath>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/game_events.h"
#include "platform/engine/globalvars.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/ai/ai_senses.h"
#include "server/game_layer/qv_npc.h"
#include "shared/entity/datadesc.h"
#include "shared/entity/entity_consts.h"
#include "shared/entry/gamesystem.h"

bool g_bPlayerCaught = false;

namespace
{
constexpr float kSignHeight = 90.0f;
constexpr float kSignLife = 1.0f;
constexpr float kKillFadeDelay = 4.0f;
constexpr float kSignRemoveDelay = 0.5f;
constexpr float kSignThinkInterval = 0.2f;
constexpr int kRenderTransColor = 2;

// A guard's own event: nobody is told when it cannot be made or fired.
IGameEvent* CreateQuietEvent(const char* name)
{
	return gameeventmanager ? gameeventmanager->CreateEvent(name, false) : nullptr;
}

void FireQuietEvent(IGameEvent* event)
{
	if (event)
		gameeventmanager->FireEvent(event, false);
}

// A level starts with nobody caught; a loaded game sets the flag again from
// the guards that carried it.
class CQVCaughtFlagReset : public CAutoGameSystem
{
public:
	void LevelInitPreEntity() override { g_bPlayerCaught = false; }
};
CQVCaughtFlagReset g_caughtFlagReset;
} // namespace

// --- the guard ---------------------------------------------------------------------------

void QVGuard::Spawn()
{
	BaseClass::Spawn();
	if (CAI_Senses* senses = GetSenses())
		senses->SetDistLook(m_ViewDistance);
	NetworkSet(m_bSeesPlayer, false);
	m_bHuntingPlayer = true;
	m_bCanStartDialog = true;
	m_bCanExclaim = true;
	m_hSeenPlayer.Term();
	g_bPlayerCaught = false;
	NetworkSet(cqvType, 5);
	PrecacheScriptSound("QVGuard.Die");
	// The sign comes in the middle of the level: its model is ready before that.
	UTIL_PrecacheOther("guardsign");
	SetTransmitState(FL_EDICT_ALWAYS);
}

int QVGuard::Save(ISave& save)
{
	m_bPlayerCaughtWhenSaved = g_bPlayerCaught;
	return BaseClass::Save(save);
}

void QVGuard::OnRestore()
{
	BaseClass::OnRestore();
	if (m_bPlayerCaughtWhenSaved)
		g_bPlayerCaught = true;
}

void QVGuard::NPCThink()
{
	BaseClass::NPCThink();
	Vector look = HeadDirection3D();
	look.z = 0.0f;
	if (NormalizeVector(look) < 0.001f)
		look = BodyDirection2D();
	if (look != m_LookDirection)
		NetworkSet(m_LookDirection, look);
	// Until the dialogue is open, the catch schedule starts again every think.
	if (m_bSeesPlayer && m_bHuntingPlayer)
	{
		ExitScriptedSequence();
		SetSchedule(SCHED_QV_RUN_TO_PLAYER);
	}
}

void QVGuard::OnSeeEntity(CBaseEntity* entity)
{
	BaseClass::OnSeeEntity(entity);
	if (!entity || !entity->IsPlayer() || g_bPlayerCaught || !FInViewCone(entity->WorldSpaceCenter()))
		return;
	NetworkSet(m_bSeesPlayer, true);
	m_hSeenPlayer = entity;
	m_OnSeePlayer.FireOutput(this, this);
}

void QVGuard::StartTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_QV_EXCLAIM:
		if (m_bCanExclaim)
		{
			QV_CreateGuardSign(this, kSignLife);
			SetWait(task->flTaskData);
			m_bCanExclaim = false;
			g_bPlayerCaught = true;
			FireQuietEvent(CreateQuietEvent("QV_PlayerFreezeState"));
		}
		break;
	case TASK_QV_START_DIALOG:
		if (m_bCanStartDialog)
		{
			if (IGameEvent* event = CreateQuietEvent("QV_NPCClicked"))
			{
				event->SetString("dialogFile", STRING(m_String_DialogFile));
				FireQuietEvent(event);
			}
			m_bCanStartDialog = false;
			m_bHuntingPlayer = false;
		}
		break;
	default:
		CAI_BaseHumanoid::StartTask(task);
		break;
	}
}

void QVGuard::RunTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_QV_EXCLAIM:
		if (IsWaitFinished())
			TaskComplete();
		break;
	case TASK_QV_START_DIALOG:
		// The guard holds the player until the map lets him go.
		if (!g_bPlayerCaught)
			TaskComplete();
		break;
	default:
		CAI_BaseHumanoid::RunTask(task);
		break;
	}
}

void QVGuard::InputInitiateDialogAgain(InputData&)
{
	m_bCanStartDialog = true;
	m_bCanExclaim = true;
	m_bHuntingPlayer = true;
	NetworkSet(m_bSeesPlayer, false);
	g_bPlayerCaught = false;
}

void QVGuard::SetIgnoring(bool ignoring)
{
	if (m_bIgnoringPlayer != ignoring)
		NetworkSet(m_bIgnoringPlayer, ignoring);
}

void QVGuard::InIgnorePlayer(InputData&) { SetIgnoring(true); }

void QVGuard::InStopIgnoringPlayer(InputData&) { SetIgnoring(false); }

void QVGuard::QVFancyKill(InputData&)
{
	EmitSound("QVGuard.Die");
	SetThink(&QVGuard::QV_FadeOut);
	SetNextThink(Now() + kKillFadeDelay);
	NetworkSet(m_clrRender.a, static_cast<uint8_t>(255));
	NetworkSet(m_nRenderMode, 0);
	AddSolidFlags(SOLIDF_NOT_SOLID);
	SetLocalAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
	g_bPlayerCaught = false;
}

void QVGuard::QV_FadeOut()
{
	const float step = std::min(g_engineGlobals->frametime, 0.1f);
	NetworkSet(m_nRenderMode, kRenderTransColor);
	// Even the shortest frames fade: the guard never hangs at one alpha.
	const float fade = std::max(step * 256.0f, 1.0f);
	const int alpha = static_cast<int>(std::max(0.0f, m_clrRender.a - fade));
	NetworkSet(m_clrRender.a, static_cast<uint8_t>(alpha));
	if (alpha == 0)
	{
		UTIL_Remove(this);
		return;
	}
	SetNextThink(Now());
}

// Only the two numbers the map gives are keys; the rest is the guard's state, saved
// so that a loaded guard is as armed (or as spent) as the one that was saved.
DATA_BEGIN(QVGuard)
DATA_KEYFIELD(m_flFieldOfView, FIELD_FLOAT, "fov")
DATA_KEYFIELD(m_ViewDistance, FIELD_FLOAT, "viewDistance")
DATA_FIELD(m_bSeesPlayer, FIELD_BOOLEAN)
DATA_FIELD(m_bIgnoringPlayer, FIELD_BOOLEAN)
DATA_FIELD(m_bCanStartDialog, FIELD_BOOLEAN)
DATA_FIELD(m_bCanExclaim, FIELD_BOOLEAN)
DATA_FIELD(m_bHuntingPlayer, FIELD_BOOLEAN)
DATA_FIELD(m_bPlayerCaughtWhenSaved, FIELD_BOOLEAN)
DATA_INPUTFUNC(FIELD_VOID, "InitiateDialogAgain", InputInitiateDialogAgain)
DATA_INPUTFUNC(FIELD_VOID, "IgnorePlayer", InIgnorePlayer)
DATA_INPUTFUNC(FIELD_VOID, "StopIgnoringPlayer", InStopIgnoringPlayer)
DATA_INPUTFUNC(FIELD_VOID, "QVKillInStyle", QVFancyKill)
DATA_OUTPUT(m_OnSeePlayer, "OnSeePlayer")
DATA_OUTPUT(m_OnLosePlayer, "OnLosePlayer")
DATA_OUTPUT(m_OnForgetPlayer, "OnForgetPlayer")
DATA_THINKFUNC(QV_FadeOut)
DATA_END()

EXTERN_SEND_TABLE(DT_QVNpc);
QV_SERVER_CLASS_IMPL(QVGuard, DT_QVGuard)
SEND_TABLE_BEGIN(QVGuard, DT_QVGuard)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_QVNpc)), SendPropFloat(SEND_MEMBER(m_flFieldOfView)),
	SendPropFloat(SEND_MEMBER(m_ViewDistance)), SendPropBool(SEND_MEMBER(m_bSeesPlayer)),
	SendPropBool(SEND_MEMBER(m_bIgnoringPlayer)), SendPropVector(SEND_MEMBER(m_LookDirection), 32, PROPF_NOSCALE),
SEND_TABLE_END()

QV_ENTITY_FACTORY(qv_guard, QVGuard);

// --- the sign ----------------------------------------------------------------------------

QVGuardSign* QV_CreateGuardSign(CBaseEntity* guard, float lifetime)
{
	auto* sign = dynamic_cast<QVGuardSign*>(CreateEntityByName("guardsign"));
	if (!sign)
		return nullptr;
	sign->SetAbsOrigin(guard->GetAbsOrigin() + Vector(0.0f, 0.0f, kSignHeight));
	sign->SetThink(&QVGuardSign::SignThink);
	sign->SetNextThink(Now() + 0.1f);
	sign->m_hGuard = guard;
	sign->SetParent(guard);
	sign->m_flLifetime = Now() + lifetime;
	DispatchSpawn(sign);
	return sign;
}

void QVGuardSign::Precache()
{
	PrecacheScriptSound("QVGuardSign.Exclamation");
	PrecacheModel("models/Quorvane/sta_exclamation.mdl");
}

void QVGuardSign::Spawn()
{
	Precache();
	SetModel("models/Quorvane/sta_exclamation.mdl");
	SetSolid(SHAPE_NONE);
	EmitSound("QVGuardSign.Exclamation");
}

void QVGuardSign::SignThink()
{
	CBaseEntity* owner = m_hGuard.Get();
	if (!owner)
	{
		UTIL_Remove(this);
		return;
	}
	// A guard turning into a client ragdoll leaves no body to stand over.
	if (owner->GetFlags() & FL_TRANSRAGDOLL)
	{
		NetworkSet(m_clrRender.a, static_cast<uint8_t>(0));
		SetThink(nullptr);
		return;
	}
	if (owner->IsNPC() && owner->GetLifeState() != LIFESTATE_ALIVE)
	{
		UTIL_Remove(this);
		return;
	}
	if (Now() > m_flLifetime)
	{
		SetThink(&CBaseEntity::SUB_Remove);
		SetNextThink(Now() + kSignRemoveDelay);
		return;
	}
	SetNextThink(Now() + kSignThinkInterval);
}

DATA_BEGIN(QVGuardSign)
DATA_KEYFIELD(m_flLifetime, FIELD_TIME, "lifetime")
DATA_THINKFUNC(SignThink)
DATA_END()

QV_ENTITY_FACTORY(guardsign, QVGuardSign);
