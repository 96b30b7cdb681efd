// Animation layers: allocation by priority with a dense draw order, the
// per-frame advance with its kill fade and blend ramps, events, the skeleton
// with the layers accumulated over the main sequence, saving and networking.
#include "server/animation/baseanimatingoverlay.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/activity_saveops.h"
#include "server/entry/server_clock.h"
#include "shared/animation/activitylist.h"
#include "shared/animation/bone_ik.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/saverestore_utlvector.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"

// Runs a list of animation layers beside the main sequence. The start calls go through ClaimLayer,
// which reuses a free record or grows the list; StudioFrameAdvance then moves cycles, fades
// weights and removes finished layers, while DispatchAnimEvents and GetSkeleton read the result. A
// layer passes from active to killed, then to dying for one advance, and then becomes free again.
// Callers hold list indices, so removing a layer resets its record in place and does not shift the
// others. Insertion, removal and priority changes each renumber the draw order of the layers
// around the one they touch.
extern ConVar ai_sequence_debug;

namespace
{
const int kOverlayDebugSequence = 0x1000;
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
float SmoothStep(float w) { return 3.0f * w * w - 2.0f * w * w * w; }
} // namespace

// --- the layer record -------------------------------------------------------------------------------------

DATA_BEGIN_PLAIN(CAnimationLayer)
DATA_FIELD(m_fFlags, FIELD_INTEGER)
DATA_FIELD(m_bSequenceFinished, FIELD_BOOLEAN)
DATA_FIELD(m_bLooping, FIELD_BOOLEAN)
DATA_FIELD(m_nSequence, FIELD_INTEGER)
DATA_FIELD(m_flCycle, FIELD_FLOAT)
DATA_FIELD(m_flPrevCycle, FIELD_FLOAT)
DATA_FIELD(m_flPlaybackRate, FIELD_FLOAT)
DATA_FIELD(m_flWeight, FIELD_FLOAT)
DATA_FIELD(m_flBlendIn, FIELD_FLOAT)
DATA_FIELD(m_flBlendOut, FIELD_FLOAT)
DATA_FIELD(m_flKillRate, FIELD_FLOAT)
DATA_FIELD(m_flKillDelay, FIELD_FLOAT)
DATA_CUSTOM_FIELD(m_nActivity, CActivityDataOps::GetInstance())
DATA_FIELD(m_nPriority, FIELD_INTEGER)
DATA_FIELD(m_nOrder, FIELD_INTEGER)
DATA_FIELD(m_flLastEventCheck, FIELD_FLOAT)
DATA_FIELD(m_flLastAccess, FIELD_TIME)
DATA_END()

float CAnimationLayer::CurrentTime() { return Now(); }

CAnimationLayer::CAnimationLayer() { Init(); }

void CAnimationLayer::Init()
{
	m_fFlags = 0;
	m_bSequenceFinished = false;
	m_bLooping = false;
	m_nSequence = 0;
	m_flCycle = 0.0f;
	m_flPrevCycle = 0.0f;
	m_flPlaybackRate = 1.0f;
	m_flWeight = 0.0f;
	m_flBlendIn = 0.0f;
	m_flBlendOut = 0.0f;
	// At this rate even a full weight of 1 is gone after 0.01 seconds, so a layer killed without a
	// chosen fade time vanishes almost at once.
	m_flKillRate = 100.0f;
	m_flKillDelay = 0.0f;
	m_nActivity = -1;
	m_nPriority = 0;
	// MAX_OVERLAYS stands for "no place in the draw order"; ClaimLayer's shifting loop leaves such
	// layers alone.
	m_nOrder = MAX_OVERLAYS;
	m_flLastEventCheck = 0.0f;
	m_flLastAccess = Now();
}

// --- saving and networking -----------------------------------------------------------------------------------

DATA_BEGIN(CBaseAnimatingOverlay)
DATA_UTLVECTOR(m_AnimOverlay, FIELD_EMBEDDED)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseAnimating);

// The server asks for room for all 15 before each send; the list itself keeps its own length.
#define LAYER_FIELD(name, field)                                                                                       \
	name, static_cast<int>(offsetof(CAnimationLayer, field)), static_cast<int>(sizeof(CAnimationLayer::field))
// The bit counts limit the values: 10 unsigned bits carry sequences 0 to 1023, and 4 bits carry
// orders 0 to 15, just enough for MAX_OVERLAYS as the unordered mark.
SEND_TABLE_BEGIN(CAnimationLayer, DT_Animationlayer)
SendPropInt(LAYER_FIELD("sequence", m_nSequence), 10, PROPF_UNSIGNED),
	SendPropFloat(LAYER_FIELD("cycle", m_flCycle), 15, PROPF_ROUNDDOWN, 0.0f, 1.0f),
	SendPropFloat(LAYER_FIELD("prevcycle", m_flPrevCycle), 15, PROPF_ROUNDDOWN, 0.0f, 1.0f),
	SendPropFloat(LAYER_FIELD("weight", m_flWeight), 8, 0, 0.0f, 1.0f),
	SendPropInt(LAYER_FIELD("order", m_nOrder), 4, PROPF_UNSIGNED),
	SEND_TABLE_END()

		SEND_TABLE_BEGIN(CBaseAnimatingOverlay, DT_OverlayVars)
			SendPropUtlVector("m_AnimOverlay", static_cast<int>(offsetof(CBaseAnimatingOverlay, m_AnimOverlay)),
							  sizeof(CAnimationLayer), UtlVector_EnsureCapacity<CAnimationLayer>,
							  CAnimationLayer::MAX_OVERLAYS,
							  SendPropDataTable(nullptr, 0, &REFERENCE_SEND_TABLE(DT_Animationlayer))),
	SEND_TABLE_END()

		QV_SERVER_CLASS_IMPL(CBaseAnimatingOverlay, DT_BaseAnimatingOverlay)
			SEND_TABLE_BEGIN(CBaseAnimatingOverlay, DT_BaseAnimatingOverlay)
				SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseAnimating)),
	SendPropDataTable("overlay_vars", 0, &REFERENCE_SEND_TABLE(DT_OverlayVars)),
	SEND_TABLE_END()

	// --- allocation ----------------------------------------------------------------------------------------------

	bool CBaseAnimatingOverlay::SequenceDebug() const
{
	// Needs both the console variable and this entity's own debug bit, so one entity can be traced
	// alone.
	return ai_sequence_debug.GetBool() && (m_debugOverlays & kOverlayDebugSequence);
}

// Places the new layer after every active layer of equal or lower priority and moves later ones
// up. With orders 0 (priority 0) and 1 (priority 5), a claim at priority 0 gets order 1 and the
// priority 5 layer moves to 2.
int CBaseAnimatingOverlay::ClaimLayer(int priority)
{
	int order = 0;
	int chosen = -1;
	int spares = 0;
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		const CAnimationLayer& layer = m_AnimOverlay[i];
		if (layer.IsActive())
		{
			if (layer.m_nPriority <= priority)
				order = std::max(order, layer.m_nOrder + 1);
		}
		else if (!layer.IsDying())
		{
			// The first free layer is taken and further free ones count as spares. Dying layers
			// are neither, so they are not reused yet.
			if (chosen == -1)
				chosen = i;
			else
				++spares;
		}
	}
	if (chosen == -1)
		chosen = m_AnimOverlay.AddToTail();
	// Keeping a spare lets the next gesture start without growing the list.
	if (spares == 0)
		m_AnimOverlay.AddToTail();

	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		CAnimationLayer& layer = m_AnimOverlay[i];
		// The upper bound keeps unordered layers, the claimed one included, at MAX_OVERLAYS
		// instead of counting them up past it.
		if (layer.m_nOrder >= order && layer.m_nOrder < CAnimationLayer::MAX_OVERLAYS)
			++layer.m_nOrder;
	}
	// The reference is taken only after the list has stopped growing, since AddToTail can move the
	// storage.
	CAnimationLayer& layer = m_AnimOverlay[chosen];
	// A plain assignment, not an OR, so autokill, kill and no-restore bits from the record's last
	// use do not carry over.
	layer.m_fFlags = CAnimationLayer::STUDIO_LAYER_ACTIVE;
	layer.m_nOrder = order;
	layer.m_nPriority = priority;
	layer.MarkActive();
	NetworkStateChanged();
	return chosen;
}

// Overwrites the looping, blend and event-check values that ResetRemovedLayer leaves behind. With
// both blend times at 0, the weight of 1 stays until something else changes it.
int CBaseAnimatingOverlay::AddLayeredSequence(int sequence, int priority)
{
	int index = ClaimLayer(priority);
	CAnimationLayer& layer = m_AnimOverlay[index];
	layer.m_flCycle = 0.0f;
	layer.m_flPrevCycle = 0.0f;
	layer.m_flPlaybackRate = 1.0f;
	layer.m_nActivity = -1;
	layer.m_nSequence = sequence;
	layer.m_flWeight = 1.0f;
	layer.m_flBlendIn = 0.0f;
	layer.m_flBlendOut = 0.0f;
	layer.m_bSequenceFinished = false;
	layer.m_flLastEventCheck = 0.0f;
	// Looping comes from the lowest bit of the sequence's flags; SetLayerLooping can override it
	// afterwards.
	layer.m_bLooping = (GetSequenceFlags(sequence) & 0x1) != 0;
	if (SequenceDebug())
		Msg("%5.3f : adding %d (%d): %s : %5.3f (%.3f)\n", Now(), index, layer.m_nOrder, GetSequenceName(sequence),
			layer.m_flCycle, layer.m_flWeight);
	return index;
}

int CBaseAnimatingOverlay::StartGestureSequence(int sequence, bool autoKill)
{
	// Gestures start at priority 0. Among equals the newest gets the highest order, because
	// ClaimLayer compares with <=.
	int index = AddLayeredSequence(sequence, 0);
	SetLayerAutokill(index, autoKill);
	return index;
}

int CBaseAnimatingOverlay::StartGestureSequenceTimed(int sequence, float duration, bool autoKill)
{
	int index = StartGestureSequence(sequence, autoKill);
	// The duration comes after the start because SetLayerDuration derives the rate from the
	// sequence the layer already holds.
	SetLayerDuration(index, duration);
	return index;
}

int CBaseAnimatingOverlay::AddGesture(int activity, bool autoKill)
{
	// An activity that is already playing is neither restarted nor doubled: its index is returned
	// and autoKill is ignored. ReplayGesture is the call that rewinds.
	int playing = LayerForActivity(activity);
	if (playing != -1)
		return playing;
	int sequence = SelectWeightedSequence(activity);
	// Sequence 0 is refused along with negative results, so a gesture cannot start on the first
	// sequence.
	if (sequence <= 0)
	{
		const char* name = ActivityList_NameForIndex(activity);
		DevMsg("CBaseAnimatingOverlay::AddGesture:  model %s missing activity %s\n",
			   GetModelName() != STRING_NONE ? STRING(GetModelName()) : "", name ? name : "");
		return -1;
	}
	int index = StartGestureSequence(sequence, autoKill);
	// Set last because AddLayeredSequence resets the activity to -1; without it LayerForActivity
	// could not find the gesture.
	m_AnimOverlay[index].m_nActivity = activity;
	return index;
}

int CBaseAnimatingOverlay::AddGestureTimed(int activity, float duration, bool autoKill)
{
	int index = AddGesture(activity, autoKill);
	// Also retimes a gesture that was already playing. An index of -1 from a failed start is
	// ignored by SetLayerDuration.
	SetLayerDuration(index, duration);
	return index;
}

void CBaseAnimatingOverlay::ReplayGesture(int activity, bool addIfMissing, bool autoKill)
{
	int index = LayerForActivity(activity);
	if (index != -1)
	{
		m_AnimOverlay[index].m_flCycle = 0.0f;
		m_AnimOverlay[index].m_flPrevCycle = 0.0f;
		NetworkStateChanged();
	}
	else if (addIfMissing)
	{
		AddGesture(activity, autoKill);
	}
}

// --- removal ---------------------------------------------------------------------------------------------------

void CBaseAnimatingOverlay::FadeOutLayer(int index, float killTime, float killDelay)
{
	if (!IsValidLayer(index))
		return;
	CAnimationLayer& layer = m_AnimOverlay[index];
	// The rate is weight lost per second, scaled so that the fade takes killTime whatever the
	// starting weight: 0.5 over 0.2 seconds gives 2.5. A time of zero or less uses the
	// near-instant rate.
	layer.m_flKillRate = killTime > 0.0f ? layer.m_flWeight / killTime : 100.0f;
	layer.m_flKillDelay = killDelay;
	layer.KillMe();
}

// If the activity is not playing, LayerForActivity answers -1 and FadeOutLayer does nothing.
void CBaseAnimatingOverlay::FadeOutGesture(int activity) { FadeOutLayer(LayerForActivity(activity), 0.2f); }

void CBaseAnimatingOverlay::FadeOutAllLayers()
{
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		CAnimationLayer& layer = m_AnimOverlay[i];
		if (!layer.IsActive())
			continue;
		// Weight times 5 empties any layer in 0.2 seconds, the same time that FadeOutGesture uses.
		layer.m_flKillRate = layer.m_flWeight * 5.0f;
		layer.m_flKillDelay = 0.0f;
		layer.KillMe();
	}
}

namespace
{
// What a removed layer goes back to. Looping, the blend times and the last event check
// keep what the layer last played.
void ResetRemovedLayer(CAnimationLayer& layer, float now)
{
	layer.m_fFlags = 0;
	layer.m_flWeight = 0.0f;
	layer.m_flCycle = 0.0f;
	layer.m_flPrevCycle = 0.0f;
	layer.m_bSequenceFinished = false;
	layer.m_nActivity = -1;
	layer.m_nSequence = 0;
	layer.m_nPriority = 0;
	layer.m_nOrder = CAnimationLayer::MAX_OVERLAYS;
	layer.m_flKillRate = 100.0f;
	layer.m_flKillDelay = 0.0f;
	layer.m_flPlaybackRate = 1.0f;
	layer.m_flLastAccess = now;
}
} // namespace

void CBaseAnimatingOverlay::FastRemoveLayer(int index)
{
	if (!IsValidLayer(index))
		return;
	// Read before the reset wipes it. The loop then closes the gap: with orders 0, 1 and 2,
	// removing 1 turns 2 into 1.
	int order = m_AnimOverlay[index].m_nOrder;
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		CAnimationLayer& other = m_AnimOverlay[i];
		if (other.IsActive() && other.m_nOrder > order)
			--other.m_nOrder;
	}
	ResetRemovedLayer(m_AnimOverlay[index], Now());
	NetworkStateChanged();
}

// --- queries and per-layer values ----------------------------------------------------------------------------------

int CBaseAnimatingOverlay::LayerForActivity(int activity) const
{
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		const CAnimationLayer& layer = m_AnimOverlay[i];
		// Layers being killed are skipped, so AddGesture can start a fresh copy of an activity
		// while the old one fades out.
		if (layer.m_nActivity == activity && layer.IsActive() && !layer.IsKillMe())
			return i;
	}
	return -1;
}

// Does not check that the layer is active. The pointer leads into the list's own storage, so a
// later call that grows the list, such as starting a gesture, can leave it dangling.
CAnimationLayer* CBaseAnimatingOverlay::LayerAt(int index)
{
	if (m_AnimOverlay.Count() == 0)
	{
		m_AnimOverlay.AddToTail();
		NetworkStateChanged();
	}
	index = std::clamp(index, 0, m_AnimOverlay.Count() - 1);
	return &m_AnimOverlay[index];
}

void CBaseAnimatingOverlay::ResizeLayerList(int count)
{
	// A negative count empties the list. Shrinking drops records from the tail, active or not, so
	// indices at or above count stop being valid.
	if (count < 0)
		count = 0;
	if (count > m_AnimOverlay.Count())
		m_AnimOverlay.AddMultipleToTail(count - m_AnimOverlay.Count());
	else if (count < m_AnimOverlay.Count())
		m_AnimOverlay.RemoveMultiple(count, m_AnimOverlay.Count() - count);
	NetworkStateChanged();
}

// Works in three passes: close the gap the layer leaves, find its new place, then open a slot
// there. With A, B and C at orders 0, 1, 2 and priorities 0, 1, 2, moving A to priority 1 first
// gives B 0 and C 1; A's place becomes 1 and C returns to 2.
void CBaseAnimatingOverlay::SetLayerPriority(int index, int priority)
{
	if (!IsValidLayer(index) || m_AnimOverlay[index].m_nPriority == priority)
		return;
	CAnimationLayer& layer = m_AnimOverlay[index];
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		CAnimationLayer& other = m_AnimOverlay[i];
		// Compares against the layer's old order, which is why its own m_nOrder is not written
		// until all passes are done.
		if (i != index && other.IsActive() && other.m_nOrder > layer.m_nOrder)
			--other.m_nOrder;
	}
	int order = 0;
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		const CAnimationLayer& other = m_AnimOverlay[i];
		if (i != index && other.IsActive() && other.m_nPriority <= priority)
			order = std::max(order, other.m_nOrder + 1);
	}
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		CAnimationLayer& other = m_AnimOverlay[i];
		if (i != index && other.IsActive() && other.m_nOrder >= order)
			++other.m_nOrder;
	}
	layer.m_nOrder = order;
	layer.m_nPriority = priority;
	layer.MarkActive();
	NetworkStateChanged();
}

void CBaseAnimatingOverlay::SetLayerCycle(int index, float cycle)
{
	if (!IsValidLayer(index))
		return;
	CAnimationLayer& layer = m_AnimOverlay[index];
	// A looping layer keeps the value as given, while any other is held to 0 to 1.
	layer.m_flCycle = layer.m_bLooping ? cycle : Clamp01(cycle);
	layer.MarkActive();
	NetworkStateChanged();
}

void CBaseAnimatingOverlay::SetLayerCycle(int index, float cycle, float previousCycle)
{
	if (!IsValidLayer(index))
		return;
	CAnimationLayer& layer = m_AnimOverlay[index];
	if (!layer.m_bLooping)
		cycle = Clamp01(cycle);
	layer.m_flCycle = cycle;
	layer.m_flPrevCycle = previousCycle;
	// Moving the event check as well makes the next dispatch start at previousCycle, so this
	// overload decides which events fire between the two cycles.
	layer.m_flLastEventCheck = previousCycle;
	layer.MarkActive();
	NetworkStateChanged();
}

void CBaseAnimatingOverlay::SetLayerPlaybackRate(int index, float rate)
{
	if (IsValidLayer(index))
		m_AnimOverlay[index].m_flPlaybackRate = rate;
}

void CBaseAnimatingOverlay::SetLayerWeight(int index, float weight)
{
	if (!IsValidLayer(index))
		return;
	// Lasts only while both blend times are 0; otherwise AdvanceLayer computes the weight anew
	// each frame.
	m_AnimOverlay[index].m_flWeight = Clamp01(weight);
	m_AnimOverlay[index].MarkActive();
	NetworkStateChanged();
}

void CBaseAnimatingOverlay::SetLayerBlendIn(int index, float blendIn)
{
	if (IsValidLayer(index))
		m_AnimOverlay[index].m_flBlendIn = blendIn;
}

void CBaseAnimatingOverlay::SetLayerBlendOut(int index, float blendOut)
{
	if (IsValidLayer(index))
		m_AnimOverlay[index].m_flBlendOut = blendOut;
}

namespace
{
void SetFlag(CAnimationLayer& layer, int flag, bool on)
{
	if (on)
		layer.m_fFlags |= flag;
	else
		layer.m_fFlags &= ~flag;
}
} // namespace

void CBaseAnimatingOverlay::SetLayerAutokill(int index, bool autoKill)
{
	if (IsValidLayer(index))
		SetFlag(m_AnimOverlay[index], CAnimationLayer::STUDIO_LAYER_AUTOKILL, autoKill);
}

void CBaseAnimatingOverlay::SetLayerLooping(int index, bool looping)
{
	if (IsValidLayer(index))
		m_AnimOverlay[index].m_bLooping = looping;
}

void CBaseAnimatingOverlay::SetLayerNoRestore(int index, bool noRestore)
{
	if (IsValidLayer(index))
		SetFlag(m_AnimOverlay[index], CAnimationLayer::STUDIO_LAYER_DONTRESTORE, noRestore);
}

void CBaseAnimatingOverlay::SetLayerDuration(int index, float duration)
{
	// Rate is natural length over wanted length: a 2 second sequence stretched to 4 seconds runs
	// at 0.5. Zero or negative durations leave the rate alone, which also avoids a division by
	// zero.
	if (IsValidLayer(index) && duration > 0.0f)
		m_AnimOverlay[index].m_flPlaybackRate = SequenceDuration(m_AnimOverlay[index].m_nSequence) / duration;
}

float CBaseAnimatingOverlay::GetLayerCycle(int index) const
{
	return IsValidLayer(index) ? m_AnimOverlay[index].m_flCycle : 0.0f;
}

float CBaseAnimatingOverlay::GetLayerWeight(int index) const
{
	return IsValidLayer(index) ? m_AnimOverlay[index].m_flWeight : 0.0f;
}

int CBaseAnimatingOverlay::GetLayerActivity(int index) const
{
	return IsValidLayer(index) ? m_AnimOverlay[index].m_nActivity : -1;
}

int CBaseAnimatingOverlay::GetLayerSequence(int index) const
{
	return IsValidLayer(index) ? m_AnimOverlay[index].m_nSequence : -1;
}

float CBaseAnimatingOverlay::GetLayerDuration(int index)
{
	if (!IsValidLayer(index))
		return 0.0f;
	const CAnimationLayer& layer = m_AnimOverlay[index];
	float duration = SequenceDuration(layer.m_nSequence);
	// A stopped layer has no finite time left, so the sequence's full length is returned instead
	// of dividing by zero.
	if (layer.m_flPlaybackRate == 0.0f)
		return duration;
	// This is the time remaining, not the total: a 2 second sequence at cycle 0.25 and rate 0.5
	// has 2 * 0.75 / 0.5 = 3 seconds to go.
	return duration * (1.0f - layer.m_flCycle) / layer.m_flPlaybackRate;
}

// --- the frame -------------------------------------------------------------------------------------------------

void CBaseAnimatingOverlay::StudioFrameAdvance()
{
	// Taken before the base class advances, since that step may move the time the interval is
	// measured from; all layers then use the same value.
	float interval = ElapsedAnimTime();
	BaseClass::StudioFrameAdvance();

	bool changed = false;
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		CAnimationLayer& layer = m_AnimOverlay[i];
		if (layer.IsActive())
		{
			changed = true;
			if (layer.IsKillMe())
			{
				// While the delay runs, the weight is left alone and the layer keeps playing; the
				// fade starts on a later advance.
				if (layer.m_flKillDelay > 0.0f)
				{
					layer.m_flKillDelay = Clamp01(layer.m_flKillDelay - interval);
				}
				else if (layer.m_flWeight == 0.0f)
				{
					// The exact comparison with 0 works because Clamp01 stops the fade at
					// precisely 0. Weight 0.5 at rate 2.5 in steps of 0.125 seconds goes to
					// 0.1875, then 0, and the third step removes the layer.
					if (SequenceDebug())
						Msg("removing %d (%d): %s : %5.3f (%.3f)\n", i, layer.m_nOrder,
							GetSequenceName(layer.m_nSequence), layer.m_flCycle, layer.m_flWeight);
					// The removal clears all flags, so the dying mark has to be set after it.
					FastRemoveLayer(i);
					// Not handed out again before the next advance, so the client sees it gone.
					layer.Dying();
					continue;
				}
				else
				{
					layer.m_flWeight = Clamp01(layer.m_flWeight - interval * layer.m_flKillRate);
				}
			}
			AdvanceLayer(layer, interval);
			// A finished autokill layer drops to weight 0 but keeps its record until a later
			// advance takes the removal branch above.
			if (layer.m_bSequenceFinished && layer.IsAutokill())
			{
				layer.m_flWeight = 0.0f;
				layer.KillMe();
			}
		}
		else if (layer.IsDying())
		{
			// Dying lasts until the next advance; from here ClaimLayer may reuse the record.
			layer.m_fFlags &= ~CAnimationLayer::STUDIO_LAYER_DYING;
		}
		else if (layer.m_flWeight > 0.0f)
		{
			// An inactive record with weight left must be reset, because GetSkeleton goes by
			// weight and would still blend it in.
			ResetRemovedLayer(layer, Now());
			layer.Dying();
			changed = true;
		}
	}
	if (changed)
		NetworkStateChanged();

	if (SequenceDebug())
		for (int i = 0; i < m_AnimOverlay.Count(); ++i)
		{
			const CAnimationLayer& layer = m_AnimOverlay[i];
			if (layer.IsActive())
				Msg(" %d (%d): %s : %5.3f (%.3f)\n", i, layer.m_nOrder, GetSequenceName(layer.m_nSequence),
					layer.m_flCycle, layer.m_flWeight);
		}
}

void CBaseAnimatingOverlay::AdvanceLayer(CAnimationLayer& layer, float interval)
{
	layer.m_flPrevCycle = layer.m_flCycle;
	// Cycle is the played fraction of the sequence. From 0.9, an interval of 0.1 at cycle rate 2
	// and playback rate 1 reaches 1.1: a looping layer wraps to 0.1, any other stops at 1.
	float cycle = layer.m_flCycle + interval * SequenceCycleRate(layer.m_nSequence) * layer.m_flPlaybackRate;
	if (cycle < 0.0f)
	{
		cycle = layer.m_bLooping ? cycle - std::trunc(cycle) : 0.0f;
	}
	else if (cycle >= 1.0f)
	{
		// Set for looping layers too, so a looping layer with autokill ends the first time it
		// wraps.
		layer.m_bSequenceFinished = true;
		cycle = layer.m_bLooping ? cycle - std::trunc(cycle) : 1.0f;
	}
	layer.m_flCycle = cycle;

	// Blend times are fractions of the cycle, not seconds. With a blend-in of 0.2, cycle 0.1 gives
	// a ramp of 0.5. Where the two ramps overlap, blend-out wins because it is tested last.
	if (layer.m_flBlendIn != 0.0f || layer.m_flBlendOut != 0.0f)
	{
		float w = 1.0f;
		if (layer.m_flBlendIn != 0.0f && cycle < layer.m_flBlendIn)
			w = cycle / layer.m_flBlendIn;
		if (layer.m_flBlendOut != 0.0f && cycle > 1.0f - layer.m_flBlendOut)
			w = (1.0f - cycle) / layer.m_flBlendOut;
		// Replaces any weight set from outside, and a layer on sequence 0 is kept invisible while
		// it has a blend time.
		layer.m_flWeight = layer.m_nSequence == 0 ? 0.0f : SmoothStep(w);
	}
}

void CBaseAnimatingOverlay::DispatchAnimEvents(CBaseAnimating* handler)
{
	BaseClass::DispatchAnimEvents(handler);
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
		if (m_AnimOverlay[i].IsActive())
			DispatchLayerEvents(m_AnimOverlay[i], handler);
}

void CBaseAnimatingOverlay::DispatchLayerEvents(CAnimationLayer& layer, CBaseAnimating* handler)
{
	const StudioHdr* header = GetStudioHeader();
	// The range check comes first because the sequence index is used to fetch the description just
	// below.
	if (!header || !handler || layer.m_nSequence < 0 || layer.m_nSequence >= StudioHeader_SequenceCount(header))
		return;
	const StudioSeqDesc* sequence = StudioHeader_GetSequenceDesc(header, layer.m_nSequence);
	if (StudioSeq_EventCount(sequence) == 0)
		return;
	float rate = SequenceCycleRate(layer.m_nSequence) * layer.m_flPlaybackRate;
	float start = layer.m_flLastEventCheck;
	float end = layer.m_flCycle;
	// A layer that does not loop counts as finished once inside its fade-out. With rate 0.5 and a
	// fade-out of 0.2 seconds that begins at cycle 0.9, and the events left up to 1 are dispatched
	// at once.
	if (!layer.m_bLooping &&
		(layer.m_flCycle >= 1.0f - rate * StudioSeq_FadeOutTime(sequence) || layer.m_flCycle < 0.0f))
	{
		layer.m_bSequenceFinished = true;
		end = 1.0f;
	}
	// Stored before any handler runs, so the next dispatch continues from this point; start
	// already holds the old value for the loop.
	layer.m_flLastEventCheck = end;

	animevent_t event;
	int index = 0;
	while ((index = NextAnimationEvent(header, layer.m_nSequence, &event, start, end, index, Now())) != 0)
	{
		event.pSource = handler;
		if (rate > 0.0f)
		{
			// In a looping layer, an event cycle above the current one belongs to the pass before
			// the wrap. An event at 0.9 seen at cycle 0.1 becomes -0.1, which dates it 0.2 / rate
			// seconds back. The rate test above keeps the division from meeting zero.
			float cycle = event.cycle > layer.m_flCycle ? event.cycle - 1.0f : event.cycle;
			event.eventtime = handler->m_flAnimTime + handler->ElapsedAnimTime() + (cycle - layer.m_flCycle) / rate;
		}
		handler->HandleAnimEvent(&event);
	}
}

void CBaseAnimatingOverlay::GetSkeleton(Vector pos[], Quaternion q[], int boneMask)
{
	const StudioHdr* header = GetStudioHeader();
	if (!header)
		return;
	float now = Now();
	InitBonePose(header, pos, q);
	// The main sequence goes in first at full weight, so the layers blend over it.
	AccumulateSequencePose(header, m_pIk, pos, q, m_nSequence, m_flCycle, m_flPoseParameter, boneMask, 1.0f, now);
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		const CAnimationLayer& layer = m_AnimOverlay[i];
		if (layer.m_flWeight > 0.0f)
			AccumulateSequencePose(header, m_pIk, pos, q, layer.m_nSequence, layer.m_flCycle, m_flPoseParameter,
								   boneMask, layer.m_flWeight, now);
	}
	if (m_pIk)
	{
		// Autoplay sequences get a temporary IK state of their own, so their IK work stays out of
		// m_pIk. An entity without IK passes null instead.
		CIKState autoplay;
		autoplay.Init(header, GetAbsAngles(), GetAbsOrigin(), now, 0, boneMask);
		AddAutoplaySequences(header, &autoplay, pos, q, m_flPoseParameter, boneMask, now);
	}
	else
	{
		AddAutoplaySequences(header, nullptr, pos, q, m_flPoseParameter, boneMask, now);
	}
	// Comes last so that controllers act on the finished blend of main sequence, layers and
	// autoplay sequences.
	ApplyBoneControllers(header, pos, q, m_flEncodedController, boneMask);
}

void CBaseAnimatingOverlay::OnRestore()
{
	// Without a model the sequence indices cannot be checked, so layers are then dropped only for
	// their no-restore flag.
	bool checkSequences = GetStudioHeader() != nullptr;
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		CAnimationLayer& layer = m_AnimOverlay[i];
		if (!layer.IsActive())
		{
			layer.m_nOrder = CAnimationLayer::MAX_OVERLAYS;
			continue;
		}
		// Covers layers marked not to survive a load and those whose sequence the current model
		// lacks. FastRemoveLayer keeps the record in the list, so the loop index stays right.
		if ((layer.m_fFlags & CAnimationLayer::STUDIO_LAYER_DONTRESTORE) ||
			(checkSequences && !IsValidSequence(layer.m_nSequence)))
			FastRemoveLayer(i);
	}
	BaseClass::OnRestore();
}
