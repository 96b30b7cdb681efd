// Scene events that move the body: gestures and sequences become layers blended
// by the scene; look-at, face and move-to steer an NPC, which the scene takes
// over from its AI for as long as it holds it.
#include <cmath>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_scriptedsequence.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/animation/baseflex.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/scenes/choreoactor.h"
#include "server/scenes/choreoevent.h"
#include "server/scenes/choreoscene.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"

// Turns scene events into layers and NPC orders, renewed on each think. A gesture or sequence
// layer is made on the first think and its weight is the record's ramped weight, smoothed and
// multiplied by the event's intensity; the scene clock sets the cycle, except for looping
// sequences. Sequence, face and move-to events go through CanOverrideSceneAnimation, which may
// switch the NPC to the scene's schedule. Holds and look or facing targets are given for short
// times only, so they lapse soon after the event stops being processed.
ConVar scene_showlook("scene_showlook", "0", 0x80, "When playing back, show the directions of look events.");
ConVar scene_showmoveto("scene_showmoveto", "0", 0x80, "When moving, show the end location.");

namespace
{
// Eases a linear ramp at both ends: 0.2 becomes 0.104 and 0.8 becomes 0.896, while 0 and 1 stay
// put.
float SmoothStep(float w) { return 3.0f * w * w - 2.0f * w * w * w; }
const char* ActorName(CBaseEntity* entity)
{
	return entity->GetEntityName() != STRING_NONE ? STRING(entity->GetEntityName()) : "";
}
// The event's time so far as a fraction of its duration.
float EventFraction(CChoreoScene* scene, CChoreoEvent* event)
{
	float duration = event->GetDuration();
	return duration > 0.0f ? (scene->GetTime() - event->GetStartTime()) / duration : 0.0f;
}
} // namespace

// Warns when the model lacks the sequence. StartSceneEvent calls it too and refuses such an event,
// so the warning does not return on every think.
int CBaseFlex::FindEventSequence(CChoreoScene* scene, CChoreoEvent* event, CChoreoActor* actor, const char* kind)
{
	int sequence = LookupSequence(event->GetParameters());
	if (sequence < 0)
		Warning("CSceneEntity %s :\"%s\" unable to find %s \"%s\"\n", ActorName(this), actor ? actor->GetName() : "",
				kind, event->GetParameters());
	return sequence;
}

// --- gestures ---------------------------------------------------------------------------------------------------

bool CBaseFlex::ActivateGestureLayer(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event,
									 CChoreoActor* actor)
{
	info->m_nSequence = FindEventSequence(scene, event, actor, "gesture");
	// Replaces the -2 mark before the first early return, so a failed activation is not tried
	// again on the next think.
	info->m_iLayer = -1;
	if (info->m_nSequence < 0)
		return false;

	// The model may say the gesture is a posture and where its tags really fall.
	info->m_bIsPosture = false;
	if (KeyValues* values = GetSequenceKeyValues(info->m_nSequence))
	{
		KeyValues* mien =
			Q_strcasecmp(values->GetNameString(), "mienwright") == 0 ? values : values->FindKey("mienwright");
		if (mien)
		{
			info->m_bIsPosture = Q_strcasecmp(mien->GetString("type", ""), "posture") == 0;
			const char* names[2] = {mien->GetString("startloop", "loop"), mien->GetString("endloop", "end")};
			for (const char* name : names)
				for (int type : {CChoreoEvent::SHIFTED, CChoreoEvent::PLAYBACK})
					if (CChoreoAbsoluteTag* tag =
							event->FindAbsoluteTag(static_cast<CChoreoEvent::AbsTagType>(type), name))
						tag->SetLinear(true);

			const StudioHdr* header = GetStudioHeader();
			const StudioSeqDesc* desc = StudioHeader_GetSequenceDesc(header, info->m_nSequence);
			const StudioAnimDesc* anim = StudioHeader_GetAnimDesc(
				header, StudioHeader_MapAnimIndex(header, info->m_nSequence, StudioSeq_AnimIndexAt(desc, 0, 0)));
			int frames = anim ? StudioAnim_FrameCount(anim) : 0;
			// Tag keys give frame numbers, which become fractions of the frame count less two:
			// frame 15 of 21 gives 15 / 19 = 0.789. The guard on frames - 2 keeps out a division
			// by zero, and tags within 0.05 stay where they are.
			for (KeyValues* block = mien->GetFirstSubKey(); block && frames - 2 > 0; block = block->GetNextKey())
			{
				if (Q_strcasecmp(block->GetNameString(), "tags") != 0)
					continue;
				for (KeyValues* key = block->GetFirstSubKey(); key; key = key->GetNextKey())
				{
					CChoreoAbsoluteTag* tag = event->FindAbsoluteTag(CChoreoEvent::SHIFTED, key->GetNameString());
					if (!tag)
						continue;
					float fraction = static_cast<float>(key->GetInt()) / static_cast<float>(frames - 2);
					if (std::fabs(tag->GetPercentage() - fraction) > 0.05f)
					{
						DevWarning("%s repositioned tag: %s : %.3f -> %.3f (%s:%s:%s)\n", scene->GetFilename(),
								   key->GetNameString(), tag->GetPercentage(), fraction, scene->GetFilename(),
								   actor ? actor->GetName() : "", event->GetParameters());
						tag->SetPercentage(fraction);
					}
				}
			}
		}
		// The key values belong to this function once returned, and the tag names above point into
		// them, so they go last.
		values->deleteThis();
	}
	// Checked after the model has moved its tags, so that the final positions are the ones judged.
	if (!event->VerifyTagOrder())
		DevWarning("out of order tags : %s : (%s:%s:%s)\n", scene->GetFilename(), actor ? actor->GetName() : "",
				   event->GetName(), event->GetParameters());

	info->SceneEventWeight = info->m_bIsPosture && IsMoving() ? 0.0f : 1.0f;
	info->m_iPriority = actor && event->GetChannel() ? actor->FindChannelIndex(event->GetChannel()) : 0;
	info->m_iLayer = AddLayeredSequence(info->m_nSequence, GetScenePriority(scene) + info->m_iPriority);
	SetLayerNoRestore(info->m_iLayer, true);
	SetLayerDuration(info->m_iLayer, event->GetDuration());
	SetLayerWeight(info->m_iLayer, 0.0f);
	if (m_AnimOverlay[info->m_iLayer].m_bLooping)
		DevMsg(1, "vcd error, gesture %s of model %s is marked as STUDIO_LOOPING!\n", event->GetParameters(),
			   GetModelName() != STRING_NONE ? STRING(GetModelName()) : "");
	// The cycle comes from the event's fraction, so the gesture plays once even when its sequence
	// is marked as looping.
	SetLayerLooping(info->m_iLayer, false);
	SetLayerCycle(info->m_iLayer, event->GetShiftedFraction(EventFraction(scene, event)), 0.0f);
	SetLayerPlaybackRate(info->m_iLayer, 0.0f); // the scene drives the cycle
	return true;
}

bool CBaseFlex::ProcessGestureSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event)
{
	if (!info || !scene || !event)
		return false;
	if (info->m_iLayer == -2)
		ActivateGestureLayer(info, scene, event, info->m_pActor);
	if (info->m_iLayer < 0)
		return true;

	SetLayerCycle(info->m_iLayer, event->GetShiftedFraction(EventFraction(scene, event)));
	// Only a posture gives way to walking, over about five thinks each way. Other gestures keep
	// the weight of 1 set at activation.
	if (info->m_bIsPosture)
		info->SceneEventWeight = ActorSceneEvent_t::Ramp(info->SceneEventWeight, IsMoving() ? -0.2f : 0.2f);
	SetLayerWeight(info->m_iLayer, SmoothStep(info->SceneEventWeight) * event->GetIntensity(scene->GetTime()));
	if (m_bUpdateLayerPriorities)
		SetLayerPriority(info->m_iLayer, GetScenePriority(scene) + info->m_iPriority);
	return true;
}

// --- sequences ----------------------------------------------------------------------------------------------------

bool CBaseFlex::ActivateSequenceLayer(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event,
									  CChoreoActor* actor)
{
	// The sequence is looked up before CanOverrideSceneAnimation is asked, because that call can
	// change the NPC's schedule; a missing sequence must not cost the NPC what it was doing.
	info->m_nSequence = FindEventSequence(scene, event, actor, "sequence");
	info->m_iLayer = -1;
	// Only an NPC that the scene may take over plays a sequence.
	if (info->m_nSequence < 0 || !CanOverrideSceneAnimation())
		return false;
	info->m_iPriority = actor && event->GetChannel() ? actor->FindChannelIndex(event->GetChannel()) : 0;
	info->m_iLayer = AddLayeredSequence(info->m_nSequence, GetScenePriority(scene) + info->m_iPriority);
	SetLayerNoRestore(info->m_iLayer, true);
	SetLayerWeight(info->m_iLayer, 0.0f);
	if (m_AnimOverlay[info->m_iLayer].m_bLooping)
	{
		SetLayerPlaybackRate(info->m_iLayer, 1.0f);
	}
	else
	{
		float duration = SequenceDuration(info->m_nSequence);
		// Keeps the fractional part, so an event joined late starts inside the sequence: 5 s into
		// a 2 s sequence is 2.5, which gives 0.5. ProcessSequenceSceneEvent then clamps instead of
		// wrapping.
		float cycle = duration > 0.0f ? (scene->GetTime() - event->GetStartTime()) / duration : 0.0f;
		cycle -= std::trunc(cycle);
		SetLayerCycle(info->m_iLayer, cycle, cycle);
		SetLayerPlaybackRate(info->m_iLayer, 0.0f);
	}
	info->SceneEventWeight = IsMoving() ? 0.0f : 1.0f;
	return true;
}

bool CBaseFlex::ProcessSequenceSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event)
{
	if (!info || !scene || !event)
		return false;
	bool activatedNow = false;
	if (info->m_iLayer == -2)
	{
		if (!ActivateSequenceLayer(info, scene, event, info->m_pActor))
			return false;
		activatedNow = true;
	}
	if (info->m_iLayer < 0)
		return true;

	// Any actor but an NPC that its AI has taken elsewhere keeps the sequence.
	CAI_BaseNPC* npc = GetNPC();
	const bool keeps = !npc || npc->IsCurSchedule(SCHED_SCENE_GENERIC) || npc->GetActivity() == ACT_IDLE ||
					   npc->GetActivity() == ACT_IDLE_ANGRY;
	if (keeps)
	{
		info->SceneEventWeight = ActorSceneEvent_t::Ramp(info->SceneEventWeight, IsMoving() ? -0.2f : 0.2f);
	}
	else
	{
		// Warns only at full weight. The ramp below lowers it at once, so the message comes once
		// each time the AI takes the NPC away and not on every think.
		if (info->SceneEventWeight == 1.0f)
			Warning("%s playing CChoreoEvent::SEQUENCE but AI has forced them to do something different\n",
					ActorName(this));
		info->SceneEventWeight = ActorSceneEvent_t::Ramp(info->SceneEventWeight, -0.2f);
	}
	// The layer stays invisible on the think that makes it, whatever the event's intensity.
	float intensity = activatedNow ? 0.0f : event->GetIntensity(scene->GetTime());
	SetLayerWeight(info->m_iLayer, SmoothStep(info->SceneEventWeight) * intensity);
	if (!m_AnimOverlay[info->m_iLayer].m_bLooping)
	{
		float duration = SequenceDuration(info->m_nSequence);
		// Clamped so that a sequence shorter than its event holds its last frame: 3 s into a 2 s
		// sequence gives 1.5, held at 1.
		float cycle = duration > 0.0f ? (scene->GetTime() - event->GetStartTime()) / duration : 1.0f;
		SetLayerCycle(info->m_iLayer, cycle < 0.0f ? 0.0f : (cycle > 1.0f ? 1.0f : cycle));
	}
	if (npc)
		npc->HoldInScene(0.2f);
	if (m_bUpdateLayerPriorities)
		SetLayerPriority(info->m_iLayer, GetScenePriority(scene) + info->m_iPriority);
	return true;
}

// The cast is unchecked, so IsNPC must be true only for classes derived from CAI_BaseNPC.
CAI_BaseNPC* CBaseFlex::GetNPC() { return IsNPC() ? static_cast<CAI_BaseNPC*>(this) : nullptr; }

// More than a question: when the answer is yes it may end a scripted sequence and set the scene's
// schedule. An NPC already on that schedule passes at once and does not restart it. The refusals
// come before the changes, so an NPC that cannot be taken over is left as it was.
bool CBaseFlex::CanOverrideSceneAnimation()
{
	CAI_BaseNPC* npc = GetNPC();
	if (!npc)
		return false;
	if (npc->IsCurSchedule(SCHED_SCENE_GENERIC))
		return true;
	if (npc->GetCurSchedule() && !npc->HasAnyInterruptBesides(COND_PROVOKED))
		return false;
	if (!npc->IsInterruptable())
		return false;
	if (npc->GetCine())
		npc->ExitScriptedSequence();
	npc->SetSchedule(SCHED_SCENE_GENERIC);
	return true;
}

// --- look, face and move: NPCs only
// ---------------------------------------------------------------------------------------

bool CBaseFlex::ProcessLookAtSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event)
{
	CAI_BaseNPC* npc = GetNPC();
	CBaseEntity* target = info->m_hTarget.Get();
	if (!npc || !target)
		return true;
	const float intensity = event->GetIntensity(scene->GetTime());
	npc->AddLookTargetEntity(target, intensity, 0.2f);
	if (scene_showlook.GetBool())
	{
		Vector direction = target->EyePosition() - npc->EyePosition();
		direction.z = 0.0f;
		NormalizeVector(direction);
		const Vector start = npc->EyePosition();
		const Vector end = start + direction * (intensity * 16.0f + 4.0f);
		DebugOverlay_HorzArrow(start, end, 4.0f, 255, 255, 255, 255, true, 0.12f);
	}
	return true;
}

bool CBaseFlex::ProcessFaceSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event)
{
	CBaseEntity* target = info->m_hTarget.Get();
	if (!target || target->GetLifeState() != 0 || !CanOverrideSceneAnimation())
		return false;
	if (!info->m_bStarted)
		info->m_flInitialYaw = GetAbsAngles().y;
	if (target == this)
		return true;
	CAI_BaseNPC* npc = GetNPC();
	if (!npc)
		return false;
	const bool moving = IsMoving();
	// Starting or stopping a walk changes the heading by other means, so the turn is measured
	// afresh from the current yaw.
	if (moving != info->m_bIsMoving)
		info->m_flInitialYaw = GetAbsAngles().y;
	info->m_bIsMoving = moving;
	const float intensity = event->GetIntensity(scene->GetTime());
	if (moving)
	{
		npc->AddFacingTargetEntity(target, intensity, 0.2f);
	}
	else
	{
		const float ideal = npc->CalcIdealYaw(target->EyePosition());
		// Turns by a share of the shortest way round. From 350 towards 10 the difference is 20; at
		// intensity 0.5 the yaw is 360, which normalizes to 0.
		float yaw = info->m_flInitialYaw + intensity * AngleDifference(ideal, info->m_flInitialYaw);
		yaw = AngleNormalizePositive(yaw);
		npc->GetMotor()->SetIdealYawAndUpdate(yaw);
	}
	// Holds to just past the scene's end, but at most 2 s at a time: 1 s before the end gives 1.2,
	// 7 s before gives 2. Each think renews it.
	npc->HoldInScene(std::min(scene->FindStopTime() - scene->GetTime() + 0.2f, 2.0f));
	return true;
}

bool CBaseFlex::StartMoveToSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event,
									  CBaseEntity* target)
{
	CAI_BaseNPC* npc = GetNPC();
	if (!target || !npc)
		return false;
	info->m_bIsMoving = false;
	info->m_bHasArrived = false;
	// A refusal here does not fail the event, since ProcessMoveToSceneEvent asks again on each
	// think.
	if (CanOverrideSceneAnimation())
		npc->HoldInScene(std::min(event->GetEndTime() - scene->GetTime() + 0.2f, 2.0f));
	// An older walk must end first, or the next think would take it for this event's own.
	if (npc->IsMoving())
		npc->GetNavigator()->StopMoving();
	return true;
}

// Works as a small state machine. While the NPC walks, it only watches for the stopping distance;
// when it stands, it either sets a goal or records the arrival that CheckSceneEventCompletion
// waits for. If a walk ends short of the target, m_bIsMoving drops and the next think may set a
// new goal.
bool CBaseFlex::ProcessMoveToSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event)
{
	CBaseEntity* target = info->m_hTarget.Get();
	CAI_BaseNPC* npc = GetNPC();
	if (!target || target->GetLifeState() != 0 || !npc || !CanOverrideSceneAnimation())
		return false;
	if (target == this)
		return true;
	const float toTarget = (target->EyePosition() - GetAbsOrigin()).Length();
	CAI_Navigator* navigator = npc->GetNavigator();
	if (info->m_bIsMoving || npc->IsMoving())
	{
		if (npc->IsMoving() && event->GetDistanceToTarget() >= toTarget)
		{
			navigator->StopMoving();
			info->m_bHasArrived = true;
		}
		if (!npc->IsMoving())
			info->m_bIsMoving = false;
	}
	else
	{
		const ScheduleTask* task = npc->GetTask();
		if (task && (task->iTask == TASK_PLAY_SCENE || task->iTask == TASK_WAIT_FOR_MOVEMENT))
		{
			const int activity = ResolveMoveToActivity(event, npc);
			npc->SetTarget(target);
			const float halfWidth = AI_HullWidth(npc->GetHullType()) * 0.5f;
			// The NPC cannot stand closer than its own half width: with a distance of 0 and a hull
			// 32 wide, it has arrived at 16. The 0.1 keeps the radius above zero.
			const float stopRadius = std::max(std::max(event->GetDistanceToTarget(), halfWidth), 0.1f);
			if (toTarget > stopRadius)
			{
				AI_NavGoal_t goal(GOALTYPE_TARGETENT, activity, halfWidth, AIN_CLEAR_TARGET, target);
				// If the goal is refused, m_bIsMoving stays false, so the next think tries again.
				if (navigator->SetGoal(goal, AIN_CLEAR_TARGET))
				{
					navigator->SetMovementActivity(activity);
					navigator->SetArrivalStoppingDistance(event->GetDistanceToTarget());
					info->m_bIsMoving = true;
				}
				else if (scene_showmoveto.GetBool())
				{
					DebugOverlay_Box(target->EyePosition(), Vector(-4, -4, -4), Vector(4, 4, 4), 255, 0, 0, 64, 0.1f);
				}
			}
			else
			{
				info->m_bHasArrived = true;
			}
		}
	}
	// Where the walk ends: green while the route holds, red once it does not; blue when the
	// event resumes its scene on arrival.
	if (scene_showmoveto.GetBool() && npc->IsMoving())
	{
		const bool reachable = navigator->IsGoalActive();
		DebugOverlay_Box(navigator->GetGoalPos(), Vector(-4, -4, -4), Vector(4, 4, 4), reachable ? 0 : 255,
						 reachable ? 255 : 0, event->IsResumeCondition() ? 255 : 0, 64, 0.1f);
	}
	npc->HoldInScene(std::min(event->GetEndTime() - scene->GetTime() + 0.2f, 2.0f));
	return true;
}

// Uses only the first word, so "Run fast" means Run, and an empty text means a walk. Names are
// compared with case. A custom name is pooled because text is a local buffer.
int CBaseFlex::ResolveMoveToActivity(CChoreoEvent* event, CAI_BaseNPC* npc)
{
	char text[128];
	Q_strncpy(text, event->GetParameters2(), sizeof(text));
	if (char* blank = strchr(text, ' '))
		*blank = 0;
	if (!text[0] || strcmp(text, "Walk") == 0)
		return ACT_WALK;
	if (strcmp(text, "Run") == 0)
		return ACT_RUN;
	if (strcmp(text, "CrouchWalk") == 0)
		return ACT_WALK_CROUCH;
	int activity = ActivityList_IndexForName(text);
	if (activity != -1)
		return activity;
	// An unknown name is the NPC's own custom move sequence.
	if (npc)
		npc->SetSceneCustomMoveSequence(AllocPooledString(text));
	return ACT_SCRIPT_CUSTOM_MOVE;
}
