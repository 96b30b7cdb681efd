#pragma once
// The server's entity class under the name the shared effect code uses, and
// what a server prediction system holds: the player whose own commands are
// running, whose client has already shown their effects. A push lifts that
// suppression until its pop.
class CBaseEntity;
using CPredictionHost = CBaseEntity;

class CPredictionSystemState
{
public:
	// None while suppression is lifted.
	CPredictionHost* GetSuppressHost() const { return m_nStatusPushed > 0 ? nullptr : m_pSuppressHost; }
	// This system alone, whatever the push depth: for code that lifts the
	// suppression around one call and puts it back.
	CPredictionHost* GetRawSuppressHost() const { return m_pSuppressHost; }
	void SetSuppressHost(CPredictionHost* player) { m_pSuppressHost = player; }

protected:
	CPredictionHost* m_pSuppressHost = nullptr;
	int m_nStatusPushed = 0;
};
