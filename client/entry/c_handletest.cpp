// A diagnostic entity that shows entity handles surviving networking: each
// update prints its flag and the entity its handle resolves to.
#include <cinttypes>
#include <cstdint>

#include "client/entry/c_baseentity.h"
#include "platform/brodel0/dbg.h"

class C_HandleTest final : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_HandleTest);

	const char* GetNetworkClassName() const override { return "C_HandleTest"; }

	// Replaces the base's hook: no shadow update and no visibility refresh.
	void OnDataChanged(DataUpdateKind) override
	{
		// The text carries its own "0x", which %p writes here too: the address goes as bare hex digits.
		Msg("m_bSendHandle: %d, m_Handle.Get: 0x%016" PRIxPTR "\n", m_bSendHandle,
			reinterpret_cast<uintptr_t>(ClientEntityFromHandle(m_Handle)));
	}

	CHandleBase m_Handle; // none until the server says otherwise
	uint8_t m_bSendHandle = 0;
};

EXTERN_RECV_TABLE(DT_BaseEntity);

QV_CLIENT_CLASS_IMPL(C_HandleTest, DT_HandleTest, CHandleTest);
RECV_TABLE_BEGIN(C_HandleTest, DT_HandleTest)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropInt(RECV_MEMBER(m_Handle), 0, RecvProxy_IntToEHandle), RecvPropInt(RECV_MEMBER(m_bSendHandle)), RECV_TABLE_END()
