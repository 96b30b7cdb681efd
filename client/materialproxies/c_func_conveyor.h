#pragma once
// A conveyor belt on the client: it only carries the belt's speed, which the
// "ConveyorScroll" proxy turns into a scrolling texture.
#include "client/entry/c_baseentity.h"

class C_FuncConveyor : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_FuncConveyor() = default;

	float GetConveyorSpeed() const { return m_flConveyorSpeed; }

	float m_flConveyorSpeed = 0.0f;
};
