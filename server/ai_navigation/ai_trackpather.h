#pragma once
// The base of aircraft that fly along chains of path tracks instead of the node
// graph. It keeps the track it flies toward, a destination track, the last track
// passed and (while leading) the track nearest to what it leads; each think
// (UpdateTrackFollowing) it moves these along the chain and sets
// m_vecDesiredPosition, where the derived class then flies by its own means.
//
// What a derived flyer does:
//  - call SetupTrackPathing once when it spawns, UpdateTrackFollowing every think;
//  - fly toward m_vecDesiredPosition (GetDesiredPosition);
//  - answer GetPatherTargetPoint/GetPatherTargetEntity with what it chases
//    (usually its enemy), and AllowsLoopPatrol when it may patrol round a loop,
//    or ShouldPatrolCornerByCorner when its patrol moves one track at a time;
//  - may replace FindTrackBlocker (what stands between a track and the target).
// Walks along the chain use the tracks' walk marks, so a loop is walked once.
#include "server/ai/ai_basenpc.h"

class CPathTrack;

class CAI_TrackPather : public CAI_BaseNPC
{
public:
	QV_CLASS(CAI_TrackPather, CAI_BaseNPC);
	DATA_DECLARE();

	// Pause states.
	enum
	{
		PAUSE_NONE = 0,
		PAUSE_HERE = 1,				 // no advancing beyond the reached track
		PAUSE_AT_NEXT_LOS_TRACK = 2, // pause at the next reached track that sees the target
	};
	// A patrol walk longer than this is taken for a loop and cut.
	static constexpr int kMaxPatrolSteps = 1024;

	void OnSave(IEntitySaveUtils* utils) override;
	void OnRestore() override;

	// The hooks of the derived flyers.
	virtual bool GetPatherTargetPoint(Vector* point) { return false; }
	virtual CBaseEntity* GetPatherTargetEntity() { return nullptr; }
	virtual bool IsNearDesiredPosition();
	virtual void OnFlyToTrackInput(InputData& data);
	// What stops a small box from start to end with the shot mask; null when nothing does.
	virtual CBaseEntity* FindTrackBlocker(const Vector& start, const Vector& end);
	virtual bool AllowsLoopPatrol() { return false; }
	// True: a patrol reverses at the first disabled track ahead (or the chain's end)
	// and moves its destination one track at a time.
	virtual bool ShouldPatrolCornerByCorner() { return false; }

	// Called by the derived classes.
	void SetupTrackPathing(float trackTolerance, float targetDistanceThreshold, float avoidDistance);
	void UpdateTrackFollowing();
	void SetLeading(bool leading);
	bool IsLeading() const { return m_bLeading; }
	void SetLeadOffset(float distance) { m_flLeadDistance = distance; }
	float GetLeadOffset() const { return m_flLeadDistance; }
	void SetFarthestLimit(float distance) { m_flFarthestPathDist = distance; }
	const Vector& TargetChainDirection() const { return m_vecTargetPathDir; }
	Vector TargetChainSideDirection() const;
	float TargetSpeedAlongChain();
	float TargetSpeedAcrossChain();
	// The point of the current segment's line nearest to the NPC, and its parameter (0 start, 1 track).
	float NearestPointOnSegment(Vector* point) const;
	void CurrentChainDirection(Vector* direction) const;
	void NextSegmentDirection(Vector* direction) const;
	void PointAheadOnChain(float distance, float sideways, Vector* point);
	float DistanceToDesiredPosition();
	float DistanceToLeadPoint();
	float BlendedTrackRadius() const;

	const Vector& GetDesiredPosition() const { return m_vecDesiredPosition; }
	void SetDesiredPosition(const Vector& position) { m_vecDesiredPosition = position; }
	CPathTrack* GetCurrentPathTarget() const;
	CPathTrack* GetDestPathTarget() const;
	CPathTrack* GetLastPathTarget() const;
	CPathTrack* GetTargetNearestPath() const;
	bool IsMovingForward() const { return m_bMovingForward; }
	bool IsForcedMove() const { return m_bForcedMove; }
	bool IsPatrolling() const { return m_bPatrolling; }
	int GetPauseState() const { return m_nPauseState; }
	void SetPauseState(int state) { m_nPauseState = state; }
	float GetPathMaxSpeed() const { return m_flPathMaxSpeed; }
	bool ChoosesFarthestPoint() const { return m_bChooseFarthestPoint; }

	void InputSetTrack(InputData& data);
	void InputFlyToPathTrack(InputData& data);
	void InputStartPatrol(InputData& data);
	void InputStopPatrol(InputData& data);
	void InputStartBreakableMovement(InputData& data);
	void InputStopBreakableMovement(InputData& data);
	void InputStartPatrolBreakable(InputData& data);
	void InputChooseFarthestPathPoint(InputData& data);
	void InputChooseNearestPathPoint(InputData& data);
	void InputStartLeading(InputData& data);
	void InputStopLeading(InputData& data);

	// The chain queries, open to the derived flyers and to tests.
	CPathTrack* ChooseTrackNearTarget(CPathTrack* start, const Vector& target, float avoidRadius,
									  bool checkVisibility, bool farthest);
	void FlyAlongChainTo(CPathTrack* track);
	void FlyAlongChainTo(const char* name);
	void JoinChainAt(CPathTrack* track);
	void JoinChainAt(const char* name);
	float ChainDistance(CPathTrack* start, CPathTrack* end, bool forward) const;
	bool IsForwardShorter(CPathTrack* start, CPathTrack* end) const;
	bool AreOnOneChain(CPathTrack* a, CPathTrack* b) const;

protected:
	CPathTrack* NextInTravelDirection(CPathTrack* track) const;
	CPathTrack* NextAgainstTravelDirection(CPathTrack* track) const;
	CPathTrack* TrackForTravelDirection(CPathTrack* track) const;
	Vector ChainDirectionAt(CPathTrack* track) const;
	CPathTrack* ProjectOntoChain(CPathTrack* start, const Vector& position, Vector* point, Vector* direction,
								 float* offset);
	CPathTrack* WalkDistanceAlongChain(const Vector& startPoint, CPathTrack* track, float distance,
									   Vector* point) const;
	static float SignedOffsetFromPath(const Vector& pathPoint, const Vector& direction, const Vector& position);
	bool TrackSeesTarget(CPathTrack* track);
	void BeginSegmentTo(CPathTrack* track);
	void NextPatrolLeg();
	void ChooseDestination();
	void ChooseLeadDestination();
	void AdvanceOnReach();
	void AdvanceOnReachLeading();
	// Whether the current path target counts as reached; its nearest point out.
	bool CurrentTargetReached(Vector* nearest) const;
	// The current path target once reached, else null (after the debug drawing);
	// the nearest point of the segment and the target point out.
	CPathTrack* ReachedCurrentTrack(Vector* nearest, Vector* target);
	// Passing a track: its speed key, "InPass" once, the last track.
	void PassTrack(CPathTrack* track);
	float ChainDistanceToPoint(CPathTrack* start, CPathTrack* end, const Vector& point, bool forward) const;
	void DrawPatherDebug(const Vector& nearest, const Vector& target) const;
	// The track of that name, or null after the developer warning.
	CPathTrack* FindNamedTrack(const char* name, bool nameTheFoundEntity) const;

	Vector m_vecDesiredPosition;
	Vector m_vecGoalOrientation;
	EHANDLE m_pCurrentPathTarget;
	EHANDLE m_pDestPathTarget;
	EHANDLE m_pLastPathTarget;
	EHANDLE m_pTargetNearestPath;
	string_t m_strCurrentPathName = STRING_NONE;
	string_t m_strDestPathName = STRING_NONE;
	string_t m_strLastPathName = STRING_NONE;
	string_t m_strTargetNearestPathName = STRING_NONE;
	Vector m_vecLastGoalCheckPosition;
	float m_flEnemyPathUpdateTime = 0.0f;
	bool m_bForcedMove = false;
	bool m_bPatrolling = false;
	bool m_bPatrolBreakable = false;
	bool m_bLeading = false;
	float m_flTargetDistanceThreshold = 0.0f;
	float m_flAvoidDistance = 0.0f;
	float m_flTargetTolerance = 0.0f;
	Vector m_vecSegmentStartPoint;
	Vector m_vecSegmentStartSplinePoint;
	bool m_bMovingForward = true;
	bool m_bChooseFarthestPoint = true;
	float m_flFarthestPathDist = 1e10f;
	float m_flPathMaxSpeed = 0.0f;
	float m_flTargetDistFromPath = 0.0f;
	float m_flLeadDistance = 0.0f;
	Vector m_vecTargetPathDir;
	Vector m_vecTargetPathPoint;
	int m_nPauseState = PAUSE_NONE;
};
