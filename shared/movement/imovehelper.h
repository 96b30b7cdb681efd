#pragma once
// What the movement code asks of its library while it moves a player: the
// entities it ran into (touched after the move), sounds, fall damage, the
// player's animation and the surface data. Each library has its own helper.
#include "brodel1/math/collision.h"
#include "brodel1/math/vector.h"
#include "platform/engine/handle_base.h"

class IPhysicsSurfaceTable;

class IMoveHelper
{
public:
	virtual const char* GetName(const CHandleBase& handle) const = 0;
	virtual void ResetTouchList() = 0;
	virtual bool AddToTouched(const TraceResult& trace, const Vector& velocity) = 0;
	virtual void ProcessImpacts() = 0;
	virtual void PrintOnConsoleLine(int line, const char* format, ...) = 0;
	virtual void StartSound(const Vector& origin, const char* soundName) = 0;
	virtual void StartSound(const Vector& origin, int channel, const char* sample, float volume, int soundLevel,
							int flags, int pitch) = 0;
	virtual void PlayEvent(int, int, int, int, int, int, int, int, int, int, int) {}
	virtual bool PlayerFallingDamage() = 0;
	virtual void PlayerSetAnimation(int animation) = 0;
	virtual IPhysicsSurfaceTable* GetSurfaceProps() = 0;
	virtual bool IsWorldEntity(const CHandleBase& handle) = 0;

protected:
	virtual ~IMoveHelper() = default;
};

// The helper the movement code talks to, in the library it runs in.
IMoveHelper* MoveHelper();
