#pragma once
// The systems that send or show effects (temporary entities, effects, the
// recipient filters). While a player's own commands, or an entity that a
// player's client predicts, are run, they hold back what that player's client
// has already shown itself. Each library names its entity class in
// effects_binding.h.
#include "effects_binding.h"

class IPredictionSystem
{
public:
	IPredictionSystem();
	virtual ~IPredictionSystem();
	IPredictionSystem(const IPredictionSystem&) = delete;
	IPredictionSystem& operator=(const IPredictionSystem&) = delete;

	// None while suppression is disabled.
	CPredictionHost* GetSuppressHost() const { return m_nStatusPushed > 0 ? nullptr : m_pSuppressHost; }
	// This system alone, whatever the suppression depth: for code that lifts the
	// suppression around one call and puts it back.
	CPredictionHost* GetRawSuppressHost() const { return m_pSuppressHost; }
	void SetSuppressHost(CPredictionHost* player) { m_pSuppressHost = player; }
	// Every system holds back events for the player (null: for nobody).
	static void SuppressHostEvents(CPredictionHost* player);
	// On every system: suppression off until the matching pop.
	static void Push();
	static void Pop();

private:
	IPredictionSystem* m_pNextSystem = nullptr;
	CPredictionHost* m_pSuppressHost = nullptr;
	int m_nStatusPushed = 0;
	static IPredictionSystem* s_pFirstSystem;
};
