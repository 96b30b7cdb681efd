// The server library defines this constructor, which the client's code names; the client
// benchmarks that list this file link no server and make no networked class of their own.
#include "platform/engine/dt_send.h"

ServerClass::ServerClass(const char* networkName, SendTable* table)
	: m_pNetworkName(networkName), m_pTable(table), m_pNext(nullptr), m_ClassID(0), m_InstanceBaselineIndex(0)
{
}
