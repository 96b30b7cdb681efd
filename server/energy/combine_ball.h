#pragma once
// The energy ball: a glowing sphere that keeps its speed through every bounce,
// bends toward targets once it has struck something, dissolves what it hits and
// explodes at the end of its life. The pulse rifle fires it; a ball field keeps
// balls bouncing until the player pulls one out with the physics cannon.
#include "server/animation/baseanimating.h"
#include "server/animation/player_pickup_vphysics.h"
#include "server/entity/ehandle.h"

class CSoundPatch;
class CSpriteTrail;
class CFuncCombineBallSpawner;
struct gamevcollisionevent_t;

enum
{
	BALL_STATE_FIELD = 0,
	BALL_STATE_HELD = 1,
	BALL_STATE_THROWN = 2,
};

// The collision group of a ball the player or the rifle owns, and of an NPC's.
constexpr int kBallCollisionGroup = 21;
constexpr int kNpcBallCollisionGroup = 13;
// A field's ball bounces inside its field.
constexpr int SF_COMBINE_BALL_BOUNCING_IN_SPAWNER = 0x10000;

class CPropCombineBall : public CBaseAnimating, public CDefaultPlayerPickupVPhysics
{
public:
	QV_CLASS(CPropCombineBall, CBaseAnimating);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Precache() override;
	void Spawn() override;
	bool CreateVPhysics() override;
	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override;
	void UpdateOnRemove() override;
	void StopLoopingSounds() override;
	CBasePlayer* HasPhysicsAttacker(float time) override;

	// The physics cannon's side.
	void OnPhysGunPickup(CBasePlayer* player, int reason) override;
	void OnPhysGunDrop(CBasePlayer* player, int reason) override;
	bool UsesLaunchForces() override { return true; }

	void SetBallRadius(float radius);
	void ChangeState(int state);
	int State() const { return m_nState; }
	void MarkWeaponFired(bool fired);
	bool WasWeaponLaunched() const { return m_bWeaponLaunched; }
	bool OwnerIsNPC() const;
	float CaptureTimeForSpawner() const;
	void CaptureBySpawner();
	void TellSpawnerToReplace();
	void SetSpawner(CFuncCombineBallSpawner* spawner);
	CFuncCombineBallSpawner* Spawner() const;

	bool CanStrikeEntity(CBaseEntity* entity) const;
	void HandleEntityHit(CBaseEntity* other, float speed, int index, gamevcollisionevent_t* event);
	bool DisintegrateVictim(CBaseEntity* victim);
	void SteerToTarget(float speed, int index, gamevcollisionevent_t* event);
	bool IsSeekCandidate(CBaseEntity* entity);
	void BlowUp();
	void BeginFadeOut(float duration);
	void LaunchFromCannon();

	// Thinks.
	virtual void ExplodeThink();
	void WhizSoundThink();
	void DieThink();
	void DissolveThink();
	void DissolveRampSoundThink();
	void AnimThink();

	void InputExplode(InputData& data);
	void InputFadeAndRespawn(InputData& data);

	CSpriteTrail* GlowTrail() const;
	CSoundPatch* HoldingSound() const { return m_pHoldingSound; }

	int32_t m_nBounceCount = 0;
	float m_flLastBounceTime = -1.0f;
	bool m_bFiredGrabbedOutput = false;
	bool m_bStruckEntity = false;
	bool m_bWeaponLaunched = false;
	bool m_bForward = true;
	uint8_t m_nState = BALL_STATE_FIELD;
	bool m_bCaptureInProgress = false;
	float m_flSpeed = 0.0f;
	// A handle: the trail may be removed on its own before the ball.
	EHANDLE m_hGlowTrail;
	CSoundPatch* m_pHoldingSound = nullptr;
	float m_flNextDamageTime = 0.0f;
	float m_flLastCaptureTime = 0.0f;
	EHANDLE m_hSpawner;
	bool m_bEmit = false;
	bool m_bHeld = false;
	bool m_bLaunched = false;
	float m_flRadius = 0.0f;

private:
	void BounceEffect(const Vector& direction, gamevcollisionevent_t* event, int index);
	void TakeOverByPlayer(CBasePlayer* player);
	void BeginIdleAnimation();
	void EndIdleAnimation();
	void ReturnToSpawner(float speed);
	void ReboundInsideSpawner(float speed, int index, gamevcollisionevent_t* event);
	void QueueVelocity(const Vector& velocity);
	void SetPhysicsVelocity(const Vector& velocity);
};

// A ball already in flight from origin at velocity, gone in an explosion after
// lifetime seconds; null when none could be made.
CBaseEntity* SpawnCombineBall(const Vector& origin, const Vector& velocity, float radius, float mass, float lifetime,
							  CBaseEntity* owner);
bool IsCombineBallEntity(CBaseEntity* entity);
bool IsWeaponFiredCombineBall(CBaseEntity* entity);
