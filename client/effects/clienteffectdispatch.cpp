#include "client/effects/clienteffectdispatch.h"

#include <strings.h>

#include "client/effects/c_effect_data.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/networkstringtable.h"

// Constant-initialised: entries of any file may register before this one's turn.
ClientEffectEntry* g_ClientEffectList = nullptr;

ClientEffectEntry::ClientEffectEntry(const char* name, ClientEffectCallback callback)
	: m_pEffectName(name), m_pFunction(callback), m_pNext(g_ClientEffectList)
{
	g_ClientEffectList = this;
}

void DispatchEffectToCallback(const char* name, const CEffectData& data)
{
	for (ClientEffectEntry* entry = g_ClientEffectList; name && entry; entry = entry->m_pNext)
	{
		if (strcasecmp(entry->m_pEffectName, name) == 0)
		{
			entry->m_pFunction(data);
			return;
		}
	}
	DevMsg("DispatchEffect: effect '%s' not found on client\n", name ? name : "");
}

namespace
{
C_TEEffectDispatch g_TEEffectDispatch;
} // namespace

C_TEEffectDispatch& TEEffectDispatch() { return g_TEEffectDispatch; }

QV_TEMP_ENTITY_CLASS_IMPL(C_TEEffectDispatch, DT_TEEffectDispatch, CTEEffectDispatch, g_TEEffectDispatch)
RECV_TABLE_BEGIN(C_TEEffectDispatch, DT_TEEffectDispatch)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)),
	RecvPropDataTable(RECV_MEMBER_TABLE(m_EffectData), 0, &REFERENCE_RECV_TABLE(DT_EffectData)),
RECV_TABLE_END()

void C_TEEffectDispatch::PostDataUpdate(DataUpdateType_t)
{
	// The index comes from the network: one the table does not hold names nothing.
	INetworkStringTable* table = g_pStringTableEffectDispatch;
	const int index = m_EffectData.m_iEffectName;
	if (!table || index < 0 || index >= table->GetNumStrings())
		return;
	const char* name = table->GetString(index);
	if (name && name[0])
		DispatchEffectToCallback(name, m_EffectData);
}
