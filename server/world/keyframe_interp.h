#pragma once
// The small motion library of keyframed movement: a table of keys around the
// segment being travelled, position interpolators (linear, Catmull-Rom), one
// rotation interpolator and the time modifiers that ease a segment's time.
#include "brodel1/math/vector.h"

class IPositionInterpolator
{
public:
	virtual void Release() = 0;
	virtual void GetDescription(const char** name, int* minKey, int* maxKey) = 0;
	// Keys are numbered -3..3: 0 starts the segment, 1 ends it.
	virtual void SetKey(int key, const Vector& position) = 0;
	virtual void Interpolate(float t, Vector& position) = 0;
	virtual bool HandleKeyValue(const char* name, const char* value) = 0;

protected:
	~IPositionInterpolator() = default;
};

int GetPositionInterpolatorCount();
// 0 linear, 1 Catmull-Rom spline (both shared), 2 a new hanging rope (the caller
// releases it); any other kind: none.
IPositionInterpolator* GetPositionInterpolator(int index);
// One interpolator per kind for the whole library, made on first request.
IPositionInterpolator* PositionInterpolatorByKind(int kind);

int GetRotationInterpolatorCount();
bool GetRotationInterpolatorDetails(int index, const char** name, int* minKey, int* maxKey);
bool InterpolateRotation(float t, int index, Quaternion& rotation);
bool SetKeyAngles(int key, const Quaternion& rotation);

int GetTimeModifierCount();
bool GetTimeModifierDetails(int index, const char** name);
bool EvaluateTimeModifier(float t, int index, float& value);

// Moves an angle by whole turns into 0..360 (both ends kept); NaN stays NaN.
float WrapAngleInto360(float angle);
void WrapAnglesInto360(QAngle& angles);
