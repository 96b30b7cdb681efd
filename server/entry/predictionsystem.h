#pragma once
// The systems that send effects to clients (temporary entities, effects, the
// recipient filters). While an entity that a player's client predicts is
// simulated, they hold back what that player has already shown itself.
class CBaseEntity;

class IPredictionSystem
{
public:
	IPredictionSystem();
	virtual ~IPredictionSystem();
	IPredictionSystem(const IPredictionSystem&) = delete;
	IPredictionSystem& operator=(const IPredictionSystem&) = delete;

	// None while suppression is disabled.
	CBaseEntity* GetSuppressHost() const { return m_nStatusPushed > 0 ? nullptr : m_pSuppressHost; }
	// This system alone, whatever the suppression depth: for code that lifts the
	// suppression around one call and puts it back.
	CBaseEntity* GetRawSuppressHost() const { return m_pSuppressHost; }
	void SetSuppressHost(CBaseEntity* player) { m_pSuppressHost = player; }
	// Every system holds back events for the player (null: for nobody).
	static void SuppressHostEvents(CBaseEntity* player);
	// On every system: suppression off until the matching pop.
	static void Push();
	static void Pop();

private:
	IPredictionSystem* m_pNextSystem = nullptr;
	CBaseEntity* m_pSuppressHost = nullptr;
	int m_nStatusPushed = 0;
	static IPredictionSystem* s_pFirstSystem;
};
