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

ClientShadowHandle_t CClientShadowMgrStandIn::CreateFlashlight(const FlashlightState& state)
{
	size_t slot = 0;
	while (slot < m_flashlights.size() && m_flashlights[slot].live)
		++slot;
	if (slot >= CLIENTSHADOW_INVALID_HANDLE)
		return CLIENTSHADOW_INVALID_HANDLE;
	if (slot == m_flashlights.size())
		m_flashlights.emplace_back();
	Flashlight& light = m_flashlights[slot];
	light = Flashlight();
	light.state = state;
	light.live = true;
	// A new flashlight is projected at once.
	light.projections = 1;
	return static_cast<ClientShadowHandle_t>(slot);
}

void CClientShadowMgrStandIn::UpdateFlashlightState(ClientShadowHandle_t handle, const FlashlightState& state)
{
	if (handle < m_flashlights.size() && m_flashlights[handle].live)
		m_flashlights[handle].state = state;
}

void CClientShadowMgrStandIn::DestroyFlashlight(ClientShadowHandle_t handle)
{
	if (handle < m_flashlights.size())
		m_flashlights[handle].live = false;
}

void CClientShadowMgrStandIn::UpdateProjectedTexture(ClientShadowHandle_t handle, bool)
{
	if (handle < m_flashlights.size() && m_flashlights[handle].live)
		++m_flashlights[handle].projections;
}

const CClientShadowMgrStandIn::Flashlight* CClientShadowMgrStandIn::FindFlashlight(ClientShadowHandle_t handle) const
{
	return handle < m_flashlights.size() && m_flashlights[handle].live ? &m_flashlights[handle] : nullptr;
}

int CClientShadowMgrStandIn::LiveFlashlights() const
{
	int count = 0;
	for (const Flashlight& light : m_flashlights)
		count += light.live ? 1 : 0;
	return count;
}

CClientShadowMgrStandIn& ClientShadowMgrStandIn()
{
	// Never destroyed: entities still alive when the process exits release their shadows from the
	// entity list's destructor, which may run after any function-local static made later than it.
	static CClientShadowMgrStandIn* const manager = new CClientShadowMgrStandIn;
	return *manager;
}
