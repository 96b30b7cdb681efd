#include "client/view/clientshadowmgr.h"

#include <cstddef>

ShadowId CClientShadowMgrStandIn::CreateShadow(CHandleBase entity, int flags)
{
	size_t slot = 0;
	while (slot < m_shadows.size() && m_shadows[slot].live)
		++slot;
	if (slot >= SHADOW_HANDLE_INVALID)
		return SHADOW_HANDLE_INVALID;
	if (slot == m_shadows.size())
		m_shadows.emplace_back();
	Shadow& shadow = m_shadows[slot];
	shadow = Shadow();
	shadow.entity = entity;
	shadow.flags = flags;
	shadow.live = true;
	return static_cast<ShadowId>(slot);
}

void CClientShadowMgrStandIn::DestroyShadow(ShadowId id)
{
	if (id < m_shadows.size())
		m_shadows[id].live = false;
}

void CClientShadowMgrStandIn::SetShadowFalloffBias(ShadowId id, uint8_t bias)
{
	if (id < m_shadows.size() && m_shadows[id].live)
		m_shadows[id].falloffBias = bias;
}

const CClientShadowMgrStandIn::Shadow* CClientShadowMgrStandIn::Find(ShadowId id) const
{
	return id < m_shadows.size() && m_shadows[id].live ? &m_shadows[id] : nullptr;
}

int CClientShadowMgrStandIn::LiveCount() const
{
	int count = 0;
	for (const Shadow& shadow : m_shadows)
		count += shadow.live ? 1 : 0;
	return count;
}

CClientShadowMgrStandIn& ClientShadowMgrStandIn()
{
	static CClientShadowMgrStandIn manager;
	return manager;
}
