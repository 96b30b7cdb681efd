#pragma once
// The first-person weapon model: owned by one player, showing the active
// weapon's view model and playing its animations. It reaches only its owner and
// spectators watching the owner through his eyes; the client places it in front
// of the camera itself, so no origin or angles travel.
#include "server/animation/baseanimating.h"

class CBasePlayer;
class CBaseCombatWeapon;

class CBaseViewModel : public CBaseAnimating
{
public:
	QV_CLASS(CBaseViewModel, CBaseAnimating);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CBaseViewModel();

	void Spawn() override;
	void Precache() override {}
	int ShouldTransmit(const TransmitCheck* info) override;
	int UpdateTransmitState() override;
	void SetTransmit(TransmitCheck* info, bool always) override;
	bool IsViewable() override { return false; }

	// Plays a sequence; the parity changes even for the same one, so the client restarts it.
	virtual void PlaySequence(int sequence);
	// Shows a weapon's view model; the same name text (by address) is not set again.
	virtual void SetWeaponModel(const char* modelName, CBaseCombatWeapon* weapon);
	// Sways the origin behind a turning view and by the view's pitch.
	virtual void ApplyViewLag(Vector& origin, QAngle& angles, const QAngle& referenceAngles);
	// The client places the model; the server has nothing to do.
	virtual void UpdateViewPosition(CBasePlayer*, const Vector&, const QAngle&) {}
	virtual CBasePlayer* GetOwnerPlayer() const;
	virtual CBaseEntity* GetWeapon() const;

	void SetOwner(CBasePlayer* player);
	void SetIndex(int index);
	int ViewModelIndex() const { return m_nViewModelIndex; }
	int AnimationParity() const { return m_nAnimationParity; }

	// The fields a client predicting the view model keeps.
	datadesc_t* GetPredictionDescMap() override;

	int32_t m_nViewModelIndex = 0;
	CHandle<CBasePlayer> m_hOwner;
	float m_flTimeWeaponIdle = 0.0f;
	int32_t m_Activity = 0;
	int32_t m_nAnimationParity = 0;

private:
	// The model name last set, compared by address; the weapon's animation prefix.
	const char* m_sVMName = nullptr;
	const char* m_sAnimationPrefix = nullptr;

public:
	Vector m_vecLastFacing;
	CHandle<CBaseCombatWeapon> m_hWeapon;
	CUtlVector<EHANDLE> m_hScreens;
};
