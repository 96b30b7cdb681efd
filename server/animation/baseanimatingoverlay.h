#pragma once
// An animated entity that plays further sequences over its main one: gestures
// started by activity and layered sequences started by index, each with its own
// cycle, rate, weight, blend ramps and kill fade. Layers are kept in one list
// that is reused rather than shrunk; the active ones carry a dense draw order
// by priority that the client draws them in.
#include "brodel1/containers/utlvector.h"
#include "server/animation/baseanimating.h"

class CAnimationLayer
{
public:
	DATA_DECLARE_PLAIN();

	enum : int
	{
		STUDIO_LAYER_ACTIVE = 0x1,
		STUDIO_LAYER_AUTOKILL = 0x2,
		STUDIO_LAYER_KILLME = 0x4,
		STUDIO_LAYER_DONTRESTORE = 0x8,
		STUDIO_LAYER_DYING = 0x20,
		MAX_OVERLAYS = 15, // the most the client is sent; also the "not ordered" draw order
	};

	CAnimationLayer();
	// Back to a free default layer, stamped now.
	void Init();

	bool IsActive() const { return (m_fFlags & STUDIO_LAYER_ACTIVE) != 0; }
	bool IsAutokill() const { return (m_fFlags & STUDIO_LAYER_AUTOKILL) != 0; }
	bool IsKillMe() const { return (m_fFlags & STUDIO_LAYER_KILLME) != 0; }
	bool IsDying() const { return (m_fFlags & STUDIO_LAYER_DYING) != 0; }
	bool IsFree() const { return !IsActive() && !IsDying(); }
	void KillMe() { m_fFlags |= STUDIO_LAYER_KILLME; }
	void Dying() { m_fFlags |= STUDIO_LAYER_DYING; }
	void MarkActive() { m_flLastAccess = CurrentTime(); }

	int m_fFlags;
	bool m_bSequenceFinished;
	bool m_bLooping;
	int m_nSequence;
	float m_flCycle;
	float m_flPrevCycle;
	float m_flPlaybackRate;
	float m_flWeight;
	float m_flBlendIn;
	float m_flBlendOut;
	float m_flKillRate;
	float m_flKillDelay;
	int m_nActivity;
	int m_nPriority;
	int m_nOrder;
	float m_flLastEventCheck;
	float m_flLastAccess;

private:
	static float CurrentTime();
};

class CBaseAnimatingOverlay : public CBaseAnimating
{
public:
	QV_CLASS(CBaseAnimatingOverlay, CBaseAnimating);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void OnRestore() override;
	void StudioFrameAdvance() override;
	void GetSkeleton(Vector pos[], Quaternion q[], int boneMask) override;
	void DispatchAnimEvents(CBaseAnimating* handler) override;

	// --- starting layers (each answers the layer index, -1 when nothing started) ----------------------
	int AddGesture(int activity, bool autoKill = true);
	int AddGestureTimed(int activity, float duration, bool autoKill = true);
	int StartGestureSequence(int sequence, bool autoKill = true);
	int StartGestureSequenceTimed(int sequence, float duration, bool autoKill = true);
	int AddLayeredSequence(int sequence, int priority);
	void ReplayGesture(int activity, bool addIfMissing = true, bool autoKill = true);

	// --- ending layers ------------------------------------------------------------------------------------
	void FadeOutGesture(int activity);
	void FadeOutAllLayers();
	void FadeOutLayer(int layer, float killTime, float killDelay = 0.0f);
	void FastRemoveLayer(int layer);

	// --- queries --------------------------------------------------------------------------------------------
	int LayerForActivity(int activity) const;
	bool HasActivityLayer(int activity) const { return LayerForActivity(activity) != -1; }
	bool IsValidLayer(int layer) const
	{
		return layer >= 0 && layer < m_AnimOverlay.Count() && m_AnimOverlay[layer].IsActive();
	}
	int GetNumAnimOverlays() const { return m_AnimOverlay.Count(); }
	// The record at the index clamped into the list; an empty list first gets one default layer.
	CAnimationLayer* LayerAt(int index);
	void ResizeLayerList(int count);

	// --- per-layer values (nothing for an invalid layer; getters answer 0, or -1 for activity and sequence) -----
	void SetLayerPriority(int layer, int priority);
	void SetLayerCycle(int layer, float cycle);
	void SetLayerCycle(int layer, float cycle, float previousCycle);
	void SetLayerPlaybackRate(int layer, float rate);
	void SetLayerWeight(int layer, float weight);
	void SetLayerBlendIn(int layer, float blendIn);
	void SetLayerBlendOut(int layer, float blendOut);
	void SetLayerAutokill(int layer, bool autoKill);
	void SetLayerLooping(int layer, bool looping);
	void SetLayerNoRestore(int layer, bool noRestore);
	void SetLayerDuration(int layer, float duration);
	float GetLayerCycle(int layer) const;
	float GetLayerWeight(int layer) const;
	int GetLayerActivity(int layer) const;
	int GetLayerSequence(int layer) const;
	float GetLayerDuration(int layer);

	CUtlVector<CAnimationLayer> m_AnimOverlay;

private:
	// A free layer at priority, ordered among the active ones; a spare stays at hand.
	int ClaimLayer(int priority);
	void AdvanceLayer(CAnimationLayer& layer, float interval);
	void DispatchLayerEvents(CAnimationLayer& layer, CBaseAnimating* handler);
	bool SequenceDebug() const;
};
