// The animated entity's frames: sequences advanced by the client or received
// from the server, the list of entities that advance their own cycle each
// frame, and what a network update does to the cycle.
#include <algorithm>
#include <cmath>
#include <vector>

#include "brodel1/studio/studio.h"
#include "client/animation/bone_setup.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "shared/animation/studio_queries.h"

namespace
{
// An entity's m_nClientAnimListIndex is its entry's position in the vector, so the two must change
// together. The pointer is a plain one: an entity has to leave the list before it is destroyed, or
// the next update would call through a dead pointer.
struct ClientSideAnimationEntry
{
	C_BaseAnimating* entity;
	unsigned int flags;
};
// Bit 0 of an entry's flags: the entity advances its sequence and cycle itself.
const unsigned int kAnimateSequenceAndCycle = 1;
std::vector<ClientSideAnimationEntry> g_ClientSideAnimationList;

// The longest step a server-animated entity takes at once.
const float kMaxFrameInterval = 0.2f;
// Shorter steps only stamp the time.
const float kMinFrameInterval = 0.001f;

// A looping sequence keeps the fraction; another stops at its ends. True when the cycle left 0..1.
bool WrapCycle(float& cycle, bool looping)
{
	// The range is half-open. A cycle of exactly 1 counts as having left it, so a loop goes on
	// from 0, and a sequence held at its end reports the end again on its next step.
	if (cycle >= 0.0f && cycle < 1.0f)
		return false;
	// Dropping the whole part handles a step of several cycles at once: 1.2 becomes 0.2 and 3.25
	// becomes 0.25.
	if (looping)
		cycle -= std::trunc(cycle);
	else
		cycle = cycle < 0.0f ? 0.0f : 1.0f;
	return true;
}
} // namespace

void UpdateClientSideAnimations()
{
	QV_PROFILE_BUDGET("UpdateClientSideAnimations", "Client Animation");
	// The loop walks the vector itself, so an entity must not join or leave the list from inside
	// its own update. An entry with bit 0 clear stays listed but is passed over.
	for (const ClientSideAnimationEntry& entry : g_ClientSideAnimationList)
		if (entry.flags & kAnimateSequenceAndCycle)
			entry.entity->UpdateClientSideAnimation();
}

// --- sequences --------------------------------------------------------------------------------------

bool C_BaseAnimating::IsSequenceLooping(int sequence) const
{
	return (StudioHdr_GetSequenceFlags(GetModelPtr(), sequence) & studio::kSeqLooping) != 0;
}

// The pose parameters go into the rate, so it can change while the sequence stays the same.
// Without a model the rate is 0 and the cycle stands still.
float C_BaseAnimating::GetSequenceCycleRate(int sequence) const
{
	const StudioHdr* header = GetModelPtr();
	return header ? StudioHdr_SequenceCyclesPerSecond(header, sequence, m_flPoseParameter) : 0.0f;
}

// Both fallbacks are a small positive time, not 0, so code that divides by the duration still gets
// a finite result.
float C_BaseAnimating::SequenceDuration(int sequence) const
{
	const StudioHdr* header = GetModelPtr();
	if (!header)
		return 0.1f;
	if (sequence < 0 || sequence >= StudioHeader_SequenceCount(header))
	{
		DevMsg(2, "C_BaseAnimating::SequenceDuration( %d ) out of range\n", sequence);
		return 0.1f;
	}
	return StudioHdr_SequenceDuration(header, sequence, m_flPoseParameter);
}

float C_BaseAnimating::GetSequenceGroundSpeed(int sequence) const
{
	float duration = SequenceDuration(sequence);
	if (duration <= 0.0f)
		return 0.0f;
	return GetSequenceMoveDist(sequence) / duration;
}

float C_BaseAnimating::GetSequenceMoveDist(int sequence) const
{
	Vector motion;
	GetSequenceLinearMotion(sequence, &motion);
	return motion.Length();
}

void C_BaseAnimating::GetSequenceLinearMotion(int sequence, Vector* motion) const
{
	::GetSequenceLinearMotion(GetModelPtr(), sequence, m_flPoseParameter, motion);
}

void C_BaseAnimating::ResetLatched()
{
	// The IK context is built up from earlier frames, so it goes together with the histories the
	// base class resets.
	m_pIKContext.reset();
	C_BaseEntity::ResetLatched();
}

void C_BaseAnimating::Clear()
{
	m_mouth.Clear();
	C_BaseEntity::Clear();
}

void C_BaseAnimating::ResetSequenceInfo()
{
	// -1 stands for no sequence. It is replaced first, because SequenceDuration, reached through
	// the ground speed below, would report it as out of range.
	if (m_nSequence == -1)
		SetSequence(0);
	m_flSequenceGroundSpeed = GetSequenceGroundSpeed(m_nSequence);
	// Both parities count from 0 to 7 and start over. Readers look only for a difference, as
	// PostDataUpdate does, so eight resets between two looks would pass for none.
	m_nResetEventsParity = (m_nResetEventsParity + 1) & 7;
	m_nNewSequenceParity = (m_nNewSequenceParity + 1) & 7;
	m_flPlaybackRate = 1.0f;
	m_bSequenceEnded = 0;
	m_flLastEventCheckTime = 0.0f;
}

// --- frames -----------------------------------------------------------------------------------------

float C_BaseAnimating::FrameAdvance(float interval)
{
	if (!GetModelPtr())
		return 0.0f;
	float now = ClientCurTime();
	// Exactly 0 asks for the time since the last advance. Another interval is used as given, with
	// no upper limit, and the animation time is still stamped with the current clock.
	if (interval == 0.0f)
	{
		interval = now - GetAnimTime();
		// The time is stamped even though the cycle stays, so this sliver is dropped and not added
		// to the next step. A clock that went back ends here too, because its interval is
		// negative.
		if (interval <= kMinFrameInterval)
		{
			SetAnimTime(now);
			return 0.0f;
		}
	}
	// An animation time of 0 means the entity has not been advanced yet. Without this test its
	// first step, at a clock of 10 seconds, would be 10 seconds long. The test must come before
	// the time is stamped below.
	if (GetAnimTime() == 0.0f)
		interval = 0.0f;
	// At one cycle a second, a playback rate of 0.5 and an interval of 0.2, the cycle grows by
	// 0.1.
	float cycle = GetSequenceCycleRate(m_nSequence) * m_flPlaybackRate * interval + m_flCycle;
	SetAnimTime(now);
	// The result is ignored: this path leaves m_bSequenceEnded alone, unlike StudioFrameAdvance.
	WrapCycle(cycle, IsSequenceLooping(m_nSequence));
	SetCycle(cycle);
	return interval;
}

void C_BaseAnimating::StudioFrameAdvance()
{
	// Entities that animate themselves are advanced by UpdateClientSideAnimation. Stepping them
	// here as well would play them too fast.
	if (m_bClientSideAnimation || !GetModelPtr())
		return;
	float now = ClientCurTime();
	// After a gap of one second only 0.2 seconds are played. The other 0.8 are lost, since the
	// time is then stamped with now.
	float interval = std::min(now - GetAnimTime(), kMaxFrameInterval);
	// Unlike in FrameAdvance, nothing is stamped here, so short steps add up: with frames of
	// 0.0004 seconds the third, at 0.0012, moves the cycle.
	if (interval <= kMinFrameInterval)
		return;
	float cycle = GetSequenceCycleRate(m_nSequence) * m_flPlaybackRate * interval + m_flCycle;
	SetAnimTime(now);
	// A loop that wraps sets this too, and the next step that stays inside the range clears it.
	m_bSequenceEnded = WrapCycle(cycle, IsSequenceLooping(m_nSequence)) ? 1 : 0;
	SetCycle(cycle);
	m_flSequenceGroundSpeed = GetSequenceGroundSpeed(m_nSequence);
}

// --- client-side animation --------------------------------------------------------------------------

void C_BaseAnimating::UpdateClientSideAnimation()
{
	if (!m_bClientSideAnimation || m_nSequence == -1)
		return;
	// The values are latched before the step, so the cycle is still the one the last frame left.
	LatchInterpolatedValues(LATCH_ANIMATION_VAR);
	// A frame time of 0, or missing globals, makes FrameAdvance measure the step from the
	// animation time.
	FrameAdvance(g_engineGlobals ? g_engineGlobals->frametime : 0.0f);
}

void C_BaseAnimating::AddToClientSideAnimationList()
{
	// PostDataUpdate calls this on each update of a self-animating entity, so a listed one must
	// not get a second entry.
	if (m_nClientAnimListIndex != -1)
		return;
	// The entry starts with no flags and would not be advanced. The index has to be set before the
	// flags are computed, because that call returns early at -1.
	g_ClientSideAnimationList.push_back({this, 0});
	m_nClientAnimListIndex = static_cast<int>(g_ClientSideAnimationList.size()) - 1;
	UpdateRelevantClientSideAnimationFlags();
}

void C_BaseAnimating::UseClientSideAnimation()
{
	// The flag comes first: while it is off, the new entry's flags would be left at 0.
	m_bClientSideAnimation = 1;
	AddToClientSideAnimationList();
}

void C_BaseAnimating::RemoveFromClientSideAnimationList()
{
	if (m_nClientAnimListIndex == -1)
		return;
	// The last entry takes the freed place, so both operations stay constant-time.
	size_t index = static_cast<size_t>(m_nClientAnimListIndex);
	if (index + 1 < g_ClientSideAnimationList.size())
	{
		g_ClientSideAnimationList[index] = g_ClientSideAnimationList.back();
		// The moved entity must learn its new place. With a, b and c at 0, 1 and 2, removing a
		// puts c at 0; were c still to hold 2, its own removal would use an index past the end.
		g_ClientSideAnimationList[index].entity->m_nClientAnimListIndex = static_cast<int>(index);
	}
	g_ClientSideAnimationList.pop_back();
	m_nClientAnimListIndex = -1;
}

void C_BaseAnimating::UpdateRelevantClientSideAnimationFlags()
{
	if (m_nClientAnimListIndex == -1 || !m_bClientSideAnimation)
		return;
	g_ClientSideAnimationList[static_cast<size_t>(m_nClientAnimListIndex)].flags = ComputeClientSideAnimationFlags();
}

// --- network updates and interpolation --------------------------------------------------------------

void C_BaseAnimating::PreDataUpdate(DataUpdateKind updateType)
{
	// Both values are noted before the packet overwrites the fields. PostDataUpdate needs them to
	// tell a change and to put back a cycle the client owns.
	m_flCycleBeforeUpdate = m_flCycle;
	m_nSequenceBeforeUpdate = m_nSequence;
	C_BaseEntity::PreDataUpdate(updateType);
}

void C_BaseAnimating::OnPreDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnPreDataChanged(updateType);
	// Noted before the new value arrives, so OnDataChanged can see the flag flip.
	m_bLastFrameResetState = m_bClientSideFrameReset;
}

void C_BaseAnimating::PostDataUpdate(DataUpdateKind updateType)
{
	C_BaseEntity::PostDataUpdate(updateType);
	if (m_bClientSideAnimation)
	{
		// The client keeps its own cycle; the server only restarts it (see OnDataChanged).
		if (m_flCycle != m_flCycleBeforeUpdate)
		{
			m_flCycle = m_flCycleBeforeUpdate;
			InvalidatePhysicsRecursive(ANIMATION_CHANGED);
		}
		AddToClientSideAnimationList();
	}
	else
	{
		RemoveFromClientSideAnimationList();
	}
	// For a self-animating entity the cycle was just put back, so only a new sequence gets through
	// here, and its list flags are then computed again.
	if (m_flCycle != m_flCycleBeforeUpdate || m_nSequence != m_nSequenceBeforeUpdate)
	{
		InvalidatePhysicsRecursive(ANIMATION_CHANGED);
		if (m_bClientSideAnimation)
			UpdateRelevantClientSideAnimationFlags();
	}
	// A new sequence's cycle is not blended with the old one's.
	if (m_nNewSequenceParity != m_nLastNewSequenceParity)
		m_iv_flCycle.Reset();
}

void C_BaseAnimating::OnDataChanged(DataUpdateKind updateType)
{
	// A ragdoll holds the pose it fell in: what the server plays meanwhile waits until it is gone.
	if (m_pRagdoll)
	{
		// The server's new sequence is undone and the playback rate set to 0, so the last sequence
		// seen stays where it was.
		if (m_nSequence != m_nPrevSequence)
		{
			SetSequence(m_nPrevSequence);
			m_flPlaybackRate = 0.0f;
		}
	}
	else if (m_nSequenceToRestore != -1)
	{
		// A sequence put aside is set once, on the first update without a ragdoll; -1 then says
		// that none is waiting.
		SetSequence(m_nSequenceToRestore);
		m_nSequenceToRestore = -1;
	}
	if (updateType == UPDATE_KIND_CREATED)
	{
		// -1 differs from a real sequence number, so a new entity passes the comparison below and
		// its animation state is invalidated.
		m_nPrevSequence = -1;
		m_nSequenceToRestore = -1;
	}
	const bool modelChanged = GetModel() != m_pDataChangedModel;
	m_pDataChangedModel = GetModel();
	C_BaseEntity::OnDataChanged(updateType);
	if (updateType == UPDATE_KIND_CREATED || modelChanged)
	{
		// Another model's history would blend bones that are not there.
		ResetLatched();
		if (GetModelPtr() && LookupPoseParameter("mouth") >= 0)
			m_mouth.ActivateEnvelope();
	}
	if (modelChanged || m_nSequence != m_nPrevSequence)
	{
		InvalidatePhysicsRecursive(ANIMATION_CHANGED);
		m_nPrevSequence = m_nSequence;
	}
	// The flag is a toggle: 0 to 1 and 1 to 0 both restart the cycle. One already at 0 needs no
	// invalidation. PostDataUpdate has restored the client's cycle by now, so this has the last
	// word.
	if (m_bClientSideAnimation && m_bClientSideFrameReset != m_bLastFrameResetState && m_flCycle != 0.0f)
	{
		m_flCycle = 0.0f;
		InvalidatePhysicsRecursive(ANIMATION_CHANGED);
	}
	UpdateRagdollTransition();
	// A jump to a new place leaves the pose a ragdoll left behind.
	if (IsEffectActive(EFFECTF_NOINTERP) && m_pSavedRagdollPose && m_pSavedRagdollPose->m_bActive)
	{
		Msg("delete ragdoll due to nointerp\n");
		m_pSavedRagdollPose.reset();
	}
}

bool C_BaseAnimating::ShouldInterpolate()
{
	if (m_bClientSideAnimation)
		return true;
	switch (GetMoveType())
	{
	// Only the listed numbers turn interpolation off; 1 is not among them and takes the default.
	case 0:
	case 2:
	case 3:
	case 4:
	case 5:
		return false;
	default:
		return true;
	}
}

bool C_BaseAnimating::SequenceLoops(const StudioHdr* header, int sequence)
{
	// The answer is kept for one pair of model and sequence. Both must match, since the same
	// number can loop in one model and play once in another.
	if (header != m_pLoopingHeader || sequence != m_nLoopingSequence)
	{
		m_bSequenceLoops = (StudioHdr_GetSequenceFlags(header, sequence) & studio::kSeqLooping) != 0;
		m_pLoopingHeader = header;
		m_nLoopingSequence = sequence;
	}
	return m_bSequenceLoops;
}

bool C_BaseAnimating::Interpolate(float currentTime)
{
	// A ragdoll's bones and place come from its physics, not from the network's history.
	if (m_pRagdoll)
		return true;
	QV_PROFILE("C_BaseAnimating::Interpolate");
	// The old place and cycle are copied before InterpolateCore runs, as the comparisons at the
	// end need values from before the interpolation.
	const Vector oldOrigin = GetLocalOrigin();
	const QAngle oldAngles = GetLocalAngles();
	const float oldCycle = m_flCycle;
	if (!InterpolateCore(currentTime))
		return true;
	const StudioHdr* header = nullptr;
	// The header is fetched last in the condition, so inside the block it is set. Predicted and
	// client-created entities skip the histories.
	if (!GetPredictable() && !IsClientCreated() && (header = GetModelPtr()) != nullptr)
	{
		m_iv_flPoseParameter.Interpolate(currentTime);
		m_iv_flEncodedController.Interpolate(currentTime);
		// A self-animating entity's cycle is moved by FrameAdvance, and the history would
		// overwrite it.
		if (!m_bClientSideAnimation)
		{
			// The loop flag has to be right before the history is read: for a loop, 0.9 followed
			// by 0.1 means passing the end, not running backwards through 0.5.
			m_iv_flCycle.ElementFlags()[0] = SequenceLoops(header, m_nSequence) ? 1 : 0;
			m_iv_flCycle.Interpolate(currentTime);
		}
	}
	// The changes are gathered into one mask, so a single call passes them on, and an entity that
	// did not move costs none.
	int changed = 0;
	if (oldOrigin != GetLocalOrigin())
		changed |= POSITION_CHANGED;
	if (oldAngles != GetLocalAngles())
		changed |= ANGLES_CHANGED;
	if (oldCycle != m_flCycle)
		changed |= ANIMATION_CHANGED;
	if (changed)
		InvalidatePhysicsRecursive(changed);
	return true;
}
