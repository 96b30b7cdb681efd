#pragma once
// What the movement code asks of the server while it moves a player: the
// entities it ran into (touched after the move), sounds, fall damage, the
// player's animation and the surface data.
#include <vector>

#include "brodel1/math/collision.h"
#include "brodel1/math/vector.h"
#include "server/entity/ehandle.h"

class CBaseEntity;
class CBasePlayer;
class IPhysicsSurfaceProps;

class IMoveHelper
{
public:
	virtual const char* GetName(const EHANDLE& handle) const = 0;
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
	virtual IPhysicsSurfaceProps* GetSurfaceProps() = 0;
	virtual bool IsWorldEntity(const EHANDLE& handle) = 0;

protected:
	virtual ~IMoveHelper() = default;
};

class IMoveHelperServer : public IMoveHelper
{
public:
	virtual void SetHost(CBasePlayer* host) = 0;
};

class CMoveHelperServer final : public IMoveHelperServer
{
public:
	CMoveHelperServer();
	~CMoveHelperServer() override;

	const char* GetName(const EHANDLE& handle) const override;
	void ResetTouchList() override { m_TouchList.clear(); }
	bool AddToTouched(const TraceResult& trace, const Vector& velocity) override;
	void ProcessImpacts() override;
	void PrintOnConsoleLine(int line, const char* format, ...) override;
	void StartSound(const Vector& origin, const char* soundName) override;
	void StartSound(const Vector& origin, int channel, const char* sample, float volume, int soundLevel, int flags,
					int pitch) override;
	bool PlayerFallingDamage() override;
	void PlayerSetAnimation(int animation) override;
	IPhysicsSurfaceProps* GetSurfaceProps() override;
	bool IsWorldEntity(const EHANDLE& handle) override;
	void SetHost(CBasePlayer* host) override;

	CBasePlayer* GetHost() const { return m_pHost; }
	int TouchCount() const { return static_cast<int>(m_TouchList.size()); }

private:
	struct Touch
	{
		Vector velocity;
		TraceResult trace;
	};
	CBasePlayer* m_pHost = nullptr;
	std::vector<Touch> m_TouchList;
};

// The server's one helper, made on first use.
IMoveHelperServer* MoveHelperServer();
// The helper the movement code talks to: the server's once it exists.
IMoveHelper* MoveHelper();
