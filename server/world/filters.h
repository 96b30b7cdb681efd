#pragma once
// Entity filters: logical entities that answer whether an entity, or a hit,
// passes. Triggers, clips and damage filters ask them by name when they act.
#include "server/entity/pointentity.h"

class CTakeDamageInfo;

class CBaseFilter : public CLogicalEntity
{
public:
	QV_CLASS(CBaseFilter, CLogicalEntity);
	DATA_DECLARE();

	// Each answer is inverted when the filter is negated.
	bool PassesFilter(CBaseEntity* entity);
	bool PassesDamageFilter(const CTakeDamageInfo& info) override;
	// True while the filter is answering, so a filter asked again on the way is noticed.
	bool IsBeingAsked() const { return m_nAsking > 0; }

	void InputTestActivator(InputData& data);

	bool m_bNegated = false;
	COutputEvent m_OnPass;
	COutputEvent m_OnFail;

protected:
	// The answers before negation: every entity passes; a hit passes when its attacker does.
	virtual bool PassesFilterImpl(CBaseEntity* entity) { return true; }
	virtual bool PassesDamageFilterImpl(const CTakeDamageInfo& info);

private:
	int m_nAsking = 0;
};
