// Medics and ammunition givers: whom a citizen heals or hands rounds to and
// when, how much, the player asking by a look or by walking into it, and the
// citizen's own schedules the heal runs in.
#include <cfloat>
#include <cmath>
#include <iterator>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_squad.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/npc_allies/npc_citizen.h"
#include "server/player/player.h"
#include "shared/animation/activitylist.h"
#include "shared/animation/studio_queries.h"
#include "shared/gameplay/ammodef.h"

// Decides when a citizen goes to heal or resupply someone, runs the walk and the animation, and
// hands over the health or rounds. SelectHealSchedule picks a patient that WantsToHealTarget
// accepts and stores it as the target; StartTask and RunTask play the heal, and the animation
// event calls DeliverHealOrAmmo, which checks again before giving. A long look (GatherConditions)
// or a push (PredictPlayerPush) raises COND_CIT_PLAYERHEALREQUEST, which loosens the terms for the
// player. The recharge times tie it together: a delivery moves them forward, and the next choice
// reads them.
ConVar sk_citizen_heal_player("sk_citizen_heal_player", "25");
ConVar sk_citizen_heal_player_delay("sk_citizen_heal_player_delay", "25");
ConVar sk_citizen_giveammo_player_delay("sk_citizen_giveammo_player_delay", "10");
// Despite its name this share is applied to patients other than the player; the player's unasked
// limit comes from the size of a full heal.
ConVar sk_citizen_heal_player_min_pct("sk_citizen_heal_player_min_pct", "0.60");
ConVar sk_citizen_heal_player_min_forced("sk_citizen_heal_player_min_forced", "10.0");
ConVar sk_citizen_heal_ally("sk_citizen_heal_ally", "30");
ConVar sk_citizen_heal_ally_delay("sk_citizen_heal_ally_delay", "20");
ConVar sk_citizen_player_stare_time("sk_citizen_player_stare_time", "1.0");
ConVar sk_citizen_player_stare_dist("sk_citizen_player_stare_dist", "72");
ConVar sk_citizen_stare_heal_time("sk_citizen_stare_heal_time", "5");

namespace
{
// Gives 0 while there are no engine globals. Callers differ on that: GatherConditions tests for at
// most 1, while WantsHealthItem and PredictPlayerPush want exactly 1.
int MaxClients() { return g_engineGlobals ? g_engineGlobals->maxClients : 0; }

constexpr int AE_CITIZEN_HEAL = 1;
// The ranges depend on each other. A patient is looked for within 360, or 120 for an unasked heal
// under a command goal. The heal task ends early once he is more than 180 away, which is less than
// the 240 allowed at delivery, so a patient who drifts a little during the animation still gets
// his heal.
constexpr float HEAL_SEARCH_RANGE = 360.0f;
constexpr float HEAL_COMMAND_RANGE = 120.0f;
constexpr float HEAL_TASK_RANGE = 180.0f;
constexpr float HEAL_DELIVERY_RANGE = 240.0f;

// Leaves height out, so a patient on a step or a ledge counts by his distance across the ground.
float HorizontalDist(const Vector& a, const Vector& b)
{
	const float dx = a.x - b.x;
	const float dy = a.y - b.y;
	return std::sqrt(dx * dx + dy * dy);
}

// The schedule, task and condition names in these texts have to match the name tables in
// CitizenSchedules, where the class's own ones are tied to their enum values. A new schedule needs
// both a text here and an entry there.
const char* const kCitizenSchedules[] = {
	"\n\tSchedule\n\t\tSCHED_CITIZEN_HEAL\n\tTasks\n\t\tTASK_GET_PATH_TO_TARGET\t\t\t0\n"
	"\t\tTASK_MOVE_TO_TARGET_RANGE\t50\n\t\tTASK_FACE_IDEAL\t\t\t\t0\n\t\tTASK_CIT_HEAL\t\t\t\t\t0\n"
	"\tInterrupts\n",
	"\n\tSchedule\n\t\tSCHED_CITIZEN_RANGE_ATTACK1_RPG\n\tTasks\n\t\tTASK_STOP_MOVING\t\t\t0\n"
	"\t\tTASK_FACE_ENEMY\t\t\t\t0\n\t\tTASK_ANNOUNCE_ATTACK\t\t1\n\t\tTASK_WAIT\t\t\t\t\t1\n"
	"\t\tTASK_RANGE_ATTACK1\t\t\t0\n\t\tTASK_CIT_RPG_AUGER\t\t\t1\n\tInterrupts\n",
	"\n\tSchedule\n\t\tSCHED_CITIZEN_STRIDER_RANGE_ATTACK1_RPG\n\tTasks\n\t\tTASK_STOP_MOVING\t\t\t0\n"
	"\t\tTASK_FACE_ENEMY\t\t\t\t0\n\t\tTASK_ANNOUNCE_ATTACK\t\t1\n\t\tTASK_WAIT\t\t\t\t\t1\n"
	"\t\tTASK_RANGE_ATTACK1\t\t\t0\n\t\tTASK_CIT_RPG_AUGER\t\t\t1\n"
	"\t\tTASK_SET_SCHEDULE\t\t\tSCHEDULE:SCHED_TAKE_COVER_FROM_ENEMY\n\tInterrupts\n",
	"\n\tSchedule\n\t\tSCHED_CITIZEN_PATROL\n\tTasks\n\t\tTASK_STOP_MOVING\t\t\t\t0\n"
	"\t\tTASK_WANDER\t\t\t\t\t901024\n\t\tTASK_WALK_PATH\t\t\t\t\t0\n\t\tTASK_WAIT_FOR_MOVEMENT\t\t\t0\n"
	"\t\tTASK_STOP_MOVING\t\t\t\t0\n\t\tTASK_WAIT\t\t\t\t\t\t3\n\t\tTASK_WAIT_RANDOM\t\t\t\t3\n"
	"\t\tTASK_SET_SCHEDULE\t\t\t\tSCHEDULE:SCHED_CITIZEN_PATROL\n\tInterrupts\n\t\tCOND_ENEMY_DEAD\n"
	"\t\tCOND_LIGHT_DAMAGE\n\t\tCOND_HEAVY_DAMAGE\n\t\tCOND_HEAR_DANGER\n\t\tCOND_NEW_ENEMY\n",
	"\n\tSchedule\n\t\tSCHED_CITIZEN_MOURN_PLAYER\n\tTasks\n\t\tTASK_GET_PATH_TO_PLAYER\t\t0\n"
	"\t\tTASK_RUN_PATH_WITHIN_DIST\t180\n\t\tTASK_WAIT_FOR_MOVEMENT\t\t0\n\t\tTASK_STOP_MOVING\t\t\t0\n"
	"\t\tTASK_TARGET_PLAYER\t\t\t0\n\t\tTASK_FACE_TARGET\t\t\t0\n\t\tTASK_CIT_SPEAK_MOURNING\t\t0\n"
	"\t\tTASK_SUGGEST_STATE\t\t\tSTATE:IDLE\n\tInterrupts\n\t\tCOND_LIGHT_DAMAGE\n\t\tCOND_HEAVY_DAMAGE\n"
	"\t\tCOND_HEAR_DANGER\n\t\tCOND_NEW_ENEMY\n",
	"\n\tSchedule\n\t\tSCHED_CITIZEN_PLAY_INSPECT_ACTIVITY\n\tTasks\n\t\tTASK_STOP_MOVING\t\t\t\t\t0\n"
	"\t\tTASK_CIT_PLAY_INSPECT_SEQUENCE\t0\n\t\tTASK_WAIT\t\t\t\t\t\t\t2\n\tInterrupts\n",
	"\n\tSchedule\n\t\tSCHED_CITIZEN_SIT_ON_TRAIN\n\tTasks\n\t\tTASK_CIT_SIT_ON_TRAIN\t\t0\n"
	"\t\tTASK_WAIT_RANDOM\t\t\t1\n\t\tTASK_CIT_LEAVE_TRAIN\t\t0\n\tInterrupts\n",
};

CAI_ClassScheduleIdSpace g_citizenSpace;

// Made on first use: its parent is the companion's space.
CAI_ClassSchedules& CitizenSchedules(CAI_ClassScheduleIdSpace* companionSpace)
{
	using C = CNPC_Citizen;
	// A function-local static is built on the first call only, so the companionSpace of that call
	// is the one used and later arguments have no effect.
	static CAI_ClassSchedules schedules(
		"CNPC_Citizen", &g_citizenSpace, companionSpace,
		{
			{"SCHED_CITIZEN_PLAY_INSPECT_ACTIVITY", C::SCHED_CITIZEN_PLAY_INSPECT_ACTIVITY},
			{"SCHED_CITIZEN_HEAL", C::SCHED_CITIZEN_HEAL},
			{"SCHED_CITIZEN_RANGE_ATTACK1_RPG", C::SCHED_CITIZEN_RANGE_ATTACK1_RPG},
			{"SCHED_CITIZEN_PATROL", C::SCHED_CITIZEN_PATROL},
			{"SCHED_CITIZEN_MOURN_PLAYER", C::SCHED_CITIZEN_MOURN_PLAYER},
			{"SCHED_CITIZEN_SIT_ON_TRAIN", C::SCHED_CITIZEN_SIT_ON_TRAIN},
			{"SCHED_CITIZEN_STRIDER_RANGE_ATTACK1_RPG", C::SCHED_CITIZEN_STRIDER_RANGE_ATTACK1_RPG},
		},
		{
			{"TASK_CIT_HEAL", C::TASK_CIT_HEAL},
			{"TASK_CIT_RPG_AUGER", C::TASK_CIT_RPG_AUGER},
			{"TASK_CIT_PLAY_INSPECT_SEQUENCE", C::TASK_CIT_PLAY_INSPECT_SEQUENCE},
			{"TASK_CIT_SIT_ON_TRAIN", C::TASK_CIT_SIT_ON_TRAIN},
			{"TASK_CIT_LEAVE_TRAIN", C::TASK_CIT_LEAVE_TRAIN},
			{"TASK_CIT_SPEAK_MOURNING", C::TASK_CIT_SPEAK_MOURNING},
		},
		{
			{"COND_CIT_PLAYERHEALREQUEST", C::COND_CIT_PLAYERHEALREQUEST},
			{"COND_CIT_COMMANDHEAL", C::COND_CIT_COMMANDHEAL},
			{"COND_CIT_START_INSPECTION", C::COND_CIT_START_INSPECTION},
		},
		std::vector<const char*>(std::begin(kCitizenSchedules), std::end(kCitizenSchedules)));
	return schedules;
}

const char* AmmoName(string_t name) { return name != STRING_NONE ? STRING(name) : ""; }
} // namespace

CNPC_Citizen::CNPC_Citizen()
{
	CitizenSchedules(BaseClass::GetClassScheduleIdSpace()).EnsureLoaded();
	// The class's own activities and event, numbered in this order by their registries.
	for (const char* activity : {"ACT_CIT_HANDSUP", "ACT_CIT_BLINDED", "ACT_CIT_SHOWARMBAND", "ACT_CIT_HEAL", "ACT_CIT_STARTLED"})
		CitizenActivity(activity);
	PackageEvent();
}

CAI_ClassScheduleIdSpace* CNPC_Citizen::GetClassScheduleIdSpace()
{
	// Loading comes before the pointer is handed out, so a caller that translates ids through the
	// space does not get it before a load was tried.
	CitizenSchedules(BaseClass::GetClassScheduleIdSpace()).EnsureLoaded();
	return &g_citizenSpace;
}

bool CNPC_Citizen::AreClassSchedulesLoaded()
{
	// The base class is asked first, and if its schedules failed to load the citizen's own are not
	// tried here.
	return BaseClass::AreClassSchedulesLoaded() && CitizenSchedules(BaseClass::GetClassScheduleIdSpace()).EnsureLoaded();
}


bool CNPC_Citizen::IsAbleToHeal()
{
	if (!IsMedic() && !IsAmmoResupplier())
		return false;
	// An unarmed medic can do neither, whatever else it is.
	if (IsMedic() && !GetActiveWeapon())
		return false;
	// Both the script flag and the script state are tested; either one is enough to keep the
	// citizen from healing.
	return !m_bInAScript && m_NPCState != NPC_STATE_SCRIPT;
}

// Tells whether a visit to the target is worth making now; it changes nothing. The heal is judged
// first, and a citizen that is also a giver can still go for the ammunition when an unasked heal
// is turned down. With asked set, a partly recharged heal will do.
bool CNPC_Citizen::WantsToHealTarget(CBaseEntity* target, bool asked)
{
	if (!target)
		return false;
	// Neutral targets pass here as well as liked ones, but an unasked heal further down still
	// demands D_LI.
	const int disposition = GetRelationshipDisposition(target);
	if (disposition != D_LI && disposition != D_NU)
		return false;
	// Starting the heal speaks a line, so a citizen in the middle of another one is held back.
	if (CAI_Expresser* expresser = GetExpresser(); expresser && expresser->IsSpeaking())
		return false;
	CBasePlayer* player = target->IsPlayer() ? ToBasePlayer(target) : nullptr;
	if (player && player->GetVehicleEntity())
		return false;

	if (IsMedic())
	{
		bool heal = true;
		// A citizen with a command goal does not stray 120 units or more from where it stands for
		// an unasked heal. A request lifts this limit.
		if (!asked && HasCommandGoal() && (target->GetAbsOrigin() - GetAbsOrigin()).Length() >= HEAL_COMMAND_RANGE)
			heal = false;
		if (heal && target->GetHealth() <= 0)
			heal = false;
		if (heal && asked)
		{
			// The part of a full heal recharged so far, no more than the target lacks.
			float amount = sk_citizen_heal_player.GetFloat() *
						   (1.0f - (m_flPlayerHealTime - Now()) / sk_citizen_heal_player_delay.GetFloat());
			const float missing = static_cast<float>(target->GetMaxHealth() - target->GetHealth());
			if (amount > missing)
				amount = missing;
			// With the default values, 10 seconds left of the 25 give 25 * (1 - 10/25) = 15,
			// enough if the player lacks that much; 20 seconds left give 5, under the minimum of
			// 10, and he is refused. A player at 92 of 100 lacks 8 and is refused even when fully
			// recharged.
			if (amount < sk_citizen_heal_player_min_forced.GetFloat())
				return false;
			return target->GetHealth() < target->GetMaxHealth();
		}
		if (heal)
		{
			// Unasked, the heal must be fully recharged and the patient hurt enough. By default a
			// player with a maximum of 100 qualifies at 100 - 25 = 75 or less, so none of the heal
			// is wasted, and an ally at 100 * 0.60 = 60 or less.
			if (player)
				heal = m_flPlayerHealTime <= Now() &&
					   target->GetHealth() <=
						   static_cast<int>(target->GetMaxHealth() - sk_citizen_heal_player.GetFloat());
			else
				heal = m_flAllyHealTime <= Now() &&
					   target->GetHealth() <=
						   static_cast<int>(target->GetMaxHealth() * sk_citizen_heal_player_min_pct.GetFloat());
		}
		if (heal && disposition == D_LI)
			return true;
	}

	// Rounds go to players alone, and not before the last gift's delay has run out.
	if (!IsAmmoResupplier() || !player || m_flPlayerGiveAmmoTime > Now())
		return false;
	const int ammo = GetAmmoDef()->Index(AmmoName(m_iszAmmoSupply));
	if (ammo < 0)
	{
		DevMsg("ERROR: Citizen attempting to give unknown ammo type (%s)\n", AmmoName(m_iszAmmoSupply));
		return false;
	}
	const int carried = player->GetAmmoCount(ammo);
	// A player who has some rounds must have room for the whole gift: with a limit of 225 and 100
	// carried, 125 rounds are offered but 150 are not. One who has none is served whatever the
	// amount.
	if (carried != 0 && GetAmmoDef()->MaxCarry(ammo) - carried < m_iAmmoAmount)
		return false;
	// Rounds are no use without a weapon that fires them, so the player must carry one.
	return player->Weapon_FindByAmmo(ammo) != nullptr;
}

// Returns the heal schedule with the target set, or 0 when nobody needs a visit, so callers can go
// on to other choices. The player comes before squad mates, however near they are.
int CNPC_Citizen::SelectHealSchedule()
{
	if (!IsAbleToHeal())
	{
		if (HasCondition(COND_CIT_PLAYERHEALREQUEST))
			DevMsg("Would say: sorry, need to recharge\n");
		return 0;
	}
	CBaseEntity* patient = nullptr;
	CBasePlayer* player = FindPlayerWithinRadius2D(GetAbsOrigin(), HEAL_SEARCH_RANGE);
	// The pending request becomes the asked argument here; squad mates below are always judged as
	// unasked.
	if (player && WantsToHealTarget(player, HasCondition(COND_CIT_PLAYERHEALREQUEST)))
		patient = player;
	else if (CAI_Squad* squad = GetSquad())
	{
		// Compared as squares to spare the root. It starts at the search range and shrinks with
		// each accepted member, so the nearest patient wins and one exactly at the range is left
		// out.
		float nearest = HEAL_SEARCH_RANGE * HEAL_SEARCH_RANGE;
		int iterator = 0;
		for (CAI_BaseNPC* member = squad->GetFirstMember(&iterator); member; member = squad->GetNextMember(&iterator))
		{
			const float distSqr = (member->GetAbsOrigin() - GetAbsOrigin()).LengthSqr();
			if (member == this || distSqr >= nearest || !WantsToHealTarget(member, false))
				continue;
			nearest = distSqr;
			patient = member;
		}
	}
	if (!patient)
		return 0;
	// The schedule's movement tasks and DeliverHealOrAmmo find the patient through this target.
	SetTarget(patient);
	return SCHED_CITIZEN_HEAL;
}

// Gives what has recharged at the moment of the animation event, which can be well after the
// schedule was chosen. If the citizen can no longer heal, or the target is gone or too far, it
// returns before touching any timer, so a missed delivery costs no recharge.
void CNPC_Citizen::DeliverHealOrAmmo()
{
	CBaseEntity* target = GetTarget();
	if (!IsAbleToHeal() || !target || (target->GetAbsOrigin() - GetAbsOrigin()).Length() > HEAL_DELIVERY_RANGE)
		return;
	m_flTimeNextHealStare = Now() + sk_citizen_stare_heal_time.GetFloat();
	if (IsMedic())
	{
		const bool toPlayer = target->IsPlayer();
		const float delay = toPlayer ? sk_citizen_heal_player_delay.GetFloat() : sk_citizen_heal_ally_delay.GetFloat();
		const float full = toPlayer ? sk_citizen_heal_player.GetFloat() : sk_citizen_heal_ally.GetFloat();
		float& recharged = toPlayer ? m_flPlayerHealTime : m_flAllyHealTime;
		// The old time has to be saved first, since recharged is a reference to the member that
		// the next line overwrites.
		const float previous = recharged;
		recharged = Now() + delay;
		const float part = (1.0f - (previous - Now()) / delay) * full;
		// For the player, 15 of 25 seconds still to go give (1 - 15/25) * 25 = 10 health. A time
		// long past makes the part larger than a full heal, so it is capped at full.
		const float heal = part > full ? full : std::round(part);
		if (heal > 0.0f)
		{
			target->TakeHealth(heal, 0);
			target->RemoveAllDecals();
		}
	}
	// Not an alternative to the heal: a citizen that is both medic and giver does both in one
	// delivery.
	if (IsAmmoResupplier() && target->IsPlayer())
	{
		const int ammo = GetAmmoDef()->Index(AmmoName(m_iszAmmoSupply));
		if (ammo < 0)
			DevMsg("ERROR: Citizen attempting to give unknown ammo type (%s)\n", AmmoName(m_iszAmmoSupply));
		else
			ToBasePlayer(target)->GiveAmmo(m_iAmmoAmount, ammo, false);
		m_flPlayerGiveAmmoTime = Now() + sk_citizen_giveammo_player_delay.GetFloat();
	}
}

bool CNPC_Citizen::WantsHealthItem()
{
	if (!IsInPlayerSquad() || Now() < m_flNextHealthSearchTime || GetHealth() >= GetMaxHealth())
		return false;
	// In single player a squad member leaves health items to a player who is at three quarters of
	// his health or less.
	if (MaxClients() == 1)
	{
		CBasePlayer* player = UTIL_GetLocalPlayer();
		if (player && player->GetHealth() <= player->GetMaxHealth() * 0.75f)
			return false;
	}
	return !IsMoving();
}

// A heal comes before stepping aside, and fetching an item comes last; each choice passes on to
// the next by returning 0.
int CNPC_Citizen::SelectMoveAsideSchedule()
{
	if (const int heal = SelectHealSchedule())
		return heal;
	if (const int aside = BaseClass::SelectMoveAsideSchedule())
		return aside;
	return SelectRetrieveItemSchedule();
}

void CNPC_Citizen::PredictPlayerPush()
{
	if (MaxClients() != 1 || HasCondition(COND_CIT_PLAYERHEALREQUEST))
		return;
	// Taken before the base class updates the condition, so only a push that begins now can turn
	// into a request, not one already under way.
	const bool wasPushing = HasCondition(COND_PLAYER_PUSHING);
	BaseClass::PredictPlayerPush();
	CBasePlayer* player = UTIL_GetLocalPlayer();
	// Walking into a medic that would heal him asks for it rather than pushing it aside.
	if (!wasPushing && HasCondition(COND_PLAYER_PUSHING) && player && player->FInViewCone(WorldSpaceCenter()) &&
		IsAbleToHeal() && WantsToHealTarget(player, true))
	{
		// The push is withdrawn so the medic stays to heal; SelectHealSchedule then sees the
		// request and judges the player as asked.
		ClearCondition(COND_PLAYER_PUSHING);
		SetCondition(COND_CIT_PLAYERHEALREQUEST);
	}
}

void CNPC_Citizen::GatherConditions()
{
	BaseClass::GatherConditions();
	ShareJoinPlayerSpeech();
	if (WantsHealthItem())
	{
		if (FindHealthItem(GetAbsOrigin(), Vector(240, 240, 240)))
			SetCondition(COND_HEALTH_ITEM_AVAILABLE);
		else
			ClearCondition(COND_HEALTH_ITEM_AVAILABLE);
		// Set whether or not an item was found, which keeps the search over the surrounding box to
		// once in four seconds.
		m_flNextHealthSearchTime = Now() + 4.0f;
	}
	if (!IsAbleToHeal())
		return;
	// The look is followed in single player only; otherwise the null player makes looking false.
	CBasePlayer* player = MaxClients() <= 1 ? UTIL_GetLocalPlayer() : nullptr;
	const bool looking =
		player && player->GetLifeState() == 0 && player->GetMaxHealth() - player->GetHealth() > 0 &&
		HorizontalDist(player->GetAbsOrigin(), GetAbsOrigin()) <= sk_citizen_player_stare_dist.GetFloat() &&
		player->FInViewCone(WorldSpaceCenter()) && player->FVisible(this, 0x4081);
	if (!looking)
	{
		// FLT_MAX means no look is in progress. A single check without the look resets it, so the
		// stare time has to be unbroken.
		m_flTimePlayerStare = FLT_MAX;
		return;
	}
	if (m_flTimePlayerStare == FLT_MAX)
		m_flTimePlayerStare = Now();
	// By default a look begun at 10.0 becomes a request at 11.0. After a delivery at 20 the next
	// must come later than 25, so a player who keeps looking does not ask again at once. Whether
	// the request is granted is left to SelectHealSchedule.
	if (Now() - m_flTimePlayerStare >= sk_citizen_player_stare_time.GetFloat() && Now() > m_flTimeNextHealStare &&
		!IsCurSchedule(SCHED_CITIZEN_HEAL))
		SetCondition(COND_CIT_PLAYERHEALREQUEST);
}

void CNPC_Citizen::StartTask(const ScheduleTask* task)
{
	if (StartCitizenTask(task))
		return;
	if (task->iTask != TASK_CIT_HEAL)
	{
		BaseClass::StartTask(task);
		return;
	}
	if (IsMedic())
		Speak("TLK_HEAL");
	else if (IsAmmoResupplier())
		Speak("TLK_GIVEAMMO");
	// Only the line and the animation start here; the giving waits for AE_CITIZEN_HEAL in
	// HandleAnimEvent.
	SetIdealActivity(HealActivity());
}

void CNPC_Citizen::RunTask(const ScheduleTask* task)
{
	// A patient who dies or vanishes during the walk fails the task, so the medic does not walk on
	// to a body.
	if (task->iTask == TASK_MOVE_TO_TARGET_RANGE && IsCurSchedule(SCHED_CITIZEN_HEAL) &&
		(!GetTarget() || GetTarget()->GetLifeState() != 0))
	{
		TaskFail(FAIL_NO_TARGET);
		return;
	}
	if (RunCitizenTask(task))
		return;
	// Backing off or closing in on a manhack, a crowbar fighter keeps its eyes on it.
	if (task->iTask == TASK_WAIT_FOR_MOVEMENT && IsCrowbarVersusManhack())
		AddFacingTargetEntity(GetEnemy(), 1.0f, 0.5f);
	if (task->iTask != TASK_CIT_HEAL)
	{
		BaseClass::RunTask(task);
		return;
	}
	// The end of the animation is what normally completes the task, and it is tested before the
	// target, so a patient lost on the last frame does not turn a finished heal into a failure.
	if (IsSequenceFinished())
	{
		TaskComplete();
		return;
	}
	CBaseEntity* target = GetTarget();
	if (!target)
	{
		TaskFail(FAIL_NO_TARGET);
		return;
	}
	if (HorizontalDist(target->GetAbsOrigin(), GetAbsOrigin()) > HEAL_TASK_RANGE)
		TaskComplete();
	// Set again on each run, so the medic keeps turning to a patient who moves.
	GetMotor()->SetIdealYawToTarget(target->GetAbsOrigin());
}

void CNPC_Citizen::AddCustomInterruptConditions()
{
	BaseClass::AddCustomInterruptConditions();
	CAI_ClassScheduleIdSpace* space = GetClassScheduleIdSpace();
	// The condition ids known to this class are local to its space, while schedules store global
	// ones, so they are translated before being tested.
	auto global = [space](int condition) { return space->ConditionLocalToGlobal(condition); };
	if (IsCurSchedule(SCHED_IDLE_STAND) || IsCurSchedule(SCHED_ALERT_STAND))
		SetCustomInterruptCondition(COND_CIT_START_INSPECTION);
	// A medic that would step aside for the player also stops for his request.
	if (IsMedic() && m_CustomInterruptConditions.IsBitSet(global(COND_HEAR_MOVE_AWAY) - AI_GLOBAL_BASE))
	{
		// A reload is not broken off for the player's request, though COND_CIT_COMMANDHEAL below
		// still interrupts it.
		if (!IsCurSchedule(SCHED_RELOAD, false))
			SetCustomInterruptCondition(COND_CIT_PLAYERHEALREQUEST);
		SetCustomInterruptCondition(COND_CIT_COMMANDHEAL);
	}
	// This reaches schedules whose own text lists no interrupts, SCHED_CITIZEN_HEAL among them.
	if (!IsCurSchedule(SCHED_NEW_WEAPON, false))
		SetCustomInterruptCondition(COND_RECEIVED_ORDERS);
	if (GetCurSchedule() && GetCurSchedule()->HasInterrupt(global(COND_IDLE_INTERRUPT)))
		SetCustomInterruptCondition(COND_BETTER_WEAPON_AVAILABLE);
}

void CNPC_Citizen::HandleAnimEvent(animevent_t* event)
{
	// The heal event ends here; the rest go on to HandleCitizenEvent.
	if (event->event == AE_CITIZEN_HEAL)
	{
		DeliverHealOrAmmo();
		return;
	}
	HandleCitizenEvent(event);
}
