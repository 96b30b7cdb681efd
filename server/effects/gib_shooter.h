#pragma once
// What a helicopter's rotor wash asks of the shooters it pushes.
#include "brodel1/math/vector.h"

class CBaseEntity;

class IRotorWashShooter
{
public:
	// A push of the wash that started at washStartTime: the gib thrown, or null.
	virtual CBaseEntity* OnRotorWash(float washStartTime, const Vector& force) = 0;

protected:
	~IRotorWashShooter() = default;
};

// The entity's rotor-wash side when it is an "env_rotorshooter", else null.
IRotorWashShooter* ToRotorWashShooter(CBaseEntity* entity);
