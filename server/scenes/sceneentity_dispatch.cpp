// What each scene event does when it starts, runs and ends: most become a
// scene event on the actor; speech is played per listening player with
// captions; sections, loops, stop points, interrupt windows and triggers act
// on the scene entity; sub-scenes run inside their event.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_baseactor.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "server/animation/baseflex.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/usermessages.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/player/player.h"
#include "server/scenes/choreoactor.h"
#include "server/scenes/choreoevent.h"
#include "server/scenes/choreoscene.h"
#include "server/scenes/sceneentity.h"
#include "server/scenes/speechprefetch.h"
#include "server/scenes/scenemanager.h"
#include "server/sound/soundemittersystem.h"
#include "shared/sound/emitsound.h"

namespace
{
// GetSoundNameForPlayer reads this on each call, so a change applies from the next line of speech
// that starts.
ConVar scene_forcecombined("scene_forcecombined", "0", 0,
						   "When playing back, force use of combined .wav files even in english.");

const int kChanVoice = 2;
const int kSoundLevelTalking = 80;
const float kSpeechAttenuation = 0.8f;

// An event without an actor gives an empty string, so the %s in the warnings never gets a null
// from that case.
const char* ActorName(CChoreoEvent* event) { return event->GetActor() ? event->GetActor()->GetName() : ""; }

// One token of a text, cut by the engine's text tokenizer; null at the end.
const char* NextToken(const char* text, char* out, size_t size)
{
	// Cleared before anything can fail, so a null text or a missing engine leaves an empty token.
	// DispatchPauseScene relies on this when it converts the delay without checking the return
	// value.
	out[0] = 0;
	return text && engine ? engine->ParseFile(text, out, static_cast<int32_t>(size)) : nullptr;
}
} // namespace

// An event named "NULL", in any letter case, is switched off. An event that names an actor is
// dropped with a warning when that actor can't be found; one that names none goes on with a null
// actor. That is why the cases which need an actor test for it, while sections, loops, stop
// points, triggers and interrupts run without one.
void CSceneEntity::StartEvent(float currentTime, CChoreoScene* scene, CChoreoEvent* event)
{
	if (!strcasecmp(event->GetName(), "NULL"))
	{
		Scene_Printf("%s : %8.2f:  ignored %s\n", GetSceneFile(), currentTime, event->GetDescription());
		return;
	}
	CBaseFlex* actor = nullptr;
	if (event->GetActor())
	{
		actor = FindActorForChoreoActor(event->GetActor());
		if (!actor)
		{
			Warning("CSceneEntity %s unable to find actor named \"%s\"\n", STRING(GetEntityName()), ActorName(event));
			return;
		}
	}
	Scene_Printf("%s : %8.2f:  start %s\n", GetSceneFile(), currentTime, event->GetDescription());

	// The event's actor is passed as the searching entity, so a name such as "!self" resolves
	// relative to it. A failed search warns here, and the calling case then starts nothing.
	auto findTarget = [&]() -> CBaseEntity* {
		CBaseEntity* target = FindNamedEntity(event->GetParameters(), actor, false);
		if (!target)
			Warning("CSceneEntity %s unable to find actor named \"%s\"\n", STRING(GetEntityName()),
					event->GetParameters());
		return target;
	};

	switch (event->GetType())
	{
	case CChoreoEvent::SECTION:
		DispatchPauseScene(scene, event->GetParameters());
		break;
	case CChoreoEvent::EXPRESSION:
		if (actor)
			DispatchStartExpression(scene, actor, event);
		break;
	case CChoreoEvent::FLEXANIMATION:
		if (actor)
			DispatchStartFlexAnimation(scene, actor, event);
		break;
	case CChoreoEvent::LOOKAT:
		if (actor)
			if (CBaseEntity* target = findTarget())
				DispatchStartLookAt(scene, actor, target, event);
		break;
	case CChoreoEvent::MOVETO:
		// A move written without an end gets one second: a start at 0.0 gives an end at 1.0. The
		// end time is stored on the event itself, so later plays of the scene find it already set.
		if (!event->HasEndTime())
			event->SetEndTime(event->GetStartTime() + 1.0f);
		if (actor)
			if (CBaseEntity* target = findTarget())
				DispatchStartMoveTo(scene, actor, target, event);
		break;
	case CChoreoEvent::FACE:
		if (actor)
			if (CBaseEntity* target = findTarget())
				DispatchStartFace(scene, actor, target, event);
		break;
	case CChoreoEvent::SPEAK:
		if (actor)
		{
			// The second parameter is the sound level: "95" plays at 95. An empty or non-numeric
			// text converts to 0, which selects the default of 80.
			int level = atoi(event->GetParameters2());
			DispatchStartSpeak(scene, actor, event, level != 0 ? level : kSoundLevelTalking);
		}
		break;
	case CChoreoEvent::GESTURE:
		if (actor)
			DispatchStartGesture(scene, actor, event);
		break;
	case CChoreoEvent::SEQUENCE:
		if (actor)
			DispatchStartSequence(scene, actor, event);
		break;
	case CChoreoEvent::FIRETRIGGER:
		FireTrigger(event, actor);
		break;
	case CChoreoEvent::SUBSCENE:
		if (actor)
			DispatchStartSubScene(scene, actor, event);
		break;
	case CChoreoEvent::LOOP:
		DispatchProcessLoop(scene, event);
		break;
	case CChoreoEvent::INTERRUPT:
		DispatchStartInterrupt(scene, event);
		break;
	case CChoreoEvent::STOPPOINT:
		DispatchStopPoint(scene, event->GetParameters());
		break;
	case CChoreoEvent::PERMITRESPONSES:
		DispatchStartPermitResponses(scene, actor, event);
		break;
	case CChoreoEvent::GENERIC:
		// Only the first nine characters are compared, so the text to show may follow. Debug text
		// needs no actor and never becomes a scene event on one; EndEvent has to make the same
		// test so that it doesn't end something that was never added.
		if (!strncmp(event->GetParameters(), "debugtext", 9))
			ShowDebugText(event->GetParameters());
		else if (actor)
			DispatchStartGeneric(scene, actor, event);
		break;
	default:
		break;
	}
}

// Mirrors StartEvent, but a missing actor gives no warning here, since it may have gone while the
// event ran. Sections, loops, stop points and triggers do all their work at the start and have no
// case.
void CSceneEntity::EndEvent(float currentTime, CChoreoScene* scene, CChoreoEvent* event)
{
	if (!strcasecmp(event->GetName(), "NULL"))
		return;
	CBaseFlex* actor = event->GetActor() ? FindActorForChoreoActor(event->GetActor()) : nullptr;
	Scene_Printf("%s : %8.2f:  finish %s\n", GetSceneFile(), currentTime, event->GetDescription());
	switch (event->GetType())
	{
	case CChoreoEvent::EXPRESSION:
		if (actor)
			DispatchEndExpression(scene, actor, event);
		break;
	case CChoreoEvent::FLEXANIMATION:
		if (actor)
			DispatchEndFlexAnimation(scene, actor, event);
		break;
	case CChoreoEvent::LOOKAT:
		if (actor)
			DispatchEndLookAt(scene, actor, event);
		break;
	case CChoreoEvent::MOVETO:
		if (actor)
			DispatchEndMoveTo(scene, actor, event);
		break;
	case CChoreoEvent::FACE:
		if (actor)
			DispatchEndFace(scene, actor, event);
		break;
	case CChoreoEvent::SPEAK:
		if (actor)
			DispatchEndSpeak(scene, actor, event);
		break;
	case CChoreoEvent::GESTURE:
		if (actor)
			DispatchEndGesture(scene, actor, event);
		break;
	case CChoreoEvent::SEQUENCE:
		if (actor)
			DispatchEndSequence(scene, actor, event);
		break;
	case CChoreoEvent::SUBSCENE:
		// Rewound to 0 so that a later run of the parent finds the sub-scene at its beginning.
		if (event->GetSubScene())
			event->GetSubScene()->ResetSimulation(true, 0.0f, 0.0f);
		break;
	case CChoreoEvent::INTERRUPT:
		DispatchEndInterrupt(scene, event);
		break;
	case CChoreoEvent::PERMITRESPONSES:
		DispatchEndPermitResponses(scene, actor, event);
		break;
	case CChoreoEvent::GENERIC:
		if (strncmp(event->GetParameters(), "debugtext", 9) != 0 && actor)
			DispatchEndGeneric(scene, actor, event);
		break;
	default:
		break;
	}
}

// With the event starting at 0.5 s and the parent's clock at 0.9 s, the sub-scene thinks at 0.4 s
// on its own clock. A sub-scene that has finished is left alone until a reset.
void CSceneEntity::ProcessEvent(float, CChoreoScene*, CChoreoEvent* event)
{
	if (event->GetType() != CChoreoEvent::SUBSCENE)
		return;
	CChoreoScene* sub = event->GetSubScene();
	// The sub-scene's clock starts with its event, so it keeps step with the parent.
	if (sub && !sub->SimulationFinished())
		sub->Think(m_flCurrentTime - event->GetStartTime());
}

// True means the event counts as complete. Sub-scenes, events without an actor and events whose
// actor can't be found answer true at once, so nothing waits on something that could never report
// back.
bool CSceneEntity::CheckEvent(float currentTime, CChoreoScene* scene, CChoreoEvent* event)
{
	if (event->GetType() == CChoreoEvent::SUBSCENE || !event->GetActor())
		return true;
	CBaseFlex* actor = FindActorForChoreoActor(event->GetActor());
	if (!actor)
	{
		Warning("CSceneEntity %s unable to find actor \"%s\"\n", STRING(GetEntityName()), ActorName(event));
		return true;
	}
	return actor->CheckSceneEvent(currentTime, scene, event);
}

// --- the per-type dispatchers ---------------------------------------------------------------------------------

void CSceneEntity::DispatchStartExpression(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event)
{
	actor->AddSceneEvent(scene, event);
}

void CSceneEntity::DispatchEndExpression(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event)
{
	actor->RemoveSceneEvent(scene, event, false);
}

void CSceneEntity::DispatchStartFlexAnimation(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event)
{
	actor->AddSceneEvent(scene, event);
}

void CSceneEntity::DispatchEndFlexAnimation(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event)
{
	actor->RemoveSceneEvent(scene, event, false);
}

void CSceneEntity::DispatchStartGesture(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event)
{
	actor->AddSceneEvent(scene, event);
}

void CSceneEntity::DispatchEndGesture(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event)
{
	// Normal play passes false here; an end that runs during a restore passes true.
	actor->RemoveSceneEvent(scene, event, m_bRestoring);
}

void CSceneEntity::DispatchStartLookAt(CChoreoScene* scene, CBaseFlex* actor, CBaseEntity* target, CChoreoEvent* event)
{
	// StartEvent has already resolved the target and calls this only when it found one.
	actor->AddSceneEvent(scene, event, target);
}

void CSceneEntity::DispatchEndLookAt(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event)
{
	actor->RemoveSceneEvent(scene, event, m_bRestoring);
}

void CSceneEntity::DispatchStartMoveTo(CChoreoScene* scene, CBaseFlex* actor, CBaseEntity* target, CChoreoEvent* event)
{
	actor->AddSceneEvent(scene, event, target);
}

void CSceneEntity::DispatchEndMoveTo(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event)
{
	actor->RemoveSceneEvent(scene, event, m_bRestoring);
}

void CSceneEntity::DispatchEndSpeak(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event)
{
	actor->RemoveSceneEvent(scene, event, m_bRestoring);
}

void CSceneEntity::DispatchStartFace(CChoreoScene* scene, CBaseFlex* actor, CBaseEntity* target, CChoreoEvent* event)
{
	actor->AddSceneEvent(scene, event, target);
}

void CSceneEntity::DispatchEndFace(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event)
{
	actor->RemoveSceneEvent(scene, event, m_bRestoring);
}

void CSceneEntity::DispatchStartSequence(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event)
{
	actor->AddSceneEvent(scene, event);
}

void CSceneEntity::DispatchEndSequence(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event)
{
	actor->RemoveSceneEvent(scene, event, m_bRestoring);
}

void CSceneEntity::DispatchStartGeneric(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event)
{
	actor->AddSceneEvent(scene, event);
}

void CSceneEntity::DispatchEndGeneric(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event)
{
	actor->RemoveSceneEvent(scene, event, m_bRestoring);
}

// Windows are counted rather than flagged because they may overlap: with one from 0.2 to 1.2 s and
// another from 1.0 to 2.0 s the count goes 1, 2, 1, 0, and the scene stays open to interruption
// until 2.0 s. Events run during a restore leave the count as it stands.
void CSceneEntity::DispatchStartInterrupt(CChoreoScene*, CChoreoEvent*)
{
	if (!m_bRestoring)
		++m_nInterruptCount;
}

void CSceneEntity::DispatchEndInterrupt(CChoreoScene*, CChoreoEvent*)
{
	// The test for a positive count keeps an end without a counted start from driving it below
	// zero.
	if (!m_bRestoring && m_nInterruptCount > 0)
		--m_nInterruptCount;
}

// The permission is stored as a moment on the server clock: a 3 s event starting at 10 s lets the
// actor respond until 13 s. The matching end sets 0, which closes the window. StartEvent and
// EndEvent may both pass a null actor here.
void CSceneEntity::DispatchStartPermitResponses(CChoreoScene*, CBaseFlex* actor, CChoreoEvent* event)
{
	if (actor)
		actor->SetPermitResponse(Now() + event->GetDuration());
}

void CSceneEntity::DispatchEndPermitResponses(CChoreoScene*, CBaseFlex* actor, CChoreoEvent*)
{
	if (actor)
		actor->SetPermitResponse(0.0f);
}

void CSceneEntity::DispatchStartSubScene(CChoreoScene* scene, CBaseFlex*, CChoreoEvent* event)
{
	// Nesting stops at one level: a sub-scene event inside a sub-scene does nothing, so a scene
	// file that names itself can't load without end.
	if (scene->IsSubScene())
		return;
	// The sub-scene is loaded once and kept on the event. BuildSpeechPrefetchList may have
	// attached it already, in which case it is only rewound below.
	if (!event->GetSubScene())
	{
		CChoreoScene* sub = LoadScene(event->GetParameters());
		if (!sub)
			return;
		sub->SetSubScene(true);
		event->SetSubScene(sub);
	}
	event->GetSubScene()->ResetSimulation(true, 0.0f, 0.0f);
}

// Jumps the clock back to the time given in the parameters. With "0.1" and two loops remaining,
// the first two passes over the event jump to 0.1 s and the third finds none remaining and plays
// on, so the stretch is heard three times. A loop count of -1 jumps every time.
void CSceneEntity::DispatchProcessLoop(CChoreoScene* scene, CChoreoEvent* event)
{
	if (m_bRestoring)
		return;
	const float target = static_cast<float>(atof(event->GetParameters()));
	if (event->GetLoopCount() != -1)
	{
		if (event->GetNumLoopsRemaining() < 1)
			return;
		event->SetNumLoopsRemaining(event->GetNumLoopsRemaining() - 1);
	}
	// The scene's own clock and this entity's must move together, or the next step would start
	// from the old time. The pending flag and target record that a jump took place during this
	// step.
	scene->SetTime(target);
	m_flCurrentTime = target;
	m_bLoopPending = true;
	m_flLoopTarget = target;
}

void CSceneEntity::DispatchPauseScene(CChoreoScene*, const char* parameters)
{
	// Events run again during a restore must not pause the scene a second time or wipe the
	// automation state.
	if (m_bRestoring)
		return;
	PausePlayback();
	// Everything a former section or input left behind is cleared before the parameters are read,
	// because the returns below can leave at any point and must not keep an old action or delay.
	m_bPausedViaInput = false;
	m_bAutomated = false;
	m_nAutomatedAction = SCENE_ACTION_UNKNOWN;
	m_flAutomationDelay = 0.0f;
	m_flAutomationTime = 0.0f;

	char token[1024];
	const char* rest = NextToken(parameters, token, sizeof(token));
	if (!rest || strcasecmp(token, "automate") != 0)
		return;
	rest = NextToken(rest, token, sizeof(token));
	if (!rest)
		return;
	if (!strcasecmp(token, "Cancel"))
		m_nAutomatedAction = SCENE_ACTION_CANCEL;
	else if (!strcasecmp(token, "Resume"))
		m_nAutomatedAction = SCENE_ACTION_RESUME;
	else
		return;
	// "automate Resume 2" sets the action to resume with a 2 s delay and starts the timer.
	// "automate Cancel 0", or one with no number, keeps the action but leaves m_bAutomated false,
	// so no timer runs.
	NextToken(rest, token, sizeof(token));
	m_flAutomationDelay = static_cast<float>(atof(token));
	if (m_flAutomationDelay > 0.0f)
	{
		m_bAutomated = true;
		m_flAutomationTime = 0.0f;
	}
}

// The completion output fires while the scene goes on playing. m_bCompletedEarly remembers this,
// so that reaching the end doesn't fire the output a second time.
void CSceneEntity::DispatchStopPoint(CChoreoScene*, const char*)
{
	m_bCompletedEarly = true;
	m_OnCompletion.FireOutput(this, this);
}

void CSceneEntity::FireTrigger(CChoreoEvent* event, CBaseEntity* actor)
{
	if (m_bRestoring)
		return;
	// Map makers count triggers from 1 to 8 and the outputs are indexed from 0, so "3" fires index
	// 2. Text that isn't a number converts to 0 and is ignored, as is "9".
	const int which = atoi(event->GetParameters());
	if (which < 1 || which > 8)
		return;
	// The actor is the activator when the event has one; otherwise the scene entity stands in for
	// it.
	TriggerOutput(which - 1).FireOutput(actor ? actor : this, this);
}

void CSceneEntity::ShowDebugText(const char* parameters)
{
	// The text follows "debugtext" and one separator; parameters ending before the separator have no text at all.
	if (strlen(parameters) < 10)
		return;
	HudTextParams params;
	// An x of -1 centres the text horizontally.
	params.x = -1.0f;
	params.y = 0.65f;
	params.effect = 0;
	params.r1 = params.r2 = 255;
	params.g1 = params.g2 = 170;
	params.b1 = params.b2 = 0;
	params.a1 = params.a2 = 255;
	params.holdTime = 3.1f;
	params.channel = 1;
	UTIL_HudMessageAll(params, parameters + 10);
}

// --- speech ------------------------------------------------------------------------------------------------------

bool CSceneEntity::GetSoundNameForPlayer(CChoreoEvent* event, CBaseEntity* player, char* out, int size)
{
	// The event's own sound is written first and stands unless a combined one replaces it. False
	// means this player should hear nothing for the event.
	snprintf(out, static_cast<size_t>(size), "%s", event->GetParameters());
	bool english = true;
	if (engine && player)
	{
		const char* setting = engine->GetClientConVarValue(player->entindex(), "english");
		// A missing or empty setting counts as English; otherwise only a value of 1 does.
		english = !setting || !setting[0] || atoi(setting) == 1;
	}
	if (!scene_forcecombined.GetBool() && english)
		return true;
	// The master line's combined sound covers the whole group, so the other lines stay silent for
	// this player.
	if (event->GetCloseCaptionType() != CChoreoEvent::CC_MASTER)
		return false;
	char token[64];
	// A master without a token keeps the event's own sound.
	if (event->GetPlaybackCloseCaptionToken(token, sizeof(token)))
		snprintf(out, static_cast<size_t>(size), "%s", token);
	return true;
}

// Order matters here: the filter starts as everyone in earshot, the sound goes out to them one by
// one, and only then is the same filter narrowed to those who should see the caption. Narrowing it
// earlier would take the sound away from players who have captions off.
void CSceneEntity::DispatchStartSpeak(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event, int soundLevel)
{
	if (!actor)
		return;
	CPASAttenuationFilter filter(actor, kSpeechAttenuation);
	const float elapsed = m_flCurrentTime - event->GetStartTime();
	// The sound is dated back to when the line should have begun: an event at 1.0 s reached with
	// the clock at 1.25 s gets a sound time 0.25 s before now.
	const float soundTime = Now() - elapsed;
	if (m_bRestoring)
	{
		// During a restore the line is only queued, with how far in it was, for the manager to
		// play later. Talk semaphores, scene events and captions are all skipped.
		if (CSceneManager* manager = GetSceneManager())
			manager->QueueRestoredSound(actor, event->GetParameters(), soundLevel, elapsed);
		return;
	}

	const float remaining = event->GetDuration() - elapsed;
	CAI_BaseNPC* npc = actor->IsNPC() ? static_cast<CAI_BaseNPC*>(static_cast<CBaseEntity*>(actor)) : nullptr;
	// A base actor keeps track of its own speaking. Other NPCs take the talk semaphore of their
	// side for the rest of the line plus the pause after it; an actor that is no NPC does neither.
	if (CAI_BaseActor* talker = dynamic_cast<CAI_BaseActor*>(actor))
		talker->NoteSpeaking(remaining, GetPostSpeakDelay());
	else if (npc)
		(npc->IsPlayerAlly() ? g_FriendlyTalkSemaphore : g_HostileTalkSemaphore)
			.Acquire(remaining + GetPostSpeakDelay(), npc);

	// Collects the places the sound was emitted from, for the caption distance test below.
	CUtlVector<Vector> origins;
	for (int i = 0; i < filter.GetRecipientCount(); ++i)
	{
		CBaseEntity* player = UTIL_PlayerByIndex(filter.GetRecipientIndex(i));
		if (!player)
			continue;
		// Each player gets a separate emit because the sound name depends on that player's
		// language setting.
		CSingleUserRecipientFilter single(player);
		char name[512];
		if (!GetSoundNameForPlayer(event, player, name, sizeof(name)))
			continue;
		EmitSoundParams params;
		params.m_nChannel = kChanVoice;
		params.m_pSoundName = name;
		params.m_flVolume = 1.0f;
		params.m_SoundLevel = soundLevel;
		params.m_nFlags = 0;
		params.m_nPitch = 100;
		params.m_flSoundTime = soundTime;
		// The caption is sent by hand at the end of this method, so the sound system must not send
		// another.
		params.m_bEmitCloseCaption = false;
		CBaseEntity::EmitSound(single, actor->entindex(), params);
		for (int j = 0; j < params.m_UtlVecSoundOrigin.Count(); ++j)
			origins.AddToTail(params.m_UtlVecSoundOrigin[j]);
		actor->AddSceneEvent(scene, event);
	}

	char token[64];
	// Only the master of a group sends a caption; it stays up for the other lines too.
	if (event->GetCloseCaptionType() != CChoreoEvent::CC_MASTER ||
		!event->GetPlaybackCloseCaptionToken(token, sizeof(token)))
		return;
	const uint32_t crc = RegisterCaptionToken(token);
	RemoveRecipientsNotWantingCaptions(filter);
	if (!event->IsSuppressingCaptionAttenuation())
	{
		// Runs from the back because removing a recipient shortens the list, and a forward walk
		// would skip the one after it.
		for (int i = filter.GetRecipientCount() - 1; i >= 0; --i)
		{
			CBaseEntity* player = UTIL_PlayerByIndex(filter.GetRecipientIndex(i));
			if (!player)
				continue;
			player->CalcAbsolutePosition();
			if (IsCaptionOutOfRange(token, player->GetAbsOrigin(), origins))
				filter.RemoveRecipient(player);
		}
	}
	if (filter.GetRecipientCount() == 0)
		return;
	float duration = event->GetDuration();
	// The caption lasts until the group's last line ends. A master from 0.0 to 1.0 s whose last
	// slave ends at 2.5 s gives 2.5 s, sent as 25 tenths.
	if (event->GetLastSlaveEndTime() - event->GetStartTime() > duration)
		duration = event->GetLastSlaveEndTime() - event->GetStartTime();
	int tenths = static_cast<int>(duration * 10.0f);
	// The duration travels in one byte, so it tops out at 25.5 s; a 30 s group would be 300 tenths
	// and is sent as 255.
	if (tenths > 255)
		tenths = 255;
	if (tenths < 0)
		tenths = 0;
	if (!UserMessageBegin(filter, "CloseCaption"))
		return;
	// The reader must take the fields in this order: four bytes of token checksum, one of duration
	// in tenths, then a byte of 1.
	WriteLong(static_cast<int>(crc));
	WRITE_BYTE(tenths);
	WRITE_BYTE(1);
	MessageEnd();
}

// --- speech prefetch ---------------------------------------------------------------------------------------------

void CSceneEntity::BuildSpeechPrefetchList(CChoreoScene* scene, CUtlSymbolTable& symbols, SpeechPrefetchTree& tree,
										   float timeOffset)
{
	for (int i = 0; i < scene->GetNumEvents(); ++i)
	{
		CChoreoEvent* event = scene->GetEvent(i);
		if (event->GetType() == CChoreoEvent::SPEAK)
		{
			char name[64];
			snprintf(name, sizeof(name), "%s", event->GetParameters());
			char token[64];
			if (event->GetCloseCaptionType() == CChoreoEvent::CC_MASTER &&
				event->GetPlaybackCloseCaptionToken(token, sizeof(token)))
				snprintf(name, sizeof(name), "%s", token);
			// With a single player slot the language is known, so the name is the one that player
			// will hear, and lines that would be silent for them are not listed. Otherwise a
			// master's caption token, where it has one, is listed instead of its own sound.
			if (g_engineGlobals && g_engineGlobals->maxClients == 1)
			{
				if (CBaseEntity* player = static_cast<CBaseEntity*>(UTIL_GetLocalPlayer()))
					if (!GetSoundNameForPlayer(event, player, name, sizeof(name)))
						continue;
			}
			SpeechPrefetch_t entry;
			entry.soundName = symbols.AddString(name);
			entry.time = event->GetStartTime() + timeOffset;
			tree.entries.insert(entry);
		}
		else if (event->GetType() == CChoreoEvent::SUBSCENE && !scene->IsSubScene() && !event->GetSubScene())
		{
			CChoreoScene* sub = LoadScene(event->GetParameters());
			if (!sub)
				continue;
			// Marked before the recursive call below, which relies on it to refuse any deeper
			// sub-scene. Attaching it to the event also spares DispatchStartSubScene a second
			// load.
			sub->SetSubScene(true);
			event->SetSubScene(sub);
			BuildSpeechPrefetchList(sub, symbols, tree, event->GetStartTime());
		}
	}
}

void CSceneEntity::PrefetchSpeechSounds(CUtlSymbolTable& symbols, SpeechPrefetchTree& tree)
{
	// The entries hold only symbols, so this must be the same table that BuildSpeechPrefetchList
	// filled.
	for (const SpeechPrefetch_t& entry : tree.entries)
		CBaseEntity::PrefetchScriptSound(symbols.String(entry.soundName));
}
