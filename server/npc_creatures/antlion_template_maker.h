#pragma once
// "npc_antlion_template_maker": a template NPC maker for antlions. It places
// them on sand near a target (or ahead of the target's vehicle) or on burrow
// hints of a group, draws them from a pool that refills over time, keeps its
// live antlions and steers them all toward a fight target or after a follow
// target. Bug bait reaches every such maker through the maker manager.
#include "brodel1/containers/utlvector.h"
#include "server/world/npc_maker.h"

class CAI_Hint;
class CNPC_Antlion;

enum
{
	SF_ANTLIONMAKER_INFINITE = 0x20,
	SF_ANTLIONMAKER_SPAWN_CLOSE_TO_TARGET_HIDDEN = 0x80,
	SF_ANTLIONMAKER_RANDOM_SPAWN_NODE = 0x400,
	SF_ANTLIONMAKER_SPAWN_CLOSE_TO_TARGET = 0x800,
};

class CAntlionTemplateMaker : public CTemplateNPCMaker
{
public:
	QV_CLASS(CAntlionTemplateMaker, CTemplateNPCMaker);
	DATA_DECLARE();

	~CAntlionTemplateMaker() override;
	void Activate() override;
	void DeathNotice(CBaseEntity* victim) override;
	void SpawnOneNPC() override;
	void AfterChildSpawn(CAI_BaseNPC* child) override;
	bool IsUsedUp() override;

	bool CanSpawnChild();
	void ReclaimOrphans();
	void AdoptChild(CNPC_Antlion* antlion);
	void ReleaseChild(CNPC_Antlion* antlion);
	void RefreshChildOrders();
	CBaseEntity* ResolveFightTarget();
	CBaseEntity* ResolveFollowTarget();
	void LookUpFightTarget();
	void LookUpFollowTarget();
	void PlaceFightProxy(const Vector& position);
	CAI_Hint* SearchSpawnHint(const Vector& position, float radius, string_t group, bool random);
	bool SearchSpotNearTarget(Vector& spot, float radius, CBaseEntity* target);
	bool SearchSpotOnFoot(Vector& spot, float radius, CBaseEntity* target);
	bool SearchSpotAheadOfVehicle(Vector& spot, float radius, CBaseEntity* vehicle);
	bool IsSpawnSpotUsable(Vector& spot, CBaseEntity* target);
	void SetChildMoveState(int state) { m_nChildMoveState = state; }
	void PoolRegenThink();
	// Pushes physics props out of the box an antlion is about to come up in.
	static void ClearSpawnBox(const Vector& spot, const Vector& mins, const Vector& maxs);

	void InputSetFightTarget(InputData& data);
	void InputSetFollowTarget(InputData& data);
	void InputClearFightTarget(InputData& data);
	void InputClearFollowTarget(InputData& data);
	void InputSetSpawnRadius(InputData& data);
	void InputAddToPool(InputData& data);
	void InputSetMaxPool(InputData& data);
	void InputSetPoolRegenAmount(InputData& data);
	void InputSetPoolRegenTime(InputData& data);

	bool UsesPool() const { return m_iMaxPool != 0; }
	bool IsInfinite() const { return (m_spawnflags & SF_ANTLIONMAKER_INFINITE) != 0; }

	string_t m_strSpawnGroup;
	string_t m_strSpawnTarget;
	float m_flSpawnRadius = 0.0f;
	string_t m_strFightTarget;
	string_t m_strFollowTarget;
	bool m_bIgnoreBugbait = false;
	int32_t m_nChildMoveState = 0;
	EHANDLE m_hFightTarget;
	EHANDLE m_hProxyTarget;
	EHANDLE m_hFollowTarget;
	CUtlVector<EHANDLE> m_Children;
	int32_t m_iPool = 0;
	int32_t m_iMaxPool = 0;
	int32_t m_iPoolRegenAmount = 0;
	float m_flPoolRegenTime = 0.0f;
	float m_flVehicleSpawnDistance = 0.0f;
	int32_t m_iSkinCount = 0;

private:
	void PrintPool(const char* what);
	bool PlacementMode() const;
};
