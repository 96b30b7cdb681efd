/*
 * Blends a stack of animation layers over the main pose, and uses the same layers to fire client
 * events and widen the render bounds. The receive hooks make room for networked layers and set
 * their count, which also rebuilds the histories and ties each layer to its own. Posing and event
 * firing both run the history repair first, because it writes the interpolated values back into
 * the layers that they then read. The repair also sets the cycle from which a layer's events are
 * next counted.
 */
#include "client/animation/c_baseanimatingoverlay.h"

#include <algorithm>
#include <cmath>

#include "brodel1/studio/studio.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iengine_cache.h"
#include "shared/animation/studio_queries.h"

EXTERN_RECV_TABLE(DT_BaseAnimating);

RECV_TABLE_BEGIN(C_AnimationLayer, DT_Animationlayer)
RecvPropInt(RECV_MEMBER_NAMED(m_nSequence, sequence)), RecvPropFloat(RECV_MEMBER_NAMED(m_flCycle, cycle)),
	RecvPropFloat(RECV_MEMBER_NAMED(m_flPrevCycle, prevcycle)), RecvPropFloat(RECV_MEMBER_NAMED(m_flWeight, weight)),
	RecvPropInt(RECV_MEMBER_NAMED(m_nOrder, order)), RECV_TABLE_END()

	RECV_TABLE_BEGIN(C_BaseAnimatingOverlay, DT_OverlayVars)
		RecvPropDynamicArray("m_AnimOverlay", static_cast<int>(offsetof(C_BaseAnimatingOverlay, m_AnimOverlay)),
							 static_cast<int>(sizeof(C_AnimationLayer)), C_BaseAnimatingOverlay::ResizeLayersHook,
							 C_BaseAnimatingOverlay::EnsureLayerCapacity, kMaxOverlays, RecvPropDataTable(nullptr, 0, 0, &REFERENCE_RECV_TABLE(DT_Animationlayer))),
	RECV_TABLE_END()

		QV_CLIENT_CLASS_IMPL(C_BaseAnimatingOverlay, DT_BaseAnimatingOverlay, CBaseAnimatingOverlay);
// Both nested tables sit at offset 0: the offsets inside them are already counted from the start
// of the entity.
RECV_TABLE_BEGIN(C_BaseAnimatingOverlay, DT_BaseAnimatingOverlay)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseAnimating)),
	RecvPropDataTable("overlay_vars", 0, 0, &REFERENCE_RECV_TABLE(DT_OverlayVars)), RECV_TABLE_END()

		namespace
{
bool Loops(const StudioHdr* header, int sequence)
{
	return (StudioSeq_Flags(StudioHeader_GetSequenceDesc(header, sequence)) & studio::kSeqLooping) != 0;
}
} // namespace

float LoopingLerp(float t, float from, float to)
{
	// A gap of half a loop or more is shorter across the wrap, so the smaller end is raised by one
	// loop: 0.9 to 0.1 becomes 0.9 to 1.1.
	if (std::fabs(to - from) >= 0.5f)
	{
		if (from < to)
			from += 1.0f;
		else
			to += 1.0f;
	}
	const float s = from + t * (to - from);
	// Taking off the floor brings results on either side back into the loop: 1.1 becomes 0.1 and
	// -0.05 becomes 0.95, which matters when t lies outside 0..1.
	return s - std::floor(s);
}

C_BaseAnimatingOverlay::C_BaseAnimatingOverlay() = default;

C_BaseAnimatingOverlay::~C_BaseAnimatingOverlay()
{
	// The variable mapping belongs to the base and holds the layers' addresses; the array is
	// destroyed before the base is, so the entries go first.
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
		RemoveVar(&m_AnimOverlay[i]);
}

// Not bounded by kMaxOverlays, and no variable is registered here. Growing may move the array, so
// pointers from GetAnimOverlay must be fetched again afterwards.
void C_BaseAnimatingOverlay::SetNumAnimOverlays(int count)
{
	count = std::max(count, 0);
	while (m_AnimOverlay.Count() < count)
		m_AnimOverlay.AddToTail(C_AnimationLayer());
	if (m_AnimOverlay.Count() > count)
		m_AnimOverlay.RemoveMultiple(count, m_AnimOverlay.Count() - count);
}

void C_BaseAnimatingOverlay::ResizeLayersHook(void* object, int, int count)
{
	static_cast<C_BaseAnimatingOverlay*>(static_cast<C_BaseEntity*>(object))->ResizeAnimationLayers(count);
}

void C_BaseAnimatingOverlay::EnsureLayerCapacity(void* object, int offset, int count)
{
	CUtlVector<C_AnimationLayer>& layers = UtlVectorAt<C_AnimationLayer>(object, offset);
	const int old = layers.Count();
	// Capacity alone grows: Count() stays at old, and the layers below it keep their values.
	layers.EnsureCapacity(count);
	// Elements beyond the count are written before the count grows: start them at zero.
	for (int i = old; i < count; ++i)
		new (&layers.Base()[i]) C_AnimationLayer();
}

void C_BaseAnimatingOverlay::ResizeAnimationLayers(int count)
{
	count = std::clamp(count, 0, kMaxOverlays);
	// With the same count the array has not been resized here, so the histories and their
	// registrations stay as they are.
	if (count == m_AnimOverlay.Count())
		return;
	// Entries are found by the layer's address, so they must be removed before the resize can move
	// the array.
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
		RemoveVar(&m_AnimOverlay[i]);
	SetNumAnimOverlays(count);
	// Shrinking destroys the histories of the dropped layers; the ones that stay keep their
	// samples.
	m_iv_AnimOverlay.resize(static_cast<size_t>(count));
	for (int i = 0; i < count; ++i)
	{
		if (!m_iv_AnimOverlay[i])
			m_iv_AnimOverlay[i] = std::make_unique<CInterpolatedVar<C_AnimationLayer>>("C_BaseAnimatingOverlay::m_iv_AnimOverlay");
		// Registered after the array has its final size, as the address is stored.
		RegisterInterpVar(&m_AnimOverlay[i], m_iv_AnimOverlay[i].get(), LATCH_ANIMATION_VAR, true);
	}
}

void C_BaseAnimatingOverlay::FixupLayerHistory(int layer, const StudioHdr* header, float currentTime)
{
	// Layers built on the client past the networked ones have no history: they return here with
	// their values untouched.
	CInterpolatedVar<C_AnimationLayer>* history = LayerHistory(layer);
	CInterpolationInfo info;
	if (!history || !history->FindBracketingSamples(currentTime, history->GetDelay(), info))
		return;
	C_AnimationLayer* newer = history->MutableSampleValues(info.newer);
	if (!newer)
		return;
	if (C_AnimationLayer* older = history->MutableSampleValues(info.older);
		older && info.older != info.newer && older->m_nSequence != newer->m_nSequence)
	{
		// The layer changed sequence between the two: blend only within the new one.
		older->m_nSequence = newer->m_nSequence;
		// The newer sample's previous cycle tells where the new sequence stood a step earlier. If
		// it went from 0.1 to 0.3, halfway gives 0.2, whatever cycle the old sequence had.
		older->m_flCycle = newer->m_flPrevCycle;
		older->m_flWeight = newer->m_flWeight;
	}
	// The sample before those steers the curve into the older one: it is carried along the
	// newer sample's own step, so that it agrees with the newer sample's sequence and weight.
	if (C_AnimationLayer* oldest = info.oldest >= 0 ? history->MutableSampleValues(info.oldest) : nullptr)
	{
		const float olderTime = history->SampleTime(info.older), newerTime = history->SampleTime(info.newer);
		const float span = newerTime - olderTime;
		// Usually negative, as the oldest sample lies before the older one. Times 1.0, 1.2 and 1.3
		// give -2, so a newer step from 0.5 to 0.6 puts the oldest at 0.3. A span near zero would
		// blow up the division and gives 0 instead.
		const float factor = std::fabs(span) > 0.001f ? (history->SampleTime(info.oldest) - olderTime) / span : 0.0f;
		oldest->m_nSequence = newer->m_nSequence;
		oldest->m_flWeight = newer->m_flWeight;
		oldest->m_flCycle = Loops(header, newer->m_nSequence)
								? LoopingLerp(factor, newer->m_flPrevCycle, newer->m_flCycle)
								: newer->m_flPrevCycle + factor * (newer->m_flCycle - newer->m_flPrevCycle);
	}
	// Set before interpolating: the flag tells the history whether the cycle wraps.
	history->ElementFlags()[0] = Loops(header, newer->m_nSequence) ? 1 : 0;
	history->Interpolate(currentTime);
	if (layer < kMaxOverlays)
		m_flOverlayPrevEventCycle[layer] = newer->m_flPrevCycle - 0.01f;
}

void C_BaseAnimatingOverlay::AccumulateLayers(const StudioHdr* header, Vector* pos, Quaternion* q,
											  const float* poseParameters, float currentTime, int boneMask)
{
	C_BaseAnimating::AccumulateLayers(header, pos, q, poseParameters, currentTime, boneMask);
	int slots[kMaxOverlays];
	// Maps an order to the index of its layer; -1 is an empty slot.
	std::fill(std::begin(slots), std::end(slots), -1);
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		// A reference, so that a duplicate loses its order in the layer itself and not just for
		// this call.
		int& order = m_AnimOverlay[i].m_nOrder;
		// An order from the network outside the table takes no slot.
		if (order < 0 || order >= kMaxOverlays)
			continue;
		if (slots[order] >= 0)
			order = kLayerOrderUnused; // the first layer keeps a shared order
		else
			slots[order] = i;
	}
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
		FixupLayerHistory(i, header, currentTime);
	const int sequences = StudioHeader_SequenceCount(header);
	// Slots run upward, so a higher order is blended over a lower one: at full weight the last one
	// wins.
	for (int slot = 0; slot < kMaxOverlays; ++slot)
	{
		if (slots[slot] < 0)
			continue;
		const C_AnimationLayer& layer = m_AnimOverlay[slots[slot]];
		// Written as a negated test so that a NaN weight is skipped too.
		if (layer.m_nSequence < 0 || layer.m_nSequence >= sequences || !(layer.m_flWeight > 0.0f))
			continue;
		float cycle = layer.m_flCycle;
		// A looping cycle wraps, 1.25 to 0.25; any other is held just below 1, on its last frame.
		if (Loops(header, layer.m_nSequence))
			cycle -= std::floor(cycle);
		else
			cycle = std::clamp(cycle, 0.0f, 0.999f);
		AccumulateSequencePose(header, IKContext(), pos, q, layer.m_nSequence, cycle, poseParameters, boneMask,
							   std::min(layer.m_flWeight, 1.0f), currentTime);
	}
}

void C_BaseAnimatingOverlay::FireAnimationEvents()
{
	const StudioHdr* header = GetModelPtr();
	if (!g_engineGlobals || g_engineGlobals->frametime == 0.0f || !header)
		return;
	CEngineCacheScope cache(engineCache);
	C_BaseAnimating::FireAnimationEvents();
	const int sequences = StudioHeader_SequenceCount(header);
	// The previous cycles are kept in an array of kMaxOverlays, while the client may build more
	// layers than that.
	const int layers = std::min(m_AnimOverlay.Count(), kMaxOverlays);
	for (int i = 0; i < layers; ++i)
		FixupLayerHistory(i, header, g_engineGlobals->curtime);
	for (int i = 0; i < layers; ++i)
	{
		const C_AnimationLayer& layer = m_AnimOverlay[i];
		if (layer.m_nSequence < 0 || layer.m_nSequence >= sequences)
			continue;
		const StudioSeqDesc* sequence = StudioHeader_GetSequenceDesc(header, layer.m_nSequence);
		const int count = StudioSeq_EventCount(sequence);
		float& previous = m_flOverlayPrevEventCycle[i];
		if (count <= 0 || layer.m_flCycle == previous)
			continue;
		if (layer.m_flCycle < previous)
		{
			// A small step back is interpolation settling: nothing more this frame.
			if (previous - layer.m_flCycle <= 0.5f)
				return;
			// A large drop means the loop restarted. From 0.9 to 0.1, the events up to 1 fire
			// first, then those from the start up to 0.1.
			FireClientEventsBetween(sequence, previous, 1.0f);
			// Just below 0, since the range leaves out its lower end and an event at cycle 0 must
			// still fire.
			previous = -0.01f;
		}
		FireClientEventsBetween(sequence, previous, layer.m_flCycle);
		previous = layer.m_flCycle;
	}
}

void C_BaseAnimatingOverlay::GetRenderBounds(Vector& mins, Vector& maxs)
{
	const StudioHdr* header = AnimatedRenderBounds(mins, maxs);
	// A ragdoll keeps the bounds from the base, whatever its layers play.
	if (!header || IsRagdoll())
		return;
	const int sequences = StudioHeader_SequenceCount(header);
	for (int i = 0; i < m_AnimOverlay.Count(); ++i)
	{
		const C_AnimationLayer& layer = m_AnimOverlay[i];
		Vector seqMins, seqMaxs;
		if (!(layer.m_flWeight > 0.0f) || layer.m_nSequence < 0 || layer.m_nSequence >= sequences ||
			!StudioHdr_ExtractBbox(header, layer.m_nSequence, seqMins, seqMaxs))
			continue;
		for (int k = 0; k < 3; ++k)
		{
			// The weight does not scale the box: a layer at 0.2 widens the bounds by its
			// sequence's full box.
			mins[k] = std::min(mins[k], seqMins[k]);
			maxs[k] = std::max(maxs[k], seqMaxs[k]);
		}
	}
}
