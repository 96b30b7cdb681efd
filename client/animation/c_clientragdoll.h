#pragma once
// A client-only copy of a dying animated entity, shown as a ragdoll: it
// outlives the networked entity, eases its joint friction in and out, fades
// when the ragdolls are too many, carries flames or a dissolve over, and is
// saved with the game.
#include "client/animation/c_baseanimating.h"

class ISaveRestoreOps;

constexpr int kRagdollFlames = 10;

class C_ClientRagdoll : public C_BaseAnimating, public IPVSNotifier
{
public:
	// Made by the class map for a restore, with an empty physics ragdoll to fill.
	C_ClientRagdoll() : C_ClientRagdoll(true) {}
	explicit C_ClientRagdoll(bool withPhysicsRagdoll);

	bool IsClientRagdoll() const override { return true; }
	// The model's bones are laid out as soon as the entity has it.
	bool InitializeAsClientEntity(const char* modelName, int renderGroup) override;
	int GetClassFlags() const override;
	// Starts fading rather than going at once.
	void SUB_Remove() override;
	void ClientThink() override;
	void Release() override;
	void ImpactTrace(const TraceResult& trace, int damageType, const char* effectName) override;
	void OnSave() override;
	void OnRestore() override;
	IPVSNotifier* GetVisibilityNotifier() override { return this; }
	// In the visible set it casts its shadow; out of it, none.
	void NotifyPVSStatus(bool inPVS) override;
	// No expression, and the eyes on a point far ahead of their attachment.
	void ComputeFlexWeights() override;
	datadesc_t* GetDataDescMap() override;
	datadesc_t* GetPredictionDescMap() override;

	bool m_bFadeOut = false;
	int m_iCurrentFriction = 0;
	int m_iMinFriction = 0;
	int m_iMaxFriction = 0;
	float m_flFrictionModTime = 0.0f;
	float m_flFrictionTime = 0.0f;
	// -1 not started, 0 ramping in, 1 holding, 2 ramping out, -2 finished.
	int m_iFrictionAnimState = -1;
	bool m_bReleaseRagdoll = false;
	float m_flEffectTime = 0.0f;
	bool m_bFadingOut = false;
	// The burning flames' settings, kept for a restore.
	float m_flScaleEnd[kRagdollFlames] = {};
	float m_flScaleTimeStart[kRagdollFlames] = {};
	float m_flScaleTimeEnd[kRagdollFlames] = {};

private:
	void UpdateFrictionRamp();
	void UpdateFade();
};

// The ragdoll's saved form: the physics ragdoll's fields through its own map.
ISaveRestoreOps* GetRagdollSaveRestoreOps();
