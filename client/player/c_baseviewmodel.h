#pragma once
// The first-person weapon in front of the camera. Each player owns two; the
// player places them at its eye every frame, the weapon gives them a model and
// starts their sequences. On the client the model lags behind quick turns,
// shifts with the view's pitch, takes a tenth of the view shake, restarts its
// animation when the server's animation counter moves, and plays the sound
// events of its animations to the local player alone.
#include <cstdint>

#include "client/animation/c_baseanimating.h"

class C_BaseCombatWeapon;
class C_BasePlayer;

class C_BaseViewModel : public C_BaseAnimating
{
public:
	const char* GetNetworkClassName() const override { return "C_BaseViewModel"; }
	bool NetworkClassDeclared() const override { return false; }
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_BaseViewModel);

	C_BaseViewModel();
	static const char* ClassName() { return "C_BaseViewModel"; }
	datadesc_t* GetPredictionDescMap() override;

	void Spawn() override;
	void Precache() override {}
	bool Simulate() override;
	int ChooseRenderGroup() override;
	bool Interpolate(float currentTime) override;
	ShadowKind GetShadowCastType() override { return SHADOW_CAST_NONE; }
	void ApplyBoneMatrixTransform(Matrix3x4&) override {}
	void FireEvent(const Vector& origin, const QAngle& angles, int event, const char* options) override;
	bool IsViewModel() const override { return true; }
	bool IsTransparent() override;
	int DrawModel(int flags) override;
	void ComputeFxBlend() override;
	int GetFxBlend() override;
	void OnDataChanged(DataUpdateKind updateType) override;
	void PostDataUpdate(DataUpdateKind updateType) override;
	// The model's pose parameters, then the local player's active weapon adjusts them.
	int GetPoseParameters(float poseParameters[STUDIO_MAX_POSE_PARAMS]) override;

	// A point between the view's and the view model's fields of view.
	static void ConvertToViewModelFov(Vector& point);
	static void ConvertFromViewModelFov(Vector& point);
	// The factor between the two fields of view for a view: tan(fov/2) / tan(viewmodel fov/2).
	static float FovRatio(float fov, float viewModelFov);

	virtual void PlayViewModelSequence(int sequence);
	virtual bool AttachWeaponModel(const char* modelName, C_BaseCombatWeapon* weapon);
	virtual void ApplyViewModelLag(Vector& origin, QAngle& angles, const QAngle& baseAngles);
	virtual void PlaceViewModel(C_BasePlayer* owner, const Vector& eyePosition, const QAngle& eyeAngles);
	virtual C_BasePlayer* GetViewModelOwner() const;
	virtual C_BaseCombatWeapon* GetShownWeapon() const;

	int ViewModelIndex() const { return m_nViewModelIndex; }
	int AnimationParity() const { return m_nAnimationParity; }
	int LastDrawnParity() const { return m_nLastDrawnParity; }
	const Vector& LaggedForward() const { return m_vecLaggedForward; }
	void SetLaggedForward(const Vector& forward) { m_vecLaggedForward = forward; }
	// The animating entity's muzzle-flash counter, one byte on the wire.
	uint8_t MuzzleFlashParity() const { return static_cast<uint8_t>(m_nMuzzleFlashParity); }

	int32_t m_nViewModelIndex = 0;
	CHandleBase m_hOwner;
	float m_flTimeWeaponIdle = 0.0f;
	int32_t m_Activity = 0;
	int32_t m_nAnimationParity = 0;
	int32_t m_nLastDrawnParity = 0;
	Vector m_vecLaggedForward;
	CHandleBase m_hWeapon;

	// The parity restart of Interpolate alone.
	void RestartOnParityChange();
	// Interpolate's cycle from the elapsed time: looping keeps the fraction, else 0.999.
	static float CycleAfter(float elapsed, float cycleRate, bool looping);
};

// Moves an attachment point of the view model between the view model's field of view and the
// world's: out to where the world's view shows it, or (inverse) back into the view model's.
void ConvertViewModelAttachment(Vector& origin, bool inverse);
