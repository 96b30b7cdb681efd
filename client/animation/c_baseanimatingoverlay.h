#pragma once
// An animated entity that plays layers over its main sequence: gestures and
// aim layers the server sends (each with its own interpolated history), or
// layers the player animation state builds on the client. Layers are blended
// by their order, widen the render bounds and fire their client events.
#include <memory>
#include <vector>

#include "client/animation/c_animationlayer.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/interpolatedvar.h"

class C_BaseAnimatingOverlay : public C_BaseAnimating
{
public:
	QV_CLIENT_CLASS();
	const char* GetNetworkClassName() const override { return "C_BaseAnimatingOverlay"; }
	QV_RECV_TABLE_ACCESS(DT_BaseAnimatingOverlay);
	QV_RECV_TABLE_ACCESS(DT_OverlayVars);

	C_BaseAnimatingOverlay();
	~C_BaseAnimatingOverlay() override;

	int GetNumAnimOverlays() const { return m_AnimOverlay.Count(); }
	// No range check: callers stay below the count.
	C_AnimationLayer* GetAnimOverlay(int i) { return &m_AnimOverlay[i]; }
	// Adds zero layers or drops the last ones; the histories are left as they are.
	void SetNumAnimOverlays(int count);

	void AccumulateLayers(const StudioHdr* header, Vector* pos, Quaternion* q, const float* poseParameters,
						  float currentTime, int boneMask) override;
	void FireAnimationEvents() override;
	void GetRenderBounds(Vector& mins, Vector& maxs) override;

	// The network's count of layers: histories follow it, and every layer is
	// tied to its history again, since the array may have moved.
	void ResizeAnimationLayers(int count);
	// Repairs a layer's history where it changed sequence, then interpolates it again.
	void FixupLayerHistory(int layer, const StudioHdr* header, float currentTime);

	// The history of a layer; null past the networked ones.
	CInterpolatedVar<C_AnimationLayer>* LayerHistory(int layer)
	{
		return layer >= 0 && layer < static_cast<int>(m_iv_AnimOverlay.size()) ? m_iv_AnimOverlay[layer].get()
																				: nullptr;
	}
	float PreviousEventCycle(int layer) const { return m_flOverlayPrevEventCycle[layer]; }

	// The receive hooks of "m_AnimOverlay": object is the entity.
	static void ResizeLayersHook(void* object, int offset, int count);
	static void EnsureLayerCapacity(void* object, int offset, int count);

private:
	CUtlVector<C_AnimationLayer> m_AnimOverlay;
	std::vector<std::unique_ptr<CInterpolatedVar<C_AnimationLayer>>> m_iv_AnimOverlay;
	float m_flOverlayPrevEventCycle[kMaxOverlays] = {};
};

// A cycle moved t of the way from one cycle to another, the short way round the loop.
float LoopingLerp(float t, float from, float to);
