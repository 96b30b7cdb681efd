#pragma once
// The server's move helper: what the movement code asks of the server while it
// moves a player.
#include <vector>

#include "server/entity/ehandle.h"
#include "shared/movement/imovehelper.h"
#include "shared/movement/movehelper_shared.h"

class CBaseEntity;
class CBasePlayer;

class IMoveHelperServer : public IMoveHelper
{
public:
	virtual void SetHost(CBasePlayer* host) = 0;
};

class CMoveHelperServer final : public CMoveHelperShared<IMoveHelperServer, CMoveHelperServer>
{
public:
	// Its touch list has room for 128 touches at first.
	CMoveHelperServer();

	const char* GetName(const CHandleBase& handle) const override;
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

private:
	CBasePlayer* m_pHost = nullptr;
};

// The server's one helper, made on first use.
inline IMoveHelperServer* MoveHelperServer() { return CMoveHelperServer::TheHelper(); }
