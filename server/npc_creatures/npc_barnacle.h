#pragma once
// The barnacle: a creature stuck to the ceiling that hangs its tongue straight
// down, hauls up whatever touches it, bites it and swallows or spits it out.
// It runs no schedules: one think drives the tongue, the search, the lift and
// the bite. The tongue is two physics entities (a fixed root at the mouth and a
// tip hanging from it on a spring), so the barnacle steers it by the spring's
// length and stiffness and ties its prey to the tip.
#include <cstdint>

#include "platform/engine/spatial_partition.h"
#include "server/ai/ai_basenpc.h"
#include "server/entry/util_trace.h"
#include "server/world/simtimer.h"

class IPhysicsConstraint;
class IPhysicsSpring;
class CRagdollProp;

constexpr int SF_BARNACLE_AMBUSH = 0x10000; // its death gibs appear only half the time

// --- the tongue ------------------------------------------------------------------------------------------------

// Both ends of the tongue are of this class: the root, fixed at the mouth, and
// the tip, which hangs from the root on a spring and reports where it is.
class CBarnacleTongueTip : public CBaseAnimating
{
public:
	QV_CLASS(CBarnacleTongueTip, CBaseAnimating);
	DATA_DECLARE();
	~CBarnacleTongueTip() override;

	void Spawn() override;
	void Precache() override;
	void UpdateOnRemove() override;
	void VPhysicsUpdate(IPhysicsObject* physics) override;

	static CBarnacleTongueTip* CreateTongueRoot(const Vector& position, const QAngle& angles);
	static CBarnacleTongueTip* CreateTongueTip(CBaseEntity* barnacle, CBaseEntity* root, const Vector& position,
											   const QAngle& angles);
	bool CreateSpring(CBaseAnimating* root);
	// Destroys the spring (again harmlessly).
	void DestroySpring();
	IPhysicsSpring* GetSpring() const { return m_pSpring; }

	EHANDLE m_hBarnacle;
	IPhysicsSpring* m_pSpring = nullptr;
};

// The barnacle's downward trace: the simple filter, which always hits one more entity.
class CBarnacleTongueFilter : public CTraceFilterSimple
{
public:
	CBarnacleTongueFilter(CBaseEntity* alwaysHit, const IHandleEntity* passEntity, int collisionGroup)
		: CTraceFilterSimple(passEntity, collisionGroup), m_pAlwaysHit(alwaysHit)
	{
	}
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;

private:
	CBaseEntity* m_pAlwaysHit;
};

// Collects the entities the partition offers into the caller's array, never more than it holds.
class CTongueEntitiesEnum : public IPartitionEnumerator
{
public:
	CTongueEntitiesEnum(CBaseEntity** list, int32_t capacity) : m_pList(list), m_nCapacity(capacity) {}
	IterationReply EnumElement(IHandleEntity* handleEntity) override;
	int32_t GetCount() const { return m_nCount; }

private:
	CBaseEntity** m_pList;
	int32_t m_nCapacity;
	int32_t m_nCount = 0;
};

// --- the barnacle ----------------------------------------------------------------------------------------------

class CNPC_Barnacle : public CAI_BaseNPC
{
public:
	QV_CLASS(CNPC_Barnacle, CAI_BaseNPC);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	static constexpr int kMaxRagdollBones = 128;

	CNPC_Barnacle();
	~CNPC_Barnacle() override;

	// Private activities and animation events, by name (ids from the registries).
	static int ACT_BARNACLE_SLURP, ACT_BARNACLE_BITE_HUMAN, ACT_BARNACLE_BITE_PLAYER, ACT_BARNACLE_CHEW_HUMAN,
		ACT_BARNACLE_BARF_HUMAN, ACT_BARNACLE_TONGUE_WRAP, ACT_BARNACLE_TASTE_SPIT, ACT_BARNACLE_BITE_SMALL_THINGS,
		ACT_BARNACLE_CHEW_SMALL_THINGS;
	static int AE_BARNACLE_PUKEGIB, AE_BARNACLE_BITE, AE_BARNACLE_SPIT;

	void ComputeSurroundingBox(Vector* worldMins, Vector* worldMaxs) override;
	void Spawn() override;
	void Precache() override;
	void Activate() override;
	int Classify() override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void HandleAnimEvent(animevent_t* event) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	const char* GetSchedulingClassName() override { return "CNPC_Barnacle"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;

	void BarnacleThink();
	void WaitTillDead();

	CBaseEntity* FindPreyUnderTongue(float* dropLength);
	bool CanPickup(CBaseCombatCharacter* character);
	void GrabPrey(CBaseEntity* prey, const Vector& grabPosition);
	void LiftPrey();
	void LiftPlayer(float biteOffset);
	void LiftRagdoll(float biteOffset);
	void LiftNPC(float biteOffset);
	void LiftPhysicsObject(float biteOffset);
	void PullPreyUp(bool moveEnemy);
	bool IsRagdollAtMouth(float biteOffset);
	void UpdatePlayerConstraint();
	void PlayLiftingScream(float biteOffset);
	void BitePrey();
	void SpitPrey();
	void SwallowPrey();
	void LosePrey(bool removeRagdoll);
	void RemoveRagdoll(bool destroy);
	void InitTonguePosition();
	void UpdateTongue();
	void SetAltitude(float altitude);
	void OnTongueTipUpdated();
	void SprayBlood();
	void SpawnDeathGibs();

	bool IsLiftingRagdoll();
	bool IsPreyPhysicsObject();
	bool IsPreyWholeNPC();

	CBarnacleTongueTip* TongueTip() const;
	CBarnacleTongueTip* TongueRoot() const;
	CRagdollProp* Ragdoll() const;
	IPhysicsConstraint* Constraint() const { return m_pConstraint; }
	float Altitude() const { return m_flAltitude; }
	// The tongue's resting height while the body dies: 164, or less under a low ceiling.
	static float DeathRestHeight(float traceLength, bool hit);
	// How much shorter than the altitude the tip's spring is set, so the tip hangs where it should.
	static float TongueSag(float gravity);

	float m_flAltitude = 0.0f;
	int m_cGibs = 0;
	bool m_bLiftingPrey = false;
	bool m_bSwallowingPrey = false;
	float m_flDigestFinish = 0.0f;
	bool m_bPlayedPullSound = false;
	bool m_bPlayerWasStanding = false;
	float m_flVictimHeight = 0.0f;
	int m_iGrabbedBoneIndex = -1;
	Vector m_vecRoot;
	Vector m_vecTip;
	EHANDLE m_hTongueRoot;
	EHANDLE m_hTongueTip;
	EHANDLE m_hRagdoll;
	Matrix3x4 m_pRagdollBones[kMaxRagdollBones];
	IPhysicsConstraint* m_pConstraint = nullptr;
	float m_flRestUnitsAboveGround = 16.0f;
	int m_nSpitAttachment = 0;
	EHANDLE m_hLastSpitEnemy;
	int m_nShakeCount = 0;
	float m_flNextBloodTime = -1.0f;
	int m_nBloodColor = 247;
	Vector m_vecBloodPos;
	float m_flBarnaclePullSpeed = 80.0f;
	float m_flLocalTimer = 0.0f;
	Vector m_vLastEnemyPos;
	float m_flLastPull = 0.0f;
	CSimpleSimTimer m_StuckTimer;

private:
	static bool EnsureClassRegistered();
	void SetTipSpringConstant(float constant);
	bool BuildPlayerConstraint(CBaseEntity* player);
	void DestroyConstraint();
	float DeltaTime();
};
