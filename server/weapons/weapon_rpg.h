#pragma once
// The laser-guided rocket launcher, its rocket and its laser dot. A rocket
// falls for a moment, ignites, then bends every tick toward the nearest
// switched-on dot of the character that fired it; it blows up on touching
// anything solid and can be shot down into a corkscrew dive. Dots are kept in
// one list the rockets walk; the armoured car and the mounted guns drive dots
// of their own through the three free functions below.
#include "server/animation/basecombatcharacter.h"
#include "server/effects/sprite.h"
#include "server/entity/entitylist.h"
#include "server/weapons/basekrcombatweapon.h"

class CWeaponRPG;

class CLaserDot : public CSprite
{
public:
	QV_CLASS(CLaserDot, CSprite);
	DATA_DECLARE();

	CLaserDot();
	~CLaserDot() override;
	static CLaserDot* Create(const Vector& origin, CBaseEntity* owner, bool visible);

	int ObjectCaps() override;
	void TurnOn();
	void TurnOff();
	// Hidden, yet still guiding.
	void MakeInvisible();
	bool IsOn() const { return m_bIsOn; }
	void SetLaserPosition(const Vector& origin, const Vector& normal);
	void SetTargetEntity(CBaseEntity* target) { m_hTargetEnt = target; }
	CBaseEntity* GetTargetEntity() const { return m_hTargetEnt.Get(); }
	// 10 units off the surface, on the side the normal points away from.
	Vector GetSeekPosition() const { return GetAbsOrigin() - m_vecSurfaceNormal * 10.0f; }
	void LaserThink();

	Vector m_vecSurfaceNormal;
	EHANDLE m_hTargetEnt;
	bool m_bVisibleLaserDot = true;
	bool m_bIsOn = true;
	CLaserDot* m_pNext = nullptr;
};

// The live dots, newest first.
extern CEntityClassList<CLaserDot> g_LaserDotList;

CBaseEntity* CreateLaserDot(const Vector& origin, CBaseEntity* owner, bool visible);
void SetLaserDotTarget(CBaseEntity* dot, CBaseEntity* target);
void EnableLaserDot(CBaseEntity* dot, bool on);

class CMissile : public CBaseCombatCharacter
{
public:
	QV_CLASS(CMissile, CBaseCombatCharacter);
	DATA_DECLARE();

	// The shooter is named by its edict; an edict without an entity fires an ownerless missile.
	static CMissile* Create(const Vector& origin, const QAngle& angles, const EdictSlot* shooterEdict);

	void Spawn() override;
	void Precache() override;
	int Classify() override { return 21; }
	void OnKilled(const CTakeDamageInfo& info) override;
	unsigned int PhysicsSolidMaskForEntity() const override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;

	virtual void SpawnExplosion();
	virtual void ComputeSeekPoint(CLaserDot* dot, Vector& point, float& rate);
	virtual int ShootDownHealth() { return m_iMaxHealth - 20; }

	float GetDamage() override { return m_flDamage; }
	void SetDamage(float damage) override { m_flDamage = damage; }
	void SetGracePeriod(float seconds);
	void FireUnguided();
	void Explode();
	void ShotDown();
	void CreateRocketTrail();
	void GetDotShooterPosition(CLaserDot* dot, Vector& position);
	// The nearest switched-on dot that shares this missile's owner; null when none.
	CLaserDot* FindGuidingDot();

	void IgniteThink();
	void SeekThink();
	void AugerThink();
	void MissileTouch(CBaseEntity* other);

	EHANDLE m_hOwner;
	EHANDLE m_hRocketTrail;
	float m_flAugerTime = 0.0f;
	float m_flMarkDeadTime = 0.0f;
	float m_flDamage = 0.0f;
	float m_flGracePeriodEndsAt = 0.0f;

protected:
	// Tells the launcher that fired it that it may fire again.
	void NotifyLauncher();
};

class CWeaponRPG : public CBaseKRCombatWeapon
{
public:
	QV_CLASS(CWeaponRPG, CBaseKRCombatWeapon);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CWeaponRPG();
	~CWeaponRPG() override;
	void Precache() override;
	void Activate() override;
	void Drop(const Vector& velocity) override;
	bool HasAnyAmmo() override;
	bool Deploy() override;
	bool Holster(CBaseCombatWeapon* switchingTo = nullptr) override;
	void ItemPostFrame() override;
	bool Reload() override;
	void PrimaryAttack() override;
	Vector GetBulletSpread() override;
	float GetFireRate() override { return 1.0f; }
	int GetMinBurst() override { return 1; }
	int GetMaxBurst() override { return 1; }
	float GetMinRestTime() override { return 4.0f; }
	float GetMaxRestTime() override { return 4.0f; }
	const acttable_t* ActivityList() override;
	int ActivityListCount() override;
	int CapabilitiesGet() override { return 0x2000; }
	int WeaponRangeAttack1Condition(float dot, float distance) override;
	void Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter) override;
	bool CanLower() override;
	bool Lower() override;

	void StartGuiding();
	void StopGuiding();
	void ToggleGuiding();
	bool IsGuiding() const { return m_bGuiding; }
	void SuppressGuiding(bool hide);
	void SetNPCLaserPosition(const Vector& point) { m_vecNPCLaserDot = point; }
	const Vector& GetNPCLaserPosition() const { return m_vecNPCLaserDot; }
	void UpdateNPCLaserPosition(const Vector& target);
	// Where the dot is (made first when missing); the zero vector without one.
	Vector GetLaserPosition();
	void NotifyRocketDied();
	void CreateLaserPointer();
	void UpdateLaserPosition(Vector start, Vector end);
	void CreateLaserEffects();
	void StopLaserEffects();
	void UpdateLaserEffects();
	CLaserDot* LaserDot() const;

	bool m_bInitialStateUpdate = false;
	bool m_bGuiding = false;
	bool m_bHideGuiding = false;
	Vector m_vecNPCLaserDot;
	EHANDLE m_hLaserDot;
	EHANDLE m_hMissile;
	EHANDLE m_hLaserMuzzleSprite;
	EHANDLE m_hLaserBeam;
};
