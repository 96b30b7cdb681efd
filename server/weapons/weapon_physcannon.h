#pragma once
// "weapon_physcannon", the gravity gun: the primary button punts what is in
// front of it or launches what it holds; the secondary pulls far objects,
// picks up near ones and drops what it holds. Its claws open over something it
// could take, and beams and sprites on the view model show its state. The
// upgraded mode is the world's ("super_phys_gun"), never the gun's own.
#include "server/entity/ehandle.h"
#include "server/weapons/basekrcombatweapon.h"
#include "server/weapons/grab_controller.h"

class CBasePlayer;
class CSoundPatch;
struct TraceResult;

class CWeaponPhysCannon : public CBaseKRCombatWeapon
{
public:
	QV_CLASS(CWeaponPhysCannon, CBaseKRCombatWeapon);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	// Effect states.
	enum
	{
		EFFECT_NONE = 0,
		EFFECT_CLOSED,
		EFFECT_READY,
		EFFECT_HOLDING,
		EFFECT_LAUNCH,
	};
	// What a target search ended in: found and now held; nothing held (the object may have been pulled);
	// the object refused to be taken.
	enum SearchResult
	{
		SEARCH_HELD = 0,
		SEARCH_NOTHING_HELD,
		SEARCH_REFUSED,
	};

	~CWeaponPhysCannon() override;

	void Spawn() override;
	void Precache() override;
	void OnRestore() override;
	void UpdateOnRemove() override;
	void StopLoopingSounds() override;
	void Drop(const Vector& velocity) override;
	void SetViewModel() override;
	bool HasAnyAmmo() override { return true; }
	bool CanHolster() override { return !m_bActive; }
	bool Deploy() override;
	bool Holster(CBaseCombatWeapon* switchingTo = nullptr) override;
	void ItemPreFrame() override;
	void ItemPostFrame() override;
	void ItemBusyFrame() override;
	void WeaponIdle() override;
	void PrimaryAttack() override;
	void SecondaryAttack() override;
	const char* GetShootSound(int index) const override;

	SearchResult SearchForObject();
	CBaseEntity* ConeSearch(const Vector& start, const Vector& direction, float cone);
	CBaseEntity* UpgradedConeSearch(const Vector& start, const Vector& direction, float cone, float ballCone,
									bool onlyBalls);
	bool CanGrab(CBaseEntity* entity);
	bool HoldObject(CBaseEntity* entity, const Vector& grabPosition);
	void LetGoOfObject(bool playSound, bool launched);
	void UpdateHeldObject();
	void ThrowHeldObject(const Vector& direction, float force);
	void ApplyLaunchVelocity(CBaseEntity* entity, const Vector& forward);
	void PuntPhysicsObject(CBaseEntity* entity, const Vector& forward, TraceResult& trace);
	void PuntRagdollProp(CBaseEntity* entity, const Vector& forward, TraceResult& trace);
	void PuntDamageable(CBaseEntity* entity, const Vector& forward, TraceResult& trace);
	void FireEmpty();
	void PlayFireFeedback();
	void LookForTarget();
	void OpenClaws();
	void CloseClaws();
	void DropEverything();
	bool DropIfHolding(CBaseEntity* entity);
	float SearchRange() const;
	float LoadFactor() const;
	CSoundPatch* GetHoldLoop();
	void StartUpgrade();
	void WaitForUpgradeThink();

	// The view-model effects (weapon_physcannon_effects.cpp).
	void CreateEffects();
	void SetEffectState(int state, const Vector* position = nullptr);
	void FlickerEffects();
	void HideEffects(bool stopSound);
	void RemoveEffectEntities();

	CBaseEntity* GetHeldEntity() const { return m_grabController.GetHeldEntity(); }
	CGrabController& GetGrabController() { return m_grabController; }
	bool IsHolding() const { return m_bActive; }

	bool m_bOpen = false;
	bool m_bActive = false;
	int32_t m_nChangeState = -1;
	float m_flCheckSuppressTime = 0.0f;
	bool m_flLastDenySoundPlayed = false;
	int32_t m_nAttack2Debounce = 0;
	bool m_bIsCurrentlyUpgrading = false;
	float m_flElementDebounce = 0.0f;
	float m_flElementPosition = 0.0f;
	float m_flElementDestination = 0.0f;
	EHANDLE m_hBeams[4];
	EHANDLE m_hGlowSprites[6];
	EHANDLE m_hEndSprites[2];
	float m_flEndSpritesOverride[2] = {0.0f, 0.0f};
	EHANDLE m_hCenterSprite;
	EHANDLE m_hBlastSprite;
	CSoundPatch* m_sndMotor = nullptr;
	CGrabController m_grabController;
	int32_t m_EffectState = EFFECT_NONE;

private:
	// A punt's common end: the launch effect, the feedback, and the claws closing shortly.
	void FinishPunt(const Vector& effectPosition);
	void Recoil();
	// A trace attack of the gun along forward, applied at once.
	void HitAlong(CBaseEntity* entity, const Vector& forward, TraceResult& trace, float damage, int damageType);
	// A punted object is told and no longer debris; answers the push, reflected up when it pointed down.
	Vector TakenByPunt(CBaseEntity* entity, CBasePlayer* player, const Vector& forward);
	// Upgraded mode: an NPC becomes a ragdoll, killed by the gun's owner; null when it stays as it is.
	CBaseEntity* RagdollNPC(CBaseEntity* npc);
	// Ramps the hold loop (when it exists) to volume 0 and pitch 50 over the time.
	void FadeHoldLoop(float seconds);
	// The body of both cone searches; energy balls are told apart only when ballsCount.
	CBaseEntity* SearchCone(const Vector& start, const Vector& direction, float cone, float ballCone, bool onlyBalls,
							bool ballsCount);
};
