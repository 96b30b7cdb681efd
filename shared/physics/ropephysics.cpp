#include "shared/physics/ropephysics.h"

#include <cmath>

namespace
{
constexpr float kTimeStep = 0.02f;
constexpr float kDamping = 0.98f;
constexpr int kConstraintPasses = 3;
constexpr float kHangPull = -1500.0f;
} // namespace

CBaseRopePhysics::CBaseRopePhysics(SimpleNode_t* nodes, Spring* springs, float* springRestSqr, int maxNodes,
								   int nodeCount)
	: m_nodes(nodes), m_springs(springs), m_springRestSqr(springRestSqr), m_maxNodes(maxNodes)
{
	for (int i = 0; i < maxNodes; ++i)
		m_nodes[i] = SimpleNode_t();
	m_physics.Init(kTimeStep);
	SetNumNodes(nodeCount);
}

void CBaseRopePhysics::SetNumNodes(int count)
{
	m_nodeCount = count < 0 ? 0 : (count > m_maxNodes ? m_maxNodes : count);
	// One node would make the rest length divide by zero: it has no springs at all.
	for (int i = 0; i + 1 < m_nodeCount; ++i)
	{
		m_springs[i] = {i, i + 1};
		m_springRestSqr[i] = m_springDistanceSqr / static_cast<float>(m_nodeCount - 1);
	}
}

void CBaseRopePhysics::SetSpringDistance(float distance)
{
	if (distance < 0.0f)
		distance = 0.0f;
	m_springDistance = distance;
	m_springDistanceSqr = distance * distance;
	for (int i = 0; i + 1 < m_nodeCount; ++i)
		m_springRestSqr[i] = m_springDistanceSqr / static_cast<float>(m_nodeCount - 1);
}

void CBaseRopePhysics::SetupSimulation(float springDistance, CSimplePhysics::IHelper* delegate)
{
	SetSpringDistance(springDistance);
	m_delegate = delegate;
}

void CBaseRopePhysics::SetNodeSpringDistance(int spring, float distance)
{
	if (spring >= 0 && spring < NumSprings())
		m_springRestSqr[spring] = distance * distance;
}

void CBaseRopePhysics::Restart() { m_physics.Init(kTimeStep); }

void CBaseRopePhysics::Simulate(float elapsed) { m_physics.Simulate(m_nodes, m_nodeCount, this, elapsed, kDamping); }

void CBaseRopePhysics::ComputeNodeAcceleration(SimpleNode_t* nodes, int nodeIndex, Vector* acceleration)
{
	if (m_delegate)
		m_delegate->ComputeNodeAcceleration(nodes, nodeIndex, acceleration);
	else
		*acceleration = Vector(0, 0, 0);
}

void CBaseRopePhysics::EnforceNodeConstraints(SimpleNode_t* nodes, int nodeCount)
{
	for (int pass = 0; pass < kConstraintPasses; ++pass)
	{
		for (int i = 0; i < NumSprings(); ++i)
		{
			Vector& a = nodes[m_springs[i].node].position;
			Vector& b = nodes[m_springs[i].nextNode].position;
			const Vector d = a - b;
			const float lengthSqr = d.LengthSqr();
			const float restSqr = m_springDistanceSqr != 0.0f ? m_springDistanceSqr : m_springRestSqr[i];
			// Springs only pull: a compressed one is left alone.
			if (lengthSqr <= restSqr)
				continue;
			const float t = 1.0f - m_springDistance / std::sqrt(lengthSqr);
			a -= d * (t * 0.5f);
			b += d * (t * 0.5f);
		}
		if (m_delegate)
			m_delegate->EnforceNodeConstraints(nodes, nodeCount);
	}
}

// --- the hanging rope -------------------------------------------------------------------------------------------

void CHangRope::SolveHang(const Vector& start, const Vector& end, int nodeCount, float hangDistance,
						  float* straightDistance, float* slack)
{
	m_start = start;
	m_end = end;
	m_straightDistance = (end - start).Length();
	m_currentSlack = 100.0f;
	m_hangDistance = hangDistance;
	m_referenceHeight = std::fmin(start.z, end.z);

	SetNumNodes(nodeCount);
	const int count = NumNodes();
	for (int i = 0; i < count; ++i)
	{
		const float f = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
		SimpleNode_t& node = GetNode(i);
		node.position = node.previousPosition = node.drawPosition = start + (end - start) * f;
	}
	SetDelegate(nullptr);
	Restart();
	Simulate(3.0f);
	if (straightDistance)
		*straightDistance = m_straightDistance;
	if (slack)
		*slack = m_currentSlack;
}

void CHangRope::ComputeNodeAcceleration(SimpleNode_t*, int, Vector* acceleration) { *acceleration = Vector(0, 0, kHangPull); }

void CHangRope::EnforceNodeConstraints(SimpleNode_t* nodes, int nodeCount)
{
	CBaseRopePhysics::EnforceNodeConstraints(nodes, nodeCount);
	if (nodeCount < 1)
		return;
	nodes[0].position = m_start;
	nodes[nodeCount - 1].position = m_end;
	float drop = 0.0f;
	for (int i = 0; i < nodeCount; ++i)
		drop = std::fmax(drop, std::fabs(m_referenceHeight - nodes[i].position.z));
	m_currentSlack += drop < m_hangDistance ? 1.0f : -1.0f;
	if (nodeCount > 1)
		SetSpringDistance((m_currentSlack + m_straightDistance - 100.0f) / static_cast<float>(nodeCount - 1));
}
