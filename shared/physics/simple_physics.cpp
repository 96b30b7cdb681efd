#include "shared/physics/simple_physics.h"

#include <cmath>

void CSimplePhysics::Init(float timeStep)
{
	m_accumulatedTime = 0.0;
	m_ticksDone = 0;
	m_timeStep = timeStep;
	m_halfStepSquared = 0.5f * timeStep * timeStep;
}

void CSimplePhysics::Simulate(SimpleNode_t* nodes, int nodeCount, IHelper* helper, float frameTime, float damping)
{
	// A step of no length would take steps without end.
	if (m_timeStep <= 0.0f)
		return;
	if (!nodes)
		nodeCount = 0;
	m_accumulatedTime += frameTime;
	const int target = static_cast<int>(std::ceil(m_accumulatedTime / m_timeStep));
	for (; m_ticksDone < target; ++m_ticksDone)
	{
		for (int i = 0; i < nodeCount; ++i)
		{
			SimpleNode_t& node = nodes[i];
			Vector acceleration(0, 0, 0);
			if (helper)
				helper->ComputeNodeAcceleration(nodes, i, &acceleration);
			const Vector next = node.position + (node.position - node.previousPosition) * damping +
								acceleration * m_halfStepSquared;
			node.previousPosition = node.position;
			node.position = next;
		}
		if (helper)
			helper->EnforceNodeConstraints(nodes, nodeCount);
	}
	m_ticksDone = target;
	const float fraction =
		static_cast<float>((m_accumulatedTime - (static_cast<double>(target) * m_timeStep - m_timeStep)) / m_timeStep);
	for (int i = 0; i < nodeCount; ++i)
		nodes[i].drawPosition =
			nodes[i].previousPosition + (nodes[i].position - nodes[i].previousPosition) * fraction;
}
