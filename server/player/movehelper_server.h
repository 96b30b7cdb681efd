#pragma once
// The server's move helper: what the movement code asks of the server while it
// moves a player.
#include <vector>

#include "server/entity/ehandle.h"
#include "shared/movement/imovehelper.h"

class CBaseEntity;
class CBasePlayer;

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

	const char* GetName(const CHandleBase& handle) const override;
	void ResetTouchList() override { m_TouchList.clear(); }
	bool AddToTouched(const TraceResult& trace, const Vector& velocity) override;
	void ProcessImpacts() override;
	void PrintOnConsoleLine(int line, const char* format, ...) override;
	void StartSound(const Vector& origin, const char* soundName) override;
	void StartSound(const Vector& origin, int channel, const char* sample, float volume, int soundLevel, int flags,
					int pitch) override;
	bool PlayerFallingDamage() override;
	void PlayerSetAnimation(int animation) override;
	IPhysicsSurfaceTable* GetSurfaceProps() override;
	bool IsWorldEntity(const CHandleBase& handle) override;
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
