#ifndef QV_SCENES_CHOREOSAMPLE_H
#define QV_SCENES_CHOREOSAMPLE_H

// One curve point: a normalised value at a time in seconds (from the event's
// start for event curves, from the scene's start for the scene ramp).
struct CChoreoSample
{
	float flValue = 0.0f;
	float flTime = 0.0f;

	CChoreoSample() = default;
	CChoreoSample(float value, float time) : flValue(value), flTime(time) {}

	float GetValue() const { return flValue; }
	float GetTime() const { return flTime; }
	void SetValue(float value) { flValue = value; }
	void SetTime(float time) { flTime = time; }
};

#endif
