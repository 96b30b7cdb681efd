#pragma once
// The golf minigame's ball as the client sees it: a physics prop that says
// whether it has come to rest.
#include "client/physics/c_physicsprop.h"

class CQVGolfBall : public C_PhysicsProp
{
public:
	QV_CLIENT_CLASS();
	CQVGolfBall() = default;
	bool IsAsleep() const { return m_ballIsAsleep; }

	bool m_ballIsAsleep = false;
};
