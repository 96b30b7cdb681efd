#pragma once
// The hopping mine: it rights itself, grips the ground with three hooks, glows
// green for friends and red for foes, and jumps at a foe that comes close. The
// player's cannon can tear it loose, carry it, set it down or launch it.
#include "server/animation/baseanimating.h"
#include "server/animation/player_pickup_vphysics.h"
#include "server/entity/entityoutput.h"

class CSoundPatch;
class CSprite;
class IPhysicsConstraint;

enum MineState
{
	MINE_STATE_DORMANT = 0,
	MINE_STATE_DEPLOY,
	MINE_STATE_CAPTIVE,
	MINE_STATE_ARMED,
	MINE_STATE_TRIGGERED,
	MINE_STATE_LAUNCHED,
};

class CBounceBomb : public CBaseAnimating, public CDefaultPlayerPickupVPhysics
{
public:
	QV_CLASS(CBounceBomb, CBaseAnimating);
	DATA_DECLARE();

	~CBounceBomb() override;

	void Precache() override;
	void Spawn() override;
	void OnRestore() override;
	void UpdateOnRemove() override;
	bool CreateVPhysics() override;
	int VPhysicsTakeDamage(const CTakeDamageInfo& info) override;
	int DrawDebugTextOverlays() override;

	CBasePlayer* HasPhysicsAttacker(float window) override;
	void SetMineState(int state);
	void Wake(bool awake);
	void UpdateLight(bool on, int r, int g, int b, int a);
	void OpenHooks(bool silent);
	void CloseHooks();
	void Flip(const Vector& force, const Vector& torque);
	bool IsValidLocation();
	float FindNearestNPC();
	bool IsFriend(CBaseEntity* entity);
	// Whether the player may lift the mine while it is held fast: once the player placed or launched it.
	bool IsPickupAllowed() const { return m_bPlacedByPlayer; }
	// The upward push of a jump of that height; none when gravity is not positive.
	static float JumpImpulse(float mass, float height, float gravity);

	void ExplodeThink();
	void ExplodeTouch(CBaseEntity* other);
	void SearchThink();
	void BounceThink();
	void SettleThink();
	void CaptiveThink();
	void InputDisarm(InputData& data);

	void OnPhysGunPickup(CBasePlayer* player, int reason) override;
	void OnPhysGunDrop(CBasePlayer* player, int reason) override;
	bool WantsCarryAngles(CBasePlayer*) override { return true; }
	bool ForcesGrabberOpen(CBasePlayer*) override { return true; }

	CSoundPatch* m_pWarnSound = nullptr;
	float m_flExplosionDelay = 0.0f;
	bool m_bBounce = false;
	bool m_bAwake = false;
	EHANDLE m_hNearestNPC;
	CHandle<CSprite> m_hSprite;
	color32 m_LastSpriteColor{0, 0, 0, 0};
	float m_flHookPositions = 0.0f;
	int32_t m_iHookN = -1;
	int32_t m_iHookE = -1;
	int32_t m_iHookS = -1;
	int32_t m_iAllHooks = -1;
	bool m_bLockSilently = false;
	bool m_bFoeNearest = false;
	float m_flIgnoreWorldTime = 0.0f;
	bool m_bDisarmed = false;
	bool m_bPlacedByPlayer = false;
	bool m_bHeldByPhysgun = false;
	int32_t m_iFlipAttempts = 0;
	float m_flTimeGrabbed = 0.0f;
	float m_flMotionEnableTime = 0.0f;
	int32_t m_iMineState = MINE_STATE_DORMANT;
	CHandle<CBasePlayer> m_hPhysicsAttacker;
	float m_flLastPhysicsInfluenceTime = 0.0f;
	IPhysicsConstraint* m_pConstraint = nullptr;
	COutputEvent m_OnPulledUp;

private:
	void SetHooksPose(float value);
	void FadeWarning(float seconds);
	void DestroyConstraint();
	void EnableTouchReports();
};
