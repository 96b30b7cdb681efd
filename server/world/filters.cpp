// The filter family: by name, class, team and damage type, and the filter
// that combines up to five others.
#include "server/world/filters.h"

#include "platform/brodel0/dbg.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/entitylist.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/player/player.h"

namespace
{
// Marks a filter as answering for as long as it lives.
class CAskingScope
{
public:
	// A count and not a flag: when the same filter is asked again inside an ask, the end of the
	// inner scope leaves the outer mark standing.
	explicit CAskingScope(int& counter) : m_counter(counter) { ++m_counter; }
	~CAskingScope() { --m_counter; }
	// A copy would count down a second time for one count up.
	CAskingScope(const CAskingScope&) = delete;
	CAskingScope& operator=(const CAskingScope&) = delete;

private:
	// Held by reference, so the filter must outlive the scope.
	int& m_counter;
};
} // namespace

// m_nAsking is not in the table: it describes calls in progress, which a save has no use for.
DATA_BEGIN(CBaseFilter)
DATA_KEYFIELD(m_bNegated, FIELD_BOOLEAN, "Negated")
DATA_INPUTFUNC(FIELD_INPUT, "TestActivator", InputTestActivator)
DATA_OUTPUT(m_OnPass, "OnPass")
DATA_OUTPUT(m_OnFail, "OnFail")
DATA_END()

QV_ENTITY_FACTORY(filter_base, CBaseFilter);

// The negation comes after the subclass has answered, so it also turns round a refusal for a null
// entity: a negated filter_activator_name passes null.
bool CBaseFilter::PassesFilter(CBaseEntity* entity)
{
	CAskingScope asking(m_nAsking);
	bool passes = PassesFilterImpl(entity);
	return m_bNegated ? !passes : passes;
}

bool CBaseFilter::PassesDamageFilter(const CTakeDamageInfo& info)
{
	CAskingScope asking(m_nAsking);
	bool passes = PassesDamageFilterImpl(info);
	return m_bNegated ? !passes : passes;
}

// Without an override, damage is judged by its attacker. This asks PassesFilterImpl and not
// PassesFilter, as PassesDamageFilter already negates and a second negation would cancel the
// first.
bool CBaseFilter::PassesDamageFilterImpl(const CTakeDamageInfo& info) { return PassesFilterImpl(info.GetAttacker()); }

// Fires exactly one of the two outputs and hands the activator on; it may be null, which the
// filter itself has to cope with.
void CBaseFilter::InputTestActivator(InputData& data)
{
	if (PassesFilter(data.pActivator))
		m_OnPass.FireOutput(data.pActivator, this);
	else
		m_OnFail.FireOutput(data.pActivator, this);
}

// --- filter_multi -------------------------------------------------------------------------

class CFilterMultiple : public CBaseFilter
{
public:
	QV_CLASS(CFilterMultiple, CBaseFilter);
	DATA_DECLARE();

	// The data table below names each slot by hand, so a larger limit needs more "FilterNN" rows
	// too.
	static const int kMaxFilters = 5;

	void Activate() override
	{
		BaseClass::Activate();
		for (int i = 0; i < kMaxFilters; ++i)
		{
			// Cleared first, so a second Activate leaves no stale handle behind where a name no
			// longer resolves.
			m_hFilter[i].Term();
			if (!m_iFilterName[i])
				continue;
			// Takes the first entity of that name. If it is not a filter, a later one sharing the
			// name is not tried.
			CBaseEntity* found = gEntList.FindEntityByName(nullptr, m_iFilterName[i]);
			// Only a filter can be asked as one; anything else stays unresolved.
			if (found && !dynamic_cast<CBaseFilter*>(found))
			{
				DevWarning("filter_multi %s: %s is not a filter; it is ignored\n", GetDebugName(),
						   STRING(m_iFilterName[i]));
				continue;
			}
			m_hFilter[i] = found;
		}
	}

protected:
	bool PassesFilterImpl(CBaseEntity* entity) override
	{
		// Goes through PassesFilter, so each sub-filter applies its own "Negated" and is marked as
		// being asked.
		return Combine([entity](CBaseFilter* filter) { return filter->PassesFilter(entity); });
	}

	bool PassesDamageFilterImpl(const CTakeDamageInfo& info) override
	{
		// Sub-filters get the whole damage record, so a filter_damage_type works inside a
		// filter_multi.
		return Combine([&info](CBaseFilter* filter) { return filter->PassesDamageFilter(info); });
	}

private:
	// "And" (type 0): every resolving sub-filter must pass, true when none
	// resolves. "Or": the first passing one decides, false when none does.
	template <class Ask> bool Combine(const Ask& ask)
	{
		// Doubles as the answer when the loop runs out: true for "and", where nothing failed, and
		// false for "or", where nothing passed. Any type other than 0 is an "or".
		bool all = m_nFilterType == 0;
		for (int i = 0; i < kMaxFilters; ++i)
		{
			// The unchecked cast relies on Activate, which stores nothing but filters. A
			// sub-filter removed since then reads as null and is skipped.
			CBaseFilter* filter = static_cast<CBaseFilter*>(m_hFilter[i].Get());
			if (!filter)
				continue;
			// A filter that is already answering would ask itself again without
			// end (a filter naming itself, or a ring of them): unresolved.
			if (filter->IsBeingAsked())
			{
				// Warned once per filter_multi, as a loop would otherwise log on every ask. If A
				// names B and B names A, asking A makes B skip A; an "and" B with no other
				// sub-filter then passes.
				if (!m_bWarnedLoop)
				{
					DevWarning("filter_multi %s: %s loops back to a filter being asked; it is ignored\n",
							   GetDebugName(), STRING(m_iFilterName[i]));
					m_bWarnedLoop = true;
				}
				continue;
			}
			bool passes = ask(filter);
			if (all && !passes)
				return false;
			if (!all && passes)
				return true;
		}
		return all;
	}

	int m_nFilterType = 0;
	string_t m_iFilterName[kMaxFilters];
	EHANDLE m_hFilter[kMaxFilters];
	bool m_bWarnedLoop = false;
};

DATA_BEGIN(CFilterMultiple)
DATA_KEYFIELD(m_nFilterType, FIELD_INTEGER, "FilterType")
DATA_KEYFIELD(m_iFilterName[0], FIELD_STRING, "Filter01")
DATA_KEYFIELD(m_iFilterName[1], FIELD_STRING, "Filter02")
DATA_KEYFIELD(m_iFilterName[2], FIELD_STRING, "Filter03")
DATA_KEYFIELD(m_iFilterName[3], FIELD_STRING, "Filter04")
DATA_KEYFIELD(m_iFilterName[4], FIELD_STRING, "Filter05")
DATA_ARRAY(m_hFilter, FIELD_EHANDLE, CFilterMultiple::kMaxFilters)
DATA_END()

QV_ENTITY_FACTORY(filter_multi, CFilterMultiple);

// --- by name, class, team and damage type -----------------------------------------------------

class CFilterName : public CBaseFilter
{
public:
	QV_CLASS(CFilterName, CBaseFilter);
	DATA_DECLARE();

protected:
	bool PassesFilterImpl(CBaseEntity* entity) override
	{
		if (!entity)
			return false;
		// Players in vehicles do not count.
		if (Q_strcasecmp(STRING(m_iFilterName), "!player") == 0)
		{
			// Anything but a player fails here, and so does a player in a vehicle; with "Negated"
			// set, both pass.
			auto* player = entity->IsPlayer() ? dynamic_cast<CBasePlayer*>(entity) : nullptr;
			return player && !player->GetVehicleEntity();
		}
		// The cheap comparison of the two strings comes first; NameMatches is asked when they
		// differ.
		return entity->GetEntityName() == m_iFilterName || entity->NameMatches(STRING(m_iFilterName));
	}

private:
	string_t m_iFilterName;
};

DATA_BEGIN(CFilterName)
DATA_KEYFIELD(m_iFilterName, FIELD_STRING, "filtername")
DATA_END()

QV_ENTITY_FACTORY(filter_activator_name, CFilterName);

class CFilterClass : public CBaseFilter
{
public:
	QV_CLASS(CFilterClass, CBaseFilter);
	DATA_DECLARE();

protected:
	bool PassesFilterImpl(CBaseEntity* entity) override
	{
		// A null entity fails before its class is read.
		return entity && (entity->m_iClassname == m_iFilterClass || entity->ClassMatches(STRING(m_iFilterClass)));
	}

private:
	string_t m_iFilterClass;
};

DATA_BEGIN(CFilterClass)
DATA_KEYFIELD(m_iFilterClass, FIELD_STRING, "filterclass")
DATA_END()

QV_ENTITY_FACTORY(filter_activator_class, CFilterClass);

class FilterTeam : public CBaseFilter
{
public:
	QV_CLASS(FilterTeam, CBaseFilter);
	DATA_DECLARE();

protected:
	bool PassesFilterImpl(CBaseEntity* entity) override { return entity && entity->GetTeamNumber() == m_iFilterTeam; }

private:
	// Without the key, the filter passes entities on team 0.
	int m_iFilterTeam = 0;
};

DATA_BEGIN(FilterTeam)
DATA_KEYFIELD(m_iFilterTeam, FIELD_INTEGER, "filterteam")
DATA_END()

QV_ENTITY_FACTORY(filter_activator_team, FilterTeam);

class FilterDamageType : public CBaseFilter
{
public:
	QV_CLASS(FilterDamageType, CBaseFilter);
	DATA_DECLARE();

protected:
	// All bits the same, not a test of one bit.
	bool PassesDamageFilterImpl(const CTakeDamageInfo& info) override { return info.GetDamageType() == m_iDamageType; }

private:
	// Compared whole: with 2 here, damage of type 2 passes and 2 | 64 = 66 does not.
	// PassesFilterImpl is not overridden, so questions about an entity get the base class's
	// answer.
	int m_iDamageType = 0;
};

DATA_BEGIN(FilterDamageType)
DATA_KEYFIELD(m_iDamageType, FIELD_INTEGER, "damagetype")
DATA_END()

QV_ENTITY_FACTORY(filter_damage_type, FilterDamageType);
