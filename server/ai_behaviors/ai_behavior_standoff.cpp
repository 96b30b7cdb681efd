/*
 * Makes an NPC in combat fire in bursts and hide between them, in cover that lies behind a set of
 * front lines. An ai_goal_standoff hands over the parameters and switches the behavior on, while
 * ai_battle_line entities report when they are switched, moved or removed. Such a report opens a
 * time window in which the next cover task looks for a new place instead of leaving the search to
 * the base class. Cover candidates are then tested against the fronts, which are gathered from an
 * explicit goal position, a friendly player and the active lines. The NPC's own shot and distance
 * settings are saved when schedule selection begins and put back when it ends.
 */
#include "server/ai_behaviors/ai_behavior_standoff.h"

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_tacticalservices.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entitylist.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "shared/animation/activities.h"

ConVar ai_drawbattlelines("ai_drawbattlelines", "0", 0x4000);

namespace
{
constexpr int HINT_TACTICAL_COVER_LOW = 101;

constexpr float FORCE_COVER_HINT_TIME = 8.0f;
constexpr float BATTLE_LINE_MOVE_TOLERANCE = 60.0f;
// Fronts drawn from a goal position or the player lie this far toward the enemy, so cover beside
// that point or slightly ahead of it still counts as behind the front.
constexpr float FRONT_OFFSET = 180.0f;
constexpr int RELATIONSHIP_LIKE = 3;
constexpr int CAP_DUCK = 0x8000000;

// The reaction, player and stay-at-cover values set here are only defaults;
// CAI_StandoffGoal::ParamsForActors replaces all three.
AI_StandoffParams_t MakeParams(bool coverOnReload, float minRest, float maxRest, int minShots, int maxShots,
							   int oddsCover, float abandon)
{
	AI_StandoffParams_t params;
	params.hintChangeReaction = AIHCR_MOVE_ON_COVER;
	params.fCoverOnReload = coverOnReload;
	params.fPlayerIsBattleline = true;
	params.minTimeShots = minRest;
	params.maxTimeShots = maxRest;
	params.minShots = minShots;
	params.maxShots = maxShots;
	params.oddsCover = oddsCover;
	params.fStayAtCover = false;
	params.flAbandonTimeLimit = abandon;
	return params;
}

CAI_ClassScheduleIdSpace g_standoffSpace;
CAI_ClassSchedules g_standoffSchedules("CAI_StandoffBehavior", &g_standoffSpace,
									   &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(), {}, {},
									   {{"COND_ABANDON_TIME_EXPIRED", CAI_StandoffBehavior::COND_ABANDON_TIME_EXPIRED}}, {});
} // namespace

// From 0 to 4 the rests get shorter, the bursts longer and the patience with a hidden enemy
// smaller: set 0 rests 4 to 8 seconds after 2 to 4 shots, set 4 doesn't rest and fires 100. Values
// outside are clamped, so -3 gives set 0 and 9 gives set 4.
const AI_StandoffParams_t& AI_BuiltInStandoffParams(int aggressiveness)
{
	static const AI_StandoffParams_t sets[] = {
		MakeParams(true, 4.0f, 8.0f, 2, 4, 50, 30.0f),	 MakeParams(true, 2.0f, 5.0f, 3, 5, 25, 20.0f),
		MakeParams(true, 0.6f, 2.5f, 3, 6, 25, 10.0f),	 MakeParams(true, 0.2f, 1.5f, 5, 8, 10, 10.0f),
		MakeParams(false, 0.0f, 0.0f, 100, 100, 0, 5.0f),
	};
	const int index = aggressiveness < 0 ? 0 : aggressiveness > 4 ? 4 : aggressiveness;
	return sets[index];
}

DATA_BEGIN_PLAIN(AI_StandoffParams_t)
DATA_FIELD(hintChangeReaction, FIELD_INTEGER)
DATA_FIELD(fCoverOnReload, FIELD_BOOLEAN)
DATA_FIELD(fPlayerIsBattleline, FIELD_BOOLEAN)
DATA_FIELD(minTimeShots, FIELD_FLOAT)
DATA_FIELD(maxTimeShots, FIELD_FLOAT)
DATA_FIELD(minShots, FIELD_INTEGER)
DATA_FIELD(maxShots, FIELD_INTEGER)
DATA_FIELD(oddsCover, FIELD_INTEGER)
DATA_FIELD(fStayAtCover, FIELD_BOOLEAN)
DATA_FIELD(flAbandonTimeLimit, FIELD_FLOAT)
DATA_END()

// --- activities by posture ---------------------------------------------------------------

void CAI_MappedActivityBehavior_Temporary::UpdateActivityMap()
{
	// Emptied first, so that no row chosen for an earlier weapon stays behind.
	m_ActivityMap.clear();
	CAI_BaseNPC* npc = GetOuter();
	if (!npc)
		return;
	CBaseCombatWeapon* weapon = npc->GetActiveWeapon();
	int count = 0;
	const ActivityMapRow* rows = MappingTable(&count);
	for (int i = 0; i < count; ++i)
	{
		const ActivityMapRow& row = rows[i];
		// An empty weapon class fits any weapon and also an unarmed NPC.
		if (*row.weaponClass && (!weapon || Q_strcasecmp(row.weaponClass, weapon->GetClassname()) != 0))
			continue;
		// A row is kept only if the model can play the replacement, either directly or in its
		// weapon's form. For a dropped row the lookup gives -1 and the activity goes to the base
		// class's translation. What is stored is the plain replacement, not the weapon's form.
		if (npc->HaveSequenceForActivity(row.replacement) ||
			npc->HaveSequenceForActivity(npc->Weapon_TranslateActivity(row.replacement)))
			m_ActivityMap[Key(row.posture, row.activity)] = row.replacement;
	}
}

int CAI_MappedActivityBehavior_Temporary::MappedActivity(int posture, int activity) const
{
	const auto found = m_ActivityMap.find(Key(posture, activity));
	return found == m_ActivityMap.end() ? -1 : found->second;
}

// --- the behavior -------------------------------------------------------------------------

DATA_BEGIN(CAI_StandoffBehavior)
DATA_FIELD(m_fActive, FIELD_BOOLEAN)
DATA_FIELD(m_fTestNoDamage, FIELD_BOOLEAN)
DATA_FIELD(m_vecStandoffGoalPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_posture, FIELD_INTEGER)
DATA_EMBEDDED(m_params)
DATA_FIELD(m_hStandoffGoal, FIELD_EHANDLE)
DATA_FIELD(m_fTakeCover, FIELD_BOOLEAN)
DATA_FIELD(m_SavedDistTooFar, FIELD_FLOAT)
DATA_FIELD(m_fForceNewEnemy, FIELD_BOOLEAN)
DATA_EMBEDDED(m_PlayerMoveMonitor)
DATA_EMBEDDED(m_TimeForceCoverHint)
DATA_EMBEDDED(m_TimePreventForceNewEnemy)
DATA_EMBEDDED(m_RandomCoverChangeTimer)
DATA_FIELD(m_nSavedMinShots, FIELD_INTEGER)
DATA_FIELD(m_nSavedMaxShots, FIELD_INTEGER)
DATA_FIELD(m_flSavedMinRest, FIELD_FLOAT)
DATA_FIELD(m_flSavedMaxRest, FIELD_FLOAT)
DATA_FIELD(m_fIgnoreFronts, FIELD_BOOLEAN)
DATA_END()

bool CAI_StandoffBehavior::LoadClassSchedules() { return g_standoffSchedules.Load(); }
bool CAI_StandoffBehavior::AreClassSchedulesLoaded() { return g_standoffSchedules.AreLoaded(); }

CAI_StandoffBehavior::CAI_StandoffBehavior() { g_standoffSchedules.EnsureBehaviorLoaded(&LoadClassSchedules); }

CAI_ClassScheduleIdSpace* CAI_StandoffBehavior::GetClassScheduleIdSpace()
{
	return &g_standoffSpace;
}

void CAI_StandoffBehavior::SetActive(bool active)
{
	// Repeated calls are ignored, so the sentence is spoken and the status change announced once
	// for each real switch.
	if (active == m_fActive)
		return;
	GetOuter()->SpeakSentence(active ? 1000 : 1001);
	m_fActive = active;
	NotifyChangeBehaviorStatus(false);
}

void CAI_StandoffBehavior::ApplyShotParams()
{
	GetOuter()->GetShotRegulator().SetBurstShotCountRange(m_params.minShots, m_params.maxShots);
	// Handed on as the level designer wrote them, even a minimum above the maximum.
	GetOuter()->GetShotRegulator().SetRestInterval(m_params.minTimeShots, m_params.maxTimeShots);
}

void CAI_StandoffBehavior::SetParameters(const AI_StandoffParams_t& params, CBaseEntity* goal)
{
	m_params = params;
	m_hStandoffGoal = goal;
	// FLT_MAX on each axis marks that there is no explicit position. New parameters therefore also
	// cancel a position set earlier.
	m_vecStandoffGoalPosition = Vector(FLT_MAX, FLT_MAX, FLT_MAX);
	ApplyShotParams();
}

void CAI_StandoffBehavior::OnUpdateShotRegulator() { ApplyShotParams(); }

void CAI_StandoffBehavior::SetStandoffGoalPosition(const Vector& position)
{
	m_vecStandoffGoalPosition = position;
	UpdateBattleLines();
	OnChangeTacticalConstraints();
	// The current schedule was chosen for the old position; clearing it makes the NPC choose again
	// under the new constraints.
	GetOuter()->ClearSchedule();
}

void CAI_StandoffBehavior::ClearStandoffGoalPosition()
{
	if (!HasStandoffGoalPosition())
		return;
	m_vecStandoffGoalPosition = Vector(FLT_MAX, FLT_MAX, FLT_MAX);
	UpdateBattleLines();
	OnChangeTacticalConstraints();
	GetOuter()->ClearSchedule();
}

// Any reaction above the default opens an 8-second window in which the next cover task searches
// for a new place. Only AIHCR_MOVE_IMMEDIATE also sets m_fTakeCover, which sends the NPC to cover
// at its next selection; otherwise it moves when it would have hidden anyway.
void CAI_StandoffBehavior::OnChangeTacticalConstraints()
{
	if (m_params.hintChangeReaction > AIHCR_DEFAULT_AI)
		m_TimeForceCoverHint.Start(FORCE_COVER_HINT_TIME);
	if (m_params.hintChangeReaction == AIHCR_MOVE_IMMEDIATE)
		m_fTakeCover = true;
}

// The player serves as a front only in a single-player game and only if this NPC likes them;
// otherwise the result is null.
CBaseEntity* CAI_StandoffBehavior::GetPlayerAsBattleline()
{
	if (g_engineGlobals && g_engineGlobals->maxClients > 1)
		return nullptr;
	CBaseEntity* player = UTIL_PlayerByIndex(1);
	if (player && GetOuter()->GetRelationshipDisposition(player) == RELATIONSHIP_LIKE)
		return player;
	return nullptr;
}

Vector CAI_StandoffBehavior::GetDirectionOfStandoff()
{
	CBaseEntity* enemy = GetOuter()->GetEnemy();
	if (!enemy)
		return Vector(0, 0, 0);
	Vector direction = enemy->GetAbsOrigin() - GetOuter()->GetAbsOrigin();
	NormalizeVector(direction);
	// The height is dropped after normalizing, so the result is shorter than 1 when the enemy is
	// above or below. For an enemy 300 units away and 400 up it is 0.6 long, and the front built
	// from it lies 108 units ahead instead of 180. Without an enemy it is a zero vector.
	direction.z = 0.0f;
	return direction;
}

// The first source that exists wins: the explicit position, the friendly player, the first active
// line that affects this NPC, and last the NPC's own place, so callers get a usable point in every
// case.
Vector CAI_StandoffBehavior::GetStandoffGoalPosition()
{
	if (HasStandoffGoalPosition())
		return m_vecStandoffGoalPosition;
	if (CBaseEntity* player = GetPlayerAsBattleline())
		return player->GetAbsOrigin();
	for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, "ai_battle_line"); entity;
		 entity = gEntList.FindEntityByClassname(entity, "ai_battle_line"))
	{
		auto* line = static_cast<CAI_BattleLine*>(entity);
		if (line->m_fActive && line->Affects(GetOuter()))
			return line->GetAbsOrigin();
	}
	return GetOuter()->GetAbsOrigin();
}

void CAI_StandoffBehavior::UpdateBattleLines()
{
	// Cover searches test many positions at the same moment; the fronts are built once for that
	// time and reused.
	if (m_lastFrontUpdate == Now())
		return;
	m_lastFrontUpdate = Now();
	m_fronts.clear();
	CAI_BaseNPC* npc = GetOuter();
	const bool explicitGoal = HasStandoffGoalPosition();
	if (explicitGoal)
	{
		// A front needs a direction, and that comes from the enemy. Without one the explicit
		// position adds no front, though it still shuts out the player and the lines that aren't
		// strict.
		if (npc->GetEnemy())
		{
			const Vector direction = GetDirectionOfStandoff();
			m_fronts.push_back({m_vecStandoffGoalPosition + direction * FRONT_OFFSET, direction});
		}
	}
	else if (CBaseEntity* player = GetPlayerAsBattleline())
	{
		if (npc->GetEnemy() && m_params.fPlayerIsBattleline)
		{
			const Vector direction = GetDirectionOfStandoff();
			m_fronts.push_back({player->GetAbsOrigin() + direction * FRONT_OFFSET, direction});
		}
	}
	for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, "ai_battle_line"); entity;
		 entity = gEntList.FindEntityByClassname(entity, "ai_battle_line"))
	{
		auto* line = static_cast<CAI_BattleLine*>(entity);
		// An explicit goal position overrides ordinary lines; only strict ones still bind the NPC
		// then.
		if (!line->m_fActive || !line->Affects(npc) || (explicitGoal && !line->m_fStrict))
			continue;
		Vector forward;
		// The line's facing is the side to stay out of: positions ahead of it are rejected.
		AnglesToForward(line->GetAbsAngles(), forward);
		m_fronts.push_back({line->GetAbsOrigin(), forward});
	}
}

// A position must be behind every front, or exactly on it, and with no fronts any position passes.
// For a front at the origin facing +x, (100, 50, 0) is rejected and (-10, 500, 0) accepted. Height
// is left out, and only the sign of the product matters, so the shortened vector does no harm.
bool CAI_StandoffBehavior::IsBehindBattleLines(const Vector& position)
{
	UpdateBattleLines();
	for (const Front& front : m_fronts)
	{
		Vector toPosition = position - front.position;
		NormalizeVector(toPosition);
		toPosition.z = 0.0f;
		if (DotProduct(toPosition, front.normal) > 0.0f)
			return false;
	}
	return true;
}

const CAI_MappedActivityBehavior_Temporary::ActivityMapRow* CAI_StandoffBehavior::MappingTable(int* count) const
{
	// Standing has no rows, so its activities go to the base class unchanged. Crouching has no row
	// for ACT_RANGE_ATTACK1; the low attack belongs to peeking.
	static const ActivityMapRow rows[] = {
		{"", AIP_CROUCHING, ACT_IDLE, ACT_COVER_LOW},
		{"", AIP_CROUCHING, ACT_IDLE_ANGRY, ACT_COVER_LOW},
		{"", AIP_CROUCHING, ACT_WALK, ACT_WALK_CROUCH},
		{"", AIP_CROUCHING, ACT_RUN, ACT_RUN_CROUCH},
		{"", AIP_CROUCHING, ACT_WALK_AIM, ACT_WALK_CROUCH_AIM},
		{"", AIP_CROUCHING, ACT_RUN_AIM, ACT_RUN_CROUCH_AIM},
		{"", AIP_CROUCHING, ACT_RELOAD, ACT_RELOAD_LOW},
		{"", AIP_PEEKING, ACT_IDLE, ACT_RANGE_AIM_LOW},
		{"", AIP_PEEKING, ACT_IDLE_ANGRY, ACT_RANGE_AIM_LOW},
		{"", AIP_PEEKING, ACT_COVER_LOW, ACT_RANGE_AIM_LOW},
		{"", AIP_PEEKING, ACT_RANGE_ATTACK1, ACT_RANGE_ATTACK1_LOW},
		{"", AIP_PEEKING, ACT_RELOAD, ACT_RELOAD_LOW},
	};
	*count = static_cast<int>(sizeof(rows) / sizeof(rows[0]));
	return rows;
}

// Two steps: a held low-cover hint first turns idling into its own cover activity, then the
// posture's map is applied. With ACT_COVER_LOW as that activity, an idle NPC that is peeking ends
// at ACT_RANGE_AIM_LOW, while a crouching one has no row for it and passes ACT_COVER_LOW to the
// base class.
int CAI_StandoffBehavior::NPC_TranslateActivity(int activity)
{
	CAI_BaseNPC* npc = GetOuter();
	CAI_Hint* hint = npc ? npc->GetHintNode() : nullptr;
	if (hint && hint->HintType() == HINT_TACTICAL_COVER_LOW)
	{
		// Holding a low-cover hint, the NPC crouches behind it.
		const int coverActivity = npc->GetHintNodeKind(hint);
		if (activity == ACT_IDLE)
			activity = coverActivity;
		// Translating an activity can thus change the posture, though only from standing to
		// crouching; a peeking NPC stays as it is.
		if (m_posture == AIP_STANDING && coverActivity == ACT_COVER_LOW)
			m_posture = AIP_CROUCHING;
	}
	const int mapped = MappedActivity(m_posture, activity);
	return mapped != -1 ? mapped : BaseClass::NPC_TranslateActivity(activity);
}

void CAI_StandoffBehavior::UpdateActivityMap()
{
	// Must come first, since it fills the map that is read below.
	BaseClass::UpdateActivityMap();
	CAI_BaseNPC* npc = GetOuter();
	if (!npc)
		return;
	int lowCover = MappedActivity(AIP_CROUCHING, ACT_COVER_LOW);
	if (lowCover == -1)
		lowCover = ACT_COVER_LOW;
	const bool haveLowCover = npc->HaveSequenceForActivity(lowCover);
	// Needs both the ability to duck and an animation for low cover. Without either,
	// CanSelectSchedule switches the behavior off.
	m_bCanUseLowCover = (npc->CapabilitiesGet() & CAP_DUCK) && haveLowCover;
	if (!haveLowCover && npc->GetActiveWeapon())
		Msg("Note: NPC class %s lacks ACT_COVER_LOW, therefore cannot participate in standoff\n", npc->GetClassname());
}

bool CAI_StandoffBehavior::CanSelectSchedule()
{
	// Clears the flag directly instead of through SetActive, so no sentence is spoken and no
	// status change is announced.
	if (!m_bCanUseLowCover)
		m_fActive = false;
	CAI_BaseNPC* npc = GetOuter();
	return m_fActive && npc->GetState() == NPC_STATE_COMBAT && npc->GetActiveWeapon() != nullptr;
}

void CAI_StandoffBehavior::BeginScheduleSelection()
{
	CAI_BaseNPC* npc = GetOuter();
	// Makes the first selection go for cover if there is an enemy, before any peeking or attack.
	m_fTakeCover = true;
	// Must be read before ApplyShotParams overwrites them, or EndScheduleSelection would put back
	// the standoff's own values.
	npc->GetShotRegulator().GetBurstShotCountRange(&m_nSavedMinShots, &m_nSavedMaxShots);
	npc->GetShotRegulator().GetRestInterval(&m_flSavedMinRest, &m_flSavedMaxRest);
	ApplyShotParams();
	npc->GetShotRegulator().Reset(true);
	m_SavedDistTooFar = npc->GetDistTooFar();
	npc->SetDistTooFar(FLT_MAX);
	m_TimeForceCoverHint.Start(FORCE_COVER_HINT_TIME);
	m_RandomCoverChangeTimer.Set(8.0f, 16.0f);
	BaseClass::BeginScheduleSelection();
}

void CAI_StandoffBehavior::EndScheduleSelection()
{
	CAI_BaseNPC* npc = GetOuter();
	// The cover hint goes back to everyone at once.
	if (CAI_Hint* hint = npc->GetHintNode())
	{
		// A lock held by another NPC is left alone.
		if (hint->IsLockedBy(npc))
			hint->Unlock();
		if (hint->m_flNextUseTime > Now())
			hint->m_flNextUseTime = Now();
		npc->SetHintNode(nullptr);
	}
	// An explicit position lasts only until the behavior stops selecting schedules, and has to be
	// set again for the next time.
	m_vecStandoffGoalPosition = Vector(FLT_MAX, FLT_MAX, FLT_MAX);
	npc->SetDistTooFar(m_SavedDistTooFar);
	npc->GetShotRegulator().SetBurstShotCountRange(m_nSavedMinShots, m_nSavedMaxShots);
	npc->GetShotRegulator().SetRestInterval(m_flSavedMinRest, m_flSavedMaxRest);
}

// Gives up on an enemy that has stayed out of sight too long. A limit of zero or less turns this
// off, as does having no enemy or no memory of it. In a squad the NPC only marks itself as ready
// to quit until the others under the same goal are ready too.
void CAI_StandoffBehavior::CheckAbandon()
{
	CAI_BaseNPC* npc = GetOuter();
	CBaseEntity* enemy = npc->GetEnemy();
	if (!enemy || m_params.flAbandonTimeLimit <= 0.0f || !npc->GetEnemies())
		return;
	AI_EnemyInfo_t* memory = npc->GetEnemies()->Find(enemy);
	if (!memory)
		return;
	const float limit = m_params.flAbandonTimeLimit;
	const bool sawFirstHand = memory->timeAtFirstHand != -FLT_MAX;
	// An enemy seen first-hand is dropped once the limit has passed since the last sighting, one
	// known only from others after twice the limit since it was first known. With a limit of 10
	// and a time of 100, that is after 110 and after 120.
	const bool expired = sawFirstHand ? Now() - memory->timeLastSeen > limit : Now() - memory->timeFirstSeen > 2.0f * limit;
	if (!expired)
		return;
	// Set before the squad is asked, because the other members look for this condition when they
	// run their own check.
	SetCondition(COND_ABANDON_TIME_EXPIRED);

	CAI_Squad* squad = npc->GetSquad();
	if (!squad)
	{
		SetActive(false);
		return;
	}
	// The squad holds until every member standing off under this goal has given up.
	int it = 0;
	for (CAI_BaseNPC* member = squad->GetFirstMember(&it); member; member = squad->GetNextMember(&it))
	{
		// Dead members can't hold the squad back, and this NPC has just expired itself.
		if (member == npc || member->GetState() == NPC_STATE_DEAD)
			continue;
		CAI_StandoffBehavior* other = FindStandoffBehavior(member);
		if (other && other->m_fActive && other->GetStandoffGoal() == GetStandoffGoal() &&
			!other->HasCondition(COND_ABANDON_TIME_EXPIRED))
			return;
	}
	// Silent members give up too, this NPC among them when it is one.
	it = 0;
	for (CAI_BaseNPC* member = squad->GetFirstMember(&it, false); member; member = squad->GetNextMember(&it, false))
	{
		CAI_StandoffBehavior* other = FindStandoffBehavior(member);
		if (other && other->m_fActive && other->GetStandoffGoal() == GetStandoffGoal())
			other->SetActive(false);
	}
}

void CAI_StandoffBehavior::GatherConditions()
{
	CAI_BaseNPC* npc = GetOuter();
	// The player's movement is watched only while no cover window is open. The first pass sets a
	// mark; once the player is more than 60 units from it, the window opens and the mark is
	// cleared.
	if (!m_TimeForceCoverHint.IsRunning() || m_TimeForceCoverHint.Expired())
	{
		if (CBaseEntity* player = GetPlayerAsBattleline())
		{
			if (!m_PlayerMoveMonitor.IsMarkSet())
				m_PlayerMoveMonitor.SetMark(player, BATTLE_LINE_MOVE_TOLERANCE);
			else if (m_PlayerMoveMonitor.TargetMoved(player))
			{
				OnChangeTacticalConstraints();
				m_PlayerMoveMonitor.ClearMark();
			}
		}
	}
	if (m_fForceNewEnemy)
	{
		// SelectPeekSchedule waits for this timer, so restarting it keeps the NPC from dropping
		// one enemy after another in quick succession.
		m_TimePreventForceNewEnemy.Reset();
		npc->SetEnemy(nullptr);
	}
	BaseClass::GatherConditions();
	// Cleared only after the base class has gathered, so the flag is still up during that call.
	m_fForceNewEnemy = false;
	// CheckAbandon only ever sets the condition, so an old one must go first; an enemy seen again
	// then counts as present.
	ClearCondition(COND_ABANDON_TIME_EXPIRED);
	CheckAbandon();
}

namespace
{
// Gives 0 to 99, or 0 when there is no random source, which passes each "less than" test made with
// it.
int Percent() { return enginerandom ? enginerandom->RandomInt(0, 99) : 0; }
constexpr int CAP_WEAPON_RANGE_ATTACK1 = 0x2000;
} // namespace

// Only the waiting time is lifted. The NPC keeps its hint and any lock on it.
void CAI_StandoffBehavior::FreeHintNow()
{
	if (CAI_Hint* hint = GetOuter()->GetHintNode())
		hint->m_flNextUseTime = Now();
}

int CAI_StandoffBehavior::SelectReloadOrFlinchSchedule()
{
	CAI_BaseNPC* npc = GetOuter();
	if (npc->HasCondition(COND_LOW_PRIMARY_AMMO) || npc->HasCondition(COND_NO_PRIMARY_AMMO))
	{
		// Without cover on reload the NPC reloads where it stands, and the cover step is not
		// reached in this selection.
		if (!m_params.fCoverOnReload)
			return SCHED_RELOAD;
		npc->SpeakSentence(1002);
		return SCHED_HIDE_AND_RELOAD;
	}
	if (npc->HasCondition(COND_LIGHT_DAMAGE) && Percent() <= m_params.oddsCover && npc->GetEnemy())
	{
		FreeHintNow();
		// Cutting the burst to one shot brings the rest forward, and with it the move to cover in
		// SelectCoverSchedule. During a rest there is nothing to cut. The function still returns
		// no schedule, so being hit only steers later choices.
		if (!npc->GetShotRegulator().IsInRestInterval())
			npc->GetShotRegulator().SetBurstShotsRemaining(1);
	}
	return SCHED_NONE;
}

int CAI_StandoffBehavior::SelectCoverSchedule()
{
	CAI_BaseNPC* npc = GetOuter();
	if (m_fTakeCover)
	{
		// The request is used up even when there is no enemy to hide from.
		m_fTakeCover = false;
		if (npc->GetEnemy())
		{
			npc->SpeakSentence(1003);
			return SCHED_TAKE_COVER_FROM_ENEMY;
		}
		return SCHED_NONE;
	}
	// A burst in progress keeps the NPC out of cover; hiding belongs to the rests between bursts.
	if (!npc->GetShotRegulator().IsInRestInterval())
		return SCHED_NONE;
	CAI_Hint* hint = npc->GetHintNode();
	// Taken from the hint held now, before the new search. A crouch set here is what later lets
	// SelectPeekSchedule raise the NPC to peek.
	m_posture = hint && hint->HintType() == HINT_TACTICAL_COVER_LOW ? AIP_CROUCHING : AIP_STANDING;
	// Four times in five the present hint becomes usable again at once.
	if (Percent() < 80)
		FreeHintNow();
	return SCHED_TAKE_COVER_FROM_ENEMY;
}

// Runs in two stages while the enemy is hidden. A crouching NPC first rises to peek; if it still
// sees nothing while peeking and the timer has run out, it asks for another enemy, which the next
// GatherConditions acts on.
int CAI_StandoffBehavior::SelectPeekSchedule()
{
	if (!GetOuter()->HasCondition(COND_ENEMY_OCCLUDED))
		return SCHED_NONE;
	if (m_posture == AIP_CROUCHING)
	{
		GetOuter()->SpeakSentence(1004);
		m_posture = AIP_PEEKING;
		return SCHED_STANDOFF;
	}
	if (m_posture == AIP_PEEKING && m_TimePreventForceNewEnemy.Expired())
		m_fForceNewEnemy = true;
	return SCHED_NONE;
}

int CAI_StandoffBehavior::SelectAimSchedule()
{
	CAI_BaseNPC* npc = GetOuter();
	if (m_posture != AIP_STANDING && m_posture != AIP_PEEKING)
		return SCHED_NONE;
	if (npc->HasCondition(COND_CAN_RANGE_ATTACK1) || npc->HasCondition(COND_CAN_MELEE_ATTACK1) ||
		!npc->HasCondition(COND_TOO_FAR_TO_ATTACK))
		return SCHED_NONE;
	CBaseCombatWeapon* weapon = npc->GetActiveWeapon();
	if (!weapon || !(weapon->CapabilitiesGet() & CAP_WEAPON_RANGE_ATTACK1))
		return SCHED_NONE;
	if (npc->HasCondition(COND_ENEMY_OCCLUDED) && Percent() >= 50)
		return SCHED_NONE;
	return SCHED_RANGE_ATTACK1;
}

int CAI_StandoffBehavior::SelectSchedule()
{
	if (GetOuter()->GetState() == NPC_STATE_COMBAT)
	{
		// The first step that yields a schedule wins, so the order is the priority: reloading,
		// cover, peeking, attack. The damage check must precede cover, because it may change the
		// burst that the cover step looks at.
		int schedule = SelectReloadOrFlinchSchedule();
		if (schedule == SCHED_NONE)
			schedule = SelectCoverSchedule();
		if (schedule == SCHED_NONE)
			schedule = SelectPeekSchedule();
		if (schedule == SCHED_NONE)
			schedule = SelectScheduleAttack();
		if (schedule != SCHED_NONE)
			return schedule;
	}
	// Outside combat, or when no step applies, the choice goes back over the bridge.
	return m_pBackBridge->BackBridge_SelectSchedule();
}

bool CAI_StandoffBehavior::IsNodeValidForHintGroup(const Vector& position, CAI_Hint* hint)
{
	if (!BaseClass::IsNodeValidForHintGroup(position, hint))
		return false;
	// Running from a danger sound, any cover will do.
	if (GetOuter()->IsCurSchedule(SCHED_TAKE_COVER_FROM_BEST_SOUND) || m_fIgnoreFronts)
		return true;
	// Keeps cover searches behind the fronts. StartTask lifts this for its last attempt through
	// m_fIgnoreFronts.
	return IsBehindBattleLines(position);
}

bool CAI_StandoffBehavior::IsHintGroupMatch(const Vector& position, CAI_Node* node, CAI_Hint* hint)
{
	if (!BaseClass::IsHintGroupMatch(position, node, hint))
		return false;
	return m_fIgnoreFronts || IsBehindBattleLines(position);
}

// Replaces the base class's cover search only when a constraint changed within the last 8 seconds
// or the random 8 to 16 second timer has run out. Otherwise, and with fStayAtCover, the base class
// does the task. The own search looks near the standoff's goal first, then behind the fronts, then
// anywhere.
void CAI_StandoffBehavior::StartTask(const ScheduleTask* task)
{
	if (task->iTask != TASK_FIND_COVER_FROM_ENEMY || m_params.fStayAtCover)
	{
		BaseClass::StartTask(task);
		return;
	}
	CAI_BaseNPC* npc = GetOuter();
	if (m_TimeForceCoverHint.Expired() || !m_TimeForceCoverHint.IsRunning())
	{
		if (!m_RandomCoverChangeTimer.Expired())
		{
			BaseClass::StartTask(task);
			return;
		}
	}
	// Closes the window before searching, so each constraint change pays for one search. A failed
	// search also uses it up, and the next attempt goes to the base class until a timer or a new
	// change allows another.
	m_TimeForceCoverHint.Stop();
	m_TimeForceCoverHint.Force();
	m_RandomCoverChangeTimer.Set(8.0f, 16.0f);
	CBaseEntity* player = GetPlayerAsBattleline();
	if (player)
		m_PlayerMoveMonitor.SetMark(player, BATTLE_LINE_MOVE_TOLERANCE);

	// Without an enemy the NPC's own position stands in as the threat.
	CBaseEntity* threat = npc->GetEnemy() ? npc->GetEnemy() : npc;
	const Vector threatPos = threat->GetAbsOrigin();
	const Vector threatEyes = threat->EyePosition();
	const Vector goal = GetStandoffGoalPosition();
	CAI_TacticalServices* tactics = npc->GetTacticalServices();
	Vector cover;
	bool found = false;
	// The search near the goal is skipped about half the time, but only if the goal is the player
	// and not an explicit position.
	const bool nearGoal = !(player && !HasStandoffGoalPosition() && (enginerandom ? enginerandom->RandomInt(1, 100) : 1) <= 50);
	if (nearGoal)
		found = tactics->FindCoverPos(goal, threatPos, threatEyes, 0.0f, 180.0f, &cover) ||
				tactics->FindCoverPos(goal, threatPos, threatEyes, 179.9f, 480.0f, &cover);
	for (int pass = 0; !found && pass < 2; ++pass)
	{
		// The second pass takes cover wherever it is, fronts or not.
		m_fIgnoreFronts = pass == 1;
		found = tactics->FindCoverPos(threatPos, threatEyes, 0.0f, npc->CoverRadius(), &cover) ||
				tactics->FindLateralCover(threatEyes, 0.0f, &cover);
	}
	// Must be reset before leaving, or later cover and hint checks would go on ignoring the
	// fronts.
	m_fIgnoreFronts = false;
	if (!found)
	{
		npc->TaskFail(FAIL_NO_COVER);
		return;
	}
	npc->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_COVER, cover, ACT_RUN, -2.0f, 0));
	npc->SetMoveWaitFinished(Now() + task->flTaskData);
	npc->TaskComplete();
}

void CAI_StandoffBehavior::AddCustomInterruptConditions()
{
	// Going for cover is not to be broken off by the enemy it is cover from.
	if (GetOuter()->IsCurSchedule(SCHED_TAKE_COVER_FROM_ENEMY))
		GetOuter()->ClearCustomInterruptCondition(COND_NEW_ENEMY);
}

int CAI_StandoffBehavior::TranslateSchedule(int scheduleType)
{
	// Chasing would carry the NPC out past its fronts, so it looks for a firing position instead.
	if (scheduleType == SCHED_CHASE_ENEMY)
		return SCHED_ESTABLISH_LINE_OF_FIRE;
	return BaseClass::TranslateSchedule(scheduleType);
}

void CAI_StandoffBehavior::PrescheduleThink()
{
	QV_PROFILE_BUDGET("CAI_StandoffBehavior::PrescheduleThink", "NPCs");
	if (!ai_drawbattlelines.GetBool())
		return;
	for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, "ai_battle_line"); entity;
		 entity = gEntList.FindEntityByClassname(entity, "ai_battle_line"))
	{
		if (!static_cast<CAI_BattleLine*>(entity)->m_fActive)
			continue;
		// Each active line shows as a green upright 128 units tall, centred on its origin.
		const Vector origin = entity->GetAbsOrigin();
		DebugOverlay_Line(origin - Vector(0, 0, 64), origin + Vector(0, 0, 64), 0, 255, 0, false, 0.1f);
	}
}

// Gives the first standoff behavior the NPC carries, or null if it has none or the NPC itself is
// null.
CAI_StandoffBehavior* FindStandoffBehavior(CAI_BaseNPC* npc)
{
	CAI_BehaviorBase** behaviors = npc ? npc->AccessBehaviors() : nullptr;
	for (int i = 0; behaviors && i < npc->NumBehaviors(); ++i)
	{
		if (auto* standoff = dynamic_cast<CAI_StandoffBehavior*>(behaviors[i]))
			return standoff;
	}
	return nullptr;
}

// --- ai_goal_standoff ---------------------------------------------------------------------

DATA_BEGIN(CAI_StandoffGoal)
DATA_KEYFIELD(m_aggressiveness, FIELD_INTEGER, "Aggressiveness")
DATA_KEYFIELD(m_HintChangeReaction, FIELD_INTEGER, "HintGroupChangeReaction")
DATA_KEYFIELD(m_fPlayerIsBattleline, FIELD_BOOLEAN, "PlayerBattleline")
DATA_KEYFIELD(m_fStayAtCover, FIELD_BOOLEAN, "StayAtCover")
DATA_KEYFIELD(m_bAbandonIfEnemyHides, FIELD_BOOLEAN, "AbandonIfEnemyHides")
DATA_EMBEDDED(m_customParams)
DATA_KEYFIELD_NOT_SAVED(m_customParams.fCoverOnReload, FIELD_BOOLEAN, "CustomCoverOnReload")
DATA_KEYFIELD_NOT_SAVED(m_customParams.minTimeShots, FIELD_FLOAT, "CustomMinTimeShots")
DATA_KEYFIELD_NOT_SAVED(m_customParams.maxTimeShots, FIELD_FLOAT, "CustomMaxTimeShots")
DATA_KEYFIELD_NOT_SAVED(m_customParams.minShots, FIELD_INTEGER, "CustomMinShots")
DATA_KEYFIELD_NOT_SAVED(m_customParams.maxShots, FIELD_INTEGER, "CustomMaxShots")
DATA_KEYFIELD_NOT_SAVED(m_customParams.oddsCover, FIELD_INTEGER, "CustomOddsCover")
DATA_INPUTFUNC(FIELD_INTEGER, "SetAggressiveness", InputSetAggressiveness)
DATA_END()

QV_ENTITY_FACTORY(ai_goal_standoff, CAI_StandoffGoal);

CAI_StandoffGoal::CAI_StandoffGoal() = default;

void CAI_StandoffGoal::ValidateAggressiveness()
{
	// 0 to 4 choose a built-in set and 5 the custom one. Anything else is reported and moved to a
	// built-in end, so -2 becomes 0 and 9 becomes 4, not the custom set.
	if (m_aggressiveness < 0 || m_aggressiveness > 5)
	{
		Msg("Invalid aggressiveness value %d\n", m_aggressiveness);
		m_aggressiveness = m_aggressiveness < 0 ? 0 : 4;
	}
}

AI_StandoffParams_t CAI_StandoffGoal::ParamsForActors() const
{
	AI_StandoffParams_t params = m_aggressiveness == 5 ? m_customParams : AI_BuiltInStandoffParams(m_aggressiveness);
	params.hintChangeReaction = m_HintChangeReaction;
	params.fStayAtCover = m_fStayAtCover;
	params.fPlayerIsBattleline = m_fPlayerIsBattleline;
	// A limit of zero is what CheckAbandon takes as never giving up.
	if (!m_bAbandonIfEnemyHides)
		params.flAbandonTimeLimit = 0.0f;
	return params;
}

void CAI_StandoffGoal::Apply(CAI_BaseNPC* npc)
{
	CAI_StandoffBehavior* standoff = FindStandoffBehavior(npc);
	if (!standoff)
		return;
	// The parameters must be in place first, since OnChangeTacticalConstraints decides by the
	// reaction they contain.
	standoff->SetParameters(ParamsForActors(), this);
	standoff->OnChangeTacticalConstraints();
	// The schedule is cleared only if the standoff chose it; another behavior's schedule is left
	// to run.
	if (npc->GetRunningBehavior() == standoff)
		npc->ClearSchedule();
}

void CAI_StandoffGoal::InputActivate(InputData& data)
{
	// Done before the base class acts, so actors enabled by this input get parameters from a valid
	// level.
	ValidateAggressiveness();
	BaseClass::InputActivate(data);
}

void CAI_StandoffGoal::InputDeactivate(InputData& data)
{
	ValidateAggressiveness();
	BaseClass::InputDeactivate(data);
}

void CAI_StandoffGoal::EnableGoal(CAI_BaseNPC* npc)
{
	CAI_StandoffBehavior* standoff = FindStandoffBehavior(npc);
	if (!standoff)
		return;
	// An actor that is already active still receives the new parameters below.
	if (!standoff->IsActive())
		standoff->SetActive(true);
	Apply(npc);
}

void CAI_StandoffGoal::DisableGoal(CAI_BaseNPC* npc)
{
	CAI_StandoffBehavior* standoff = FindStandoffBehavior(npc);
	if (!standoff)
		return;
	if (standoff->IsActive())
		standoff->SetActive(false);
	Apply(npc);
}

void CAI_StandoffGoal::InputSetAggressiveness(InputData& data)
{
	// A value that isn't an integer counts as 0, the least aggressive set.
	m_aggressiveness = data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
	ValidateAggressiveness();
	for (int i = 0; i < NumActors(); ++i)
		Apply(GetActor(i));
}

// --- ai_battle_line -----------------------------------------------------------------------

DATA_BEGIN(CAI_BattleLine)
DATA_KEYFIELD(m_iszActor, FIELD_STRING, "Actor")
DATA_KEYFIELD(m_fActive, FIELD_BOOLEAN, "Active")
DATA_KEYFIELD(m_fStrict, FIELD_BOOLEAN, "Strict")
DATA_EMBEDDED(m_SelfMoveMonitor)
DATA_INPUTFUNC(FIELD_VOID, "Activate", InputActivate)
DATA_INPUTFUNC(FIELD_VOID, "Deactivate", InputDeactivate)
DATA_THINKFUNC(MovementThink)
DATA_END()

QV_ENTITY_FACTORY(ai_battle_line, CAI_BattleLine);

void CAI_BattleLine::Spawn()
{
	// An inactive line doesn't think; InputActivate starts the thinking and sets the mark later.
	if (!m_fActive)
		return;
	SetThink(&CAI_BattleLine::MovementThink);
	SetNextThink(Now() + 0.3f);
	m_SelfMoveMonitor.SetMark(this, BATTLE_LINE_MOVE_TOLERANCE);
}

void CAI_BattleLine::InputActivate(InputData&)
{
	// Activating twice would otherwise send the NPCs looking for new cover without cause.
	if (m_fActive)
		return;
	m_fActive = true;
	Notify();
	SetThink(&CAI_BattleLine::MovementThink);
	SetNextThink(Now() + 0.3f);
	m_SelfMoveMonitor.SetMark(this, BATTLE_LINE_MOVE_TOLERANCE);
}

void CAI_BattleLine::InputDeactivate(InputData&)
{
	if (!m_fActive)
		return;
	m_fActive = false;
	Notify();
	SetThink(nullptr);
}

void CAI_BattleLine::UpdateOnRemove()
{
	// Removing an active line counts as switching it off, so the NPCs held by it learn that their
	// limits have changed.
	if (m_fActive)
	{
		m_fActive = false;
		Notify();
	}
	BaseClass::UpdateOnRemove();
}

void CAI_BattleLine::MovementThink()
{
	if (m_SelfMoveMonitor.TargetMoved(this))
	{
		Notify();
		// The mark moves only after a report, so slow drift adds up until it exceeds 60 units from
		// the last reported place.
		m_SelfMoveMonitor.SetMark(this, BATTLE_LINE_MOVE_TOLERANCE);
	}
	SetNextThink(Now() + 0.3f);
}

// The one "Actor" key can name an NPC, a class or a squad, and any match is enough.
bool CAI_BattleLine::Affects(CAI_BaseNPC* npc) const
{
	const char* actor = STRING(m_iszActor);
	return Q_strcasecmp(actor, STRING(npc->GetEntityName())) == 0 || npc->NameMatches(actor) ||
		   Q_strcasecmp(actor, npc->GetClassname()) == 0 || npc->ClassMatches(actor) ||
		   (npc->GetSquad() && Q_strcasecmp(actor, npc->GetSquadName()) == 0);
}

// Reaches the NPCs this line affects that carry a standoff behavior. Whether one then moves
// depends on its own hint change reaction.
void CAI_BattleLine::Notify()
{
	for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
	{
		if (!Affects(npc))
			continue;
		if (CAI_StandoffBehavior* standoff = FindStandoffBehavior(npc))
			standoff->OnChangeTacticalConstraints();
	}
}
