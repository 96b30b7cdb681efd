#pragma once
// Routes laid out with point entities: the simple corner that corner trains
// and characters walk from one to the next, and the doubly linked track node
// with its alternate branch that track trains and path followers ride.
#include "server/entity/entityoutput.h"
#include "server/entity/pointentity.h"

class CPathCorner : public CPointEntity
{
public:
	QV_CLASS(CPathCorner, CPointEntity);
	DATA_DECLARE();

	enum
	{
		SF_CORNER_WAITFORTRIG = 0x1,
		SF_CORNER_TELEPORT = 0x2,
	};

	void Spawn() override {}
	float GetDelay() override { return m_flWait; }

	// Debug overlays (bits 0x4 or 0x20): a box here and a line to the next corner;
	// the text line names the target. Text answers the next free line.
	void DrawDebugGeometryOverlays() override;
	int DrawDebugTextOverlays() override;

	void InputSetNextPathCorner(InputData& data);
	void InputPass(InputData& data);

	float m_flWait = 0.0f;
	COutputEvent m_OnPass;
};

class CPathTrack : public CPointEntity
{
public:
	QV_CLASS(CPathTrack, CPointEntity);
	DATA_DECLARE();

	enum
	{
		SF_PATH_DISABLED = 0x1,
		SF_PATH_ALTREVERSE = 0x4,
		SF_PATH_DISABLE_TRAIN = 0x8,
		SF_PATH_TELEPORT = 0x10,
		SF_PATH_ALTERNATE = 0x8000,
	};

	// Walks give up after this many steps: a chain that long is corrupt or endless.
	static constexpr int kMaxWalkSteps = 9999;

	void Spawn() override;
	void Activate() override;
	void UpdateOnRemove() override;
	// Debug overlay (bits 0x4 or 0x20): a line to the next track.
	void DrawDebugGeometryOverlays() override;

	void LinkTracks();
	void AcceptPrevious(CPathTrack* track);

	CPathTrack* NextTrack() const;
	CPathTrack* PreviousTrack() const;
	CPathTrack* TrackInDirection(bool forward) const { return forward ? NextTrack() : PreviousTrack(); }
	CPathTrack* GetNext() const { return NextTrack(); }
	CPathTrack* GetPrevious() const { return PreviousTrack(); }
	bool IsEnabled() const { return (m_spawnflags & SF_PATH_DISABLED) == 0; }
	static CPathTrack* UsableTrack(CPathTrack* track, bool testDisabled);
	static CPathTrack* Instance(CBaseEntity* entity);

	// Moves origin distance units along the chain (backwards when negative);
	// returns the track the origin now lies after, null past a dead end.
	CPathTrack* AdvanceAlongPath(Vector& origin, float distance, bool moving, CPathTrack** nextAfter = nullptr);
	// The track horizontally nearest to origin on the chain that starts here.
	CPathTrack* NearestTrack(const Vector& origin);
	QAngle TrackAngles(bool forward) const;

	// Loop detection for walkers that follow the chain themselves.
	static void StartChainWalk();
	static void EndChainWalk();
	void MarkWalked() { m_nIterVal = s_walkCounter; }
	bool WasWalked() const { return m_nIterVal == s_walkCounter; }

	void InputPass(InputData& data);
	void InputEnableAlternatePath(InputData& data);
	void InputDisableAlternatePath(InputData& data);
	void InputToggleAlternatePath(InputData& data);
	void InputEnablePath(InputData& data);
	void InputDisablePath(InputData& data);
	void InputTogglePath(InputData& data);


	CPathTrack* m_pnext = nullptr;
	CPathTrack* m_pprevious = nullptr;
	CPathTrack* m_paltpath = nullptr;
	float m_flRadius = 0.0f;
	float m_length = 0.0f;
	string_t m_altName;
	int32_t m_nIterVal = -1;
	int m_eOrientationType = 1;
	COutputEvent m_OnPass;

private:
	static void ExtendBeyond(const CPathTrack* start, const CPathTrack* end, Vector& point, float distance);
	void SetTrackFlags(int flags);

	static int32_t s_walkCounter;
	static bool s_walkInProgress;
};
