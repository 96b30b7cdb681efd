#pragma once
// A test-only combat character whose relationship class and player/NPC answers
// the test sets, and a test-only weapon whose clips, ammunition and activity
// table the test sets.
#include "server/animation/basecombatcharacter.h"
#include "server/animation/basecombatweapon.h"

#include <vector>

class CTestCharacter : public CBaseCombatCharacter
{
public:
	QV_CLASS(CTestCharacter, CBaseCombatCharacter);

	int Classify() override { return m_class; }
	bool IsPlayer() const override { return m_bPlayer; }
	bool IsNPC() const override { return m_bNPC; }
	void OnChangeActiveWeapon(CBaseCombatWeapon* oldWeapon, CBaseCombatWeapon* newWeapon) override;
	void OnAmmoArrayChanged() override { ++m_ammoChanges; }
	bool ShouldGib(const CTakeDamageInfo&) override { return m_shouldGib; }
	void Event_Dying() override { ++m_dyingCalls; }
	void Event_KilledOther(CBaseEntity* victim) override { m_lastKilled = victim; }
	// Notes every interaction that reaches the handler; answers as told, else as the base does.
	bool HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* source) override
	{
		m_interactionsHandled.push_back(interactionType);
		return m_interactionAnswer < 0 ? BaseClass::HandleInteraction(interactionType, data, source)
									   : m_interactionAnswer != 0;
	}

	int Disposition(CBaseEntity* target) { return GetRelationshipDisposition(target); }
	int Priority(CBaseEntity* target) { return GetRelationshipPriority(target); }

	int m_class = 0;
	bool m_bPlayer = false;
	bool m_bNPC = false;
	int m_activeChanges = 0;
	int m_ammoChanges = 0;
	bool m_shouldGib = false;
	int m_dyingCalls = 0;
	CBaseEntity* m_lastKilled = nullptr;
	std::vector<int> m_interactionsHandled;
	int m_interactionAnswer = -1;
};

class CTestWeapon : public CBaseCombatWeapon
{
public:
	QV_CLASS(CTestWeapon, CBaseCombatWeapon);

	int GetMaxClip1() const override { return m_maxClip1; }
	int GetMaxClip2() const override { return m_maxClip2; }
	int GetDefaultClip1() const override { return m_defaultClip1; }
	int GetDefaultClip2() const override { return m_defaultClip2; }
	int GetSlot() const override { return m_slot; }
	int GetWeight() const override { return m_weight; }
	bool AllowsAutoSwitchTo() const override { return m_bAutoSwitchTo; }
	bool AllowsAutoSwitchFrom() const override { return m_bAutoSwitchFrom; }
	bool CanHolster() override { return m_bCanHolster; }
	const acttable_t* ActivityList() override { return m_acts; }
	int ActivityListCount() override { return m_actCount; }
	bool Holster(CBaseCombatWeapon* switchingTo) override;
	bool Deploy() override;

	int m_maxClip1 = -1;
	int m_maxClip2 = -1;
	int m_defaultClip1 = 0;
	int m_defaultClip2 = 0;
	int m_slot = 0;
	int m_weight = 0;
	bool m_bAutoSwitchTo = true;
	bool m_bAutoSwitchFrom = true;
	bool m_bCanHolster = true;
	acttable_t m_acts[2] = {};
	int m_actCount = 0;
	bool m_bRefuseHolster = false;
	int m_holsters = 0;
	int m_deploys = 0;
};

// Created and spawned at the origin given, with a 32-unit box.
CTestCharacter* CreateTestCharacter(int classType, const Vector& origin = Vector(0, 0, 0));
// Created and spawned at the origin, using primaryAmmo (-1: none).
CTestWeapon* CreateTestWeapon(int primaryAmmo = -1, const Vector& origin = Vector(0, 0, 0),
							  const char* className = "test_weapon");
