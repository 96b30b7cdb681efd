#pragma once
// "npc_apcdriver": the vehicle driver of an armoured car, which also works its
// machine gun and rockets. It neither sees nor fires while the car is carried,
// dead or told not to fire, and goes when the car is destroyed.
#include "server/npc_machines/npc_vehicledriver.h"

class CPropAPC;

class CNPC_APCDriver : public CNPC_VehicleDriver
{
public:
	QV_CLASS(CNPC_APCDriver, CNPC_VehicleDriver);
	DATA_DECLARE();

	enum
	{
		SF_APCDRIVER_NO_ROCKET_ATTACK = 0x10000,
		SF_APCDRIVER_NO_GUN_ATTACK = 0x20000,
	};
	// How fast the car may move up or down before it counts as carried (a crane moving it).
	static constexpr float kCarriedRiseSpeed = 15.0f;
	// How long a player or a bullseye stays seen after the car lost sight of it.
	static constexpr float kRememberSightTime = 4.0f;

	void Spawn() override;
	void Activate() override;
	int Classify() override;
	bool FVisible(CBaseEntity* entity, int traceMask = 0x4081, CBaseEntity** blocker = nullptr) override;
	int GetRelationshipDisposition(CBaseEntity* target) override;
	void PrescheduleThink() override;
	const char* GetSchedulingClassName() override { return "CNPC_APCDriver"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }
	int RangeAttack1Conditions(float dot, float distance) override;
	int RangeAttack2Conditions(float dot, float distance) override;
	bool WeaponLOSCondition(const Vector& own, const Vector& target, bool set) override;

	void InputEnableFiring(InputData& data);
	void InputDisableFiring(InputData& data);

	CPropAPC* GetAPC() const;
	// Lifted: moved by a parent, or moving vertically at kCarriedRiseSpeed or faster.
	bool IsAPCCarried() const;
	bool CanAPCFight() const;
	bool IsFiringDisabled() const { return m_bFiringDisabled; }
	float GetTimeLastSeenEnemy() const { return m_flTimeLastSeenEnemy; }

private:
	bool m_bFiringDisabled = false;
	float m_flTimeLastSeenEnemy = -4.0f;
	EHANDLE m_hAPC;
};
