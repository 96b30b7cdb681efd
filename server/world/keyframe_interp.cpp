// Key table, interpolators and time modifiers of keyframed movement.
#include "server/world/keyframe_interp.h"

#include <cmath>

#include <strings.h>

#include <cstdlib>

#include "brodel1/math/mathlib.h"
#include "shared/physics/ropephysics.h"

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

// Pulls every node down hard and pins the rope's two ends to the segment's keys.
class CRopeDelegate final : public CSimplePhysics::IHelper
{
public:
	void ComputeNodeAcceleration(SimpleNode_t*, int, Vector* acceleration) override { *acceleration = Vector(0, 0, -1500.0f); }
	void EnforceNodeConstraints(SimpleNode_t* nodes, int nodeCount) override
	{
		if (nodeCount < 2)
			return;
		nodes[0].position = ends[0];
		nodes[nodeCount - 1].position = ends[1];
	}
	// Far away at first, so that the first keys always count as a change.
	Vector ends[2] = {Vector(1.0e24f, 1.0e24f, 1.0e24f), Vector(1.0e24f, 1.0e24f, 1.0e24f)};
};

// A rope hanging between keys 0 and 1: the position along it. It settles by
// simulating once after each change of its keys or settings.
class CPositionInterpolator_Rope final : public IPositionInterpolator
{
public:
	void Release() override { delete this; }
	void GetDescription(const char** name, int* minKey, int*) override
	{
		*name = "Rope";
		*minKey = 1;
	}
	void SetKey(int key, const Vector& position) override
	{
		if (key != 0 && key != 1)
			return;
		if (m_delegate.ends[key] != position)
		{
			m_delegate.ends[key] = position;
			m_changed = true;
		}
	}
	void Interpolate(float t, Vector& position) override
	{
		if (m_changed)
			Settle();
		const int count = m_rope.NumNodes();
		// A time outside 0..1 would index past the nodes.
		t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
		const float f = t * static_cast<float>(count - 1);
		const int i = static_cast<int>(f);
		if (i >= count - 1)
		{
			position = m_rope.GetNode(count - 1).drawPosition;
			return;
		}
		const Vector& a = m_rope.GetNode(i).drawPosition;
		const Vector& b = m_rope.GetNode(i + 1).drawPosition;
		position = a + (b - a) * (f - static_cast<float>(i));
	}
	bool HandleKeyValue(const char* name, const char* value) override
	{
		if (strcasecmp(name, "Slack") == 0)
		{
			m_slack = static_cast<float>(std::atof(value)) - 100.0f;
			m_changed = true;
			return true;
		}
		if (strcasecmp(name, "Type") == 0)
		{
			const int type = std::atoi(value);
			m_segments = type == 0 ? 10 : (type == 1 ? 4 : 2);
			m_changed = true;
			return true;
		}
		return false;
	}

private:
	void Settle()
	{
		m_rope.SetNumNodes(m_segments);
		for (int i = 0; i < m_rope.NumNodes(); ++i)
			m_rope.GetNode(i).position = m_rope.GetNode(i).previousPosition = m_delegate.ends[0];
		const float rest = ((m_delegate.ends[1] - m_delegate.ends[0]).Length() + m_slack) /
						   static_cast<float>(m_rope.NumNodes() - 1);
		m_rope.Restart();
		m_rope.SetupSimulation(rest, &m_delegate);
		m_rope.Simulate(5.0f);
		m_changed = false;
	}

	CRopePhysics<10> m_rope;
	CRopeDelegate m_delegate;
	float m_slack = 0.0f;
	int m_segments = 5;
	bool m_changed = false;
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
	case 2:
		return new CPositionInterpolator_Rope;
	default:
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
