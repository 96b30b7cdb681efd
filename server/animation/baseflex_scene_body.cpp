// Scene events that move the body: gestures and sequences become layers blended
// by the scene; look-at, face and move-to steer an NPC. Every actor is a
// non-NPC until the AI core brings its NPC class, so the NPC branches answer as
// they do for any other actor; the AI core fills them in where GetNPC is asked.
#include <cmath>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "platform/quenlib/strtools.h"
#include "server/ai/activities.h"
#include "server/ai/activitylist.h"
#include "server/animation/baseflex.h"
#include "server/scenes/choreoactor.h"
#include "server/scenes/choreoevent.h"
#include "server/scenes/choreoscene.h"

ConVar scene_showlook("scene_showlook", "0", 0x80, "When playing back, show the directions of look events.");
ConVar scene_showmoveto("scene_showmoveto", "0", 0x80, "When moving, show the end location.");

namespace
{
float SmoothStep(float w) { return 3.0f * w * w - 2.0f * w * w * w; }
const char* ActorName(CBaseEntity* entity)
{
	return entity->GetEntityName() != NULL_STRING ? STRING(entity->GetEntityName()) : "";
}
// The event's time so far as a fraction of its duration.
float EventFraction(CChoreoScene* scene, CChoreoEvent* event)
{
	float duration = event->GetDuration();
	return duration > 0.0f ? (scene->GetTime() - event->GetStartTime()) / duration : 0.0f;
}
} // namespace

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
						tag->SetLocked(true);

			const studiohdr_t* header = GetStudioHeader();
			const mstudioseqdesc_t* desc = StudioHeader_GetSequenceDesc(header, info->m_nSequence);
			const mstudioanimdesc_t* anim = StudioHeader_GetAnimDesc(
				header, StudioHeader_MapAnimIndex(header, info->m_nSequence, StudioSeq_AnimIndexAt(desc, 0, 0)));
			int frames = anim ? StudioAnim_FrameCount(anim) : 0;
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
			if (!event->VerifyTagOrder())
				DevWarning("out of order tags : %s : (%s:%s:%s)\n", scene->GetFilename(), actor ? actor->GetName() : "",
						   event->GetName(), event->GetParameters());
		}
		values->deleteThis();
	}

	info->m_flWeight = info->m_bIsPosture && IsMoving() ? 0.0f : 1.0f;
	info->m_iPriority = actor && event->GetChannel() ? actor->FindChannelIndex(event->GetChannel()) : 0;
	info->m_iLayer = AddLayeredSequence(info->m_nSequence, GetScenePriority(scene) + info->m_iPriority);
	SetLayerNoRestore(info->m_iLayer, true);
	SetLayerDuration(info->m_iLayer, event->GetDuration());
	SetLayerWeight(info->m_iLayer, 0.0f);
	if (m_AnimOverlay[info->m_iLayer].m_bLooping)
		DevMsg(1, "vcd error, gesture %s of model %s is marked as STUDIO_LOOPING!\n", event->GetParameters(),
			   GetModelName() != NULL_STRING ? STRING(GetModelName()) : "");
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
	if (info->m_bIsPosture)
		info->m_flWeight = ActorSceneEvent_t::Ramp(info->m_flWeight, IsMoving() ? -0.2f : 0.2f);
	SetLayerWeight(info->m_iLayer, SmoothStep(info->m_flWeight) * event->GetIntensity(scene->GetTime()));
	if (m_bUpdateLayerPriorities)
		SetLayerPriority(info->m_iLayer, GetScenePriority(scene) + info->m_iPriority);
	return true;
}

// --- sequences ----------------------------------------------------------------------------------------------------

bool CBaseFlex::ActivateSequenceLayer(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event,
									  CChoreoActor* actor)
{
	info->m_nSequence = FindEventSequence(scene, event, actor, "sequence");
	info->m_iLayer = -1;
	// Any actor plays the sequence unless it is an NPC that will not be taken over.
	if (info->m_nSequence < 0 || (GetNPC() && !CanOverrideSceneAnimation()))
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
		float cycle = duration > 0.0f ? (scene->GetTime() - event->GetStartTime()) / duration : 0.0f;
		cycle -= std::trunc(cycle);
		SetLayerCycle(info->m_iLayer, cycle, cycle);
		SetLayerPlaybackRate(info->m_iLayer, 0.0f);
	}
	info->m_flWeight = IsMoving() ? 0.0f : 1.0f;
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
	info->m_flWeight = ActorSceneEvent_t::Ramp(info->m_flWeight, IsMoving() ? -0.2f : 0.2f);
	float intensity = activatedNow ? 0.0f : event->GetIntensity(scene->GetTime());
	SetLayerWeight(info->m_iLayer, SmoothStep(info->m_flWeight) * intensity);
	if (!m_AnimOverlay[info->m_iLayer].m_bLooping)
	{
		float duration = SequenceDuration(info->m_nSequence);
		float cycle = duration > 0.0f ? (scene->GetTime() - event->GetStartTime()) / duration : 1.0f;
		SetLayerCycle(info->m_iLayer, cycle < 0.0f ? 0.0f : (cycle > 1.0f ? 1.0f : cycle));
	}
	if (m_bUpdateLayerPriorities)
		SetLayerPriority(info->m_iLayer, GetScenePriority(scene) + info->m_iPriority);
	return true;
}

bool CBaseFlex::CanOverrideSceneAnimation()
{
	// Taking an NPC over (its schedule, interrupts and scripted sequence) is the AI core's; other actors refuse.
	return GetNPC() != nullptr;
}

// --- look, face and move: NPCs only
// ---------------------------------------------------------------------------------------

bool CBaseFlex::ProcessLookAtSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event)
{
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
	return GetNPC() != nullptr;
}

bool CBaseFlex::StartMoveToSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event,
									  CBaseEntity* target)
{
	if (!target || !GetNPC())
		return false;
	info->m_bIsMoving = false;
	info->m_bHasArrived = false;
	return true;
}

bool CBaseFlex::ProcessMoveToSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event)
{
	CBaseEntity* target = info->m_hTarget.Get();
	if (!target || target->GetLifeState() != 0 || !GetNPC() || !CanOverrideSceneAnimation())
		return false;
	return target == this;
}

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
	// An unknown name becomes the NPC's custom move sequence, which the AI core keeps.
	return activity != -1 ? activity : ACT_SCRIPT_CUSTOM_MOVE;
}
