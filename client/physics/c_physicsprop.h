#pragma once
// The client side of a physics prop: a model the server simulates.
#include "client/animation/c_baseanimating.h"

// Stand-in: waits for C_BreakableProp.
class C_PhysicsProp : public C_BaseAnimating
{
public:
	QV_CLIENT_CLASS();
	C_PhysicsProp() = default;

	bool m_bAwake = false;
};
