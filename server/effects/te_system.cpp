/*
 * Drops the suppress host from a recipient filter unless the filter ignores the prediction cull,
 * then tells the caller whether to send: no host means yes, even for an empty filter.
 */
#include "server/effects/temp_entities.h"

#include "server/entry/recipientfilter.h"

namespace
{
CTempEntsSystem g_TempEntsSystem;
} // namespace

CTempEntsSystem* g_pTempEntsSystem = &g_TempEntsSystem;

bool FilterOutPredictingHost(IRecipientFilter& filter, CBaseEntity* host)
{
	if (!host)
		return true;
	CRecipientFilter& recipients = static_cast<CRecipientFilter&>(filter);
	if (!recipients.IgnorePredictionCull())
		recipients.RemoveRecipient(host);
	return recipients.GetRecipientCount() > 0;
}

bool CTempEntsSystem::FilterOutPredictingPlayer(IRecipientFilter& filter)
{
	return FilterOutPredictingHost(filter, GetSuppressHost());
}
