/*
 * Moves a grid of point masses in explicit Euler steps and keeps it out of the world with planes.
 * Simulate picks a plane for each node, sums the forces, moves the nodes and scales those with a
 * plane back towards the origin. SimulateIncremental spreads the traces that find the planes over
 * several calls before it simulates. Node i, control point i and plane i share an index, so a node
 * reaches its own and its neighbours' planes by grid arithmetic. Init sizes these arrays and so
 * comes before control points are set.
 */
#include "shared/physics/spring_sheet.h"

#include <cfloat>
#include <cmath>

#include "brodel1/math/mathlib.h"

namespace
{
// How far planes stand off what the traces hit.
constexpr float kPlaneOffset = 6.0f;
// Solid, window, grate and monster clip: what a sheet keeps out of.
constexpr unsigned int kSheetMask = 0x400B;
constexpr float kMaxSpeed = 1000.0f;
} // namespace

void CSpringSheet::Init(int width, int height, int controlPointCount)
{
	// Negative sizes become 0 before the casts to size_t, which would turn them into huge counts.
	m_width = width > 0 ? width : 0;
	m_height = height > 0 ? height : 0;
	SpringSheetNode_t node;
	node.planeFraction = FLT_MAX;
	m_nodes.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), node);
	m_controlPointCount = controlPointCount > 0 ? controlPointCount : 0;
	size_t count = static_cast<size_t>(m_controlPointCount);
	m_controlPointOffsets.assign(count, Vector());
	m_controlPoints.assign(count, Vector());
	m_planes.assign(count, SheetPlane_t());
	m_planeValid.assign(count, 0);
}

void CSpringSheet::SetControlPoint(int controlPoint, const Vector& localOffset)
{
	if (controlPoint >= 0 && controlPoint < m_controlPointCount)
		m_controlPointOffsets[static_cast<size_t>(controlPoint)] = localOffset;
}

void CSpringSheet::AddSpring(int nodeA, int nodeB, float restLength)
{
	m_springs.push_back(SheetSpring_t{nodeA, nodeB, restLength});
}

// Control point 0 is stored as -1 and point 3 as -4, so the sign of nodeB alone tells the two
// kinds of spring apart. Indices are not checked here; ComputeForces skips springs whose ends are
// out of range.
void CSpringSheet::AddFixedPointSpring(int controlPoint, int node, float restLength)
{
	m_springs.push_back(SheetSpring_t{node, -1 - controlPoint, restLength});
}

void CSpringSheet::AddGravityNode(int node) { m_gravityNodes.push_back(node); }

void CSpringSheet::SetPosition(const Vector& origin, const QAngle& angles)
{
	// Measured from the old origin, so this has to run before m_origin is overwritten. A move of
	// 40 gives 1600 and snaps; 30 gives 900 and leaves the nodes where they are.
	if ((origin - m_origin).LengthSqr() > 1000.0f)
	{
		for (SpringSheetNode_t& node : m_nodes)
		{
			node.position = origin;
			node.velocity.Init();
		}
	}
	m_origin = origin;
	m_angles = angles;
	ComputeControlPoints();
}

void CSpringSheet::ComputeControlPoints()
{
	Vector forward, right, up;
	AnglesToVectors(m_angles, &forward, &right, &up);
	Vector base = m_origin + m_controlPointOffset;
	for (int j = 0; j < m_controlPointCount; ++j)
	{
		const Vector& local = m_controlPointOffsets[static_cast<size_t>(j)];
		m_controlPoints[static_cast<size_t>(j)] = base + right * local.x + forward * local.y + up * local.z;
	}
}

void CSpringSheet::ComputeForces()
{
	const int nodeCount = NodeCount();
	for (SpringSheetNode_t& node : m_nodes)
		node.force.Init();
	for (const SheetSpring_t& spring : m_springs)
	{
		if (spring.nodeA < 0 || spring.nodeA >= nodeCount)
			continue;
		SpringSheetNode_t& first = m_nodes[static_cast<size_t>(spring.nodeA)];
		SpringSheetNode_t* second = nullptr;
		Vector other;
		Vector relativeVelocity = first.velocity;
		float k = m_springConstant;
		if (spring.nodeB >= 0)
		{
			if (spring.nodeB >= nodeCount)
				continue;
			second = &m_nodes[static_cast<size_t>(spring.nodeB)];
			other = second->position;
			relativeVelocity -= second->velocity;
		}
		else
		{
			int controlPoint = -1 - spring.nodeB;
			if (controlPoint >= m_controlPointCount)
				continue;
			other = m_controlPoints[static_cast<size_t>(controlPoint)];
			k = m_fixedSpringConstant;
		}
		Vector delta = first.position - other;
		float length = delta.Length();
		// Ends that coincide give no direction to pull along.
		if (length < 1e-6f)
			continue;
		Vector direction = delta / length;
		// A stretched spring gives a negative f, which pulls first against direction, towards the
		// other end. With k 2, rest length 10, length 15 and no motion, f is -10. Damping counts
		// only the speed along the spring.
		float f = -(DotProduct(relativeVelocity, direction) * m_springDamping + k * (length - spring.restLength));
		first.force += direction * f;
		if (second)
			second->force -= direction * f;
	}
	for (int index : m_gravityNodes)
	{
		if (index < 0 || index >= nodeCount)
			continue;
		SpringSheetNode_t& node = m_nodes[static_cast<size_t>(index)];
		node.force.z -= m_gravity * node.mass;
	}
	for (SpringSheetNode_t& node : m_nodes)
	{
		// Comes after springs and gravity so that their summed push into the plane is removed,
		// while a push away from it stays. The plane is the one the last ChoosePlanes call picked.
		if (node.planeIndex >= 0)
		{
			const Vector& normal = m_planes[static_cast<size_t>(node.planeIndex)].normal;
			float into = DotProduct(node.force, normal);
			if (into < 0.0f)
				node.force -= normal * into;
		}
		node.force -= node.velocity * m_viscousDrag;
	}
}

void CSpringSheet::EulerStep(float dt)
{
	ComputeForces();
	for (SpringSheetNode_t& node : m_nodes)
	{
		// The position moves by the velocity from before this step's forces; swapping these two
		// lines would change the integration.
		node.position += node.velocity * dt;
		node.velocity += node.force * (dt / node.mass);
		// The limit scales the whole vector, so the direction is kept: (0, 2000, 0) becomes (0,
		// 1000, 0).
		float speedSquared = node.velocity.LengthSqr();
		if (speedSquared > kMaxSpeed * kMaxSpeed)
			node.velocity *= kMaxSpeed / std::sqrt(speedSquared);
	}
	for (SpringSheetNode_t& node : m_nodes)
	{
		if (node.planeIndex < 0)
			continue;
		// The fraction was found before the move, so the node is scaled back rather than put
		// exactly on the plane: chosen at 80 with the plane at 44, then moved to 85, it ends at 85
		// x 0.55 = 46.75.
		node.position = m_origin + (node.position - m_origin) * node.planeFraction;
		const Vector& normal = m_planes[static_cast<size_t>(node.planeIndex)].normal;
		float into = DotProduct(node.velocity, normal);
		if (into < 0.0f)
			node.velocity -= normal * into;
	}
}

// Returns true only when the trace stopped at a surface. A control point in solid also gets a
// valid plane but returns false, so callers tell the cases apart with PlaneValid. Without a trace
// function the fraction stays 1 and the plane is marked invalid.
bool CSpringSheet::TraceControlPoint(int controlPoint, float raise, SpringSheetTraceResult& trace)
{
	const size_t j = static_cast<size_t>(controlPoint);
	const Vector& point = m_controlPoints[j];
	trace = SpringSheetTraceResult();
	if (m_trace)
		m_trace(m_origin, point, m_hullMins, m_hullMaxs, kSheetMask, m_traceContext, &trace);
	SheetPlane_t& plane = m_planes[j];
	if (trace.fraction < 1.0f)
	{
		plane.normal = trace.planeNormal;
		plane.distance = trace.planeDistance + raise;
		plane.kind = trace.planeKind;
		m_planeValid[j] = 1;
		return true;
	}
	if (trace.startSolid || trace.allSolid)
	{
		// Inside something: keep the sheet on the origin's side of the control point.
		plane.normal = m_origin - point;
		NormalizeVector(plane.normal);
		// With the origin at 0, the point at x = 100 and a raise of 6, the normal is -x and the
		// distance -6, which puts the plane at x = 6.
		plane.distance = DotProduct(m_origin, plane.normal) - raise;
		plane.kind = 3;
		m_planeValid[j] = 1;
		return false;
	}
	m_planeValid[j] = 0;
	return false;
}

void CSpringSheet::FullTraceControlPoint(int controlPoint)
{
	if (controlPoint < 0 || controlPoint >= m_controlPointCount)
		return;
	SpringSheetTraceResult trace;
	bool hit = TraceControlPoint(controlPoint, kPlaneOffset, trace);
	if (controlPoint >= NodeCount())
		return;
	SpringSheetNode_t& node = m_nodes[static_cast<size_t>(controlPoint)];
	const Vector& point = m_controlPoints[static_cast<size_t>(controlPoint)];
	if (!hit)
	{
		// A valid plane here means the trace was in solid: the node then keeps its position
		// instead of moving to a point inside something.
		if (!PlaneValid(controlPoint))
			node.position = point;
		return;
	}
	const SheetPlane_t& plane = m_planes[static_cast<size_t>(controlPoint)];
	Vector direction = point - m_origin;
	float reach = NormalizeVector(direction);
	float along = DotProduct(direction, plane.normal);
	float distance = reach;
	// A line parallel to the plane never meets it: the node keeps the control point's distance.
	if (along != 0.0f)
		distance = std::fmin((plane.distance - DotProduct(m_origin, plane.normal)) / along, reach);
	// For a plane at x = 44 and a point at x = 100, distance is -44 / -1 = 44. Rounding down
	// leaves a whole number of units along the line.
	node.position = m_origin + direction * std::floor(distance);
}

void CSpringSheet::IncrementalTraceControlPoint(int controlPoint, float tolerance)
{
	if (controlPoint < 0 || controlPoint >= m_controlPointCount)
		return;
	SpringSheetTraceResult trace;
	TraceControlPoint(controlPoint, tolerance, trace);
}

void CSpringSheet::ConsiderPlane(SpringSheetNode_t& node, int planeIndex, bool withinSegment)
{
	if (!PlaneUsable(planeIndex))
		return;
	const SheetPlane_t& plane = m_planes[static_cast<size_t>(planeIndex)];
	float along = DotProduct(node.position - m_origin, plane.normal);
	if (along == 0.0f)
		return;
	// Solves for where the origin-to-node line meets the plane: plane distance -44, normal -x and
	// a node at x = 80 give -44 / -80 = 0.55. Negative fractions lie behind the origin. On a tie
	// the plane considered first stays.
	float fraction = (plane.distance - DotProduct(m_origin, plane.normal)) / along;
	if (fraction < 0.0f || fraction >= node.planeFraction || (withinSegment && fraction > 1.0f))
		return;
	node.planeIndex = planeIndex;
	node.planeFraction = fraction;
}

void CSpringSheet::ChoosePlanes(bool withinSegment)
{
	for (int i = 0; i < NodeCount(); ++i)
	{
		SpringSheetNode_t& node = m_nodes[static_cast<size_t>(i)];
		node.planeIndex = -1;
		node.planeFraction = FLT_MAX;
		// Column and row keep neighbours from wrapping: in a sheet 3 wide, node 2 must not take
		// node 3, which starts the next row.
		int column = m_width > 0 ? i % m_width : 0;
		int row = m_width > 0 ? i / m_width : 0;
		ConsiderPlane(node, i, withinSegment);
		if (column > 0)
			ConsiderPlane(node, i - 1, withinSegment);
		if (column < m_width - 1)
			ConsiderPlane(node, i + 1, withinSegment);
		if (row > 0)
			ConsiderPlane(node, i - m_width, withinSegment);
		if (row < m_height - 1)
			ConsiderPlane(node, i + m_width, withinSegment);
	}
}

void CSpringSheet::HardConstraint()
{
	ChoosePlanes(false);
	for (SpringSheetNode_t& node : m_nodes)
	{
		if (node.planeIndex < 0)
			continue;
		const SheetPlane_t& plane = m_planes[static_cast<size_t>(node.planeIndex)];
		float s = DotProduct(node.position, plane.normal) - plane.distance;
		if (std::fabs(s) < kPlaneOffset)
			node.position -= plane.normal * std::fabs(s);
	}
}

void CSpringSheet::Simulate(float dt, int substeps)
{
	ComputeControlPoints();
	if (substeps < 1)
		return;
	float step = dt / static_cast<float>(substeps);
	for (int i = 0; i < substeps; ++i)
	{
		// Chosen again each substep, because the last one moved the nodes and their fractions no
		// longer fit.
		ChoosePlanes(true);
		EulerStep(step);
	}
}

void CSpringSheet::SetupIncrementalCollision(float dt, int passes, int substeps, int pointsPerFrame)
{
	m_stepTime = dt;
	m_passes = passes;
	m_remainingPasses = passes;
	m_substeps = substeps;
	m_pointsPerFrame = pointsPerFrame > 0 ? pointsPerFrame : 1;
	m_cursor = 0;
	m_firstSweep = true;
}

bool CSpringSheet::SimulateIncremental()
{
	// A cursor of 0 or more means a sweep is under way. The call that ends it still returns false;
	// the next one simulates and rewinds the cursor.
	if (m_cursor >= 0)
	{
		// Later sweeps hold the planes further off at first and closer each pass; a single pass
		// has no later sweeps to spread that over.
		float tolerance = 0.0f;
		// With 3 passes, the second sweep has 2 remaining and gets 1 / 2 x 6 = 3; the third gets
		// 0.
		if (m_passes > 1 && m_remainingPasses > 1)
			tolerance = static_cast<float>(m_remainingPasses - 1) / static_cast<float>(m_passes - 1) * kPlaneOffset;
		for (int k = 0; k < m_pointsPerFrame && m_cursor >= 0; ++k)
		{
			if (m_cursor < m_controlPointCount)
			{
				if (m_firstSweep)
					FullTraceControlPoint(m_cursor);
				else
					IncrementalTraceControlPoint(m_cursor, tolerance);
			}
			if (++m_cursor >= m_controlPointCount)
			{
				m_cursor = -1;
				m_firstSweep = false;
			}
		}
		return false;
	}
	Simulate(m_stepTime, m_substeps);
	m_cursor = 0;
	if (--m_remainingPasses == 0)
		HardConstraint();
	return true;
}

void CSpringSheet::GetBounds(Vector& mins, Vector& maxs) const
{
	// A sheet without nodes keeps these values, so its mins exceed its maxs.
	mins.Init(FLT_MAX, FLT_MAX, FLT_MAX);
	maxs.Init(-FLT_MAX, -FLT_MAX, -FLT_MAX);
	for (const SpringSheetNode_t& node : m_nodes)
	{
		for (int k = 0; k < 3; ++k)
		{
			mins[k] = std::fmin(mins[k], node.position[k]);
			maxs[k] = std::fmax(maxs[k], node.position[k]);
		}
	}
}
