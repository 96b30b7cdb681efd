// The player's squad of citizens: who may join, recruiting every two seconds,
// the cap of four, lost followers, the squad's outputs and insignia, and use.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_squad.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/animation/baseanimating.h"
#include "server/entity/entitylist.h"
#include "server/entity/eventqueue.h"
#include "server/entry/createentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/npc_allies/npc_citizen.h"
#include "server/player/player.h"
#include "server/scenes/scenemanager.h"

// Keeps the player's squad staffed and answers the player's use of a citizen. Each citizen runs
// the evaluation from its think, but a shared timer lets one of them do the work for all: it
// releases followers who lost the player, gathers candidates, ranks them, cuts the list to the cap
// and has the newcomers join. Joining and leaving also put the map's follow goal aside and bring
// it back, and settling in copies the orders of the squad's first commandable member. Outputs and
// insignia hang on the change of squad itself, so they follow whichever path caused it.
ConVar npc_citizen_auto_player_squad("npc_citizen_auto_player_squad", "1");
ConVar npc_citizen_auto_player_squad_allow_use("npc_citizen_auto_player_squad_allow_use", "0");
ConVar npc_citizen_insignia("npc_citizen_insignia", "0");
ConVar npc_citizen_squad_marker("npc_citizen_squad_marker", "0");
ConVar ai_citizen_debug_commander("ai_citizen_debug_commander", "1");
ConVar g_ai_citizen_show_enemy("g_ai_citizen_show_enemy", "0");

namespace
{
bool SinglePlayerGame() { return g_engineGlobals && g_engineGlobals->maxClients == 1; }

// Paces recruiting for all citizens; -1 asks for an evaluation at the next think.
float PlayerSquadCheckTimer = -1.0f;

// The ranges are kept squared so that they compare directly with squared distances, without a
// square root: 240 units is 57600.
constexpr float CLOSE_TO_PLAYER_SQR = 240.0f * 240.0f;
constexpr float RECRUIT_RANGE_SQR = 432.0f * 432.0f;
constexpr float BROUGHT_ALONG_SQR = 576.0f * 576.0f;
constexpr float NEAR_SIGHT_SQR = 144.0f * 144.0f;
constexpr float LOST_HEIGHT = 196.0f;
constexpr float LOST_RANGE_SQR = 600.0f * 600.0f;
constexpr float LOST_AFTER = 20.0f;
constexpr int FL_NOTARGET_FLAG = 0x8000;
constexpr int DEBUG_COMMANDER_OVERLAY = 0x1000;

// Height is left out, so someone on the floor above counts as near; callers that care about height
// test it separately. From (0,0,0) to (3,4,100) the result is 25.
float HorizontalDistSqr(const Vector& a, const Vector& b)
{
	const float dx = a.x - b.x;
	const float dy = a.y - b.y;
	return dx * dx + dy * dy;
}

CAI_Squad* PlayerSquad() { return g_AI_SquadManager.FindSquad("player_squad"); }

// The squad must not be null.
int CountMembers(CAI_Squad* squad)
{
	int count = 0;
	int iterator = 0;
	for (CAI_BaseNPC* member = squad->GetFirstMember(&iterator); member; member = squad->GetNextMember(&iterator))
		++count;
	return count;
}

// One citizen under consideration. For a member the distance is 0 and squadIndex is its place in
// the squad; for a newcomer squadIndex is -1. The distance is squared and horizontal, measured to
// the player for those found directly and to the recruiter for those brought along.
struct SquadCandidate
{
	CNPC_Citizen* citizen;
	bool inSquad;
	float distance;
	int squadIndex;
};

// Medics, then the armed, then members (latest first), then newcomers, the farthest first: the cap keeps the
// front. Negative puts a first.
int CompareSquadCandidates(const SquadCandidate& a, const SquadCandidate& b)
{
	// Each test decides only when the two differ, so a later rule matters only on a tie in all
	// earlier ones.
	if (a.citizen->HasCommandSpawnFlag() != b.citizen->HasCommandSpawnFlag())
		return a.citizen->HasCommandSpawnFlag() ? -1 : 1;
	const bool armedA = a.citizen->GetActiveWeapon() != nullptr;
	const bool armedB = b.citizen->GetActiveWeapon() != nullptr;
	if (armedA != armedB)
		return armedA ? -1 : 1;
	// Membership ranks below being armed: an armed newcomer goes ahead of an unarmed member and
	// can cost that member its place.
	if (a.inSquad != b.inSquad)
		return a.inSquad ? -1 : 1;
	// With a at index 3 and b at index 1 this gives -2, so a, the later member, comes first.
	if (a.inSquad)
		return b.squadIndex - a.squadIndex;
	// Distances less than a unit apart count as equal.
	return static_cast<int>(b.distance - a.distance);
}

// The parameters are read, changed in one field and written back, so the other follow settings
// stay as they are. A null target is how callers end the following.
void FollowInFormation(CAI_FollowBehavior& follow, CBaseEntity* target, int formation)
{
	follow.SetFollowTarget(target);
	AI_FollowParams_t params = follow.GetFollowParams();
	params.formation = formation;
	follow.SetFollowParams(params);
}

// Only the yes or no is wanted, so the route is freed as soon as it is known to exist. An NPC
// without a pathfinder counts as having no route.
bool BuildsRouteTo(CAI_BaseNPC* npc, CBaseEntity* target)
{
	CAI_Pathfinder* pathfinder = npc->GetPathfinder();
	if (!pathfinder)
		return false;
	AI_Waypoint_t* route =
		pathfinder->BuildRoute(npc->GetAbsOrigin(), target->GetAbsOrigin(), target, 60.0f, NAV_NONE, true);
	if (!route)
		return false;
	DeleteAllWaypoints(route);
	return true;
}

// The route tests of the current tick. A route test is a long ground probe; within one tick
// nothing it depends on moves between two evaluations of the squad, so an evaluation asked for
// again in the same tick (each forced check asks) takes the answers already found.
struct RouteAnswer
{
	// Handles, not raw pointers: a handle to a removed entity no longer resolves to it, so an old
	// answer can't match a new entity at the same address.
	EHANDLE npc;
	EHANDLE target;
	// Both positions belong to the key, so an entity that is teleported within the tick gets a
	// fresh test instead of the answer for its old place.
	Vector from;
	Vector to;
	bool reachable;
};
std::vector<RouteAnswer> s_RouteAnswers;
int s_nRouteAnswersTick = -1;

bool HasRouteTo(CAI_BaseNPC* npc, CBaseEntity* target)
{
	const int tick = g_engineGlobals ? g_engineGlobals->tickcount : 0;
	// Tested for difference and not for growth, so a tick count that goes back, as after loading a
	// game, empties the list too.
	if (tick != s_nRouteAnswersTick)
	{
		s_RouteAnswers.clear();
		s_nRouteAnswersTick = tick;
	}
	const Vector& from = npc->GetAbsOrigin();
	const Vector& to = target->GetAbsOrigin();
	for (const RouteAnswer& answer : s_RouteAnswers)
		if (answer.npc.Get() == npc && answer.target.Get() == target && answer.from == from && answer.to == to)
			return answer.reachable;
	const bool reachable = BuildsRouteTo(npc, target);
	// Failed searches are stored as well, so an unreachable target is not probed again in the same
	// tick.
	s_RouteAnswers.push_back({EHANDLE(npc), EHANDLE(target), from, to, reachable});
	return reachable;
}
} // namespace

// "squadinsignia": the hat a player-squad citizen wears while the insignia are on.
class CSquadInsignia : public CBaseAnimating
{
public:
	QV_CLASS(CSquadInsignia, CBaseAnimating);
	// The owner has to be set before this runs, because the attachment is looked up on it. Without
	// an animating owner that has an "eyes" attachment, the hat is not parented to anything.
	void Spawn() override
	{
		auto* owner = dynamic_cast<CBaseAnimating*>(GetOwnerEntity());
		if (owner && owner->LookupAttachment("eyes") > 0)
		{
			SetAbsAngles(owner->GetAbsAngles());
			SetParent(owner, owner->LookupAttachment("eyes"));
			// Must follow SetParent, since a local origin is measured from the parent.
			SetLocalOrigin(Vector(-2.5f, 0.0f, 3.9f));
		}
		SetModel("models/chefhat.mdl");
		SetSolid(SHAPE_NONE);
	}
};

QV_ENTITY_FACTORY(squadinsignia, CSquadInsignia);

// Any current time lies past -1, so the next citizen to think runs the evaluation for all of them.
void CNPC_Citizen::ForcePlayerSquadCheck() { PlayerSquadCheckTimer = -1.0f; }

// Acts only on crossing the border of the player's squad; a change between two other squads fires
// nothing. A null squad counts as being out, and so does silent membership.
void CNPC_Citizen::SetSquad(CAI_Squad* squad)
{
	// Has to be read before the base class changes the squad, or the old state is gone.
	const bool wasIn = IsInPlayerSquad();
	BaseClass::SetSquad(squad);
	// The squad names its member only after this call, so the new squad is asked by its own name.
	const bool isIn = squad && Q_strcasecmp(squad->GetName(), "player_squad") == 0 && !CAI_Squad::IsSilentMember(this);
	if (!wasIn && isIn)
	{
		m_OnJoinedPlayerSquad.FireOutput(this, this, 0.0f);
		if (npc_citizen_insignia.GetBool())
			CreateSquadInsignia();
	}
	else if (wasIn && !isIn)
	{
		if (npc_citizen_insignia.GetBool())
			DestroySquadInsignia();
		m_OnLeftPlayerSquad.FireOutput(this, this, 0.0f);
	}
}

void CNPC_Citizen::CreateSquadInsignia()
{
	CBaseEntity* insignia = CreateEntityByName("squadinsignia");
	if (!insignia)
		return;
	// Spawn reads the owner to attach the hat, and DestroySquadInsignia later finds the hat by it,
	// so it is set first.
	insignia->SetOwnerEntity(this);
	insignia->Spawn();
}

void CNPC_Citizen::DestroySquadInsignia()
{
	// No pointer to the hat is kept, so the entity list is searched for one owned by this citizen;
	// the search ends at the first match.
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
	{
		if (dynamic_cast<CSquadInsignia*>(entity) && entity->GetOwnerEntity() == this)
		{
			UTIL_Remove(entity);
			return;
		}
	}
}

void CNPC_Citizen::ClearFollowTarget() { FollowInFormation(m_FollowBehavior, nullptr, 0); }

// When a scene with speech is already running on this citizen, the joining line is marked as
// spoken for it and for visible neighbours of the same class closer than 180 units.
// EvaluatePlayerSquad then picks TLK_STARTFOLLOW for them instead of TLK_JOINPLAYER.
void CNPC_Citizen::ShareJoinPlayerSpeech()
{
	CAI_Expresser* expresser = GetExpresser();
	if (!expresser || expresser->HasSpokenConcept("TLK_JOINPLAYER") || !IsRunningScriptedSceneWithSpeech(this, true))
		return;
	expresser->RecordSpokenConcept("TLK_JOINPLAYER", nullptr);
	for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
	{
		if (npc == this || std::strcmp(npc->GetClassname(), GetClassname()) != 0 ||
			(npc->GetAbsOrigin() - GetAbsOrigin()).LengthSqr() >= 180.0f * 180.0f || !FVisible(npc, 0x4081))
			continue;
		if (CAI_Expresser* other = npc->GetExpresser())
			other->RecordSpokenConcept("TLK_JOINPLAYER", nullptr);
	}
}

void CNPC_Citizen::JoinPlayerSquad()
{
	// Comes first because SettleIntoPlayerSquad counts the squad with this citizen in it and looks
	// for a leader among its members.
	AddToSquad("player_squad");
	// A map's follow goal is put aside while the player leads, and taken up again on leaving.
	m_hSavedFollowGoalEnt = m_FollowBehavior.m_hFollowGoalEnt.Get();
	m_FollowBehavior.StoreFollowGoal(nullptr);
	SettleIntoPlayerSquad();
	SetCondition(COND_PLAYER_ADDED_TO_SQUAD);
}

void CNPC_Citizen::LeavePlayerSquad()
{
	ClearFollowTarget();
	ClearCommandGoal();
	// A citizen whose original squad is the player's own would rejoin at once, so it is left
	// without a squad instead.
	if (m_iszOriginalSquad != STRING_NONE && Q_strcasecmp(STRING(m_iszOriginalSquad), "player_squad") != 0)
		AddToSquad(STRING(m_iszOriginalSquad));
	else
		RemoveFromSquad();
	// Done after the squad change, since CanAcceptBehaviorGoal refuses follow goals to members of
	// the player's squad, and after ClearFollowTarget, which would otherwise undo what the goal
	// sets.
	if (auto* goal = dynamic_cast<CAI_FollowGoal*>(m_hSavedFollowGoalEnt.Get()))
		m_FollowBehavior.AcceptFollowGoal(goal);
	SetCondition(COND_PLAYER_REMOVED_FROM_SQUAD);
}

// A follow goal offered while the player leads is turned down but remembered, and LeavePlayerSquad
// takes it up. A later offer replaces an earlier one.
bool CNPC_Citizen::CanAcceptBehaviorGoal(CAI_BehaviorBase* behavior, CAI_GoalEntity* goal)
{
	if (behavior == &m_FollowBehavior && IsInPlayerSquad())
	{
		m_hSavedFollowGoalEnt = goal;
		return false;
	}
	return true;
}

// Forgets a remembered goal that has been released, so that leaving the squad does not bring it
// back.
void CNPC_Citizen::OnBehaviorGoalReleased(CAI_BehaviorBase* behavior, CAI_GoalEntity* goal)
{
	if (goal && m_hSavedFollowGoalEnt.Get() == goal)
		m_hSavedFollowGoalEnt = nullptr;
}

void CNPC_Citizen::TogglePlayerSquadMembership()
{
	if (!SinglePlayerGame())
		return;
	if (IsInPlayerSquad())
	{
		// Spoken before leaving, so that the member count in the line is still that of the
		// player's squad.
		SpeakSquadCommandResponse("TLK_STOPFOLLOW");
		LeavePlayerSquad();
		return;
	}
	JoinPlayerSquad();
	// FLT_MAX in all three coordinates stands for no command goal, so a single differing
	// coordinate means there is one. JoinPlayerSquad may just have copied it from the leader.
	if (GetCommandGoal().x != FLT_MAX || GetCommandGoal().y != FLT_MAX || GetCommandGoal().z != FLT_MAX)
		SpeakSquadCommandResponse("TLK_COMMANDED");
	else if (m_FollowBehavior.GetFollowedEntity() && m_FollowBehavior.GetFollowedEntity()->IsPlayer())
		SpeakSquadCommandResponse("TLK_STARTFOLLOW");
}

// Expects the citizen to be in the squad already. It makes room if the cap is exceeded, then gives
// the citizen the same orders as the squad's leader.
void CNPC_Citizen::SettleIntoPlayerSquad()
{
	CBasePlayer* player = SinglePlayer();
	if (!player)
		return;
	// EvaluatePlayerSquad reads this time to let a recent member back in from farther away, and
	// the squad marker fades by it.
	m_flTimeJoinedPlayerSquad = Now();
	m_bWasInPlayerSquad = true;
	CAI_Squad* squad = GetSquad();
	if (!squad)
		return;
	// The newcomer is already counted: with a cap of four, its arrival as the fifth makes 5 > 4
	// and the first member goes.
	if (CountMembers(squad) > MAX_PLAYER_SQUAD)
	{
		CAI_BaseNPC* first = squad->GetFirstMember();
		squad->RemoveMember(first);
		first->ClearCommandGoal();
		if (auto* citizen = dynamic_cast<CNPC_Citizen*>(first))
			citizen->ClearFollowTarget();
		else if (CAI_FollowBehavior* follow = FindFollowBehavior(first))
			follow->SetFollowTarget(nullptr);
	}
	// Whatever it followed before is dropped first, so nothing old lingers if the leader has
	// neither a command goal nor a follow behaviour.
	ClearFollowTarget();

	// The first commandable member serves as leader. If there is none, or it is this citizen,
	// there is nobody to copy and it follows the player directly.
	CAI_BaseNPC* leader = nullptr;
	int iterator = 0;
	for (CAI_BaseNPC* member = squad->GetFirstMember(&iterator); member; member = squad->GetNextMember(&iterator))
		if (member->IsCommandable())
		{
			leader = member;
			break;
		}
	if (!leader || leader == this)
	{
		FollowInFormation(m_FollowBehavior, player, 0);
		return;
	}
	const Vector& goal = leader->GetCommandGoal();
	if (goal.x != FLT_MAX || goal.y != FLT_MAX || goal.z != FLT_MAX)
	{
		SetCommandGoal(goal);
		SetCondition(COND_RECEIVED_ORDERS);
		OnMoveOrder();
	}
	else if (CAI_FollowBehavior* leaderFollow = FindFollowBehavior(leader))
	{
		// Takes over whom the leader follows but keeps its own formation.
		FollowInFormation(m_FollowBehavior, leaderFollow->GetFollowedEntity(), m_FollowBehavior.GetFollowParams().formation);
	}
}

// False for a null character, so without a player no line is marked for the radio. Exactly 384
// units is still within range.
bool CNPC_Citizen::IsPlayerBeyondVoiceRange(CBaseEntity* character) const
{
	return character && (character->GetAbsOrigin() - GetAbsOrigin()).LengthSqr() > 384.0f * 384.0f;
}

// Passes the squad's size and the radio choice along with the concept. For a squad of three, the
// player 400 units away and the extra "numjoining:2", the modifiers read
// "numselected:3,useradio:1,numjoining:2". A citizen without a squad counts as one.
bool CNPC_Citizen::SpeakSquadCommandResponse(const char* concept, const char* extra)
{
	CAI_Squad* squad = GetSquad();
	const int selected = squad ? CountMembers(squad) : 1;
	const bool radio = IsPlayerBeyondVoiceRange(SinglePlayer());
	char extraText[256] = "";
	if (extra)
		std::snprintf(extraText, sizeof(extraText), ",%s", extra);
	// Room for the two counts beside the longest extra text, so the extra is never cut.
	char modifiers[sizeof(extraText) + 64];
	std::snprintf(modifiers, sizeof(modifiers), "numselected:%d,useradio:%d%s", selected, radio ? 1 : 0, extraText);
	return SpeakWhenPermitted(concept, modifiers);
}

void CNPC_Citizen::EvaluatePlayerSquad()
{
	CBasePlayer* player = SinglePlayer();
	if (!player)
		return;
	// Stands before the pacing test because each citizen keeps its own time here, while the rest
	// runs for only one of them every two seconds.
	if (HorizontalDistSqr(GetAbsOrigin(), player->GetAbsOrigin()) < CLOSE_TO_PLAYER_SQR)
		m_flTimeLastCloseToPlayer = Now();
	// The timer holds the next due time. If it is 12.0, then at 10.0 the difference is -2 and the
	// citizen returns; at 12.0 it is 0 and the evaluation runs.
	if (Now() - PlayerSquadCheckTimer <= -0.001f)
		return;
	PlayerSquadCheckTimer = Now() + 2.0f;

	// Followers that lost the player for good go back to their own squads.
	if (CAI_Squad* squad = PlayerSquad())
	{
		// Collected first and released after the walk, because leaving changes the squad that the
		// iterator is going through.
		std::vector<CNPC_Citizen*> lost;
		int iterator = 0;
		for (CAI_BaseNPC* member = squad->GetFirstMember(&iterator); member; member = squad->GetNextMember(&iterator))
		{
			auto* citizen = dynamic_cast<CNPC_Citizen*>(member);
			if (!citizen || std::strcmp(member->GetClassname(), GetClassname()) != 0)
				continue;
			CAI_FollowBehavior& follow = citizen->m_FollowBehavior;
			CBaseEntity* target = follow.GetFollowedEntity();
			// A follower is a candidate for release only while its target is out of sight and its
			// attempts have been failing for more than 20 seconds.
			if (!target || follow.HasCondition(CAI_FollowBehavior::COND_FOLLOW_TARGET_VISIBLE) ||
				follow.m_nFailedFollowAttempts < 1 || Now() - follow.m_flTimeFailFollowStarted <= LOST_AFTER)
				continue;
			const float height = std::fabs(target->GetAbsOrigin().z - citizen->GetAbsOrigin().z);
			const float distSqr = HorizontalDistSqr(target->GetAbsOrigin(), citizen->GetAbsOrigin());
			// Either measure alone is enough: a target 500 units away but 200 higher is lost, one
			// 500 away and 100 higher is not.
			if (height <= LOST_HEIGHT && distSqr <= LOST_RANGE_SQR)
				continue;
			if (ai_citizen_debug_commander.GetBool() && (m_debugOverlays & DEBUG_COMMANDER_OVERLAY))
				DevMsg("Player follower is lost (%d, %f, %d)\n", follow.m_nFailedFollowAttempts,
					   Now() - follow.m_flTimeFailFollowStarted, static_cast<int>(std::sqrt(distSqr)));
			lost.push_back(citizen);
		}
		for (CNPC_Citizen* citizen : lost)
			citizen->LeavePlayerSquad();
	}

	// Only recruiting stops here; lost followers have been released above even when it is switched
	// off.
	if (!npc_citizen_auto_player_squad.GetBool() || (player->GetFlags() & FL_NOTARGET_FLAG) || player->GetLifeState() != 0)
		return;

	std::vector<SquadCandidate> candidates;
	bool found = false;
	for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
	{
		auto* citizen = dynamic_cast<CNPC_Citizen*>(npc);
		if (!citizen || npc->GetState() == NPC_STATE_DEAD || std::strcmp(npc->GetClassname(), GetClassname()) != 0)
			continue;
		if (citizen->IsInPlayerSquad())
		{
			// Members enter the list without any test of range or sight, since they compete with
			// the newcomers for the same places.
			candidates.push_back({citizen, true, 0.0f, citizen->GetSquad()->GetSquadIndex(citizen)});
			continue;
		}
		const float distSqr = HorizontalDistSqr(citizen->GetAbsOrigin(), player->GetAbsOrigin());
		// Beyond 432 units a citizen is considered only if it joined within the last 60 seconds or
		// was close to the player within the last 15. A stored time of 0 means that it never
		// happened.
		if (distSqr > RECRUIT_RANGE_SQR)
		{
			const bool joinedLately =
				citizen->m_flTimeJoinedPlayerSquad != 0.0f && Now() - citizen->m_flTimeJoinedPlayerSquad <= 60.0f;
			const bool closeLately =
				citizen->m_flTimeLastCloseToPlayer != 0.0f && Now() - citizen->m_flTimeLastCloseToPlayer <= 15.0f;
			if (!joinedLately && !closeLately)
				continue;
		}
		if (!citizen->IsEligibleForPlayerSquad())
			continue;
		// Without the see condition, a clear line to the player counts only if the citizen also
		// hears the player or is within 144 units and less than 60 in height.
		const bool sees = citizen->HasCondition(COND_SEE_PLAYER) ||
						  (citizen->FVisible(player, 0x4081) &&
						   (citizen->HasCondition(COND_HEAR_PLAYER) ||
							(distSqr < NEAR_SIGHT_SQR &&
							 std::fabs(citizen->GetAbsOrigin().z - player->GetAbsOrigin().z) < 60.0f)));
		// The route test comes last because it is the most expensive and is skipped for those
		// already ruled out.
		if (!sees || !HasRouteTo(citizen, player))
			continue;
		candidates.push_back({citizen, false, distSqr, -1});
		found = true;
	}
	// Members do not set this, so without a newcomer the squad is neither ranked nor cut.
	if (!found)
		return;

	// Citizens standing with a newcomer come along with it.
	for (SquadCandidate& candidate : candidates)
		candidate.citizen->SetSpawnFlag(SF_CITIZEN_NOT_COMMANDABLE, true);
	// Fixed before the list grows, so those brought along don't bring others in turn. The loop
	// goes by index because push_back may move the elements. The flag set above marks who is
	// already listed and keeps a citizen from being added twice.
	const size_t firstPass = candidates.size();
	for (size_t i = 0; i < firstPass; ++i)
	{
		// Only newcomers bring others along; -1 tells them from members.
		if (candidates[i].squadIndex != -1)
			continue;
		CNPC_Citizen* recruiter = candidates[i].citizen;
		for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
		{
			auto* citizen = dynamic_cast<CNPC_Citizen*>(npc);
			if (!citizen || npc->GetState() == NPC_STATE_DEAD || std::strcmp(npc->GetClassname(), GetClassname()) != 0 ||
				(citizen->m_spawnflags & SF_CITIZEN_NOT_COMMANDABLE))
				continue;
			const float toRecruiter = HorizontalDistSqr(citizen->GetAbsOrigin(), recruiter->GetAbsOrigin());
			// A companion must be within 432 units of the player and 576 of the recruiter,
			// eligible and in view of the player, but needs no route of its own.
			if (HorizontalDistSqr(citizen->GetAbsOrigin(), player->GetAbsOrigin()) > RECRUIT_RANGE_SQR ||
				toRecruiter > BROUGHT_ALONG_SQR || !citizen->IsEligibleForPlayerSquad() || !citizen->FVisible(player, 0x4081))
				continue;
			candidates.push_back({citizen, false, toRecruiter, -1});
			citizen->SetSpawnFlag(SF_CITIZEN_NOT_COMMANDABLE, true);
		}
	}
	// The mark has to come off again, since SimpleUse reads the same flag as a reason to deny the
	// player.
	for (SquadCandidate& candidate : candidates)
		candidate.citizen->SetSpawnFlag(SF_CITIZEN_NOT_COMMANDABLE, false);

	if (candidates.size() > MAX_PLAYER_SQUAD)
	{
		// Stable: the unit-wide ties of the distance rule are no strict order, which a plain sort may not be given.
		std::stable_sort(candidates.begin(), candidates.end(),
						 [](const SquadCandidate& a, const SquadCandidate& b) { return CompareSquadCandidates(a, b) < 0; });
		// Members past the cap leave before the newcomers join, so the places are free by then.
		// Newcomers past it are simply dropped.
		for (size_t i = MAX_PLAYER_SQUAD; i < candidates.size(); ++i)
			if (candidates[i].inSquad)
				candidates[i].citizen->LeavePlayerSquad();
		candidates.resize(MAX_PLAYER_SQUAD);
	}

	int joining = 0;
	CNPC_Citizen* speaker = nullptr;
	float speakerDistance = 0.0f;
	for (SquadCandidate& candidate : candidates)
	{
		if (candidate.inSquad)
			continue;
		candidate.citizen->JoinPlayerSquad();
		++joining;
		// The newcomer with the smallest distance speaks for all who join, so there is one line
		// per evaluation.
		if (!speaker || candidate.distance < speakerDistance)
		{
			speaker = candidate.citizen;
			speakerDistance = candidate.distance;
		}
	}
	// After the cut no newcomer may be left, and then nothing is said.
	if (!speaker)
		return;
	CAI_Expresser* expresser = speaker->GetExpresser();
	if (expresser && !expresser->HasSpokenConcept("TLK_JOINPLAYER"))
	{
		char extra[64];
		std::snprintf(extra, sizeof(extra), "numjoining:%d", joining);
		speaker->SpeakSquadCommandResponse("TLK_JOINPLAYER", extra);
	}
	else
	{
		speaker->SpeakSquadCommandResponse("TLK_STARTFOLLOW");
	}
	// Recorded for the whole squad, not only the speaker, so that a later recruit among them uses
	// the shorter TLK_STARTFOLLOW line.
	for (SquadCandidate& candidate : candidates)
		if (CAI_Expresser* member = candidate.citizen->GetExpresser())
			member->RecordSpokenConcept("TLK_JOINPLAYER", nullptr);
}

void CNPC_Citizen::PostInitializeNPC()
{
	BaseClass::PostInitializeNPC();
	EnsureCommandPoint();
	// A citizen that starts out in the squad has not come through JoinPlayerSquad, so it is
	// settled in here.
	if (IsInPlayerSquad())
	{
		if (CountMembers(GetSquad()) > MAX_PLAYER_SQUAD)
			DevMsg("Error: Spawning citizen in player squad but exceeds squad limit of %d members\n", MAX_PLAYER_SQUAD);
		SettleIntoPlayerSquad();
	}
	else if ((m_spawnflags & SF_CITIZEN_FOLLOW) && SinglePlayer())
	{
		FollowInFormation(m_FollowBehavior, SinglePlayer(), 0);
	}
}

void CNPC_Citizen::EnsureCommandPoint()
{
	// The squad's one command point; nobody spawns it, it only marks a place.
	if (!gEntList.FindEntityByClassname(nullptr, "info_target_command_point"))
		CreateEntityByName("info_target_command_point");
}

void CNPC_Citizen::OnRestore()
{
	// The pacing time belongs to the game left behind: a save from earlier in it would otherwise wait out the gap.
	ForcePlayerSquadCheck();
	BaseClass::OnRestore();
	// Creates the command point if the restored game holds none.
	EnsureCommandPoint();
}

void CNPC_Citizen::PrescheduleThink()
{
	BaseClass::PrescheduleThink();
	EvaluatePlayerSquad();
	UpdateCommandPointFollowing();
	if (!npc_citizen_insignia.GetBool() && npc_citizen_squad_marker.GetBool() && IsInPlayerSquad())
	{
		const Vector origin = GetAbsOrigin() + Vector(0, 0, 1);
		const Vector& mins = CollisionProp()->OBBMins();
		const Vector& maxs = CollisionProp()->OBBMaxs();
		// Seconds since joining, held to 0..1, fade the marker from white to orange. After half a
		// second w is 0.5, which gives green 191 and blue 127; from one second on it stays at 128
		// and 0.
		float f = Now() - m_flTimeJoinedPlayerSquad;
		f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
		const float w = 1.0f - f;
		const int green = static_cast<int>(128.0f + 127.0f * w);
		const int blue = static_cast<int>(255.0f * w);
		DebugOverlay_Line(Vector(origin.x + mins.x / 2, origin.y, origin.z),
						  Vector(origin.x + maxs.x / 2, origin.y, origin.z), 255, green, blue, false, 0.11f);
		DebugOverlay_Line(Vector(origin.x, origin.y + mins.y / 2, origin.z),
						  Vector(origin.x, origin.y + maxs.y / 2, origin.z), 255, green, blue, false, 0.11f);
	}
	CBaseEntity* enemy = GetEnemy();
	if (enemy && g_ai_citizen_show_enemy.GetBool())
		DebugOverlay_Line(EyePosition(), enemy->EyePosition(), 255, 0, 0, false, 0.1f);
	if (ai_citizen_debug_commander.GetBool() && (m_debugOverlays & DEBUG_COMMANDER_OVERLAY) && HasCommandGoal())
		if (CBaseEntity* point = gEntList.FindEntityByClassname(nullptr, "info_target_command_point"))
			DebugOverlay_Cross3D(point->GetAbsOrigin(), 16.0f, 0, 255, 255, false, 0.1f);
}

// The output fires on every use, before anything is decided. An ineligible citizen, or any outside
// single player, goes to SimpleUse; otherwise use either changes squad membership or, with that
// switched off, may start a question between citizens.
void CNPC_Citizen::CommanderUse(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value)
{
	m_OnPlayerUse.FireOutput(activator, caller, 0.0f);
	if (!SinglePlayerGame() || !IsEligibleForPlayerSquad())
	{
		SimpleUse(activator, caller, useType, value);
		return;
	}
	if (!activator || !activator->IsPlayer())
		return;
	if (CAI_Expresser* expresser = GetExpresser())
		expresser->RecordSpokenConcept("TLK_HELLO", nullptr);
	if (npc_citizen_auto_player_squad_allow_use.GetBool())
	{
		// With automatic recruiting on, use can only add the citizen, never dismiss it; toggling
		// is left to the mode without recruiting.
		if (!npc_citizen_auto_player_squad.GetBool())
			TogglePlayerSquadMembership();
		else if (!IsInPlayerSquad())
			JoinPlayerSquad();
		return;
	}
	// Not his to command: an idle citizen asks the player something, and most times a neighbour chimes in
	// once the question has been put.
	if (!GetCurSchedule() || !IsInterruptCondition(COND_IDLE_INTERRUPT) ||
		!SpeakWhenPermitted("TLK_QUESTION", nullptr, true))
		return;
	// The draw includes both ends, so a 4 ends it here and a neighbour is sought in three cases
	// out of four.
	if (EngineRandomInt(1, 4) >= 4)
		return;
	if (CBaseEntity* respondent = PickSpeechTarget(STF_NPCS))
	{
		CAI_Expresser* expresser = GetExpresser();
		// The answer is queued for 0.2 seconds after the question ends: with 3 seconds of speech
		// left it comes after 3.2.
		const float untilSilent = expresser ? expresser->GetStopTalkTime() - Now() : 0.0f;
		g_EventQueue.AddEventForEntity(respondent, "SpeakIdleResponse", untilSilent + 0.2f, this, this);
	}
}

void CNPC_Citizen::SimpleUse(CBaseEntity* activator, CBaseEntity*, UseMode, float)
{
	// Holds only for the response attempted here, so it must be reset on the way out; a return
	// added in between would leave it set.
	m_bDontUseSemaphore = true;
	// The denial fires only if no response was spoken, and then only for a citizen flagged as not
	// commandable or neutral to the activator. The activator may be null.
	if (!SpeakUseResponse() &&
		((m_spawnflags & SF_CITIZEN_NOT_COMMANDABLE) || (activator && GetRelationshipDisposition(activator) == D_NU)))
		m_OnDenyCommanderUse.FireOutput(this, this, 0.0f);
	m_bDontUseSemaphore = false;
}

void CNPC_Citizen::InputSetCommandable(InputData&)
{
	SetSpawnFlag(SF_CITIZEN_NOT_COMMANDABLE, false);
	// Without this the citizen could wait up to two seconds for the next evaluation.
	ForcePlayerSquadCheck();
}
