// Networking of the base entity: change marks and the network class. Send
// tables and the transmit rules arrive with entity networking.
#include "server/entity/baseentity.h"

void CBaseEntity::NetworkStateChanged() { m_Network.NetworkStateChanged(); }

ServerClass* CBaseEntity::GetServerClass() { return nullptr; }

const char* CBaseEntity::GetNetworkClassName() { return "CBaseEntity"; }

bool CBaseEntity::NetworkClassDeclared() { return false; }

int CBaseEntity::UpdateTransmitState() { return 0; }

void CBaseEntity::SetModelIndex(int index)
{
	if (index == m_nModelIndex)
		return;
	m_nModelIndex = index;
	NetworkStateChanged();
	UpdateTransmitState();
}
