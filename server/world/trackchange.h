#pragma once
// Track changers: a rotating lift that carries a piece of track between a top
// and a bottom track node, taking a train standing on it along and putting it
// back on the track at the other end. Only the track at the end the changer
// is aligned with is enabled, so trains stop in front of a misaligned changer.
#include "server/world/plats.h"

class CFuncTrackTrain;
class CPathTrack;

class CFuncTrackChange : public CFuncPlatRot
{
public:
	QV_CLASS(CFuncTrackChange, CFuncPlatRot);
	DATA_DECLARE();

	enum
	{
		SF_TRACK_STARTBOTTOM = 0x8,
		SF_TRACK_DONT_MOVE = 0x10,
	};
	// What a train means to the changer at the end it is examined for.
	enum TrainCode
	{
		TRAIN_SAFE = 0,
		TRAIN_BLOCKING = 1,
		TRAIN_FOLLOWING = 2,
	};

	void Spawn() override;
	void Precache() override;
	bool IsToggleMode() override { return true; }
	void Touch(CBaseEntity*) override {}
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;

	void GoUp() override;
	void GoDown() override;
	void HitTop() override;
	void HitBottom() override;
	virtual void UpdateTrackTargets(int toggleState);

	void Find();
	int EvaluateTrain(CPathTrack* current) const;
	// The track of the end the changer stands at; null while it moves.
	CPathTrack* CurrentTrack() const;

	CPathTrack* m_trackTop = nullptr;
	CPathTrack* m_trackBottom = nullptr;
	CFuncTrackTrain* m_train = nullptr;
	string_t m_trackTopName;
	string_t m_trackBottomName;
	string_t m_trainName;
	int m_code = TRAIN_SAFE;
	int m_targetState = TS_AT_TOP;
	int m_use = 0;

private:
	void Ride(bool up);
	void CarryTrain(const QAngle& destination);
	void Arrive(CPathTrack* arrivedTrack);
};

class CFuncTrackAuto : public CFuncTrackChange
{
public:
	QV_CLASS(CFuncTrackAuto, CFuncTrackChange);
	DATA_DECLARE();

	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void UpdateTrackTargets(int toggleState) override;
	void InputTrigger(InputData& data);
};
