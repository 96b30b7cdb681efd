// Key table, interpolators and time modifiers of keyframed movement.
#include "server/world/keyframe_interp.h"

#include <cmath>

#include "brodel1/math/mathlib.h"

namespace
{
constexpr int kMinKey = -3;
constexpr int kMaxKey = 3;

struct KeyFrame
{
	Vector position;
	Quaternion rotation;
};
KeyFrame g_keys[kMaxKey - kMinKey + 1];

bool ValidKey(int key) { return key >= kMinKey && key <= kMaxKey; }
KeyFrame& Key(int key) { return g_keys[key - kMinKey]; }

// The shared interpolators keep no state of their own: they read the key table.
class CKeyTableInterpolator : public IPositionInterpolator
{
public:
	void Release() override {}
	void SetKey(int key, const Vector& position) override
	{
		// A key number outside the table would write past it.
		if (ValidKey(key))
			Key(key).position = position;
	}
	bool HandleKeyValue(const char*, const char*) override { return false; }
};

class CPositionInterpolator_Linear final : public CKeyTableInterpolator
{
public:
	void GetDescription(const char** name, int* minKey, int* maxKey) override
	{
		*name = "Linear";
		*minKey = 0;
		*maxKey = 1;
	}
	void Interpolate(float t, Vector& position) override
	{
		position = Key(0).position + (Key(1).position - Key(0).position) * t;
	}
};

class CPositionInterpolator_CatmullRom final : public CKeyTableInterpolator
{
public:
	void GetDescription(const char** name, int* minKey, int* maxKey) override
	{
		*name = "Catmull-Rom Spline";
		*minKey = -1;
		*maxKey = 2;
	}
	void Interpolate(float t, Vector& position) override
	{
		CatmullRomSpline(Key(-1).position, Key(0).position, Key(1).position, Key(2).position, t, position);
	}
};

CPositionInterpolator_Linear g_linear;
CPositionInterpolator_CatmullRom g_catmullRom;

IPositionInterpolator* g_byKind[3] = {};

struct TimeModifier
{
	const char* name;
	float (*apply)(float t);
};
const TimeModifier kTimeModifiers[] = {
	{"Linear", [](float t) { return t; }},
	{"Accel/Deaccel (cosine)", [](float t) { return 0.5f + 0.5f * std::cos((t + 1.0f) * 3.14159265358979f); }},
	{"Accel (time*time)", [](float t) { return t * t; }},
};
constexpr int kTimeModifierCount = sizeof(kTimeModifiers) / sizeof(kTimeModifiers[0]);
} // namespace

int GetPositionInterpolatorCount() { return 3; }

IPositionInterpolator* GetPositionInterpolator(int index)
{
	switch (index)
	{
	case 0:
		return &g_linear;
	case 1:
		return &g_catmullRom;
	default:
		// The hanging rope (kind 2) waits for the rope simulator.
		return nullptr;
	}
}

IPositionInterpolator* PositionInterpolatorByKind(int kind)
{
	if (kind < 0 || kind >= 3)
		return nullptr;
	if (!g_byKind[kind])
		g_byKind[kind] = GetPositionInterpolator(kind);
	return g_byKind[kind];
}

int GetRotationInterpolatorCount() { return 1; }

bool GetRotationInterpolatorDetails(int index, const char** name, int* minKey, int* maxKey)
{
	if (index != 0)
		return false;
	if (name)
		*name = "Linear";
	if (minKey)
		*minKey = 0;
	if (maxKey)
		*maxKey = 1;
	return true;
}

bool InterpolateRotation(float t, int index, Quaternion& rotation)
{
	if (t < 0 || t > 1 || index != 0)
		return false;
	QuaternionSlerp(Key(0).rotation, Key(1).rotation, t, rotation);
	return true;
}

bool SetKeyAngles(int key, const Quaternion& rotation)
{
	if (!ValidKey(key))
		return false;
	Key(key).rotation = rotation;
	return true;
}

int GetTimeModifierCount() { return kTimeModifierCount; }

bool GetTimeModifierDetails(int index, const char** name)
{
	if (index < 0 || index >= kTimeModifierCount)
		return false;
	if (name)
		*name = kTimeModifiers[index].name;
	return true;
}

bool EvaluateTimeModifier(float t, int index, float& value)
{
	// Only the three modifiers exist: any other index has no function to call.
	if (index < 0 || index >= kTimeModifierCount)
		return false;
	value = kTimeModifiers[index].apply(t);
	return true;
}

float WrapAngleInto360(float angle)
{
	if (!std::isfinite(angle))
		return angle;
	// Many turns out: bring it within one turn first, keeping the loop short.
	if (angle < -720.0f || angle > 720.0f)
	{
		const bool positive = angle > 0;
		angle = std::fmod(angle, 360.0f);
		if (angle == 0 && positive)
			return 360.0f; // whole positive turns end at 360, as the loop would leave them
	}
	while (angle < 0)
		angle += 360.0f;
	while (angle > 360.0f)
		angle -= 360.0f;
	return angle;
}

void WrapAnglesInto360(QAngle& angles)
{
	angles.x = WrapAngleInto360(angles.x);
	angles.y = WrapAngleInto360(angles.y);
	angles.z = WrapAngleInto360(angles.z);
}
