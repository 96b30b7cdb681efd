#pragma once
// Hints: places with a meaning for NPCs (a designer's type number, a group, an
// activity, the NPC states they apply in, a field of view). NPCs ask the hint
// manager for one fitting their criteria, lock it while they use it and
// release it afterwards.
#include <cstdint>
#include <vector>

#include "brodel1/math/vector.h"
#include "server/entity/pointentity.h"
#include "shared/entity/string_t.h"

class CAI_BaseNPC;
class CAI_Node;
class CEntityMapData;

enum HintFlags
{
	bits_HINT_NODE_VISIBLE = 0x1,
	bits_HINT_NODE_NEAREST = 0x2,
	bits_HINT_NODE_RANDOM = 0x4,
	bits_HINT_NODE_CLEAR = 0x8,
	bits_HINT_NODE_USE_GROUP = 0x10,
	bits_HINT_NODE_VISIBLE_TO_PLAYER = 0x20,
	bits_HINT_NODE_NOT_VISIBLE_TO_PLAYER = 0x40,
	bits_HINT_NODE_SHOW_DEBUG = 0x80,
	bits_HINT_NODE_IN_VIEWCONE = 0x100,
	bits_HINT_NODE_IN_AIMCONE = 0x200,
	bits_HINT_NPC_IN_NODE_FOV = 0x400,
};

// What a node entity hands its hint; copied whole.
struct HintNodeData
{
	DATA_DECLARE_PLAIN();

	string_t strEntityName;
	Vector vecPosition;
	int16_t nHintType = 0;
	int32_t nNodeID = -1;
	string_t strGroup;
	int32_t iDisabled = 0;
	string_t iszActivityName;
	int32_t nTargetEDNodeID = -1;
	int32_t fIgnoreFacing = 0;
	int32_t minState = 1;
	int32_t maxState = 3;
	int32_t nEDNodeID = -1;
};

class CHintCriteria
{
public:
	struct Zone
	{
		Vector position;
		float radiusSqr;
	};

	void SetFlags(int flags) { m_iFlags |= flags; }
	void ClearFlags(int flags) { m_iFlags &= ~flags; }
	bool HasFlag(int flag) const { return (m_iFlags & flag) != 0; }
	int GetFlags() const { return m_iFlags; }
	void SetHintType(int type)
	{
		m_iFirstHintType = type;
		m_iLastHintType = 0;
	}
	// A range given backwards is turned round.
	void SetHintTypeRange(int first, int last);
	int GetFirstHintType() const { return m_iFirstHintType; }
	int GetLastHintType() const { return m_iLastHintType; }
	void SetGroup(string_t group) { m_strGroup = group; }
	string_t GetGroup() const { return m_strGroup; }
	void AddIncludePosition(const Vector& position, float radius) { m_includes.push_back({position, radius * radius}); }
	void AddExcludePosition(const Vector& position, float radius) { m_excludes.push_back({position, radius * radius}); }
	const std::vector<Zone>& Includes() const { return m_includes; }
	const std::vector<Zone>& Excludes() const { return m_excludes; }

private:
	int m_iFlags = 0;
	int m_iFirstHintType = -1;
	int m_iLastHintType = 0;
	string_t m_strGroup;
	std::vector<Zone> m_includes, m_excludes;
};

class CAI_Hint : public CServerOnlyEntity
{
public:
	QV_CLASS(CAI_Hint, CServerOnlyEntity);
	DATA_DECLARE();

	CAI_Hint();
	~CAI_Hint() override;
	void Spawn() override;
	bool IsViewable() override;
	int DrawDebugTextOverlays() override;

	int HintType() const { return m_NodeData.nHintType; }
	int GetTargetNode() const { return m_nTargetNodeID; }
	int GetNodeId() const { return m_NodeData.nNodeID; }
	string_t GetGroup() const { return m_NodeData.strGroup; }
	void SetGroup(string_t group) { m_NodeData.strGroup = group; }
	string_t HintActivityName() const { return m_NodeData.iszActivityName; }
	HintNodeData& NodeData() { return m_NodeData; }
	CAI_Hint* NextHint() const { return m_pNextHint; }

	CAI_Node* GetNode() const;
	Vector GetPosition(CAI_BaseNPC* npc) const;
	Vector GetPosition(int hull) const;
	float Yaw();
	Vector GetDirection();

	bool Lock(CBaseEntity* npc);
	void Unlock(float delay = 0.0f);
	bool IsLocked();
	bool IsLockedBy(CBaseEntity* entity) const { return m_hHintOwner.Get() == entity; }
	CBaseEntity* User() const { return m_hHintOwner.Get(); }
	bool IsDisabled() const { return m_NodeData.iDisabled != 0; }
	void DisableForSeconds(float seconds);
	void EnableThink();

	bool IsInNodeFOV(CBaseEntity* entity);
	void NPCStartedUsing(CAI_BaseNPC* npc);
	void NPCStoppedUsing(CAI_BaseNPC* npc);
	// Steps in a fixed order; the first failing one answers false (and, with
	// the debug flag, says why at the hint).
	bool IsValidForNPC(CAI_BaseNPC* npc, CHintCriteria& criteria, const Vector& searchPosition, float* bestDistance,
					   bool ignoreLock = false);
	void FixupTargetNode();
	void OnRestore() override;

	void InputEnableHint(InputData&) { m_NodeData.iDisabled = 0; }
	void InputDisableHint(InputData&) { m_NodeData.iDisabled = 1; }

	HintNodeData m_NodeData;
	int32_t m_nTargetNodeID = -1;
	EHANDLE m_hHintOwner;
	float m_flNextUseTime = 0.0f;
	COutputEvent m_OnNPCStartedUsing, m_OnNPCStoppedUsing;
	float m_nodeFOV = 360.0f;
	Vector m_vecForward{1.0f, 0.0f, 0.0f};

private:
	friend class CAI_HintManager;
	void Link();
	bool PlayerSees(CBaseEntity* player);
	CAI_Hint* m_pNextHint = nullptr;
};

class CAI_HintManager
{
public:
	static CAI_Hint* CreateHint(HintNodeData* data, CEntityMapData* mapData = nullptr);
	static CAI_Hint* FindHint(CAI_BaseNPC* npc, int hintType, int flags, float maxDist,
							  const Vector* position = nullptr);
	static CAI_Hint* FindHint(CAI_BaseNPC* npc, CHintCriteria& criteria);
	static CAI_Hint* FindHint(const Vector& position, CHintCriteria& criteria);
	static CAI_Hint* FindHint(CAI_BaseNPC* npc, const Vector& position, CHintCriteria& criteria);
	static int FindAllHints(CAI_BaseNPC* npc, const Vector& position, CHintCriteria& criteria,
							std::vector<CAI_Hint*>* result);
	static CAI_Hint* FindHintRandom(CAI_BaseNPC* npc, const Vector& position, CHintCriteria& criteria);
	// The criteria flags a schedule text names ("visible", "nearest", "random",
	// or any part of one); never refuses a text.
	static int GetFlags(const char* text);
	static void DumpHints();
	// The "ai_show_hints" display: each hint's type (and node), a box coloured by its state and its facing.
	static void DrawHintOverlays(float duration, int hull);

	static CAI_Hint* First() { return s_pFirst; }
	static CAI_Hint* Cursor() { return s_pCursor; }
	static void ResetCursor() { s_pCursor = nullptr; }

private:
	friend class CAI_Hint;
	static CAI_Hint* s_pFirst;
	static CAI_Hint* s_pCursor;
};
