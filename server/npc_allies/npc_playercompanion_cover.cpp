// How companions keep clear of hazards on the way (fires, armed mines, the
// spot an incoming shell will land), what they make a route cost under mortar
// or sniper fire, and how they judge cover when several enemies watch at once.
#include <algorithm>
#include <cmath>
#include <vector>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_memory.h"
#include "server/animation/relationships.h"
#include "server/entry/engine_interfaces.h"
#include "server/ai_navigation/ai_localnavigator.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_tacticalservices.h"
#include "server/effects/fire.h"
#include "server/effects/soundent.h"
#include "server/entity/entitylist.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/npc_allies/npc_playercompanion.h"
#include "server/weapons/bounce_bomb.h"

namespace
{
// Must equal CNPC_PlayerCompanion::CLASS_VITAL_ALLY; GatherThreatsForCover compares Classify()
// with it to decide who weighs several enemies.
constexpr int CLASS_PLAYER_ALLY_VITAL = 3;
constexpr float HAZARD_RANGE = 216.0f;
constexpr float MINE_AVOID_RADIUS = 80.0f;
constexpr int OBSTACLE_PRIORITY = 1;
// Compared with Now() minus the time last seen: an enemy seen 8 ago still counts as a threat, one
// seen 12 ago does not.
constexpr float RECENT_THREAT_TIME = 10.0f;
constexpr float NEVER_SEEN = -99999.0f;

enum CoverMode
{
	COVER_NORMAL = 0,
	COVER_TURRET = 1,		// a spot the enemy does not look at counts as cover
	COVER_DANGER_SOUND = 2, // cover is judged against the best danger sound
};

// One cover search at a time, on the main thread: who searches, against which threats, how.
struct CoverSearch
{
	// Borrowed records from the searcher's enemy memory; SearchAgainstThreats clears the list so
	// that no pointer outlives the search.
	std::vector<AI_EnemyInfo_t*> threats;
	// While set, CanSeeFrom tests a spot against the whole list instead of the one viewpoint it
	// was given.
	bool multiThreat = false;
	int mode = COVER_NORMAL;
	CNPC_PlayerCompanion* searcher = nullptr;
};
// Shared by all companions, so each search must fill it through GatherThreatsForCover and leave it
// reset; a leftover mode would change the next companion's cover tests.
CoverSearch g_Cover;

// An incoming shell: the mortar context alone among the context bits from 20 up.
bool IsMortarSound(const CSound* sound)
{
	return (sound->SoundType() & ~0xFFFFF) == SOUND_CONTEXT_MORTAR;
}

float PlayercompanionCoverHorizontalDist(const Vector& a, const Vector& b)
{
	const float dx = a.x - b.x;
	const float dy = a.y - b.y;
	return std::sqrt(dx * dx + dy * dy);
}

// Whether two points lie on the same side of the observer, seen from above.
bool SameSide(const Vector& observer, const Vector& a, const Vector& b)
{
	Vector toA(a.x - observer.x, a.y - observer.y, 0.0f);
	Vector toB(b.x - observer.x, b.y - observer.y, 0.0f);
	NormalizeVector(toA);
	NormalizeVector(toB);
	// A positive dot product means the two directions are less than 90 degrees apart. From (0,0),
	// the points (100,0) and (50,200) are on the same side; (100,0) and (-50,200) are not.
	return DotProduct(toA, toB) > 0.0f;
}

// Seen clearly from the companion's centre: the line starts in the open and reaches the hazard.
bool HazardInSight(CBaseEntity* self, CBaseEntity* hazard, const Vector& centre, unsigned int mask)
{
	TraceResult trace;
	// The hazard is the entity the trace ignores, so its own body does not stop the line short of
	// its centre.
	UTIL_TraceLine(self->WorldSpaceCenter(), centre, mask, hazard, 0, &trace);
	return !trace.startsolid && trace.fraction >= 1.0f;
}

Vector ThreatEyes(const AI_EnemyInfo_t* threat)
{
	CBaseEntity* entity = threat->hEnemy.Get();
	// Built from where the enemy was last known to be, not from where it stands now. A record
	// whose entity is gone gives the bare location.
	return threat->vLastKnownLocation + (entity ? entity->GetViewOffset() : Vector(0, 0, 0));
}

// The threats a cover search sees first.
bool ComesFirst(const AI_EnemyInfo_t* a, const AI_EnemyInfo_t* b)
{
	CBaseEntity* first = a->hEnemy.Get();
	CBaseEntity* second = b->hEnemy.Get();
	// Records whose entity is gone sort last.
	if (!first != !second)
		return first != nullptr;
	// The searcher's current enemy leads the list, then mortar crews and snipers. CanSeeFrom
	// relies on this when it stops early.
	CBaseEntity* current = g_Cover.searcher ? g_Cover.searcher->GetEnemy() : nullptr;
	if ((first == current) != (second == current))
		return first == current;
	const bool firstDeadly = IsManningMortar(first) || IsProtoSniper(first);
	const bool secondDeadly = IsManningMortar(second) || IsProtoSniper(second);
	if (firstDeadly != secondDeadly)
		return firstDeadly;
	auto lastContact = [](const AI_EnemyInfo_t* t)
	{
		// A zero time means no sighting, so it is pushed far into the past and any later damage
		// time decides instead.
		const float seen = t->timeLastSeen > 0.0f ? t->timeLastSeen : NEVER_SEEN;
		return std::max(seen, t->timeLastReceivedDamageFrom);
	};
	if (lastContact(a) != lastContact(b))
		return lastContact(a) < lastContact(b);
	// Returning false both ways makes the two equal, and the stable sort then keeps them in memory
	// order.
	if (!g_Cover.searcher || !first || !second)
		return false;
	const Vector& from = g_Cover.searcher->GetAbsOrigin();
	return (first->GetAbsOrigin() - from).LengthSqr() < (second->GetAbsOrigin() - from).LengthSqr();
}

// Runs a cover search the companion's way: against every listed threat first, then against the one.
template <typename Search> bool SearchAgainstThreats(Search search)
{
	bool found = search();
	// If no spot hides from the whole list, the same search runs again with the list switched off.
	// A search that was never multi-threat is not repeated, as nothing would differ.
	if (g_Cover.multiThreat)
	{
		g_Cover.multiThreat = false;
		if (!found)
			found = search();
	}
	g_Cover.mode = COVER_NORMAL;
	g_Cover.threats.clear();
	g_Cover.searcher = nullptr;
	return found;
}
} // namespace

// The order depends on g_Cover.searcher: without one, the current enemy and the distance play no
// part.
bool CNPC_PlayerCompanion::CompareThreats(const AI_EnemyInfo_t* a, const AI_EnemyInfo_t* b) { return ComesFirst(a, b); }

void CNPC_PlayerCompanion::KeepSnipersAndMortarsInMind()
{
	if (CAI_Enemies* enemies = GetEnemies())
	{
		CAI_Enemies::Iterator it;
		for (AI_EnemyInfo_t* record = enemies->GetFirst(&it); record; record = enemies->GetNext(&it))
		{
			CBaseEntity* entity = record->hEnemy.Get();
			if (!entity || !(IsManningMortar(entity) || IsProtoSniper(entity)))
				continue;
			const int disposition = GetRelationshipDisposition(entity);
			if (disposition == D_HT || disposition == D_FR)
			{
				// The disposition is asked first, so a crew or sniper the companion neither hates
				// nor fears keeps its ordinary record.
				record->bUnforgettable = true;
				record->bEludedMe = false;
			}
		}
	}
	CBaseEntity* enemy = GetEnemy();
	// MovementCost reads this flag for its discount; having no enemy clears it.
	m_bEnemyIsSniperOrMortar = enemy && (IsManningMortar(enemy) || IsProtoSniper(enemy));
}

// --- hazards and route costs ---------------------------------------------------------------------

bool CNPC_PlayerCompanion::ShouldAvoidHazards(int moveType)
{
	const bool answer = BaseClass::ShouldAvoidHazards(moveType);
	CAI_LocalNavigator* local = GetLocalNavigator();
	if (!local || !GetNavigator() || !GetNavigator()->IsGoalActive())
		return answer;
	if (IsCurSchedule(SCHED_TAKE_COVER_FROM_BEST_SOUND))
		if (CSound* sound = GetBestSound(SOUND_DANGER); sound && IsMortarSound(sound))
			local->AddObstacle(sound->GetSoundOrigin(), PlayercompanionCoverHorizontalDist(GetAbsOrigin(), sound->GetSoundOrigin()) * 0.5f,
							   OBSTACLE_PRIORITY);

	const Vector& origin = GetAbsOrigin();
	for (CBaseEntity* fire = nullptr; (fire = gEntList.FindEntityByClassnameWithin(fire, "env_fire", origin, HAZARD_RANGE));)
	{
		Vector mins, maxs;
		if (!FireSystem_GetFireDamageBox(fire, mins, maxs) || !HazardInSight(this, fire, fire->WorldSpaceCenter(), 0x4003))
			continue;
		// Only the x extent is measured. A damage box 100 wide gives a half width of 50 and a
		// radius of 50 * 0.707 + 6, about 41.
		const float width = (maxs.x - mins.x) * 0.5f;
		local->AddObstacle(fire->GetAbsOrigin(), width * 0.707f + 6.0f, OBSTACLE_PRIORITY);
	}
	for (CBaseEntity* entity = nullptr;
		 (entity = gEntList.FindEntityByClassnameWithin(entity, "combine_mine", origin, HAZARD_RANGE));)
	{
		auto* mine = dynamic_cast<CBounceBomb*>(entity);
		// Mines that are not awake and mines the player placed add no obstacle.
		if (!mine || !mine->m_bAwake || mine->m_bPlacedByPlayer ||
			!HazardInSight(this, mine, mine->WorldSpaceCenter(), 0x4081))
			continue;
		local->AddObstacle(mine->GetAbsOrigin(), MINE_AVOID_RADIUS, OBSTACLE_PRIORITY);
	}
	// The obstacles go to the local navigator as a side effect; the answer is still the base
	// class's.
	return answer;
}

bool CNPC_PlayerCompanion::MovementCost(int moveKinds, const Vector& start, const Vector& end, float* cost)
{
	bool changed = BaseClass::MovementCost(moveKinds, start, end, cost);
	// An exact comparison: a query that combines ground movement with another kind keeps the base
	// cost.
	if (moveKinds != bits_CAP_MOVE_GROUND_BIT)
		return changed;
	if (IsCurSchedule(SCHED_TAKE_COVER_FROM_BEST_SOUND))
	{
		CSound* sound = GetBestSound(SOUND_DANGER);
		// A way toward where the danger lands costs more.
		if (sound && (sound->SoundType() & (SOUND_CONTEXT_COWER | SOUND_CONTEXT_MORTAR)) &&
			SameSide(GetAbsOrigin(), end, sound->GetSoundReactOrigin()))
		{
			*cost *= 1.5f;
			changed = true;
		}
	}
	// Under a sniper or a mortar, a way the enemy cannot see is the way to go.
	if (m_bEnemyIsSniperOrMortar && GetEnemy() && BaseClass::CanSeeFrom(GetEnemy()->EyePosition(), end))
	{
		*cost *= 0.1f;
		// CanSeeFrom returns true when the spot is hidden, despite its name, so hidden ground gets
		// the discount. Both factors can apply: a cost of 100 becomes 150 toward the danger, then
		// 15 if the enemy cannot see the end point.
		changed = true;
	}
	return changed;
}

// --- cover against several threats ---------------------------------------------------------------

void CNPC_PlayerCompanion::GatherThreatsForCover(CBaseEntity* threat)
{
	// Set before the early returns below, so a search against a lone turret still uses the turret
	// rule.
	if (threat && IsTurretEntity(threat))
		g_Cover.mode = COVER_TURRET;
	g_Cover.multiThreat = false;
	g_Cover.searcher = this;
	g_Cover.threats.clear();
	CBaseEntity* enemy = GetEnemy();
	if (!(Classify() == CLASS_PLAYER_ALLY_VITAL || IsInPlayerSquad()) || !enemy || !GetEnemies())
		return;
	// No threat means the search is from a sound, and then even a single remembered enemy must be
	// hidden from. When an entity is given, the list matters only if memory holds at least two
	// enemies.
	if (!threat)
		g_Cover.multiThreat = true;
	else if (GetEnemies()->NumEnemies() < 2)
		return;
	CAI_Enemies::Iterator it;
	for (AI_EnemyInfo_t* record = GetEnemies()->GetFirst(&it); record; record = GetEnemies()->GetNext(&it))
	{
		CBaseEntity* entity = record->hEnemy.Get();
		if (!entity)
			continue;
		// The current enemy is listed however long ago it was seen, but does not by itself turn on
		// the multi-threat test.
		if (entity == enemy)
			g_Cover.threats.push_back(record);
		else if (record->timeAtFirstHand > 0.0f && Now() - record->timeLastSeen <= RECENT_THREAT_TIME)
		{
			g_Cover.threats.push_back(record);
			g_Cover.multiThreat = true;
		}
	}
	// An empty list must switch the test off, or CanSeeFrom would find no objection and could
	// accept every spot.
	if (g_Cover.threats.empty())
		g_Cover.multiThreat = false;
	else if (g_Cover.multiThreat && g_Cover.threats.size() > 1)
		std::stable_sort(g_Cover.threats.begin(), g_Cover.threats.end(), CompareThreats);
}

bool CNPC_PlayerCompanion::IsHiddenFromEnemy(const Vector& point, CBaseEntity* enemy)
{
	auto* watcher = dynamic_cast<CBaseCombatCharacter*>(enemy);
	// Out of the enemy's view cone is enough here, even with a clear line to it, but not within 48
	// units of its eyes. An enemy that is no combat character has no cone to test, so distance
	// alone decides.
	return (point - enemy->EyePosition()).Length() > 48.0f && !(watcher && watcher->FInViewCone(point));
}

// True means that "to" is hidden from "from", so the cover searches take true as a good spot.
bool CNPC_PlayerCompanion::CanSeeFrom(const Vector& from, const Vector& to)
{
	CBaseEntity* enemy = GetEnemy();
	if (g_Cover.multiThreat)
	{
		// Each tested threat must be blind to the spot; the test itself is the single-threat one.
		g_Cover.multiThreat = false;
		bool allBlind = true;
		for (size_t i = 0; i < g_Cover.threats.size() && allBlind; ++i)
		{
			CBaseEntity* threat = g_Cover.threats[i]->hEnemy.Get();
			// The first two threats are always tested. After them, the first ordinary enemy ends
			// the loop; the sort has already put the current enemy, crews and snipers ahead of it.
			if (i >= 2 && threat != enemy && !IsManningMortar(threat) && !IsProtoSniper(threat))
				break;
			allBlind = CanSeeFrom(ThreatEyes(g_Cover.threats[i]), to);
		}
		// Cleared above so that the nested calls do not enter this block again; set back because
		// one search tests many spots.
		g_Cover.multiThreat = true;
		if (!allBlind)
			return false;
		// When the question was asked from the enemy's own eyes, the list has settled it and no
		// further test is made.
		if (g_Cover.mode != COVER_DANGER_SOUND && enemy && (from - enemy->EyePosition()).Length() <= 1.0f)
			return true;
	}
	if (g_Cover.mode == COVER_TURRET && enemy && IsHiddenFromEnemy(to, enemy))
		return true;
	if (g_Cover.mode == COVER_DANGER_SOUND)
		if (CSound* sound = GetBestSound(SOUND_DANGER))
		{
			// A spot on the danger's side of the companion is refused outright. On the other side,
			// with a volume of 300, a spot 350 away is accepted without a line test, while one 200
			// away still needs the base class's test.
			if (SameSide(GetAbsOrigin(), to, from))
				return false;
			if (PlayercompanionCoverHorizontalDist(to, from) > float(sound->Volume()))
				return true;
		}
	return BaseClass::CanSeeFrom(from, to);
}

bool CNPC_PlayerCompanion::IsMovingToHintWithEnemy()
{
	if (GetNavigator()->GetGoalType() != GOALTYPE_COVER || !IsTurretEntity(GetEnemy()))
		return BaseClass::IsMovingToHintWithEnemy();
	// The turret rule applies only during this base call, so that a spot chosen out of the
	// turret's view is judged by the same rule on the way there.
	g_Cover.mode = COVER_TURRET;
	const bool answer = BaseClass::IsMovingToHintWithEnemy();
	g_Cover.mode = COVER_NORMAL;
	return answer;
}

bool CNPC_PlayerCompanion::FindCoverFromEntity(CBaseEntity* entity, float minDistance, float maxDistance,
											   Vector* result)
{
	GatherThreatsForCover(entity);
	return SearchAgainstThreats([&] { return BaseClass::FindCoverFromEntity(entity, minDistance, maxDistance, result); });
}

bool CNPC_PlayerCompanion::FindLateralCover(const Vector& threatEyePos, float minDistance, Vector* result)
{
	// The eyes a lateral search hides from are the enemy's.
	GatherThreatsForCover(GetEnemy());
	return SearchAgainstThreats([&] { return BaseClass::FindLateralCover(threatEyePos, minDistance, result); });
}

bool CNPC_PlayerCompanion::FindCoverFromSound(CSound* sound, Vector* result)
{
	// Passing no threat skips the turret rule and makes the enemies in memory count as well as the
	// sound.
	GatherThreatsForCover(nullptr);
	// A null sound is not treated as a mortar and goes on to the base class.
	const bool mortar = sound && IsMortarSound(sound);
	return SearchAgainstThreats(
		[&]
		{
			return mortar ? FindCoverFromSoundPosition(sound, result) : BaseClass::FindCoverFromSound(sound, result);
		});
}

bool CNPC_PlayerCompanion::FindCoverFromSoundPosition(CSound* sound, Vector* result)
{
	// Saved and put back because SearchAgainstThreats may run this search a second time and resets
	// the mode only at the end.
	const int mode = g_Cover.mode;
	g_Cover.mode = COVER_DANGER_SOUND;
	const Vector& origin = sound->GetSoundOrigin();
	CAI_TacticalServices* tactics = GetTacticalServices();
	// The sound's origin stands in for both the threat's position and its eyes. A sidestep is
	// tried first, and the wider search out to CoverRadius() runs only if that fails.
	const bool found = tactics && (tactics->FindLateralCover(origin, 0.0f, result) ||
								   tactics->FindCoverPos(origin, origin, 0.0f, CoverRadius(), result));
	g_Cover.mode = mode;
	return found;
}
