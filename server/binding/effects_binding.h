#pragma once
// The server's entity class under the name the shared effect code uses, and
// what a server prediction system holds: the player whose own commands are
// running, whose client has already shown their effects. A push lifts that
// suppression until its pop.
class CBaseEntity;
using CPredictionHost = CBaseEntity;

class IEffects;
extern IEffects* g_pEffectsInterface;
// The library's effects interface, as shared code asks it.
inline IEffects* EffectsInterface() { return g_pEffectsInterface; }

class IPredictionSystem;

class CPredictionSystemState
{
public:
	// None while suppression is lifted.
	CPredictionHost* GetSuppressHost() const { return m_nStatusPushed > 0 ? nullptr : m_pPredictingHost; }
	void SetSuppressHost(CPredictionHost* player) { m_pPredictingHost = player; }

protected:
	// The link to the next system of the library's list.
	IPredictionSystem*& NextSystemLink() { return m_pNextInList; }

	IPredictionSystem* m_pNextInList = nullptr;
	CPredictionHost* m_pPredictingHost = nullptr;
	int m_nStatusPushed = 0;
};
