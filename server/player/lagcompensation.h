#pragma once
// Lag compensation: a short history of every player's place, so that while one
// player's command runs the others stand where that client saw them.
#include <cstdint>
#include <memory>
#include <vector>

#include "brodel1/math/vector.h"
#include "shared/entry/gamesystem.h"

class CBasePlayer;
class CUserCmd;

class ILagCompensationManager
{
public:
	virtual void StartLagCompensation(CBasePlayer* player, CUserCmd* command) = 0;
	virtual void FinishLagCompensation(CBasePlayer* player) = 0;

protected:
	~ILagCompensationManager() = default;
};

// One snapshot of a player.
struct LagRecord
{
	enum
	{
		kAlive = 0x1,
		kOriginChanged = 0x100,
		kAnglesChanged = 0x200,
		kSizeChanged = 0x400,
	};
	int32_t m_fFlags = 0;
	Vector m_vecOrigin;
	QAngle m_vecAngles;
	Vector m_vecMins;
	Vector m_vecMaxs;
	float m_flSimulationTime = -1.0f;
};

class CLagCompensationManager : public CAutoGameSystem, public ILagCompensationManager
{
public:
	static const int kMaxPlayers = 32;

	CLagCompensationManager();
	~CLagCompensationManager() override;

	void Shutdown() override { ClearHistory(); }
	void LevelShutdownPostEntity() override { ClearHistory(); }
	// Records one snapshot of each player whose clock moved on.
	void FrameUpdatePostEntityThink() override;

	void StartLagCompensation(CBasePlayer* player, CUserCmd* command) override;
	void FinishLagCompensation(CBasePlayer* player) override;

	// The history of player index (1..32), newest first.
	std::vector<LagRecord> History(int playerIndex) const;
	void ClearHistory();

private:
	// A record of a player's track; nodes come from blocks that never move.
	struct Node
	{
		LagRecord record;
		Node* newer = nullptr;
		Node* older = nullptr;
	};
	struct Track
	{
		Node* newest = nullptr;
		Node* oldest = nullptr;
	};
	Node* AllocNode();
	void FreeNode(Node* node);
	void RemoveOldest(Track& track);
	void ClearTrack(Track& track);
	void BacktrackPlayer(CBasePlayer* player, float targetTime);
	void RestorePlayerTo(CBasePlayer* player, const Vector& wanted);

	Track m_Tracks[kMaxPlayers];
	std::vector<std::unique_ptr<Node[]>> m_Blocks;
	Node* m_pFree = nullptr;

	uint32_t m_RestorePlayers = 0;
	bool m_bNeedToRestore = false;
	LagRecord m_RestoreData[kMaxPlayers];
	LagRecord m_ChangeData[kMaxPlayers];
};

extern ILagCompensationManager* lagcompensation;
CLagCompensationManager& LagCompensationManager();
