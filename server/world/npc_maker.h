#pragma once
// NPC makers: entities that make NPCs while the level runs, on a timer or an
// input, up to a total and a number alive at once, only where there is room
// and (if asked) where no player looks. "npc_maker" makes them by class name;
// "npc_template_maker" copies a template NPC of the map, at its own origin,
// within a radius, in a line, or at "info_npc_spawn_destination" points.
#include "server/entity/entityoutput.h"
#include "server/entity/pointentity.h"

class CAI_BaseNPC;

enum
{
	SF_NPCMAKER_FADE = 16,
	SF_NPCMAKER_INF_CHILD = 32,
	SF_NPCMAKER_NO_DROP = 64,
	SF_NPCMAKER_HIDEFROMPLAYER = 128,
	SF_NPCMAKER_ALWAYSUSERADIUS = 256,
};

// NPC spawn flags the makers set or clear on their children.
enum
{
	SF_NPC_MAKER_CHILD_FALL_TO_GROUND = 4,
	SF_NPC_MAKER_CHILD_FADE_CORPSE = 512,
	SF_NPC_MAKER_CHILD_TEMPLATE = 2048,
};

class CBaseNPCMaker : public CBaseEntity
{
public:
	QV_CLASS(CBaseNPCMaker, CBaseEntity);
	DATA_DECLARE();

	void Spawn() override;
	int ObjectCaps() override;
	void DeathNotice(CBaseEntity* victim) override;

	virtual void SpawnOneNPC() {}
	virtual void BeforeChildSpawn(CAI_BaseNPC* child) {}
	virtual void AfterChildSpawn(CAI_BaseNPC* child);
	virtual bool IsUsedUp();

	bool CanMakeNPC(bool ignoreSolidEntities = false);
	// Whether a human hull stands on the ground under the point.
	static bool HumanHullFits(const Vector& origin);
	void MakerThink();

	void InputSpawnNPC(InputData& data);
	void InputEnable(InputData& data);
	void InputDisable(InputData& data);
	void InputToggle(InputData& data);
	void InputSetMaxChildren(InputData& data);
	void InputAddMaxChildren(InputData& data);
	void InputSetMaxLiveChildren(InputData& data);
	void InputSetSpawnFrequency(InputData& data);

	int32_t m_nMaxNumNPCs = 0;
	float m_flSpawnFrequency = 0.0f;
	int32_t m_nMaxLiveChildren = 0;
	bool m_bDisabled = false;
	int32_t m_nLiveChildren = 0;
	COutputEHANDLE m_OnSpawnNPC;
	COutputEvent m_OnAllSpawned;
	COutputEvent m_OnAllSpawnedDead;

protected:
	void Enable();
	void Disable();
	// Counts a child that was made and spawned; fires "OnAllSpawned" when none are left to make.
	void ChildMade();
	// The child spawned, owned, activated and settled, in the order every maker uses.
	void FinishChild(CAI_BaseNPC* child);
};

class CNPCMaker : public CBaseNPCMaker
{
public:
	QV_CLASS(CNPCMaker, CBaseNPCMaker);
	DATA_DECLARE();

	void Precache() override;
	void SpawnOneNPC() override;

	string_t m_iszNPCClassname;
	string_t m_ChildTargetName;
	string_t m_SquadName;
	string_t m_strHintGroup;
	string_t m_spawnEquipment;
	string_t m_RelationshipString;
};

class CNPCSpawnDestination : public CPointEntity
{
public:
	QV_CLASS(CNPCSpawnDestination, CPointEntity);
	DATA_DECLARE();

	CNPCSpawnDestination();
	bool IsAvailable() const;
	void OnSpawnedNPC(CAI_BaseNPC* npc);

	float m_ReuseDelay = 0.0f;
	string_t m_RenameNPC;
	float m_TimeNextAvailable = 0.0f;
	COutputEvent m_OnSpawnNPC;
};

class CTemplateNPCMaker : public CBaseNPCMaker
{
public:
	QV_CLASS(CTemplateNPCMaker, CBaseNPCMaker);
	DATA_DECLARE();

	enum
	{
		TS_YN_YES = 0,
		TS_YN_NO = 1,
		TS_YN_DONT_CARE = 2,
	};
	enum
	{
		TS_DIST_NEAREST = 0,
		TS_DIST_FARTHEST = 1,
		TS_DIST_DONT_CARE = 2,
	};

	void Precache() override;
	void SpawnOneNPC() override;
	virtual CNPCSpawnDestination* ChooseSpawnDestination();

	void MakeNPCInRadius();
	void MakeNPCInLine();
	// A child made from the template text; null with the maker's warning.
	CAI_BaseNPC* CreateFromTemplate();

	void InputSpawnInRadius(InputData& data);
	void InputSpawnInLine(InputData& data);
	void InputChangeDestinationGroup(InputData& data);

	string_t m_iszTemplateName;
	string_t m_iszTemplateData;
	float m_flRadius = 0.0f;
	string_t m_iszDestinationGroup;
	int32_t m_CriterionVisibility = TS_YN_YES;
	int32_t m_CriterionDistance = TS_DIST_NEAREST;
};
