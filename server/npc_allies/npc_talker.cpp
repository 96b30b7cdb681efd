/*
 * Drives an ally that greets, chats, answers, stares, follows on use and recites numbered
 * monologues. Schedule choice leads to tasks, and tasks call the speech methods, which ask the
 * expresser whether a concept may be said. m_flNextIdleSpeechTime is the shared brake: one
 * talker's line pushes it forward for the others through HoldIdleSpeech, so they do not chat over
 * each other. m_hTalkTarget tells the facing, eye contact and answer tasks whom they concern.
 * Monologues live in the expresser, are advanced from PrescheduleThink and are saved after the
 * NPC's own data.
 */
#include "server/npc_allies/npc_talker.h"

#include <cmath>
#include <cstring>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/engine_server.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "server/ai_behaviors/speech/ai_speechfilter.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/entity_consts.h"
#include "shared/entity/isaverestore.h"

// The monologue is not listed here: it belongs to the expresser and is written by Save below.
DATA_BEGIN(CNPCSimpleTalker)
DATA_FIELD(m_useTime, FIELD_TIME)
DATA_FIELD(m_flNextIdleSpeechTime, FIELD_TIME)
DATA_FIELD(m_nSpeak, FIELD_INTEGER)
DATA_KEYFIELD(m_iszUse, FIELD_STRING, "UseSentence")
DATA_KEYFIELD(m_iszUnUse, FIELD_STRING, "UnUseSentence")
DATA_USEFUNC(FollowerUse)
DATA_END()

const char* CNPCSimpleTalker::s_FriendClasses[FRIEND_LISTS] = {"NPC_dorvin", "NPC_scientist", "NPC_sitting_scientist",
																""};

namespace
{
// False as well while the globals do not exist yet.
bool SinglePlayer() { return g_engineGlobals && g_engineGlobals->maxClients == 1; }

constexpr int CLASS_STORY = 3;
constexpr int DISPOSITION_HATE = 1;
constexpr int AE_TALKER_SENTENCE = 1005;
constexpr int AE_TALKER_SENTENCE_SOMETIMES = 1009;
constexpr int VISIBLE_MASK = 0x4081;
constexpr int BRUSH_MASK = 0x400b;
// Longest raw sentence that is copied; the buffer in SpeakRawSentence has one more byte for the
// terminator.
constexpr int MAX_RAW_SENTENCE = 1024;

using T = CNPCSimpleTalker;

// Parsed by name, so each talker symbol used here must be registered in TalkerSchedules below. The
// hello schedule tries TASK_TALKER_HELLO four times, half a second apart, which gives the player
// time to come into view; once a greeting is made, the hold on idle speech turns the remaining
// tries into no-ops.
const char* const kTalkerSchedules[] = {
	"Schedule SCHED_TALKER_IDLE_RESPONSE Tasks TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE TASK_WAIT 0.5 "
	"TASK_TALKER_IDEALYAW 0 TASK_FACE_IDEAL 0 TASK_TALKER_EYECONTACT 0 TASK_TALKER_WAIT_FOR_SEMAPHORE 0 "
	"TASK_TALKER_EYECONTACT 0 TASK_TALKER_RESPOND 0 TASK_TALKER_IDEALYAW 0 TASK_FACE_IDEAL 0 "
	"TASK_SET_ACTIVITY ACTIVITY:ACT_SIGNAL3 TASK_TALKER_EYECONTACT 0 "
	"Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_HEAR_DANGER COND_HEAR_COMBAT "
	"COND_PLAYER_PUSHING COND_GIVE_WAY",
	"Schedule SCHED_TALKER_IDLE_SPEAK Tasks TASK_TALKER_SPEAK 0 TASK_TALKER_IDEALYAW 0 TASK_FACE_IDEAL 0 "
	"TASK_SET_ACTIVITY ACTIVITY:ACT_SIGNAL3 TASK_TALKER_EYECONTACT 0 TASK_WAIT_RANDOM 0.5 "
	"Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_HEAR_DANGER COND_HEAR_COMBAT "
	"COND_PLAYER_PUSHING COND_GIVE_WAY",
	"Schedule SCHED_TALKER_IDLE_HELLO Tasks TASK_SET_ACTIVITY ACTIVITY:ACT_SIGNAL3 "
	"TASK_TALKER_HELLO 0 TASK_TALKER_EYECONTACT 0 TASK_WAIT 0.5 TASK_TALKER_HELLO 0 TASK_TALKER_EYECONTACT 0 "
	"TASK_WAIT 0.5 TASK_TALKER_HELLO 0 TASK_TALKER_EYECONTACT 0 TASK_WAIT 0.5 TASK_TALKER_HELLO 0 "
	"TASK_TALKER_EYECONTACT 0 TASK_WAIT 0.5 "
	"Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_PROVOKED COND_HEAR_COMBAT "
	"COND_HEAR_DANGER COND_PLAYER_PUSHING COND_GIVE_WAY",
	"Schedule SCHED_TALKER_IDLE_STOP_SHOOTING Tasks TASK_TALKER_STOPSHOOTING 0 "
	"Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE",
	"Schedule SCHED_TALKER_IDLE_WATCH_CLIENT Tasks TASK_STOP_MOVING 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE "
	"TASK_TALKER_LOOK_AT_CLIENT 6 "
	"Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_PROVOKED COND_HEAR_COMBAT "
	"COND_HEAR_DANGER COND_SMELL COND_PLAYER_PUSHING COND_TALKER_CLIENTUNSEEN COND_GIVE_WAY COND_IDLE_INTERRUPT",
	"Schedule SCHED_TALKER_IDLE_WATCH_CLIENT_STARE Tasks TASK_STOP_MOVING 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE "
	"TASK_TALKER_CLIENT_STARE 6 TASK_TALKER_STARE 0 TASK_TALKER_IDEALYAW 0 TASK_FACE_IDEAL 0 "
	"TASK_SET_ACTIVITY ACTIVITY:ACT_SIGNAL3 TASK_TALKER_EYECONTACT 0 "
	"Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_PROVOKED COND_HEAR_COMBAT "
	"COND_HEAR_DANGER COND_SMELL COND_PLAYER_PUSHING COND_TALKER_CLIENTUNSEEN COND_GIVE_WAY COND_IDLE_INTERRUPT",
	"Schedule SCHED_TALKER_IDLE_EYE_CONTACT Tasks TASK_TALKER_IDEALYAW 0 TASK_FACE_IDEAL 0 "
	"TASK_SET_ACTIVITY ACTIVITY:ACT_SIGNAL3 TASK_TALKER_EYECONTACT 0 "
	"Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_HEAR_DANGER COND_HEAR_COMBAT "
	"COND_PLAYER_PUSHING COND_GIVE_WAY COND_IDLE_INTERRUPT",
	"Schedule SCHED_TALKER_BETRAYED Tasks TASK_TALKER_BETRAYED 0 TASK_WAIT 0.5 Interrupts COND_HEAR_DANGER",
};

CAI_ClassScheduleIdSpace g_talkerSpace;

// Made on first use: its parent is the ally's space.
CAI_ClassSchedules& TalkerSchedules(CAI_ClassScheduleIdSpace* allySpace)
{
	// A function-local static: the space passed on the first call becomes the parent, and later
	// arguments are ignored.
	static CAI_ClassSchedules schedules(
		"CNPCSimpleTalker", &g_talkerSpace, allySpace,
		{
			{"SCHED_TALKER_IDLE_RESPONSE", T::SCHED_TALKER_IDLE_RESPONSE},
			{"SCHED_TALKER_IDLE_SPEAK", T::SCHED_TALKER_IDLE_SPEAK},
			{"SCHED_TALKER_IDLE_HELLO", T::SCHED_TALKER_IDLE_HELLO},
			{"SCHED_TALKER_IDLE_STOP_SHOOTING", T::SCHED_TALKER_IDLE_STOP_SHOOTING},
			{"SCHED_TALKER_IDLE_WATCH_CLIENT", T::SCHED_TALKER_IDLE_WATCH_CLIENT},
			{"SCHED_TALKER_IDLE_WATCH_CLIENT_STARE", T::SCHED_TALKER_IDLE_WATCH_CLIENT_STARE},
			{"SCHED_TALKER_IDLE_EYE_CONTACT", T::SCHED_TALKER_IDLE_EYE_CONTACT},
			{"SCHED_TALKER_BETRAYED", T::SCHED_TALKER_BETRAYED},
		},
		{
			{"TASK_TALKER_RESPOND", T::TASK_TALKER_RESPOND},
			{"TASK_TALKER_SPEAK", T::TASK_TALKER_SPEAK},
			{"TASK_TALKER_HELLO", T::TASK_TALKER_HELLO},
			{"TASK_TALKER_BETRAYED", T::TASK_TALKER_BETRAYED},
			{"TASK_TALKER_HEADRESET", T::TASK_TALKER_HEADRESET},
			{"TASK_TALKER_STOPSHOOTING", T::TASK_TALKER_STOPSHOOTING},
			{"TASK_TALKER_STARE", T::TASK_TALKER_STARE},
			{"TASK_TALKER_LOOK_AT_CLIENT", T::TASK_TALKER_LOOK_AT_CLIENT},
			{"TASK_TALKER_CLIENT_STARE", T::TASK_TALKER_CLIENT_STARE},
			{"TASK_TALKER_EYECONTACT", T::TASK_TALKER_EYECONTACT},
			{"TASK_TALKER_IDEALYAW", T::TASK_TALKER_IDEALYAW},
			{"TASK_TALKER_WAIT_FOR_SEMAPHORE", T::TASK_TALKER_WAIT_FOR_SEMAPHORE},
		},
		{}, std::vector<const char*>(std::begin(kTalkerSchedules), std::end(kTalkerSchedules)));
	return schedules;
}

// Leaves height out, so a player on a ledge straight above counts as being at distance 0.
float HorizontalDistance(const Vector& a, const Vector& b)
{
	const float dx = a.x - b.x;
	const float dy = a.y - b.y;
	return std::sqrt(dx * dx + dy * dy);
}

// Accepts null, so callers can pass a target handle's content directly.
bool IsLivingPlayer(CBaseEntity* entity) { return entity && entity->IsPlayer() && entity->GetLifeState() == 0; }

// The NPC's own expresser will say the concept again now: not a say-once line already said, past its repeat delay.
bool ConceptIsReady(CAI_BaseNPC* npc, const char* concept)
{
	// An NPC without an expresser is never ready. WarnFriendsOfDeath relies on this and uses the
	// expresser afterwards without another check.
	CAI_Expresser* expresser = npc->GetExpresser();
	return expresser && expresser->CanSpeakConceptAgain(concept);
}
} // namespace

CNPCSimpleTalker::CNPCSimpleTalker() { EnsureClassSchedules(); }

bool CNPCSimpleTalker::EnsureClassSchedules()
{
	// Names CAI_PlayerAlly's version on purpose: the virtual call would land in the override
	// below, which calls this method again without end.
	return TalkerSchedules(CAI_PlayerAlly::GetClassScheduleIdSpace()).EnsureLoadedWhole();
}

bool CNPCSimpleTalker::AreClassSchedulesLoaded() { return BaseClass::AreClassSchedulesLoaded() && EnsureClassSchedules(); }

CAI_ClassScheduleIdSpace* CNPCSimpleTalker::GetClassScheduleIdSpace()
{
	// Loads first, so a caller never gets the space before its identifiers have been registered.
	EnsureClassSchedules();
	return &g_talkerSpace;
}

// --- speech timing ----------------------------------------------------------------------------------------------

int CNPCSimpleTalker::IdleChanceSpan(int count, float modifier)
{
	// Turns a base count into the upper bound of a draw. A count of 40 with modifier 2 gives 20,
	// so speech comes more often; with modifier 0.5 it gives 80. Modifier 0 gives -1, which
	// RollIdleChance takes as no chance, and also avoids the division.
	if (modifier == 1.0f)
		return count;
	if (modifier == 0.0f)
		return -1;
	return static_cast<int>(std::floor(count / modifier));
}

bool CNPCSimpleTalker::RollIdleChance(int count, float modifier)
{
	const int n = IdleChanceSpan(count, modifier);
	// Succeeds when the draw is 0, so a larger span makes it rarer. A span of 0 leaves only one
	// value and always succeeds.
	return n >= 0 && EngineRandomInt(0, n) == 0;
}

float CNPCSimpleTalker::IdleModifier() const
{
	CAI_SpeechFilter* filter = GetSpeechFilter();
	// Without a speech filter the count is used unchanged.
	return filter ? filter->GetIdleModifier() : 1.0f;
}

bool CNPCSimpleTalker::IsIdleSpeechPermitted()
{
	return Now() >= m_flNextIdleSpeechTime && MaySpeakInCategory(SPEECH_IDLE);
}

void CNPCSimpleTalker::HoldIdleSpeech(float delay, CBaseEntity* except)
{
	// Overwrites each talker's time instead of keeping the later one: a hold of 5 s placed after
	// one of 20 s shortens the wait. The exception covers only this loop.
	for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
	{
		auto* talker = dynamic_cast<CNPCSimpleTalker*>(npc);
		if (talker && talker != except)
			talker->m_flNextIdleSpeechTime = Now() + delay;
	}
	// Applied to this NPC even if it is the one excepted above.
	DelayIdleSpeech(delay);
}

bool CNPCSimpleTalker::SpeakIdle()
{
	// Tasks call this without checking first, so the gate has to be here as well as in schedule
	// selection.
	if (!IsIdleSpeechPermitted())
		return false;
	CBaseEntity* target = GetTarget();
	if (IsLivingPlayer(target))
	{
		m_hTalkTarget = target;
		const int health = target->GetHealth();
		const int maxHealth = target->GetMaxHealth();
		// Ordered from the worst wound to the lightest. With 100 maximum health the limits are 12,
		// 25 and 50: at 20 health the first fails and TLK_PLHURT2 is tried. If the line for a
		// worse wound is not ready, a milder one can still be said.
		const struct
		{
			int limit;
			const char* concept;
		} hurts[] = {{maxHealth / 8, "TLK_PLHURT3"}, {maxHealth / 4, "TLK_PLHURT2"}, {maxHealth / 2, "TLK_PLHURT1"}};
		for (const auto& hurt : hurts)
		{
			if (health <= hurt.limit && ConceptIsReady(this, hurt.concept))
			{
				// Returns true without looking at the result of Speak, and places no hold on idle
				// speech.
				Speak(hurt.concept);
				return true;
			}
		}
	}
	CBaseEntity* player = PickSpeechTarget(STF_PLAYERS);
	if (!player)
	{
		// Nobody to talk to: wait 3 s before searching again instead of on each attempt.
		m_flNextIdleSpeechTime = Now() + 3.0f;
		return false;
	}
	m_hTalkTarget = player;
	CAI_SpeechFilter* filter = GetSpeechFilter();
	CAI_Expresser* expresser = GetExpresser();
	// A player not greeted yet gets the greeting in place of small talk, unless the filter forbids
	// it.
	if (!(filter && filter->NeverSayHello()) && ConceptIsReady(this, "TLK_HELLO") && expresser &&
		!expresser->HasSpokenConcept("TLK_HELLO"))
	{
		SayHello(player);
		return true;
	}
	if (Speak("TLK_IDLE"))
	{
		// Quiets the other talkers as well, so that one remark is not followed at once by another
		// ally's.
		HoldIdleSpeech(EngineRandomFloat(10.0f, 20.0f), nullptr);
		// Both idle rolls scale with this count, so an NPC grows quieter the more it has said.
		++m_nSpeak;
	}
	else
	{
		m_flNextIdleSpeechTime = Now() + 3.0f;
	}
	return true;
}

void CNPCSimpleTalker::MaybeSpeakIdle()
{
	CAI_Expresser* expresser = GetExpresser();
	// Leaves an ongoing exchange alone: speaking while a talk target is set ends the attempt here.
	if (!expresser || !expresser->CanSpeakNow() || (expresser->IsSpeaking() && m_hTalkTarget.Get()))
		return;
	// Goes first. If it greets, the hold it places makes SpeakIdle below refuse, so the two do not
	// follow in one call.
	TryHello();
	// Ten times the span used in SelectNonCombatSpeech, because this is rolled again and again
	// while a movement task runs.
	if (RollIdleChance(m_nSpeak * 20, IdleModifier()))
		SpeakIdle();
}

float CNPCSimpleTalker::PlayerFacingCosine(CBaseEntity* player)
{
	Vector facing;
	AnglesToVectors(player->GetAbsAngles(), &facing, nullptr, nullptr);
	// Both vectors are flattened before they are normalised, so looking up or down and standing
	// higher do not count. The result is 1 when the player faces the talker, 0 when side on and -1
	// when turned away.
	facing.z = 0.0f;
	Vector toTalker = GetAbsOrigin() - player->GetAbsOrigin();
	toTalker.z = 0.0f;
	NormalizeVector(facing);
	NormalizeVector(toTalker);
	return DotProduct(facing, toTalker);
}

int CNPCSimpleTalker::SelectNonCombatSpeech()
{
	if (!IsIdleSpeechPermitted())
		return SCHED_NONE;
	// With m_nSpeak at 0 the span is 0, so the first remark is certain unless the idle modifier is
	// 0.
	if (RollIdleChance(m_nSpeak * 2, IdleModifier()))
		return SCHED_TALKER_IDLE_SPEAK;
	CAI_Expresser* expresser = GetExpresser();
	if (SinglePlayer() && expresser && expresser->CanSpeakNow() && HasCondition(COND_SEE_PLAYER) &&
		EngineRandomInt(0, 6) == 0)
	{
		CBasePlayer* player = UTIL_GetLocalPlayer();
		if (!player)
			return SCHED_NONE;
		// Staring needs a player who is closer than STARE_RANGE and faces the talker; otherwise it
		// only watches. RunTask repeats both tests and fails the stare when either stops holding.
		if (HorizontalDistance(player->GetAbsOrigin(), GetAbsOrigin()) >= STARE_RANGE)
			return SCHED_TALKER_IDLE_WATCH_CLIENT;
		return PlayerFacingCosine(player) >= m_flFieldOfView ? SCHED_TALKER_IDLE_WATCH_CLIENT_STARE
															 : SCHED_TALKER_IDLE_WATCH_CLIENT;
	}
	if (m_hTalkTarget.Get() && expresser && expresser->IsSpeaking())
		return SCHED_TALKER_IDLE_EYE_CONTACT;
	return SCHED_NONE;
}

// --- greeting -------------------------------------------------------------------------------------------------

bool CNPCSimpleTalker::CanSayHello()
{
	// Characters classified as CLASS_STORY do not greet by themselves.
	if (Classify() == CLASS_STORY)
		return false;
	CAI_SpeechFilter* filter = GetSpeechFilter();
	if (filter && filter->NeverSayHello())
		return false;
	CAI_Expresser* expresser = GetExpresser();
	// The greeting is for one use: HasSpokenConcept also sees the mark that SayHello leaves on
	// allies who watched another one greet.
	if (!ConceptIsReady(this, "TLK_HELLO") || !expresser || expresser->HasSpokenConcept("TLK_HELLO"))
		return false;
	return Now() >= m_flNextIdleSpeechTime && MaySpeakInCategory(SPEECH_IDLE);
}

int CNPCSimpleTalker::TryHello()
{
	if (!CanSayHello())
		return 0;
	CBaseEntity* player = PickSpeechTarget(STF_PLAYERS);
	// The player must be inside the view cone and in plain sight, so no greeting is spoken through
	// a wall or over the shoulder.
	if (player && FInViewConeEntity(player) && FVisible(player, VISIBLE_MASK))
	{
		SayHello(player);
		return 1;
	}
	return 0;
}

void CNPCSimpleTalker::SayHello(CBaseEntity* player)
{
	m_hTalkTarget = player;
	Speak("TLK_HELLO");
	// Comes whatever Speak returned, and with no exception, so the greeter waits 5 to 10 s too.
	HoldIdleSpeech(EngineRandomFloat(5.0f, 10.0f), nullptr);
	// Allies who saw the greeting, the greeter among them, do not greet for themselves.
	for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
	{
		auto* ally = dynamic_cast<CAI_PlayerAlly*>(npc);
		if (ally && ally->GetExpresser() && FVisible(ally, VISIBLE_MASK))
			ally->GetExpresser()->RecordSpokenConcept("TLK_HELLO", nullptr, true);
	}
}

int CNPCSimpleTalker::SelectSchedule()
{
	// CanSayHello is tested here so that the schedule is not picked when its tasks could do
	// nothing.
	if (!HasCondition(COND_RECEIVED_ORDERS) && GetState() == NPC_STATE_IDLE && HasCondition(COND_SEE_PLAYER) &&
		CanSayHello())
		return SCHED_TALKER_IDLE_HELLO;
	return BaseClass::SelectSchedule();
}

// --- answering and staring -------------------------------------------------------------------------------------

void CNPCSimpleTalker::IdleRespond()
{
	// Asks for the normal speech category on top of the idle one that RespondToTalkTarget checks.
	if (MaySpeakInCategory(SPEECH_NORMAL))
		RespondToTalkTarget();
}

void CNPCSimpleTalker::RespondToTalkTarget()
{
	if (!IsIdleSpeechPermitted())
		return;
	// The target is normally the one PrepareToAnswer stored. It may be gone by now, which
	// AnswerQuestion accepts.
	AnswerQuestion(m_hTalkTarget.Get());
	HoldIdleSpeech(EngineRandomFloat(10.0f, 20.0f), nullptr);
}

void CNPCSimpleTalker::AnswerQuestion(CBaseEntity* speaker)
{
	const char* special = nullptr;
	if (speaker && std::strcmp(speaker->GetClassname(), "npc_citizen") == 0)
		special = "TLK_ANSWER_CIT";
	else if (speaker && std::strcmp(speaker->GetClassname(), "npc_skarneth") == 0)
		special = "TLK_ANSWER_TRAZ";
	// The general answer serves other speakers and also covers a special one that could not be
	// said. The null test comes first so that Speak never gets a null concept.
	if (!special || !Speak(special))
		Speak("TLK_ANSWER");
}

void CNPCSimpleTalker::PrepareToAnswer(CBaseEntity* speaker)
{
	// While m_hCine is set the question raises no condition and so interrupts nothing, but the
	// speaker is still remembered.
	if (!m_hCine.Get())
		SetCondition(COND_TALKER_RESPOND_TO_QUESTION);
	m_hTalkTarget = speaker;
}

void CNPCSimpleTalker::SpeakStare()
{
	CAI_SpeechFilter* filter = GetSpeechFilter();
	// A modifier of 0 means no idle chatter, and a remark about being stared at counts as such.
	if (filter && filter->GetIdleModifier() == 0.0f)
		return;
	SpeakWhenPermitted("TLK_STARE");
	m_hTalkTarget = PickSpeechTarget(STF_PLAYERS);
}

// --- following --------------------------------------------------------------------------------------------------

void CNPCSimpleTalker::StartFollowing(CBaseEntity* leader)
{
	// The target is set before the switch because OnChangeRunningBehavior passes the followed
	// entity on to OnStartingFollow.
	m_FollowBehavior.SetFollowTarget(leader);
	ChangeBehaviorTo(&m_FollowBehavior);
}

void CNPCSimpleTalker::StopFollowing()
{
	// Cleared before the switch, so OnStoppingFollow can tell a plain stop from one where a leader
	// is still set.
	m_FollowBehavior.SetFollowTarget(nullptr);
	if (GetRunningBehavior())
		ChangeBehaviorTo(nullptr);
}

void CNPCSimpleTalker::FollowerUse(CBaseEntity*, CBaseEntity* caller, UseMode, float)
{
	// m_useTime is the end of the last scripted sentence: using the NPC before then does nothing,
	// so the line is not cut short.
	if (Now() < m_useTime || !caller || !caller->IsPlayer())
		return;
	// Use works as a switch: a second use ends the following. An NPC that cannot be interrupted
	// also goes this way and never starts.
	if (m_FollowBehavior.GetFollowedEntity() || !IsInterruptable())
	{
		StopFollowing();
		return;
	}
	if (HasMemory(bits_MEMORY_PROVOKED))
	{
		Msg("I'm not following you, you evil person!\n");
		return;
	}
	StartFollowing(caller);
}

void CNPCSimpleTalker::OnChangeRunningBehavior(CAI_BehaviorBase* oldBehavior, CAI_BehaviorBase* newBehavior)
{
	BaseClass::OnChangeRunningBehavior(oldBehavior, newBehavior);
	// The new behaviour is looked at first, so a change from one follow behaviour to another
	// counts as a start only.
	if (auto* follow = dynamic_cast<CAI_FollowBehavior*>(newBehavior))
		OnStartingFollow(follow->GetFollowedEntity());
	else if (auto* old = dynamic_cast<CAI_FollowBehavior*>(oldBehavior))
		OnStoppingFollow(old->GetFollowedEntity());
}

void CNPCSimpleTalker::OnStartingFollow(CBaseEntity*)
{
	// Marks the greeting as said, or the NPC could say hello to somebody it is already following.
	if (CAI_Expresser* expresser = GetExpresser())
		expresser->RecordSpokenConcept("TLK_HELLO", nullptr, true);
	if (IsIdleSpeechPermitted())
		Speak("TLK_STARTFOLLOW");
	m_hTalkTarget = GetTarget();
	// Drops a push noted before the follow began, so it does not interrupt the new behaviour.
	ClearCondition(COND_PLAYER_PUSHING);
}

void CNPCSimpleTalker::OnStoppingFollow(CBaseEntity* leader)
{
	// A provoked NPC leaves without a word and keeps its old talk target.
	if (HasMemory(bits_MEMORY_PROVOKED))
		return;
	// A leader still set gives TLK_STOP; with none, as after StopFollowing, it is TLK_STOPFOLLOW.
	if (MaySpeakInCategory(SPEECH_NORMAL))
		Speak(leader ? "TLK_STOP" : "TLK_STOPFOLLOW");
	m_hTalkTarget = PickSpeechTarget(STF_PLAYERS);
}

bool CNPCSimpleTalker::OnBehaviorChangeStatus(CAI_BehaviorBase* behavior, bool canFinishSchedule)
{
	// The base class may already agree. Beyond that, only a follow behaviour may cut in, and only
	// when idle or alert.
	if (BaseClass::OnBehaviorChangeStatus(behavior, canFinishSchedule))
		return true;
	return dynamic_cast<CAI_FollowBehavior*>(behavior) &&
		   (GetState() == NPC_STATE_IDLE || GetState() == NPC_STATE_ALERT);
}

bool CNPCSimpleTalker::CreateBehaviors()
{
	AddBehavior(&m_FollowBehavior);
	BaseClass::CreateBehaviors();
	return true;
}

// --- death, damage and friends ----------------------------------------------------------------------------------

CBaseEntity* CNPCSimpleTalker::NextFriend(CBaseEntity* previous, int listNumber, bool trace)
{
	// Works as an iterator: pass null to start and the last result to go on, until null comes
	// back. An index out of range or an empty class name ends it at once.
	const int index = FriendListIndex(listNumber);
	if (index < 0 || index >= FRIEND_LISTS)
		return nullptr;
	const char* className = s_FriendClasses[index];
	if (!className || !className[0])
		return nullptr;
	for (CBaseEntity* candidate = gEntList.FindEntityByClassname(previous, className); candidate;
		 candidate = gEntList.FindEntityByClassname(candidate, className))
	{
		if (candidate == this || candidate->GetLifeState() != 0)
			continue;
		if (!trace)
			return candidate;
		Vector top;
		// (0.5, 0.5, 1) is the middle of the top of the bounding box, so a friend behind a low
		// obstacle can still be reached.
		candidate->CollisionProp()->NormalizedToWorldSpace(Vector(0.5f, 0.5f, 1.0f), &top);
		TraceResult result;
		UTIL_TraceLine(GetAbsOrigin(), top, BRUSH_MASK, this, 0, &result);
		// A fraction of 1 means that the line met nothing in BRUSH_MASK. A blocked friend is
		// skipped and the search goes on.
		if (result.fraction == 1.0f)
			return candidate;
	}
	return nullptr;
}

void CNPCSimpleTalker::WarnFriendsOfDeath(CBaseEntity* killer)
{
	const bool byPlayer = killer && killer->IsPlayer();
	for (int list = 0; list < FRIEND_LISTS; ++list)
	{
		// Tracing is on, so only friends with a clear line to the victim react.
		for (CBaseEntity* found = NextFriend(nullptr, list, true); found; found = NextFriend(found, list, true))
		{
			if (!found->IsNPC() || found->GetLifeState() != 0)
				continue;
			auto* npc = static_cast<CAI_BaseNPC*>(found);
			// A player as killer brings the betrayal line; another killer brings the loss line,
			// and only if the victim hated it. With no killer nobody speaks.
			if (byPlayer)
			{
				auto* ally = dynamic_cast<CAI_PlayerAlly*>(npc);
				if (ally && ally->MaySpeakInCategory(SPEECH_NORMAL) && npc->GetExpresser())
					npc->GetExpresser()->Speak("TLK_BETRAYED");
			}
			else if (killer && GetRelationshipDisposition(killer) == DISPOSITION_HATE &&
					 ConceptIsReady(npc, "TLK_ALLY_KILLED"))
			{
				npc->GetExpresser()->Speak("TLK_ALLY_KILLED");
			}
		}
	}
}

void CNPCSimpleTalker::TrimFollowers(CBaseEntity* player, int maxFollowers)
{
	int count = 0;
	for (int list = 0; list < FRIEND_LISTS; ++list)
	{
		for (CBaseEntity* found = NextFriend(nullptr, list, false); found; found = NextFriend(found, list, false))
		{
			if (!found->IsNPC() || static_cast<CAI_BaseNPC*>(found)->GetTarget() != player)
				continue;
			// Counts before it compares: with a limit of 1 the first follower found stays and the
			// second is dismissed. Friends who are not talkers are counted but not stopped.
			if (++count > maxFollowers)
			{
				if (auto* talker = dynamic_cast<CNPCSimpleTalker*>(found))
					talker->StopFollowing();
			}
		}
	}
}

void CNPCSimpleTalker::OnKilled(const CTakeDamageInfo& info)
{
	CBaseEntity* attacker = info.GetAttacker();
	// Runs before the base class handles the death, while this NPC's position and relationships
	// still serve the friend search.
	WarnFriendsOfDeath(attacker);
	if (attacker && attacker->IsPlayer())
		TrimFollowers(attacker, 0);
	BaseClass::OnKilled(info);
}

int CNPCSimpleTalker::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	CBaseEntity* attacker = info.GetAttacker();
	// Only for a hit the NPC should survive; a deadly one is left to OnKilled. The protest comes
	// from a nearby NPC, not from the victim.
	if (attacker && attacker->IsPlayer() && GetHealth() > info.GetDamage())
	{
		auto* witness = dynamic_cast<CAI_PlayerAlly*>(PickSpeechTarget(STF_NPCS));
		if (witness && witness->GetLifeState() == 0 && witness->MaySpeakInCategory(SPEECH_NORMAL))
			witness->Speak("TLK_NOSHOOT");
	}
	return BaseClass::OnTakeDamage_Alive(info);
}

void CNPCSimpleTalker::SilenceFriends()
{
	for (int list = 0; list < FRIEND_LISTS; ++list)
	{
		for (CBaseEntity* found = NextFriend(nullptr, list, true); found; found = NextFriend(found, list, true))
		{
			if (found->IsNPC())
				static_cast<CAI_BaseNPC*>(found)->SentenceStop();
		}
	}
}

// --- scripted and animation-event sentences ---------------------------------------------------------------------

int CNPCSimpleTalker::PlayScriptedSentence(const char* sentence, float delay, float volume, int soundLevel,
										   bool concurrent, CBaseEntity* listener)
{
	// A sentence marked concurrent may overlap with what friends are saying; any other one
	// silences those in clear line first.
	if (!concurrent)
		SilenceFriends();
	ClearCondition(COND_PLAYER_PUSHING);
	m_hTalkTarget = listener;
	const int index = BaseClass::PlayScriptedSentence(sentence, delay, volume, soundLevel, concurrent, listener);
	// Without an engine or with a negative index only the delay counts. A 4 s sentence after a 1 s
	// delay gives 5: use is ignored for 5 s and idle speech is held for 8 to 10 s.
	float length = (engine && index >= 0 ? engine->SentenceLength(index) : 0.0f) + delay;
	if (length < 0.0f)
		length = 0.0f;
	m_useTime = Now() + length;
	HoldIdleSpeech(static_cast<float>(EngineRandomInt(3, 5)) + length, nullptr);
	return index;
}

void CNPCSimpleTalker::HandleAnimEvent(animevent_t* event)
{
	// The second event speaks only for draws of 75 to 99, a quarter of the range.
	if (event->event == AE_TALKER_SENTENCE ||
		(event->event == AE_TALKER_SENTENCE_SOMETIMES && EngineRandomInt(0, 99) >= 75))
	{
		SilenceFriends();
		PlaySentence(event->options, EngineRandomFloat(2.8f, 3.4f), 1.0f, 80, nullptr);
		return;
	}
	// The event lost its draw. It is still consumed here, so the base class does not see it.
	if (event->event == AE_TALKER_SENTENCE_SOMETIMES)
		return;
	BaseClass::HandleAnimEvent(event);
}

// --- the NPC's think ----------------------------------------------------------------------------------------------

void CNPCSimpleTalker::Precache() { BaseClass::Precache(); }

void CNPCSimpleTalker::PrescheduleThink()
{
	BaseClass::PrescheduleThink();
	// The monologue has no timer of its own: each think gives it one chance to go on, pause or
	// resume.
	if (CNPCSimpleTalkerExpresser* expresser = GetTalkerExpresser())
		expresser->UpdateMonolog();
}

int CNPCSimpleTalker::NPC_TranslateActivity(int activity)
{
	CAI_Expresser* expresser = GetExpresser();
	// A speaking NPC gestures instead of standing idle, if its model has the sequence. The other
	// branch turns a gesture the model lacks back into idle, since the talker schedules ask for
	// ACT_SIGNAL3 by name.
	if (activity == ACT_IDLE && expresser && expresser->IsSpeaking() && HaveSequenceForActivity(ACT_SIGNAL3))
		activity = ACT_SIGNAL3;
	else if (activity == ACT_SIGNAL3 && !HaveSequenceForActivity(ACT_SIGNAL3))
		activity = ACT_IDLE;
	return BaseClass::NPC_TranslateActivity(activity);
}

bool CNPCSimpleTalker::ScheduleInterruptedBy(int condition)
{
	if (IsInterruptCondition(condition))
		return true;
	// The custom bits are stored by global number, so a local condition is translated first. Both
	// failure values are ruled out before the base is subtracted, as they would give a meaningless
	// bit index.
	const int global =
		AI_IdIsLocal(condition) ? GetClassScheduleIdSpace()->ConditionLocalToGlobal(condition) : condition;
	return global != -1 && global != AI_ERROR_ID && m_CustomInterruptConditions.IsBitSet(global - AI_GLOBAL_BASE);
}

void CNPCSimpleTalker::AddCustomInterruptConditions()
{
	BaseClass::AddCustomInterruptConditions();
	// Schedules that yield to a push or a provocation also yield to a question. The hello schedule
	// lists COND_PLAYER_PUSHING and so gains it; the betrayed one lists only danger and by itself
	// does not.
	if (ScheduleInterruptedBy(COND_PLAYER_PUSHING) || ScheduleInterruptedBy(COND_PROVOKED))
		SetCustomInterruptCondition(COND_TALKER_RESPOND_TO_QUESTION);
}

void CNPCSimpleTalker::StartTask(const ScheduleTask* task)
{
	// The speech tasks complete at once, whether or not anything was said, so a refused line does
	// not stall the schedule.
	switch (task->iTask)
	{
	case TASK_TALKER_RESPOND:
		RespondToTalkTarget();
		TaskComplete();
		return;
	case TASK_TALKER_SPEAK:
		SpeakIdle();
		TaskComplete();
		return;
	case TASK_TALKER_HELLO:
		TryHello();
		TaskComplete();
		return;
	case TASK_TALKER_BETRAYED:
		Speak("TLK_BETRAYED");
		TaskComplete();
		return;
	case TASK_TALKER_HEADRESET:
		m_hTalkTarget = nullptr;
		TaskComplete();
		return;
	case TASK_TALKER_STOPSHOOTING:
		Speak("TLK_NOSHOOT");
		TaskComplete();
		return;
	case TASK_TALKER_STARE:
		SpeakStare();
		TaskComplete();
		return;
	case TASK_TALKER_LOOK_AT_CLIENT:
	case TASK_TALKER_CLIENT_STARE:
		// Rounds the wait up to a tenth of a second: 6 stays 6, while 0.25 becomes 0.3.
		SetWait(std::ceil(task->flTaskData * 10.0f) / 10.0f);
		return;
	// Left open on purpose: RunTask ends it when the speech is over.
	case TASK_TALKER_EYECONTACT: return;
	case TASK_TALKER_IDEALYAW:
		// With no talk target left there is nothing to turn to, and the task ends with the facing
		// unchanged.
		if (CBaseEntity* target = m_hTalkTarget.Get())
			GetMotor()->SetIdealYawToTargetWithNoise(target->GetAbsOrigin(), 0.0f);
		TaskComplete();
		return;
	case TASK_TALKER_WAIT_FOR_SEMAPHORE:
		// Finishes immediately if nobody else is talking; otherwise RunTask asks again on each
		// run.
		if (GetExpresser() && GetExpresser()->IsTalkSemaphoreFree(this))
			TaskComplete();
		return;
	default: break;
	}
	BaseClass::StartTask(task);
}

void CNPCSimpleTalker::RunTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_TALKER_LOOK_AT_CLIENT:
		if (IsWaitFinished())
			TaskComplete();
		return;
	case TASK_TALKER_CLIENT_STARE:
	{
		// Outside single player there is no one player to check, so the stare only waits out its
		// time.
		CBasePlayer* player = SinglePlayer() ? UTIL_GetLocalPlayer() : nullptr;
		if (player)
		{
			if (HorizontalDistance(player->GetAbsOrigin(), GetAbsOrigin()) > STARE_RANGE)
			{
				TaskFail("Player moved away");
				return;
			}
			if (PlayerFacingCosine(player) < m_flFieldOfView)
			{
				TaskFail("Player looked away");
				return;
			}
		}
		if (IsWaitFinished())
			TaskComplete();
		return;
	}
	case TASK_TALKER_EYECONTACT:
	{
		CAI_Expresser* expresser = GetExpresser();
		// Eye contact lasts as long as the NPC stands still, is speaking and has someone to look
		// at.
		if (IsMoving() || !expresser || !expresser->IsSpeaking() || !m_hTalkTarget.Get())
			TaskComplete();
		return;
	}
	case TASK_TALKER_WAIT_FOR_SEMAPHORE:
		if (GetExpresser() && GetExpresser()->IsTalkSemaphoreFree(this))
			TaskComplete();
		return;
	case TASK_WAIT_FOR_MOVEMENT:
		MaybeSpeakIdle();
		// Breaks instead of returning, because the base class still has to run the movement wait
		// itself.
		break;
	default: break;
	}
	BaseClass::RunTask(task);
}

// --- the expresser and the save --------------------------------------------------------------------------------

CAI_Expresser* CNPCSimpleTalker::CreateExpresser() { return InstallExpresser(new CNPCSimpleTalkerExpresser(this)); }

CNPCSimpleTalkerExpresser* CNPCSimpleTalker::GetTalkerExpresser()
{
	// Null when no expresser exists or another kind is installed, so the callers test the result.
	return dynamic_cast<CNPCSimpleTalkerExpresser*>(GetExpresser());
}

int CNPCSimpleTalker::Save(ISave& save)
{
	const int result = BaseClass::Save(save);
	if (result)
	{
		CNPCSimpleTalkerExpresser* expresser = GetTalkerExpresser();
		// Stands in when there is no talker expresser, so that a monologue block follows the base
		// data in every successful save.
		CNPCSimpleTalkerExpresser none(this);
		(expresser ? expresser : &none)->SaveMonolog(save);
	}
	return result;
}

int CNPCSimpleTalker::Restore(IRestore& restore)
{
	// Same order as in Save: the base data first, then the monologue block.
	const int result = BaseClass::Restore(restore);
	if (result)
	{
		if (CNPCSimpleTalkerExpresser* expresser = GetTalkerExpresser())
			expresser->RestoreMonolog(restore);
	}
	return result;
}

bool CNPCSimpleTalker::IsMonologListenerBack()
{
	CNPCSimpleTalkerExpresser* expresser = GetTalkerExpresser();
	CBaseEntity* listener = expresser ? expresser->MonologListener() : nullptr;
	// Coming back takes sight of the player as well as distance; going away below is judged by
	// distance alone. With no listener left both answer false.
	return listener && HasCondition(COND_SEE_PLAYER) &&
		   (listener->GetAbsOrigin() - GetAbsOrigin()).Length() < MONOLOG_BACK;
}

bool CNPCSimpleTalker::IsMonologListenerAway()
{
	CNPCSimpleTalkerExpresser* expresser = GetTalkerExpresser();
	CBaseEntity* listener = expresser ? expresser->MonologListener() : nullptr;
	return listener && (listener->GetAbsOrigin() - GetAbsOrigin()).Length() >= MONOLOG_AWAY;
}

// --- the monologue --------------------------------------------------------------------------------------------

DATA_BEGIN_PLAIN(CNPCSimpleTalkerExpresser)
DATA_AUTO_ARRAY(m_szMonologSentence, FIELD_CHARACTER)
DATA_FIELD(m_iMonologIndex, FIELD_INTEGER)
DATA_FIELD(m_fMonologSuspended, FIELD_BOOLEAN)
DATA_FIELD(m_hMonologTalkTarget, FIELD_EHANDLE)
DATA_END()

CNPCSimpleTalkerExpresser::CNPCSimpleTalkerExpresser(CNPCSimpleTalker* outer) : CAI_Expresser(outer) {}

CNPCSimpleTalker* CNPCSimpleTalkerExpresser::Talker() const { return static_cast<CNPCSimpleTalker*>(GetOuter()); }

void CNPCSimpleTalkerExpresser::ClearMonolog()
{
	m_szMonologSentence[0] = '\0';
	// -1 means that no monologue is running; UpdateMonolog and SuspendMonolog both test for it.
	m_iMonologIndex = -1;
	m_fMonologSuspended = false;
	m_hMonologTalkTarget = nullptr;
}

void CNPCSimpleTalkerExpresser::BeginMonolog(const char* sentenceHead, CBaseEntity* listener)
{
	if (!listener)
	{
		Warning("NULL Listener in BeginMonolog()!\n");
		ClearMonolog();
		return;
	}
	m_hMonologTalkTarget = listener;
	Q_strncpy(m_szMonologSentence, sentenceHead ? sentenceHead : "", sizeof(m_szMonologSentence));
	// Replaces the leading '~' that started the monologue. "~TALE" is stored as "@TALE", and its
	// lines become "@TALE0", "@TALE1" and so on.
	m_szMonologSentence[0] = '@';
	m_fMonologSuspended = false;
	m_iMonologIndex = 0;
}

int CNPCSimpleTalkerExpresser::SpeakRawSentence(const char* sentence, float delay, float volume, int soundLevel,
												CBaseEntity* listener)
{
	if (!sentence)
		return -1;
	if (sentence[0] == '~')
	{
		BeginMonolog(sentence, listener);
		// Nothing has been spoken yet, hence -1. The first line comes with a later UpdateMonolog.
		return -1;
	}
	// '@' marks the monologue's own lines. They are spoken with '!' in its place and skip the
	// suspension below, or each line would pause the monologue it belongs to.
	if (sentence[0] == '@')
	{
		char line[MAX_RAW_SENTENCE + 1];
		Q_strncpy(line, sentence, sizeof(line));
		line[0] = '!';
		return CAI_Expresser::SpeakRawSentence(line, delay, volume, soundLevel, listener);
	}
	// Any other sentence interrupts a running monologue, which waits until UpdateMonolog resumes
	// it.
	SuspendMonolog();
	return CAI_Expresser::SpeakRawSentence(sentence, delay, volume, soundLevel, listener);
}

void CNPCSimpleTalkerExpresser::SuspendMonolog()
{
	// The index is kept, so ResumeMonolog knows where to pick up.
	if (m_iMonologIndex != -1)
		m_fMonologSuspended = true;
	CNPCSimpleTalker* talker = Talker();
	if (talker && talker->UsesTalkSemaphore())
	{
		// Released with or without a monologue, on the side this NPC belongs to; one that does not
		// use the semaphore leaves both alone.
		AI_TalkSemaphore& semaphore = talker->IsPlayerAlly() ? g_FriendlyTalkSemaphore : g_HostileTalkSemaphore;
		semaphore.Release();
	}
}

void CNPCSimpleTalkerExpresser::ResumeMonolog()
{
	if (m_iMonologIndex > 0)
		--m_iMonologIndex;
	Speak("TLK_RESUME");
	// Cleared after Speak, because a resume line that goes through SpeakRawSentence would set the
	// flag again.
	m_fMonologSuspended = false;
}

void CNPCSimpleTalkerExpresser::UpdateMonolog()
{
	if (m_iMonologIndex == -1)
		return;
	CNPCSimpleTalker* talker = Talker();
	if (CanSpeakNow())
	{
		if (m_fMonologSuspended)
		{
			if (talker->IsMonologListenerBack())
				ResumeMonolog();
			// While suspended, no new line starts, whether the listener has returned or not.
			return;
		}
		char line[MONOLOG_STEM_SIZE];
		// snprintf returns the length the full name needs, which is how the check below notices
		// one that did not fit.
		const int length = snprintf(line, sizeof(line), "%s%d", m_szMonologSentence, m_iMonologIndex);
		++m_iMonologIndex;
		// A name cut short would lose its number and say one line for ever: such a monologue has run out.
		if (length < 0 || length >= static_cast<int>(sizeof(line)) ||
			SpeakRawSentence(line, 0.0f, 1.0f, 80, nullptr) == -1)
			ClearMonolog();
		return;
	}
	// Reached only while the NPC cannot speak, for instance in mid-line: a listener who walks off
	// pauses the monologue.
	if (talker->IsMonologListenerAway())
		SuspendMonolog();
}

void CNPCSimpleTalkerExpresser::SaveMonolog(ISave& save) { save.WriteAll(this, &m_DataMap); }

void CNPCSimpleTalkerExpresser::RestoreMonolog(IRestore& restore)
{
	restore.ReadAll(this, &m_DataMap);
	// The characters come straight from the save, and UpdateMonolog prints them as a string, so a
	// terminator is forced into the last place.
	m_szMonologSentence[MONOLOG_STEM_SIZE - 1] = '\0';
}
