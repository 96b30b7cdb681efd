#pragma once
// The systems that send effects to clients (temporary entities, effects).
// While an entity that a player's client predicts is simulated, they hold
// back what that player has already shown itself. None exist until the
// effect systems arrive; the list is then walked as it is now.
class CBaseEntity;

class IPredictionSystem
{
public:
	IPredictionSystem();
	virtual ~IPredictionSystem();
	IPredictionSystem(const IPredictionSystem&) = delete;
	IPredictionSystem& operator=(const IPredictionSystem&) = delete;

	CBaseEntity* GetSuppressHost() const { return m_pSuppressHost; }
	// Every system holds back events for the player (null: for nobody).
	static void SuppressHostEvents(CBaseEntity* player);

private:
	IPredictionSystem* m_pNextSystem = nullptr;
	CBaseEntity* m_pSuppressHost = nullptr;
	static IPredictionSystem* s_pFirstSystem;
};
