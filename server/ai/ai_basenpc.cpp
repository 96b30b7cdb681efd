// The NPC base: bring-up, the think tick, conditions and the schedule loop.
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_senses.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/platform.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/activity_saveops.h"
#include "server/ai/ai_basenpc_timing.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_scriptedsequence.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_localnavigator.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navigator.h"
#include "platform/brodel0/profile.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_networkmanager.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/ai_navigation/ai_tacticalservices.h"
#include "server/effects/soundent.h"
#include "server/entity/variant.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"

// Shared by every NPC and compared with each one's own m_nDebugCurIndex while bits_debugStepAI is
// set. CanRunAI lets an NPC think while its count is below this number, and MaintainSchedule adds
// one to that count for each finished task. With this at 3 and an NPC's count at 2, the NPC may
// finish one more task before it halts.
int CAI_BaseNPC::m_nDebugPauseIndex = 0;

namespace
{
// NPCs sorted as out of view when thinks are spread over the ticks.
constexpr int SF_NPC_NOT_IN_VIEW_FOR_THINKS = 0x10;

// The list lives inside the function so that it is built on first use. An NPC constructed early in
// start-up therefore finds it ready.
std::vector<CAI_BaseNPC*>& AllNPCRecords()
{
	static std::vector<CAI_BaseNPC*> npcs;
	return npcs;
}

const char* EfficiencyName(int efficiency)
{
	// Indexed directly by the efficiency value, so the order must follow the AIE_ constants. A
	// value outside the range reads as AIE_NORMAL instead of running off the array.
	static const char* const names[] = {"AIE_NORMAL", "AIE_EFFICIENT", "AIE_VERY_EFFICIENT", "AIE_SUPER_EFFICIENT",
	                                    "AIE_DORMANT"};
	return efficiency >= 0 && efficiency <= AIE_DORMANT ? names[efficiency] : "AIE_NORMAL";
}

// Master switch for three savings: rebalancing thinks, the per-frame time limit and the efficiency
// levels. Each also has a switch of its own below, and both must be on for that saving to apply.
ConVar ai_use_think_optimizations("ai_use_think_optimizations", "1");
ConVar ai_use_efficiency("ai_use_efficiency", "1");
ConVar ai_rebalance_thinks("ai_rebalance_thinks", "1");
ConVar ai_use_frame_think_limits("ai_use_frame_think_limits", "1");
// Values 1 to 4 are stored as the efficiency level just as they stand. Zero or anything else
// leaves the choice to UpdateEfficiency.
ConVar ai_efficiency_override("ai_efficiency_override", "0");
ConVar ai_debug_efficiency("ai_debug_efficiency", "0");
ConVar ai_debug_think_ticks("ai_debug_think_ticks", "0");
ConVar ai_show_think_tolerance("ai_show_think_tolerance", "0");
// Upper bound on the schedule loop, so that schedules which finish or get replaced at once, one
// after another, cannot hold a single think forever.
constexpr int kMaxPasses = 10;
// A running task that keeps iTaskInterrupt above zero is run again within the same pass, at most
// this many times.
constexpr int kMaxTaskRuns = 8;
// Processor time one MaintainSchedule may spend before it stops starting further tasks.
constexpr double kTaskBudgetMS = 8.0;
// What the full hull must clear before an NPC squeezed onto its small hull takes it back.
constexpr int kRestoreHullMask = 0x200400B;
constexpr int kCollisionGroupNPC = 9;

// Indexed by failure code, so a new code needs its text at the same position. A missing string
// would leave a null entry at the end of the table.
const char* const kFailureTexts[NUM_FAIL_CODES] = {
	"No failure",
	"No Target",
	"Weapon owned by someone else",
	"Weapon/Item doesn't exist",
	"No hint node",
	"Schedule not found",
	"Don't have an enemy",
	"Found no backaway node",
	"Couldn't find cover",
	"Couldn't find flank",
	"Couldn't find shoot position",
	"Don't have a route",
	"Don't have a route: no goal",
	"Don't have a route: blocked",
	"Don't have a route: illegal move",
	"Couldn't walk to target",
	"Node already locked",
	"No sound present",
	"No scent present",
	"Bad activity",
	"No goal entity",
	"No player",
	"Can't reach any nodes",
	"No AI Network to Use",
	"Bad position to Target",
	"Route Destination No Longer Valid",
	"Stuck on top of something",
	"Item has been taken",
};
} // namespace

// Codes outside the table all give the same generic text. The wording of a failure raised with a
// string is kept in m_ScheduleState.taskFailureText instead.
const char* TaskFailureText(int code)
{
	return code >= 0 && code < NUM_FAIL_CODES ? kFailureTexts[code] : "Custom failure";
}

// Ties members to saved fields, map keys, outputs and inputs. The current schedule pointer and the
// condition bits have no entry, while m_IdealSchedule and the embedded task state do. A new member
// that must survive a save needs an entry whose type matches how it is used, such as FIELD_TIME
// for a moment in game time.
DATA_BEGIN(CAI_BaseNPC)
DATA_EMBEDDED(m_ScheduleState)
DATA_FIELD(m_IdealSchedule, FIELD_INTEGER)
DATA_FIELD(m_failSchedule, FIELD_INTEGER)
DATA_FIELD(m_bUsingStandardThinkTime, FIELD_BOOLEAN)
DATA_FIELD(m_flLastRealThinkTime, FIELD_TIME)
DATA_FIELD(m_bForceConditionsGather, FIELD_BOOLEAN)
DATA_FIELD(m_bConditionsGathered, FIELD_BOOLEAN)
DATA_FIELD(m_bSkippedChooseEnemy, FIELD_BOOLEAN)
DATA_FIELD(m_NPCState, FIELD_INTEGER)
DATA_FIELD(m_IdealNPCState, FIELD_INTEGER)
DATA_FIELD(m_flLastStateChangeTime, FIELD_TIME)
DATA_FIELD(m_Efficiency, FIELD_INTEGER)
DATA_FIELD(m_MoveEfficiency, FIELD_INTEGER)
DATA_FIELD(m_flNextDecisionTime, FIELD_TIME)
DATA_KEYFIELD(m_SleepState, FIELD_INTEGER, "sleepstate")
DATA_KEYFIELD(m_flWakeRadius, FIELD_FLOAT, "wakeradius")
DATA_KEYFIELD(m_bWakeSquad, FIELD_BOOLEAN, "wakesquad")
DATA_CUSTOM_FIELD(m_Activity, CActivityDataOps::GetInstance())
DATA_CUSTOM_FIELD(m_translatedActivity, CActivityDataOps::GetInstance())
DATA_CUSTOM_FIELD(m_IdealActivity, CActivityDataOps::GetInstance())
DATA_CUSTOM_FIELD(m_IdealTranslatedActivity, CActivityDataOps::GetInstance())
DATA_CUSTOM_FIELD(m_IdealWeaponActivity, CActivityDataOps::GetInstance())
DATA_FIELD(m_nIdealSequence, FIELD_INTEGER)
DATA_EMBEDDED_PTR(m_pSenses)
DATA_EMBEDDED_PTR(m_pLockedBestSound)
DATA_FIELD(m_hEnemy, FIELD_EHANDLE)
DATA_FIELD(m_flTimeEnemyAcquired, FIELD_TIME)
DATA_FIELD(m_hTargetEnt, FIELD_EHANDLE)
DATA_EMBEDDED(m_GiveUpOnDeadEnemyTimer)
DATA_EMBEDDED(m_FailChooseEnemyTimer)
DATA_FIELD(m_EnemiesSerialNumber, FIELD_INTEGER)
DATA_FIELD(m_flAcceptableTimeSeenEnemy, FIELD_TIME)
DATA_EMBEDDED(m_UpdateEnemyPosTimer)
DATA_FIELD(m_vecCommandGoal, FIELD_VECTOR)
DATA_EMBEDDED(m_CommandMoveMonitor)
DATA_FIELD(m_flSoundWaitTime, FIELD_TIME)
DATA_FIELD(m_nSoundPriority, FIELD_INTEGER)
DATA_FIELD(m_flIgnoreDangerSoundsUntil, FIELD_TIME)
DATA_FIELD(m_afCapability, FIELD_INTEGER)
DATA_FIELD(m_flMoveWaitFinished, FIELD_TIME)
DATA_FIELD(m_hOpeningDoor, FIELD_EHANDLE)
DATA_EMBEDDED_PTR(m_pNavigator)
DATA_EMBEDDED_PTR(m_pLocalNavigator)
DATA_EMBEDDED_PTR(m_pPathfinder)
DATA_EMBEDDED_PTR(m_pMoveProbe)
DATA_EMBEDDED_PTR(m_pMotor)
DATA_CUSTOM_FIELD(m_UnreachableEnts, CAI_BaseNPC::UnreachableListSaveRestoreOps())
DATA_EMBEDDED(m_CheckOnGroundTimer)
DATA_FIELD(m_vDefaultEyeOffset, FIELD_VECTOR)
DATA_FIELD(m_flNextEyeLookTime, FIELD_TIME)
DATA_FIELD(m_flEyeIntegRate, FIELD_FLOAT)
DATA_FIELD(m_vEyeLookTarget, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vCurEyeTarget, FIELD_POSITION_VECTOR)
DATA_FIELD(m_hEyeLookTarget, FIELD_EHANDLE)
DATA_FIELD(m_flHeadYaw, FIELD_FLOAT)
DATA_FIELD(m_flHeadPitch, FIELD_FLOAT)
DATA_FIELD(m_flOriginalYaw, FIELD_FLOAT)
DATA_FIELD(m_bInAScript, FIELD_BOOLEAN)
DATA_FIELD(m_scriptState, FIELD_INTEGER)
DATA_FIELD(m_hCine, FIELD_EHANDLE)
DATA_CUSTOM_FIELD(m_ScriptArrivalActivity, CActivityDataOps::GetInstance())
DATA_FIELD(m_strScriptArrivalSequence, FIELD_STRING)
DATA_FIELD(m_flSceneTime, FIELD_TIME)
DATA_FIELD(m_iszSceneCustomMoveSeq, FIELD_STRING)
DATA_FIELD(m_afMemory, FIELD_INTEGER)
DATA_FIELD(m_hEnemyOccluder, FIELD_EHANDLE)
DATA_FIELD(m_flSumDamage, FIELD_FLOAT)
DATA_FIELD(m_flLastDamageTime, FIELD_TIME)
DATA_FIELD(m_flLastPlayerDamageTime, FIELD_TIME)
DATA_FIELD(m_flLastAttackTime, FIELD_TIME)
DATA_FIELD(m_flLastEnemyTime, FIELD_TIME)
DATA_FIELD(m_flNextWeaponSearchTime, FIELD_TIME)
DATA_EMBEDDED(m_ShotRegulator)
DATA_KEYFIELD(m_SquadName, FIELD_STRING, "squadname")
DATA_FIELD(m_iMySquadSlot, FIELD_INTEGER)
DATA_KEYFIELD(m_strHintGroup, FIELD_STRING, "hintgroup")
DATA_KEYFIELD(m_bHintGroupNavLimiting, FIELD_BOOLEAN, "hintlimiting")
DATA_EMBEDDED_PTR(m_pTacticalServices)
DATA_FIELD(m_flWaitFinished, FIELD_TIME)
DATA_FIELD(m_flNextFlinchTime, FIELD_TIME)
DATA_EMBEDDED(m_MoveAndShootOverlay)
DATA_FIELD(m_vecLastPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vSavePosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vInterruptSavePosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_pHintNode, FIELD_EHANDLE)
DATA_FIELD(m_cAmmoLoaded, FIELD_INTEGER)
DATA_FIELD(m_flDistTooFar, FIELD_FLOAT)
DATA_FIELD(m_hGoalEnt, FIELD_EHANDLE)
DATA_FIELD(m_flTimeLastMovement, FIELD_TIME)
DATA_KEYFIELD(m_spawnEquipment, FIELD_STRING, "additionalequipment")
DATA_FIELD(m_fNoDamageDecal, FIELD_BOOLEAN)
DATA_FIELD(m_hStoredPathTarget, FIELD_EHANDLE)
DATA_FIELD(m_vecStoredPathGoal, FIELD_POSITION_VECTOR)
DATA_FIELD(m_nStoredPathType, FIELD_INTEGER)
DATA_FIELD(m_fStoredPathFlags, FIELD_INTEGER)
DATA_FIELD(m_bDidDeathCleanup, FIELD_BOOLEAN)
DATA_FIELD(m_bPerformAvoidance, FIELD_BOOLEAN)
DATA_FIELD(m_bIsMoving, FIELD_BOOLEAN)
DATA_FIELD(m_bFadeCorpse, FIELD_BOOLEAN)
DATA_FIELD(m_iDeathPose, FIELD_INTEGER)
DATA_FIELD(m_iDeathFrame, FIELD_INTEGER)
DATA_FIELD(m_bCheckContacts, FIELD_BOOLEAN)
DATA_OUTPUT(m_OnDamaged, "OnDamaged")
DATA_OUTPUT(m_OnDeath, "OnDeath")
DATA_OUTPUT(m_OnHalfHealth, "OnHalfHealth")
DATA_OUTPUT(m_OnFoundEnemy, "OnFoundEnemy")
DATA_OUTPUT(m_OnLostEnemyLOS, "OnLostEnemyLOS")
DATA_OUTPUT(m_OnLostEnemy, "OnLostEnemy")
DATA_OUTPUT(m_OnFoundPlayer, "OnFoundPlayer")
DATA_OUTPUT(m_OnLostPlayerLOS, "OnLostPlayerLOS")
DATA_OUTPUT(m_OnLostPlayer, "OnLostPlayer")
DATA_OUTPUT(m_OnHearWorld, "OnHearWorld")
DATA_OUTPUT(m_OnHearPlayer, "OnHearPlayer")
DATA_OUTPUT(m_OnHearCombat, "OnHearCombat")
DATA_OUTPUT(m_OnDamagedByPlayer, "OnDamagedByPlayer")
DATA_OUTPUT(m_OnDamagedByPlayerSquad, "OnDamagedByPlayerSquad")
DATA_OUTPUT(m_OnDenyCommanderUse, "OnDenyCommanderUse")
DATA_OUTPUT(m_OnRappelTouchdown, "OnRappelTouchdown")
DATA_OUTPUT(m_OnWake, "OnWake")
DATA_INPUTFUNC(FIELD_VOID, "Wake", InputWake)
DATA_INPUTFUNC(FIELD_VOID, "GagEnable", InputGagEnable)
DATA_INPUTFUNC(FIELD_INTEGER, "SetHealth", InputSetHealth)
DATA_INPUTFUNC(FIELD_FLOAT, "IgnoreDangerSounds", InputIgnoreDangerSounds)
DATA_INPUTFUNC(FIELD_VOID, "StartScripting", InputStartScripting)
DATA_INPUTFUNC(FIELD_VOID, "StopScripting", InputStopScripting)
DATA_INPUTFUNC(FIELD_STRING, "SetSquad", InputSetSquad)
DATA_INPUTFUNC(FIELD_STRING, "SetRelationship", InputSetRelationship)
DATA_INPUTFUNC(FIELD_VOID, "Break", InputBreak)
DATA_INPUTFUNC(FIELD_VOID, "BeginRappel", InputBeginRappel)
DATA_INPUTFUNC(FIELD_VOID, "GagDisable", InputGagDisable)
DATA_INPUTFUNC(FIELD_STRING, "ForgetEntity", InputForgetEntity)
DATA_USEFUNC(NPCUse)
DATA_THINKFUNC(CallNPCThink)
DATA_THINKFUNC(NPCInitThink)
DATA_THINKFUNC(CorpseFallThink)
DATA_END()

DATA_BEGIN_PLAIN(AIScheduleState_t)
DATA_FIELD(iCurTask, FIELD_INTEGER)
DATA_FIELD(fTaskStatus, FIELD_INTEGER)
DATA_FIELD(timeStarted, FIELD_TIME)
DATA_FIELD(timeCurTaskStarted, FIELD_TIME)
DATA_FIELD(taskFailureCode, FIELD_INTEGER)
DATA_FIELD(iTaskInterrupt, FIELD_INTEGER)
DATA_FIELD(bTaskRanAutomovement, FIELD_BOOLEAN)
DATA_FIELD(bTaskUpdatedYaw, FIELD_BOOLEAN)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseCombatCharacter);

// What a client needs to draw an NPC: whether it is alive, moving or avoiding, and how its corpse lies and fades.
QV_SERVER_CLASS_IMPL(CAI_BaseNPC, DT_AI_BaseNPC)
SEND_TABLE_BEGIN(CAI_BaseNPC, DT_AI_BaseNPC)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseCombatCharacter)),
	SendPropInt(SEND_MEMBER(m_lifeState), 3, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_bPerformAvoidance), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_bIsMoving), 1, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_bFadeCorpse), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_iDeathPose), 10), SendPropInt(SEND_MEMBER(m_iDeathFrame), 5), SEND_TABLE_END()

CAI_BaseNPC::CAI_BaseNPC() : m_pLockedBestSound(new CSound)
{
	// Registration happens here and removal in the destructor, so the list holds exactly the NPC
	// objects that exist, whatever their state.
	AllNPCRecords().push_back(this);
	// A new NPC starts every "ai_step" count afresh.
	m_nDebugPauseIndex = 0;
	// A size of one means that no other NPC exists. State shared between NPCs is reset only then;
	// doing it for later arrivals would disturb the spacing of those already thinking.
	if (AllNPCRecords().size() == 1)
	{
		s_flNextEnemyRepath = 0.0f;
		AI_ResetThinkStagger();
	}
	SetCollisionGroup(kCollisionGroupNPC);
}

CAI_BaseNPC::~CAI_BaseNPC()
{
	DestroyComponents();
	delete m_pLockedBestSound;
	std::vector<CAI_BaseNPC*>& npcs = AllNPCRecords();
	// RebalanceThinks walks this list and dereferences each entry, so a pointer left behind would
	// be used after its NPC is gone.
	npcs.erase(std::remove(npcs.begin(), npcs.end(), this), npcs.end());
}

const std::vector<CAI_BaseNPC*>& CAI_BaseNPC::AllNPCs() { return AllNPCRecords(); }

// Evens out the load by moving pending thinks to other ticks. It collects the NPCs due soon,
// describes how each stands to the player's view, has AI_DistributeThinks choose the ticks, then
// writes back those that changed. NPCs that are not eligible keep their times.
void CAI_BaseNPC::RebalanceThinks()
{
	const float tickInterval = g_engineGlobals->interval_per_tick;
	const int currentTick = g_engineGlobals->tickcount;
	const int window = AI_RebalanceWindow(tickInterval);
	const bool debug = ai_debug_think_ticks.GetBool();

	// With more than one client there is no single viewpoint to measure from. Candidates then
	// count as in view and straight ahead, unless their spawn flag says otherwise.
	CBasePlayer* player = g_engineGlobals->maxClients <= 1 ? UTIL_GetLocalPlayer() : nullptr;
	Vector eye, forward;
	if (player)
	{
		eye = player->EyePosition();
		player->EyeVectors(&forward);
	}

	// Static so that its memory is reused from call to call, which is why it has to be emptied
	// before the function returns.
	static std::vector<AIThinkCandidate> candidates;
	for (CAI_BaseNPC* npc : AllNPCRecords())
	{
		const int nextTick = npc->GetNextThinkTick();
		// An NPC may be moved only if it waits on the ordinary think, is alive and awake, and is
		// due inside the window. One that asked for a think time of its own is left alone, but one
		// postponed by the frame limit still qualifies through m_iFrameBlocked. At tick 100 with a
		// window of 6, ticks 100 to 105 qualify and 106 does not.
		const bool eligible = npc->GetThink() == static_cast<BASEPTR>(&CAI_BaseNPC::CallNPCThink) &&
		                      (npc->m_bUsingStandardThinkTime || npc->m_iFrameBlocked != -1) &&
		                      npc->m_NPCState != NPC_STATE_DEAD && npc->m_SleepState == AISS_AWAKE &&
		                      nextTick >= currentTick &&
		                      nextTick < currentTick + window;
		if (!eligible)
		{
			if (debug)
				Msg("   Ignoring %d\n", nextTick);
			continue;
		}
		AIThinkCandidate candidate;
		candidate.npc = npc;
		candidate.nextThinkTick = nextTick;
		if ((npc->m_spawnflags & SF_NPC_NOT_IN_VIEW_FOR_THINKS))
		{
			candidate.inView = false;
		}
		else if (player)
		{
			Vector toNPC = npc->EyePosition() - eye;
			candidate.inView = UTIL_FindClientInPVS(npc->edict()) != nullptr;
			candidate.distance = toNPC.Length();
			// Dividing by the distance turns the dot product into the cosine of the angle off the
			// view direction. An NPC exactly at the eye has no direction, so it counts as straight
			// ahead and the division by zero is avoided.
			candidate.facingDot = candidate.distance > 0.0f ? DotProduct(toNPC, forward) / candidate.distance : 1.0f;
		}
		else
		{
			candidate.inView = true;
			candidate.facingDot = 1.0f;
		}
		candidates.push_back(candidate);
	}

	AI_DistributeThinks(candidates, currentTick, window, debug);
	for (const AIThinkCandidate& candidate : candidates)
	{
		// Candidates hold ticks while SetNextThink takes seconds, hence the multiplication. Thinks
		// whose tick did not change are not touched.
		if (candidate.npc->GetNextThinkTick() != candidate.nextThinkTick)
			candidate.npc->SetNextThink(candidate.nextThinkTick * tickInterval);
	}
	// Entries left here would be handed out again on the next call, with pointers to NPCs that may
	// have been destroyed since.
	candidates.clear();

	if (debug)
	{
		Msg("New distribution is:\n");
		for (CAI_BaseNPC* npc : AllNPCRecords())
			Msg("   %d\n", npc->GetNextThinkTick());
	}
}

// The think function proper, wrapped around NPCThink. It starts a rebalance when one is due, may
// postpone this NPC if the frame has already spent its time on others, and otherwise runs NPCThink
// and adds its cost to the frame's total. The function's statics are shared by all NPCs, which is
// what makes the limit a common one.
void CAI_BaseNPC::CallNPCThink()
{
	static int s_nCountedTick = -1;
	static int s_nThinksInTick = 0;
	static int s_nBudgetFrame = -1;
	static float s_flFrameTimeUsed = 0.0f;
	static float s_flFrameLimit = FLT_MAX;
	static ConVar* s_pHostTimescale = nullptr;

	if (ai_debug_think_ticks.GetBool())
	{
		// The first think of a new tick prints the total of the tick counted before it, then
		// starts again from zero.
		if (g_engineGlobals->tickcount != s_nCountedTick)
		{
			Msg("NPC per tick is %d (tick %d, frame %d)\n", s_nThinksInTick, s_nCountedTick, g_engineGlobals->framecount);
			s_nCountedTick = g_engineGlobals->tickcount;
			s_nThinksInTick = 0;
		}
		++s_nThinksInTick;
	}

	const bool optimize = ai_use_think_optimizations.GetBool();
	// Whichever NPC thinks first after three seconds does the rebalancing for all of them, since
	// the time stamp is shared.
	if (optimize && ai_rebalance_thinks.GetBool() && Now() - s_flLastRebalanceTime > 3.0f)
	{
		s_flLastRebalanceTime = Now();
		RebalanceThinks();
	}

	// Stays false if the think is postponed below. RebalanceThinks can still pick such an NPC up
	// because m_iFrameBlocked is then not -1.
	m_bUsingStandardThinkTime = false;

	// FLT_MAX marks a limit that has not been worked out yet, so the lookup is done before the
	// first limited frame. If the variable is not found, the scale counts as 1.
	if (s_flFrameLimit == FLT_MAX && !s_pHostTimescale && cvar)
		s_pHostTimescale = cvar->FindVar("host_timescale");

	// The budget is real time, so it stays off while the recorder records or plays back: a replay
	// must postpone exactly the NPCs the recording did.
	const bool budget = optimize && ai_use_frame_think_limits.GetBool() && (!g_pVCR || g_pVCR->GetMode() == RECPLAY_OFF);
	double startTime = 0.0;
	if (budget)
	{
		// Already postponed in this very frame and called again. It goes on waiting while its last
		// real think is under a tenth of a second old; past that it runs even if the time is
		// spent.
		if (m_iFrameBlocked == g_engineGlobals->framecount)
		{
			if (Now() - m_flLastRealThinkTime < 0.1f)
			{
				SetNextThink(Now());
				return;
			}
		}
		else if (s_nBudgetFrame == g_engineGlobals->framecount)
		{
			// Only an NPC that is not already marked as postponed can be held back here. One
			// postponed in an earlier frame runs now however much time has gone, so nobody is put
			// off frame after frame.
			if (s_flFrameTimeUsed > s_flFrameLimit && m_iFrameBlocked == -1)
			{
				m_iFrameBlocked = g_engineGlobals->framecount;
				SetNextThink(Now());
				return;
			}
		}
		else
		{
			// First NPC to reach the limit check in this frame: it opens a new account and runs
			// without being tested against it.
			s_nBudgetFrame = g_engineGlobals->framecount;
			s_flFrameTimeUsed = 0.0f;
			float timescale = s_pHostTimescale ? s_pHostTimescale->GetFloat() : 1.0f;
			// Ten milliseconds of real time per frame, stretched when the game runs faster than
			// normal. A scale of 4 gives 40 ms, while 0.5 still gives 10 ms.
			s_flFrameLimit = 0.01f * std::max(1.0f, timescale);
		}
		startTime = Plat_FloatTime();
		m_iFrameBlocked = -1;
		// Adding a half rounds to the nearest tick: 0.1 seconds at 0.015 per tick is 6.67, which
		// becomes 7. It must be taken before NPCThink returns, because the time it is derived from
		// is overwritten right after.
		m_nLastThinkTick = static_cast<int>(m_flLastRealThinkTime / g_engineGlobals->interval_per_tick + 0.5f);
	}

	NPCThink();
	// Not reached by a postponed think, so the tenth-of-a-second test above measures from the last
	// think that really ran.
	m_flLastRealThinkTime = Now();

	if (budget)
		s_flFrameTimeUsed += static_cast<float>(Plat_FloatTime() - startTime);
}

// One full think. Visibility and sleep are settled first, then the AI decides if a decision is
// due, then animation and movement advance, and last the efficiency level and the next think time
// are set. Decisions can thus come less often than thinks, so an NPC keeps moving smoothly while
// it chooses rarely.
void CAI_BaseNPC::NPCThink()
{
	if (m_bCheckContacts)
		CheckPhysicsContacts();
	// Clears the pending think. If the tick is still -1 further down, nothing during this think
	// asked for a time of its own and the standard interval applies.
	SetNextThink(-1.0f);

	const bool inPVS = UTIL_FindClientInPVS(edict()) != nullptr;
	// Set before RunAI so that the AI sees a current value. SetSchedule wipes the other conditions
	// but carries this one over, because it is worked out just once per think.
	if (inPVS)
		SetCondition(COND_IN_PVS);
	else
		ClearCondition(COND_IN_PVS);
	UpdateSleepState(inPVS);

	bool ranAI = false;
	// Until the level's node graph is loaded or built, nothing an NPC does would mean anything.
	const CAI_NetworkManager* networks = CAI_NetworkManager::Current();
	// The level tested here was set by the previous think, as UpdateEfficiency runs only after the
	// AI. A sleeping NPC skips all of this but still gets its next think, which is how
	// UpdateSleepState keeps being called.
	if (m_Efficiency < AIE_DORMANT && m_SleepState == AISS_AWAKE && networks && networks->m_fInitalized)
	{
		QV_PROFILE_BUDGET("NPCs", "NPCs");
		UpdatePerformAvoidance();
		if (CanRunAI())
		{
			// Thinks come every 0.1 or 0.2 seconds, but a decision waits for the interval set
			// after the last one.
			if (m_flNextDecisionTime <= Now())
			{
				RunAI();
				ranAI = true;
			}
			else
			{
				// Between decisions the running task's animation-driven movement and turning go on.
				if (m_ScheduleState.bTaskRanAutomovement)
					AutomaticMovement();
				if (m_ScheduleState.bTaskUpdatedYaw && m_pMotor)
					m_pMotor->UpdateYaw(-1.0f);
			}
			RunAnimationStep();
			PerformMovementStep();
			const bool moving = IsMoving();
			// Clients are sent this flag, so the entity is marked as changed only when the value
			// really flips.
			if (moving != m_bIsMoving)
			{
				m_bIsMoving = moving;
				NetworkStateChanged();
			}
			PostMovement();
			NetworkSet(m_flSimulationTime, Now());
		}
		else
		{
			m_flTimeLastMovement = FLT_MAX;
		}
		// The phase time is refreshed by RunAI alone. Without the ranAI test, a think that made no
		// decision would be judged by an older measurement.
		if (ranAI && ai_show_think_tolerance.GetFloat() > 0.0f)
			DrawSlowThinkMarker(AI_PhaseMilliseconds(g_AIPhaseTimes.runAI));
	}

	m_bUsingStandardThinkTime = GetNextThinkTick() == -1;
	// Has to come before the decision interval and the next think are computed, since both use the
	// levels it sets.
	UpdateEfficiency(inPVS);

	if (!m_bUsingStandardThinkTime)
	{
		// Someone asked for a think of their own during this one; it stands, and the AI runs then.
		m_flNextDecisionTime = 0.0f;
		return;
	}

	if (ai_debug_efficiency.GetBool())
		DebugNPCMsgIfSelected("Eff: %s, Move: %s\n", EfficiencyName(m_Efficiency),
							  m_MoveEfficiency ? "AIME_EFFICIENT" : "AIME_NORMAL");

	// Moved on only after a real decision. Otherwise each think in between would push the next
	// decision further away.
	if (ranAI)
		m_flNextDecisionTime = Now() + AI_DecisionInterval(m_Efficiency);

	// The longer step needs both levels lowered. An NPC that moves in plain view keeps the 0.1
	// second step even if its decisions are slowed.
	const bool slow = m_MoveEfficiency != AIME_NORMAL && m_Efficiency != AIE_NORMAL;
	SetNextThink(Now() + (slow ? 0.2f : 0.1f));
}

// Draws a red fork above the head for one second when a decision took too long. With a tolerance
// of 5 ms, a 10 ms decision gives 5 * 159 / 10 + 96, cut to 175, and 15 ms gives 255. The caller
// has checked that the tolerance is above zero, which the division relies on.
void CAI_BaseNPC::DrawSlowThinkMarker(float milliseconds)
{
	const float tolerance = ai_show_think_tolerance.GetFloat();
	if (!(milliseconds > tolerance))
		return;
	// Deeper red the further past the tolerance, full red at three times it.
	const int red = std::max(96, std::min(255, static_cast<int>((milliseconds - tolerance) * 159.0f /
																  (tolerance * 3.0f - tolerance) + 96.0f)));
	Vector right;
	GetVectors(nullptr, &right, nullptr);
	const Vector base = EyePosition() + Vector(0, 0, 12);
	const Vector fork = base + Vector(0, 0, 16);
	DebugOverlay_Line(base, base + Vector(0, 0, 64), red, 0, 0, false, 1.0f);
	DebugOverlay_Line(base, fork + right * 16.0f, red, 0, 0, false, 1.0f);
	DebugOverlay_Line(base, fork - right * 16.0f, red, 0, 0, false, 1.0f);
}

// Picks how often the NPC decides and how finely it moves, as a chain of early exits. Sleep,
// switched-off savings, the override, recent fighting, busy moments and audible danger each settle
// the matter before distance and view are looked up in the table. Higher levels mean less work, so
// the order of the tests sets their priority.
void CAI_BaseNPC::UpdateEfficiency(bool inPVS)
{
	if (m_SleepState != AISS_AWAKE)
	{
		// Dormant makes NPCThink skip the AI. The movement level keeps its last value.
		m_Efficiency = AIE_DORMANT;
		return;
	}
	if (!ai_use_think_optimizations.GetBool() || !ai_use_efficiency.GetBool())
	{
		m_Efficiency = AIE_NORMAL;
		m_MoveEfficiency = AIME_NORMAL;
		return;
	}

	CBasePlayer* player = g_engineGlobals->maxClients <= 1 ? UTIL_GetLocalPlayer() : nullptr;
	Vector eye, forward;
	float distance = 0.0f;
	// A second view the player has this frame (a remote camera) counts as looking everywhere.
	const bool extra = player && UTIL_HasExtraPVS();
	const bool visibleExtra = extra && UTIL_FindClientInExtraPVS(edict());
	// Remains true when there is no single player or when a second view is active, so those cases
	// are never treated as being behind the player.
	bool inFront = true;
	if (player)
	{
		eye = player->EyePosition();
		player->EyeVectors(&forward);
		Vector toNPC = GetAbsOrigin() - eye;
		distance = toNPC.Length();
		// Being in front also requires being in the PVS. A positive dot product means the half of
		// space ahead of the eye, not the narrower field of view.
		if (!extra)
			inFront = inPVS && DotProduct(toNPC, forward) > 0.0f;
	}

	// An NPC behind the player but in the PVS moves normally at 250 units and economically at 400.
	// With no player to measure from, the distance is 0 and the PVS alone decides, since inFront
	// is then true.
	m_MoveEfficiency = (inPVS && (inFront || distance < 300.0f)) || extra ? AIME_NORMAL : AIME_EFFICIENT;

	// Read after the movement level is set, so forcing a level affects decisions only.
	const int override = ai_efficiency_override.GetInt();
	if (override >= 1 && override <= 4)
	{
		m_Efficiency = override;
		return;
	}
	// An NPC that has just attacked or been hurt keeps thinking at full rate.
	if (Now() - m_flLastAttackTime < 0.15f)
	{
		m_Efficiency = AIE_NORMAL;
		return;
	}

	// Kept as the game has always had it: 50 seconds, so the floor is normal in practice.
	const int floor = g_engineGlobals->frametime >= 50.0f ? AIE_EFFICIENT : AIE_NORMAL;
	const bool busyState = m_NPCState != NPC_STATE_IDLE && m_NPCState != NPC_STATE_ALERT &&
	                       m_NPCState != NPC_STATE_COMBAT && m_NPCState != NPC_STATE_SCRIPT;
	// Counts only where a viewer could notice: a task that has just ended, or has only its
	// movement left, an interrupt in progress, or a scripted scene.
	const bool busyInView = (inPVS || visibleExtra) && (m_ScheduleState.fTaskStatus == TASKSTATUS_RUN_MOVE ||
	                                  m_ScheduleState.fTaskStatus == TASKSTATUS_COMPLETE ||
	                                  m_ScheduleState.iTaskInterrupt > 0 || m_NPCState == NPC_STATE_SCRIPT ||
	                                  IsCurSchedule(SCHED_SCENE_GENERIC, false));
	if (m_bForceConditionsGather || Now() - m_flLastAttackTime < 0.2f || Now() - m_flLastDamageTime < 0.2f ||
		busyState || busyInView)
	{
		m_Efficiency = floor;
		return;
	}
	// A danger it can hear keeps the NPC sharp.
	if (GetSoundInterests() & SOUND_DANGER)
	{
		// The active sounds form a list linked by index. It ends at SOUNDLIST_EMPTY, and a null
		// entry stops the walk early.
		const Vector ear = EarPosition();
		for (int index = CSoundEnt::ActiveList(); index != SOUNDLIST_EMPTY;)
		{
			CSound* sound = CSoundEnt::SoundPointerForIndex(index);
			if (!sound)
				break;
			// Volume acts as a radius scaled by hearing: volume 500 at sensitivity 1 reaches 500
			// units. Comparing squares avoids a square root per sound.
			const float reach = static_cast<float>(sound->Volume()) * HearingSensitivity();
			if ((sound->SoundType() & SOUND_DANGER) && reach * reach >= (sound->GetSoundOrigin() - ear).LengthSqr())
			{
				m_Efficiency = floor;
				return;
			}
			index = sound->NextSound();
		}
	}
	// Without a player there is no distance to grade by, so no saving is made.
	if (!player)
	{
		m_Efficiency = floor;
		return;
	}

	// Distance class for the table. Outside the PVS the limits are half as large, so at 500 units
	// a visible NPC falls in band 0 and a hidden one in band 1. Within 180 units in the PVS the
	// table is skipped altogether.
	int band;
	if (inPVS)
	{
		if (distance < 180.0f)
		{
			m_Efficiency = floor;
			return;
		}
		band = distance < 600.0f ? 0 : distance < 2400.0f ? 1 : 2;
	}
	else
	{
		band = distance < 300.0f ? 0 : distance < 1200.0f ? 1 : 2;
	}
	// Row group for the table: idle is 0, combat is 2, and the other states that get this far
	// share 1.
	const int stateBlock = m_NPCState == NPC_STATE_IDLE ? 0 : m_NPCState == NPC_STATE_COMBAT ? 2 : 1;
	// Column group: 0 in front of the player, 1 in the PVS but behind, 2 outside the PVS.
	const int viewClass = !inPVS ? 2 : inFront ? 0 : 1;
	const int value = AI_EfficiencyTableValue(stateBlock, viewClass, band);
	// Limits how far the table may lower the rate. Seeing the player allows one step less, and
	// being visible in a second view replaces that limit with one that depends on the state. The
	// cap is applied first, and the floor matters only for values at or under it.
	int cap = HasCondition(COND_SEE_PLAYER) ? AIE_VERY_EFFICIENT : AIE_SUPER_EFFICIENT;
	if (visibleExtra)
		cap = m_NPCState == NPC_STATE_IDLE ? AIE_VERY_EFFICIENT : AIE_EFFICIENT;
	m_Efficiency = value > cap ? cap : std::max(value, floor);
}

float CAI_BaseNPC::s_flNextDisabledNotice = 0.0f;
float CAI_BaseNPC::s_flLastRebalanceTime = 0.0f;

// Decides whether this think may run the AI at all. With AI disabled or no networks loaded the NPC
// is put into idle; in step mode it runs until its task count reaches the shared pause index.
bool CAI_BaseNPC::CanRunAI()
{
	if ((m_nDebugBits & bits_debugDisableAI) || !CAI_NetworkManager::NetworksLoaded())
	{
		// The timer is shared, so one message appears every five seconds however many NPCs are
		// held. The hold time of 5.1 seconds slightly outlasts that period, which keeps the text
		// from blinking.
		if (Now() >= s_flNextDisabledNotice)
		{
			s_flNextDisabledNotice = Now() + 5.0f;
			HudTextParams params;
			params.x = 0.7f;
			params.y = 0.65f;
			params.r1 = params.g1 = params.b1 = params.a1 = 255;
			params.holdTime = 5.1f;
			params.channel = 1;
			UTIL_HudMessageAll(params, "A.I. Disabled...\n");
		}
		SetActivity(ACT_IDLE);
		return false;
	}
	if (m_nDebugBits & bits_debugStepAI)
	{
		if (m_nDebugCurIndex < m_nDebugPauseIndex)
		{
			// Undoes the frozen playback left by the previous halt, before the next step runs.
			SetPlaybackRate(1.0f);
			return true;
		}
		// An NPC still walking its route is left to finish the step's move.
		if (!m_pNavigator->IsGoalActive())
			SetPlaybackRate(0.0f);
		return false;
	}
	return true;
}

// One decision, in fixed order: gather conditions, let the class adjust them, let the schedule
// react, then drop the transient ones. MaintainSchedule must come before the clearing, or it would
// never see conditions that last a single decision.
void CAI_BaseNPC::RunAI()
{
	const int64_t start = Plat_CPUTicks();
	DrawSquadDebugMarkers();
	// Both flags tell MaintainSchedule whether it may rely on the conditions already gathered or
	// has to gather again before choosing a schedule.
	m_bConditionsGathered = false;
	m_bSkippedChooseEnemy = false;
	if (g_pDeveloper && g_pDeveloper->GetBool() && m_pNavigator && m_pNavigator->HasNoReachableNodes())
		EntityText(0, "NPC w/no reachable nodes!", 5.0f);

	GatherConditions();
	// A class's own gathering may not say it gathered; it did.
	m_bConditionsGathered = true;
	TryRestoreHull();
	const int64_t prescheduleAt = Plat_CPUTicks();
	PrescheduleThink();
	const int64_t prescheduled = Plat_CPUTicks();
	MaintainSchedule();
	const int64_t maintained = Plat_CPUTicks();
	UpdateSequenceState();
	ClearTransientConditions();
	// Raw processor ticks; NPCThink converts the total to milliseconds for the slow-think marker.
	g_AIPhaseTimes.preSchedule = prescheduled - prescheduleAt;
	g_AIPhaseTimes.maintain = maintained - prescheduled;
	g_AIPhaseTimes.runAI = Plat_CPUTicks() - start;
}

// Tries to give an NPC on its small hull the full size back, once there is room. It stays small
// during SCHED_GIVE_WAY and while it has no schedule.
void CAI_BaseNPC::TryRestoreHull()
{
	if (!m_bUsingSmallHull || !m_pSchedule || IsCurSchedule(SCHED_GIVE_WAY, false))
		return;
	TraceResult trace;
	// Sweeps the full-size box up by one unit from where the NPC stands. Both a clear start and an
	// unbroken sweep are needed, because a box that begins inside something says nothing about
	// free room.
	UTIL_TraceHull(GetAbsOrigin(), GetAbsOrigin() + Vector(0, 0, 1.0f), AI_HullMins(m_eHull), AI_HullMaxs(m_eHull),
				   kRestoreHullMask, this, 0, &trace);
	if (!trace.startsolid && trace.fraction == 1.0f)
		SetHullSizeNormal();
}

// --- conditions ---------------------------------------------------------------------------------

namespace
{
// Turns a condition id, local to the class or global, into its position in the bit sets. Global
// ids start at AI_GLOBAL_BASE, so AI_GLOBAL_BASE + 5 becomes bit 5. An id without a valid
// translation gives -1.
int ConditionBit(CAI_BaseNPC* npc, int condition)
{
	if (AI_IdIsLocal(condition))
		condition = npc->GetClassScheduleIdSpace()->ConditionLocalToGlobal(condition);
	if (condition == -1 || condition == AI_ERROR_ID)
		return -1;
	return condition - AI_GLOBAL_BASE;
}
} // namespace

void CAI_BaseNPC::SetCondition(int condition) { m_Conditions.Set(ConditionBit(this, condition)); }
void CAI_BaseNPC::ClearCondition(int condition) { m_Conditions.Clear(ConditionBit(this, condition)); }

bool CAI_BaseNPC::HasCondition(int condition) const
{
	return m_Conditions.IsBitSet(ConditionBit(const_cast<CAI_BaseNPC*>(this), condition));
}

// Passing true equals the one-argument call. Passing false reads the separate
// m_ConditionsPreIgnore set.
bool CAI_BaseNPC::HasCondition(int condition, bool useIgnoreMask) const
{
	if (useIgnoreMask)
		return HasCondition(condition);
	return m_ConditionsPreIgnore.IsBitSet(ConditionBit(const_cast<CAI_BaseNPC*>(this), condition));
}

void CAI_BaseNPC::ClearConditions(const int* conditions, int count)
{
	for (int i = 0; i < count; ++i)
		ClearCondition(conditions[i]);
}

// The mask is inverted: a cleared bit means ignored. SetSchedule and ClearSchedule both set every
// bit again, so an ignore list lasts no longer than the schedule it was set under.
void CAI_BaseNPC::SetIgnoreConditions(const int* conditions, int count)
{
	for (int i = 0; i < count; ++i)
		m_InverseIgnoreConditions.Clear(ConditionBit(this, conditions[i]));
}

void CAI_BaseNPC::ClearIgnoreConditions(const int* conditions, int count)
{
	for (int i = 0; i < count; ++i)
		m_InverseIgnoreConditions.Set(ConditionBit(this, conditions[i]));
}

// True only if the condition holds now and the schedule's own mask lists it. IsInterruptCondition
// asks only the second half, and neither looks at the custom interrupts added in IsScheduleValid.
bool CAI_BaseNPC::HasInterruptCondition(int condition) const
{
	if (!m_pSchedule)
		return false;
	const int bit = ConditionBit(const_cast<CAI_BaseNPC*>(this), condition);
	return m_Conditions.IsBitSet(bit) && m_pSchedule->InterruptMask().IsBitSet(bit);
}

bool CAI_BaseNPC::IsInterruptCondition(int condition) const
{
	if (!m_pSchedule)
		return false;
	return m_pSchedule->InterruptMask().IsBitSet(ConditionBit(const_cast<CAI_BaseNPC*>(this), condition));
}

// Asks about any schedule by id, not just the running one, and without translating it first. An
// unknown schedule gives false.
bool CAI_BaseNPC::ConditionInterruptsSchedule(int scheduleId, int condition)
{
	CAI_Schedule* schedule = GetSchedule(scheduleId);
	return schedule && schedule->InterruptMask().IsBitSet(ConditionBit(this, condition));
}

void CAI_BaseNPC::ForceGatherConditions()
{
	// UpdateEfficiency reads this flag as a reason to choose the floor level, so the normal rate
	// set below is not undone by the next table lookup.
	m_bForceConditionsGather = true;
	m_Efficiency = AIE_NORMAL;
}

const char* CAI_BaseNPC::TaskName(int taskId)
{
	if (AI_IdIsLocal(taskId))
		taskId = GetClassScheduleIdSpace()->TaskLocalToGlobal(taskId);
	return gm_SchedulingSymbols.TaskIdToSymbol(taskId);
}

const char* CAI_BaseNPC::ConditionName(int conditionId)
{
	if (AI_IdIsLocal(conditionId))
		conditionId = GetClassScheduleIdSpace()->ConditionLocalToGlobal(conditionId);
	return gm_SchedulingSymbols.ConditionIdToSymbol(conditionId);
}

void CAI_BaseNPC::TaskText(const char* format, const char* text) const
{
	// Format must hold one %s for the text. The overlay bit limits the output to NPCs being
	// watched.
	if (m_debugOverlays & OVERLAY_TASK_TEXT_BIT)
		Msg(format, text ? text : "(null)");
}

// --- schedules ----------------------------------------------------------------------------------

int CAI_BaseNPC::GetGlobalScheduleId(int localScheduleId)
{
	return AI_IdIsLocal(localScheduleId) ? GetClassScheduleIdSpace()->ScheduleLocalToGlobal(localScheduleId)
										 : localScheduleId;
}

int CAI_BaseNPC::GetLocalScheduleId(int globalScheduleId)
{
	return AI_IdIsGlobal(globalScheduleId) ? GetClassScheduleIdSpace()->ScheduleGlobalToLocal(globalScheduleId)
										   : globalScheduleId;
}

int CAI_BaseNPC::GetLocalTaskId(int globalTaskId)
{
	return AI_IdIsGlobal(globalTaskId) ? GetClassScheduleIdSpace()->TaskGlobalToLocal(globalTaskId) : globalTaskId;
}

CAI_Schedule* CAI_BaseNPC::GetSchedule(int scheduleId)
{
	// A base of -1 means the class's ids have no global range, so translating would be
	// meaningless. A fixed schedule is returned and the class is named in the warning.
	if (GetClassScheduleIdSpace()->m_ScheduleIds.GlobalBase() == -1)
	{
		Warning("ERROR: %s missing schedule!\n", GetSchedulingClassName());
		return g_AI_SchedulesManager.GetScheduleByGlobalId(1);
	}
	return g_AI_SchedulesManager.GetScheduleByGlobalId(GetGlobalScheduleId(scheduleId));
}

// Translates the request for the current state, then looks it up. A failed lookup falls back to
// SCHED_IDLE_STAND, and the result can still be null if that is not found either.
CAI_Schedule* CAI_BaseNPC::GetScheduleOfType(int scheduleType)
{
	scheduleType = TranslateSchedule(scheduleType);
	if (CAI_Schedule* schedule = GetSchedule(scheduleType))
		return schedule;
	DevMsg("GetScheduleOfType(): No CASE for Schedule Type %d!\n", scheduleType);
	return GetSchedule(SCHED_IDLE_STAND);
}

// Returns false and leaves the running schedule alone if nothing is found. m_IdealSchedule keeps
// the id that was asked for while m_pSchedule gets the translated one: SCHED_IDLE_WALK requested
// in the alert state is remembered as such, although SCHED_ALERT_WALK runs.
bool CAI_BaseNPC::SetSchedule(int localScheduleId)
{
	CAI_Schedule* schedule = GetScheduleOfType(localScheduleId);
	if (!schedule)
		return false;
	m_IdealSchedule = GetGlobalScheduleId(localScheduleId);
	SetSchedule(schedule);
	return true;
}

// Starts a schedule from its first task and wipes what belonged to the old one: task state, chosen
// fail schedule, navigation goal and ignore mask. A null schedule is accepted; MaintainSchedule
// then makes another attempt to find one.
void CAI_BaseNPC::SetSchedule(CAI_Schedule* schedule)
{
	m_ScheduleState.timeStarted = Now();
	m_ScheduleState.timeCurTaskStarted = Now();
	m_pSchedule = schedule;
	m_ScheduleState.iCurTask = 0;
	m_ScheduleState.iTaskInterrupt = 0;
	m_ScheduleState.fTaskStatus = TASKSTATUS_NEW;
	m_ScheduleState.bTaskRanAutomovement = false;
	m_ScheduleState.bTaskUpdatedYaw = false;
	m_failSchedule = 0;
	// Clearing everything also drops COND_TASK_FAILED and COND_SCHEDULE_DONE, without which the
	// new schedule would be judged invalid at once. The PVS bit is put back since nothing
	// recomputes it until the next think.
	const bool inPVS = HasCondition(COND_IN_PVS);
	m_Conditions.ClearAll();
	if (inPVS)
		SetCondition(COND_IN_PVS);
	// The conditions are now empty, so another schedule choice in the same think has to gather
	// them first.
	m_bConditionsGathered = false;
	if (m_pNavigator)
		m_pNavigator->ClearGoal();
	m_InverseIgnoreConditions.SetAll();
	Forget(bits_MEMORY_TURNING);
	if (schedule)
		TaskText("Schedule: %s\n", schedule->GetName());
}

// Leaves the NPC without a schedule, so the next MaintainSchedule chooses one. Unlike SetSchedule
// it keeps the conditions, the navigation goal and m_failSchedule.
void CAI_BaseNPC::ClearSchedule()
{
	m_ScheduleState.timeStarted = 0.0f;
	m_ScheduleState.timeCurTaskStarted = 0.0f;
	m_ScheduleState.fTaskStatus = TASKSTATUS_NEW;
	m_IdealSchedule = 0;
	m_ScheduleState.iCurTask = 0;
	m_ScheduleState.iTaskInterrupt = 0;
	m_pSchedule = nullptr;
	m_ScheduleState.bTaskRanAutomovement = false;
	m_ScheduleState.bTaskUpdatedYaw = false;
	m_InverseIgnoreConditions.SetAll();
}

const ScheduleTask* CAI_BaseNPC::GetTask() const
{
	// The index can stand one past the end for a moment, after the last task has completed and
	// before a new schedule is set.
	if (!m_pSchedule || m_ScheduleState.iCurTask < 0 || m_ScheduleState.iCurTask >= m_pSchedule->NumTasks())
		return nullptr;
	return &m_pSchedule->GetTaskList()[m_ScheduleState.iCurTask];
}

// With compareSelected the id is checked against what was requested, otherwise against the
// translated schedule that runs. Without a schedule, only the two spellings of none match.
bool CAI_BaseNPC::IsCurSchedule(int scheduleId, bool compareSelected) const
{
	auto* self = const_cast<CAI_BaseNPC*>(this);
	if (!m_pSchedule)
		return scheduleId == SCHED_NONE || scheduleId == AI_GLOBAL_BASE;
	const int globalId = self->GetGlobalScheduleId(scheduleId);
	return compareSelected ? globalId == m_IdealSchedule : globalId == m_pSchedule->GetId();
}

// The base ignores its three arguments. A schedule set in m_failSchedule wins over the general
// SCHED_FAIL, and SetSchedule resets it, so it applies to one schedule only.
int CAI_BaseNPC::SelectFailSchedule(int, int, int) { return m_failSchedule != 0 ? m_failSchedule : SCHED_FAIL; }

// Swaps a requested schedule for the variant that fits the state or the script. Anything not
// handled here comes back unchanged.
int CAI_BaseNPC::TranslateSchedule(int scheduleType)
{
	if (scheduleType == SCHED_IDLE_WALK)
	{
		if (m_NPCState == NPC_STATE_ALERT)
			return SCHED_ALERT_WALK;
		if (m_NPCState == NPC_STATE_COMBAT)
			return SCHED_COMBAT_WALK;
	}
	if (scheduleType == SCHED_AISCRIPT)
	{
		CAI_ScriptedSequence* cine = GetCine();
		if (!cine)
		{
			DevWarning(2, "Script failed for %s\n", GetEntityName() != STRING_NONE ? STRING(GetEntityName()) : "");
			CineCleanup();
			return SCHED_IDLE_STAND;
		}
		// The script's move mode selects the schedule; modes 0 and 4 both just wait. An unlisted
		// mode leaves the switch and returns SCHED_AISCRIPT itself.
		switch (cine->m_fMoveTo)
		{
		case 0:
		case 4: return SCHED_SCRIPTED_WAIT;
		case 1: return SCHED_SCRIPTED_WALK;
		case 2: return SCHED_SCRIPTED_RUN;
		case 3: return SCHED_SCRIPTED_CUSTOM_MOVE;
		case 5: return SCHED_SCRIPTED_FACE;
		default: break;
		}
	}
	return scheduleType;
}


// In TASKSTATUS_RUN_MOVE the task's own work is over and only movement remains, so it does not
// count as running, though it is not complete either.
bool CAI_BaseNPC::TaskIsRunning() const
{
	return m_ScheduleState.fTaskStatus != TASKSTATUS_RUN_MOVE && m_ScheduleState.fTaskStatus != TASKSTATUS_COMPLETE;
}

void CAI_BaseNPC::TaskComplete(bool ignoreFailure)
{
	EndTaskOverlay();
	// A failure reported earlier stands: completing the task afterwards has no effect unless the
	// caller asks to override it.
	if (!ignoreFailure && HasCondition(COND_TASK_FAILED))
		return;
	m_ScheduleState.fTaskStatus = TASKSTATUS_COMPLETE;
}

// Records the reason and raises COND_TASK_FAILED, but does not unwind the task. The caller should
// return after it. MaintainSchedule ends its loop on seeing the condition, and the following
// decision finds the schedule invalid and selects a fail schedule.
void CAI_BaseNPC::TaskFail(int code)
{
	EndTaskOverlay();
	NoteFailure(TaskFailureText(code));
	m_ScheduleState.taskFailureCode = code;
	m_ScheduleState.taskFailureText = nullptr;
	SetCondition(COND_TASK_FAILED);
	Forget(bits_MEMORY_TURNING);
}

void CAI_BaseNPC::TaskFail(const char* text)
{
	EndTaskOverlay();
	NoteFailure(text);
	m_ScheduleState.taskFailureCode = FAIL_CUSTOM_TEXT;
	// Only the pointer is kept, so pass a literal or a string that outlives the failure report.
	m_ScheduleState.taskFailureText = text;
	SetCondition(COND_TASK_FAILED);
	Forget(bits_MEMORY_TURNING);
}

void CAI_BaseNPC::NoteFailure(const char* text)
{
	// The notes serve debugging alone and are skipped without developer mode. Failed and
	// interrupted schedule are exclusive: recording one sets the other to -1.
	if (!g_pDeveloper || !g_pDeveloper->GetBool())
		return;
	m_szFailText = text;
	m_iFailedSchedule = m_pSchedule ? m_pSchedule->GetId() : -1;
	m_iInterruptedSchedule = -1;
	TaskText("      TaskFail -> %s\n", text);
}

// IsScheduleValid overwrites this set from the schedule's mask on every call, so a change lasts
// only if made again in AddCustomInterruptConditions.
void CAI_BaseNPC::SetCustomInterruptCondition(int condition)
{
	const int global = AI_IdIsLocal(condition) ? GetClassScheduleIdSpace()->ConditionLocalToGlobal(condition) : condition;
	m_CustomInterruptConditions.Set(global - AI_GLOBAL_BASE);
}

void CAI_BaseNPC::ClearCustomInterruptCondition(int condition)
{
	const int global = AI_IdIsLocal(condition) ? GetClassScheduleIdSpace()->ConditionLocalToGlobal(condition) : condition;
	m_CustomInterruptConditions.Clear(global - AI_GLOBAL_BASE);
}

// Tells whether the current schedule may go on. The interrupt set is rebuilt from the schedule's
// mask plus the class's additions and then matched against the current conditions. Any hit ends
// the schedule, and so do a finished or failed one.
bool CAI_BaseNPC::IsScheduleValid()
{
	if (!m_pSchedule || m_pSchedule->NumTasks() == 0)
		return false;
	m_CustomInterruptConditions = m_pSchedule->InterruptMask();
	// Scripts are cut short only by what their schedule lists, not by the class's extra
	// interrupts.
	if (m_NPCState != NPC_STATE_SCRIPT)
		AddCustomInterruptConditions();
	// Added last and for every schedule, so that a freeze takes hold even during a script.
	m_CustomInterruptConditions.Set(GetClassScheduleIdSpace()->ConditionLocalToGlobal(COND_NPC_FREEZE) - AI_GLOBAL_BASE);
	CAI_ScheduleBits hits;
	m_CustomInterruptConditions.And(m_Conditions, &hits);
	if (hits.IsAllClear())
		return !HasCondition(COND_SCHEDULE_DONE) && !HasCondition(COND_TASK_FAILED);

	if (g_pDeveloper && g_pDeveloper->GetBool())
	{
		// Several conditions may have hit; the one with the lowest bit is named in the debug text.
		int lowest = 0;
		while (lowest < MAX_CONDITIONS && !hits.IsBitSet(lowest))
			++lowest;
		const char* name = ConditionName(AI_GLOBAL_BASE + lowest);
		if (!name)
		{
			DevMsg("%s\n", "ERROR: Unknown condition!");
			name = "ERROR: Unknown condition!";
		}
		m_iInterruptedSchedule = m_pSchedule->GetId();
		m_szInterruptText = name;
		m_iFailedSchedule = -1;
		TaskText("      Break condition -> %s\n", name);
	}
	return false;
}

// Guards the state choice. A dead NPC stays dead, and a script that is waiting to start is not
// overruled. A schedule that was broken off or failed permits a new choice, while one that ran to
// its end does so only if it lists COND_SCHEDULE_DONE or if state and enemy no longer agree.
bool CAI_BaseNPC::ShouldSelectIdealState()
{
	if (m_IdealNPCState == NPC_STATE_DEAD)
		return false;
	if (m_IdealNPCState == NPC_STATE_SCRIPT && m_NPCState != NPC_STATE_SCRIPT)
		return false;
	if (!HasCondition(COND_SCHEDULE_DONE))
		return true;
	if (IsInterruptCondition(COND_SCHEDULE_DONE) ||
		(m_NPCState == NPC_STATE_COMBAT && !GetEnemy()))
		return true;
	// Idle or alert with an enemy present must be able to change state even after an orderly
	// finish.
	return (m_NPCState == NPC_STATE_IDLE || m_NPCState == NPC_STATE_ALERT) && GetEnemy();
}

CAI_Schedule* CAI_BaseNPC::GetNewSchedule()
{
	int type;
	if (HasCondition(COND_NPC_FREEZE))
	{
		// A frozen NPC keeps the schedule it was given last.
		type = SCHED_NPC_FREEZE;
	}
	else
	{
		if (m_NPCState == NPC_STATE_COMBAT && !GetEnemy())
		{
			DevMsg("**ERROR: Combat State with no enemy! slamming to ALERT\n");
			// Done before selecting, so that the class chooses for the alert state and need not
			// handle combat without an enemy.
			SetState(NPC_STATE_ALERT);
		}
		// Scripts and death are the base class's to run, whatever an NPC class chooses otherwise.
		if (m_NPCState == NPC_STATE_SCRIPT || m_NPCState == NPC_STATE_DEAD)
			type = CAI_BaseNPC::SelectSchedule();
		else
			type = SelectSchedule();
		// Stored before GetScheduleOfType translates it, so it names the request rather than the
		// variant that runs.
		m_IdealSchedule = GetGlobalScheduleId(type);
	}
	return GetScheduleOfType(type);
}

// Has to be called before SetSchedule, which resets the task index and m_failSchedule that it
// reads. SelectFailSchedule receives the class's local id for the failed schedule, and zeros if
// there is no schedule or task.
CAI_Schedule* CAI_BaseNPC::GetFailSchedule()
{
	const ScheduleTask* task = GetTask();
	const int type = SelectFailSchedule(m_pSchedule ? GetLocalScheduleId(m_pSchedule->GetId()) : 0,
										task ? task->iTask : 0, m_ScheduleState.taskFailureCode);
	return GetScheduleOfType(type);
}

// Negative until first needed, then the time allowance converted to processor ticks and shared by
// all NPCs.
int64_t CAI_BaseNPC::s_nProcessingBudgetTicks = -1;

bool CAI_BaseNPC::ShouldStopProcessingTasks(int64_t startTicks)
{
	// The answer depends on real time, which a replay cannot reproduce, so with the recorder
	// active no task is cut off by it.
	if (g_pVCR && g_pVCR->GetMode() != RECPLAY_OFF)
		return false;
	if (s_nProcessingBudgetTicks < 0)
	{
		const double scale = Plat_MSPerCPUTick();
		// At 0.0000005 ms per tick, 8 ms come to 16,000,000 ticks. Without a usable scale the
		// allowance is zero.
		s_nProcessingBudgetTicks = scale > 0.0 ? static_cast<int64_t>(kTaskBudgetMS / scale) : 0;
	}
	if (Plat_CPUTicks() - startTicks <= s_nProcessingBudgetTicks)
		return false;
	if ((ai_use_think_optimizations.GetBool() && ai_use_efficiency.GetBool()) || IsMoving())
		return true;
	// About to walk or run: let it start now rather than stand a think longer.
	return m_IdealActivity != ACT_WALK && m_IdealActivity != ACT_RUN;
}

// Drives the schedule. Each pass steps past a finished task, replaces the schedule if it is no
// longer valid, starts a new task and runs it. Short tasks can thus follow one another within one
// think, until a task needs more time, fails, or the time or pass limit is reached.
void CAI_BaseNPC::MaintainSchedule()
{
	g_AITaskTimings.clear();
	const int64_t startTicks = Plat_CPUTicks();
	const bool optimize = ai_use_think_optimizations.GetBool() && ai_use_efficiency.GetBool();
	bool stop = false;
	for (int pass = 0; pass < kMaxPasses && !stop; ++pass)
	{
		if (m_pSchedule && m_ScheduleState.fTaskStatus == TASKSTATUS_COMPLETE)
		{
			m_ScheduleState.fTaskStatus = TASKSTATUS_NEW;
			m_ScheduleState.iTaskInterrupt = 0;
			++m_ScheduleState.iCurTask;
			if (m_ScheduleState.iCurTask >= m_pSchedule->NumTasks())
			{
				m_iFailedSchedule = -1;
				m_iInterruptedSchedule = -1;
				// The index is now past the last task. This condition makes IsScheduleValid fail
				// below, so a new schedule is set before any task is read.
				SetCondition(COND_SCHEDULE_DONE);
			}
			// Step mode ends the think after one finished task. The status is already
			// TASKSTATUS_NEW, so the next step starts the following task.
			if (m_nDebugBits & bits_debugStepAI)
			{
				++m_nDebugCurIndex;
				return;
			}
		}

		const double choosingAt = Plat_FloatTime();
		// A state change that is still pending replaces the schedule even if nothing interrupted
		// it.
		if (!IsScheduleValid() || m_NPCState != m_IdealNPCState)
		{
			OnScheduleChange();
			// Gathers again only if a schedule change in this think emptied the conditions or the
			// enemy choice was skipped. A frozen NPC does without.
			if (!HasCondition(COND_NPC_FREEZE) && (!m_bConditionsGathered || m_bSkippedChooseEnemy))
				GatherConditions();
			if (ShouldSelectIdealState())
			{
				const NPC_STATE ideal = SelectIdealState();
				if (ideal != m_IdealNPCState)
					m_IdealNPCState = ideal;
			}
			CAI_Schedule* next = nullptr;
			// The fail schedule is used only while the state stays the same. If the state is
			// changing, the failure is dropped and a schedule for the new state is chosen instead.
			if (HasCondition(COND_TASK_FAILED) && m_NPCState == m_IdealNPCState)
			{
				TaskText("%s", "      (failed)\n");
				const char* failedName = m_pSchedule ? m_pSchedule->GetName() : "GetCurSchedule() == NULL";
				const int failedTask = m_ScheduleState.iCurTask;
				next = GetFailSchedule();
				if (next)
					m_IdealSchedule = next->GetId();
				DevWarning(2, "Schedule (%s) Failed at %d!\n", failedName, failedTask);
			}
			else
			{
				// The state must change first, because GetNewSchedule selects and translates by
				// m_NPCState.
				SetState(m_IdealNPCState);
				next = GetNewSchedule();
			}
			SetSchedule(next);
		}

		if (!m_pSchedule)
		{
			// Second attempt after the choice above produced nothing; if this also fails, the NPC
			// idles until a later think.
			if (CAI_Schedule* schedule = GetNewSchedule())
				SetSchedule(schedule);
		}
		if (!m_pSchedule || m_pSchedule->NumTasks() == 0)
		{
			DevMsg("ERROR: Missing or invalid schedule!\n");
			SetActivity(ACT_IDLE);
			return;
		}
		const double chosen = Plat_FloatTime() - choosingAt;

		if (m_ScheduleState.fTaskStatus == TASKSTATUS_NEW)
		{
			if (m_ScheduleState.iCurTask == 0)
			{
				const int local = GetLocalScheduleId(m_pSchedule->GetId());
				// Called for the first task only. A schedule unknown to the class's own id space
				// has no local id, and is reported by its global one.
				OnStartSchedule(local == -1 ? m_pSchedule->GetId() : local);
			}
			// Not null here: the schedule has tasks, and an index past the end has led to a new
			// schedule above.
			const ScheduleTask* task = GetTask();
			TaskText("  Task: %s\n", TaskName(task->iTask));
			// Set before StartTask, because that call may complete the task itself and a later
			// assignment would undo it.
			m_ScheduleState.fTaskStatus = TASKSTATUS_RUN_MOVE_AND_TASK;
			m_ScheduleState.taskFailureCode = NO_TASK_FAILURE;
			m_ScheduleState.taskFailureText = nullptr;
			m_ScheduleState.timeCurTaskStarted = Now();
			const double startedAt = Plat_FloatTime();
			StartTask(task);
			g_AITaskTimings.push_back({TaskName(task->iTask), chosen, Plat_FloatTime() - startedAt, 0.0});
			if (TaskIsRunning() && !HasCondition(COND_TASK_FAILED))
				StartTaskOverlay();
		}

		MaintainActivity();
		// The task finished while starting, so the next pass moves on to its successor without
		// running it.
		if (m_ScheduleState.fTaskStatus == TASKSTATUS_COMPLETE || m_ScheduleState.fTaskStatus == TASKSTATUS_NEW)
		{
			if (ShouldStopProcessingTasks(startTicks))
				stop = true;
			continue;
		}
		// Only movement is left, or the task failed. Either way there is nothing more to run in
		// this think.
		if (!TaskIsRunning() || HasCondition(COND_TASK_FAILED))
		{
			stop = true;
			continue;
		}
		for (int run = 0; run < kMaxTaskRuns; ++run)
		{
			if (const ScheduleTask* task = GetTask())
			{
				const double runAt = Plat_FloatTime();
				RunTask(task);
				// A task started in an earlier think has no timing entry yet, so one is added with
				// zero start time. Without it the run time would be added to another task.
				if (g_AITaskTimings.empty() || g_AITaskTimings.back().name != TaskName(task->iTask))
					g_AITaskTimings.push_back({TaskName(task->iTask), 0.0, 0.0, 0.0});
				g_AITaskTimings.back().run += Plat_FloatTime() - runAt;
			}
			// One run is the normal case. Only a task that has raised iTaskInterrupt is run again
			// right away.
			if (m_ScheduleState.iTaskInterrupt == 0 || TaskIsComplete() || HasCondition(COND_TASK_FAILED))
				break;
			if (optimize && ShouldStopProcessingTasks(startTicks))
			{
				stop = true;
				break;
			}
		}
		if (TaskIsRunning() && !HasCondition(COND_TASK_FAILED))
		{
			if (IsCurTaskInterruptible())
				Remember(bits_MEMORY_TASK_EXPENSIVE);
			RunTaskOverlay();
		}
		// An unfinished task ends the loop. Its status is no longer TASKSTATUS_NEW, so the next
		// decision goes on with RunTask and does not start it again.
		if (!TaskIsComplete())
			stop = true;
		else if (!stop && ShouldStopProcessingTasks(startTicks))
			stop = true;
	}

	// Repeated after the loop because the last task run may have changed the ideal activity since
	// the call inside it.
	MaintainActivity();
	if ((m_nDebugBits & bits_debugStepAI) && !(m_pNavigator && m_pNavigator->IsGoalActive()) &&
		m_nDebugCurIndex >= m_nDebugPauseIndex && GetPlaybackRate() != 0.0f)
		SetPlaybackRate(0.0f);
}

void CAI_BaseNPC::SetWait(float minWait, float maxWait)
{
	// Waits are whole tenths of a second, rounded up.
	const auto tenths = [](float seconds) { return std::ceil(seconds * 10.0f - 0.0001f); };
	if (maxWait <= 0.0f)
	{
		m_flWaitFinished = Now() + tenths(minWait) / 10.0f;
		return;
	}
	// A random wait lasts at least one tenth, even for a minimum of zero. The fixed wait above has
	// no such lower limit.
	const int low = static_cast<int>(std::max(1.0f, tenths(minWait)));
	// Raised to the lower bound if the maximum is the smaller one, so that the random range is
	// never reversed.
	const int high = static_cast<int>(std::max(static_cast<float>(low), tenths(maxWait)));
	// Without the engine's random source the shortest wait is used.
	const int pick = enginerandom ? enginerandom->RandomInt(low, high) : low;
	m_flWaitFinished = Now() + pick / 10.0f;
}

bool CAI_BaseNPC::IsWaitFinished() const { return Now() >= m_flWaitFinished; }
