#pragma once
// "npc_citizen": the townspeople who fight beside the player. This part of the
// class chooses their look (type, head, expression), spawns them and answers
// the map's inputs about their weapons and roles.
#include <cstdint>

#include "server/entity/entityoutput.h"
#include "server/npc_allies/npc_playercompanion.h"

class CNPC_Citizen : public CNPC_PlayerCompanion
{
public:
	QV_CLASS(CNPC_Citizen, CNPC_PlayerCompanion);
	DATA_DECLARE();

	enum
	{
		CT_DEFAULT = 0,
		CT_DOWNTRODDEN = 1,
		CT_REFUGEE = 2,
		CT_REBEL = 3,
		CT_UNIQUE = 4,
		NUM_CITIZEN_TYPES = 5,
	};
	enum
	{
		CIT_EXP_UNASSIGNED = 0,
		CIT_EXP_SCARED = 1,
		CIT_EXP_NORMAL = 2,
		CIT_EXP_ANGRY = 3,
		NUM_CITIZEN_EXPRESSIONS = 4,
	};
	static constexpr int NUM_HEADS = 15;

	static constexpr int SF_CITIZEN_FOLLOW = 0x10000;
	static constexpr int SF_CITIZEN_MEDIC = 0x20000;
	static constexpr int SF_CITIZEN_RANDOM_HEAD = 0x40000;
	static constexpr int SF_CITIZEN_AMMORESUPPLIER = 0x80000;
	static constexpr int SF_CITIZEN_NOT_COMMANDABLE = 0x100000;
	static constexpr int SF_CITIZEN_IGNORE_SEMAPHORE = 0x200000;
	static constexpr int SF_CITIZEN_RANDOM_HEAD_MALE = 0x400000;
	static constexpr int SF_CITIZEN_RANDOM_HEAD_FEMALE = 0x800000;
	static constexpr int SF_CITIZEN_USE_RENDER_BOUNDS = 0x1000000;

	CNPC_Citizen();

	string_t GetModelName() const override;
	void Precache() override;
	void Spawn() override;
	int Classify() override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	int NPC_TranslateActivity(int activity) override;
	bool ShouldLookForBetterWeapon() override;
	void ChooseModel() override;
	void Activate() override;
	void PickupItem(CBaseEntity* item) override;
	void DeathSound(const CTakeDamageInfo*) override { EmitSound("NPC_Citizen.Die"); }
	bool ShouldAlwaysSense() override { return BaseClass::ShouldAlwaysSense() || IsInPlayerSquad(); }
	// "dolp" swaps a crowbar in hand for its pipe.
	void EquipDolpsPipeIfNamed();

	void PickExpressionType();
	static void PrecacheModelsOfType(int type);
	// The citizen type a map of that name implies for type 0.
	static int TypeForMapName(const char* mapName);
	// The scene of an expression type in an NPC state (1 idle, 2 alert, 3 combat); null for none.
	static const char* ExpressionScene(int expressionType, int state);
	static const char* HeadFile(int head);
	int GetCitizenType() const { return m_Type; }
	int GetHead() const { return m_iHead; }
	int GetExpressionType() const { return m_ExpressionType; }
	bool IsMedic() const { return (m_spawnflags & SF_CITIZEN_MEDIC) != 0; }
	bool IsAmmoResupplier() const { return (m_spawnflags & SF_CITIZEN_AMMORESUPPLIER) != 0; }
	// Whether the citizen may be in the player's squad now.
	bool IsEligibleForPlayerSquad();
	bool WasInPlayerSquad() const { return m_bWasInPlayerSquad; }

	// --- the player's squad ----------------------------------------------------------------------------------
	static constexpr int MAX_PLAYER_SQUAD = 4;
	void SetSquad(CAI_Squad* squad) override;
	void PostInitializeNPC() override;
	void PrescheduleThink() override;
	bool HasCommandSpawnFlag() override { return IsMedic(); }
	void JoinPlayerSquad();
	void LeavePlayerSquad();
	void TogglePlayerSquadMembership();
	void SettleIntoPlayerSquad();
	void EvaluatePlayerSquad();
	void ClearFollowTarget();
	bool SpeakSquadCommandResponse(const char* concept, const char* extra = nullptr);
	bool IsPlayerBeyondVoiceRange(CBaseEntity* character) const;
	void CreateSquadInsignia();
	void DestroySquadInsignia();
	void CommanderUse(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);
	void SimpleUse(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);
	void InputSetCommandable(InputData&);
	// Forces the next think of any citizen to evaluate the player's squad.
	static void ForcePlayerSquadCheck();

	void InputStartPatrolling(InputData&) { m_bShouldPatrol = true; }
	void InputStopPatrolling(InputData&) { m_bShouldPatrol = false; }
	void InputGiveWeapon(InputData& data);
	void InputSetMedicOn(InputData&);
	void InputSetMedicOff(InputData&);
	void InputSetAmmoResupplierOn(InputData&);
	void InputSetAmmoResupplierOff(InputData&);
	void InputSpeakIdleResponse(InputData&);

	float m_flPlayerHealTime = 0.0f;
	float m_flNextHealthSearchTime = 0.0f;
	float m_flAllyHealTime = 0.0f;
	float m_flPlayerGiveAmmoTime = 0.0f;
	string_t m_iszAmmoSupply = STRING_NONE;
	int32_t m_iAmmoAmount = 0;
	bool m_bShouldPatrol = false;
	string_t m_iszOriginalSquad = STRING_NONE;
	float m_flTimeJoinedPlayerSquad = 0.0f;
	bool m_bWasInPlayerSquad = false;
	float m_flTimeLastCloseToPlayer = 0.0f;
	int32_t m_Type = CT_DEFAULT;
	int32_t m_ExpressionType = CIT_EXP_UNASSIGNED;
	int32_t m_iHead = -1;
	float m_flStopManhackFlinch = -1.0f;
	float m_flTimePlayerStare = 0.0f;
	COutputEvent m_OnJoinedPlayerSquad;
	COutputEvent m_OnLeftPlayerSquad;
	COutputEvent m_OnFollowOrder;
	COutputEvent m_OnStationOrder;
	COutputEvent m_OnPlayerUse;

private:
	// Picks the least used head of the wanted gender ('m', 'f' or 0 for either); false with the cheap model.
	bool ChooseRandomHead();
	// The head file the model is built from; empty when none.
	char m_szHeadFile[64] = {};
};
