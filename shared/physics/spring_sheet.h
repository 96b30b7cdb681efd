#pragma once
// A sheet of point masses on a grid, joined by damped springs, pulled by
// gravity on chosen nodes, held by springs to control points that follow the
// sheet's position and angles, and kept out of the world by planes that traces
// from the sheet's origin to its control points find.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "brodel1/math/vector.h"

// What a sheet's trace answers: how far it went and what it hit.
struct SpringSheetTraceResult
{
	float fraction = 1.0f;
	Vector planeNormal;
	float planeDistance = 0.0f;
	uint8_t planeKind = 0;
	bool startSolid = false;
	bool allSolid = false;
};
// Traces the hull from start to end against what the mask names.
typedef void (*SpringSheetTraceFn)(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs,
								   unsigned int mask, void* context, SpringSheetTraceResult* result);

struct SpringSheetNode_t
{
	float mass = 1.0f;
	Vector position;
	Vector velocity;
	Vector force;
	float reserved = 0.0f;
	int32_t planeIndex = -1;
	float planeFraction = 0.0f; // where the plane cuts the line from the origin to the node
};

struct SheetPlane_t
{
	Vector normal;
	float distance = 0.0f;
	uint8_t kind = 0;
};

struct SheetSpring_t
{
	int32_t nodeA;
	int32_t nodeB; // a node, or -1 - control point for a spring to a fixed point
	float restLength;
};

class CSpringSheet
{
public:
	CSpringSheet(void* owner, SpringSheetTraceFn trace) : m_owner(owner), m_trace(trace) {}

	void Init(int width, int height, int controlPointCount);

	void SetGravity(float gravity) { m_gravity = gravity; }
	void SetSpringConstant(float k) { m_springConstant = k; }
	void SetFixedPointSpringConstant(float k) { m_fixedSpringConstant = k; }
	void SetViscousDrag(float drag) { m_viscousDrag = drag; }
	void SetSpringDamping(float damping) { m_springDamping = damping; }
	void SetTraceContext(void* context) { m_traceContext = context; }
	void SetTraceHull(const Vector& mins, const Vector& maxs)
	{
		m_hullMins = mins;
		m_hullMaxs = maxs;
	}
	void SetControlPointOffset(const Vector& offset) { m_controlPointOffset = offset; }
	// x along the sheet's right axis, y along its forward axis, z along its up axis.
	void SetControlPoint(int controlPoint, const Vector& localOffset);

	void AddSpring(int nodeA, int nodeB, float restLength);
	void AddFixedPointSpring(int controlPoint, int node, float restLength);
	void AddGravityNode(int node);

	// A move of more than the square root of 1000 units snaps every node to the new origin, at rest.
	void SetPosition(const Vector& origin, const QAngle& angles);
	void Simulate(float dt, int substeps);
	// Traces a few control points a frame; once every one is traced, simulates and answers true.
	void SetupIncrementalCollision(float dt, int passes, int substeps, int pointsPerFrame);
	bool SimulateIncremental();
	void GetBounds(Vector& mins, Vector& maxs) const;

	void* Owner() const { return m_owner; }
	int NodeCount() const { return static_cast<int>(m_nodes.size()); }
	SpringSheetNode_t& Node(int i) { return m_nodes[static_cast<size_t>(i)]; }
	const Vector& ControlPoint(int i) const { return m_controlPoints[static_cast<size_t>(i)]; }
	bool PlaneValid(int i) const { return m_planeValid[static_cast<size_t>(i)] != 0; }
	const SheetPlane_t& Plane(int i) const { return m_planes[static_cast<size_t>(i)]; }

	// The steps of a simulation, open for tests and for users that drive their own loop.
	void ComputeControlPoints();
	void ComputeForces();
	void EulerStep(float dt);
	void FullTraceControlPoint(int controlPoint);
	void IncrementalTraceControlPoint(int controlPoint, float tolerance);
	void ChoosePlanes(bool withinSegment);
	void HardConstraint();

private:
	bool PlaneUsable(int index) const
	{
		// Nodes beyond the control points have no plane of their own.
		return index >= 0 && index < m_controlPointCount && m_planeValid[static_cast<size_t>(index)] != 0;
	}
	void ConsiderPlane(SpringSheetNode_t& node, int planeIndex, bool withinSegment);
	bool TraceControlPoint(int controlPoint, float raise, SpringSheetTraceResult& trace);

	void* m_owner;
	SpringSheetTraceFn m_trace;
	void* m_traceContext = nullptr;
	Vector m_hullMins;
	Vector m_hullMaxs;

	int m_width = 0;
	int m_height = 0;
	std::vector<SpringSheetNode_t> m_nodes;
	int m_controlPointCount = 0;
	std::vector<Vector> m_controlPointOffsets;
	std::vector<Vector> m_controlPoints;
	std::vector<SheetPlane_t> m_planes;
	std::vector<uint8_t> m_planeValid;
	std::vector<SheetSpring_t> m_springs;
	std::vector<int> m_gravityNodes;

	float m_fixedSpringConstant = 0.0f;
	float m_springConstant = 0.0f;
	float m_springDamping = 0.0f;
	float m_viscousDrag = 0.0f;
	float m_gravity = 0.0f;

	Vector m_origin;
	QAngle m_angles;
	Vector m_controlPointOffset;

	float m_stepTime = 0.0f;
	int m_substeps = 1;
	int m_passes = 0;
	int m_remainingPasses = 0;
	int m_pointsPerFrame = 1;
	// The next control point to trace; -1 once the sweep is done. An int, not a byte: a byte wraps
	// past 127 control points and the sweep would neither reach the rest nor end.
	int m_cursor = -1;
	bool m_firstSweep = true;
};
