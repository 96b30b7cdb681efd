#pragma once
// The client's entity class under the name the shared effect code uses, and
// what a client prediction system holds. On the client a push means the
// opposite of the server's: while anything is pushed, effects stay quiet; so
// does every effect of a command the prediction runs again.
#include "platform/engine/irecipientfilter.h"

class C_BaseEntity;
using CPredictionHost = C_BaseEntity;
class IPredictionSystem;

class IEffects;
extern IEffects* g_pEffects;
// The library's effects interface, as shared code asks it.
inline IEffects* EffectsInterface() { return g_pEffects; }

class CPredictionSystemState
{
public:
	bool IsSuppressionPushed() const { return m_nStatusPushed > 0; }
	bool CanPredict() const { return !IsSuppressionPushed() && !m_bSuppressEvent; }
	// An effect for nobody is as quiet as a suppressed one.
	bool SuppressTempEnt(const IRecipientFilter& filter) const
	{
		return IsSuppressionPushed() || m_bSuppressEvent || filter.GetRecipientCount() == 0;
	}
	bool IsSuppressEvent() const { return m_bSuppressEvent; }
	void SetSuppressEvent(bool suppress) { m_bSuppressEvent = suppress; }
	CPredictionHost* GetSuppressHost() const { return m_pSuppressHost; }
	void SetSuppressHost(CPredictionHost* player) { m_pSuppressHost = player; }

protected:
	// The link to the next system of the library's list.
	IPredictionSystem*& NextSystemLink() { return m_pNextSystem; }

	IPredictionSystem* m_pNextSystem = nullptr;
	bool m_bSuppressEvent = false;
	CPredictionHost* m_pSuppressHost = nullptr;
	int m_nStatusPushed = 0;
};
