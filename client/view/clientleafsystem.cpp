#include "client/view/clientleafsystem.h"

#include "platform/engine/iclientnetworkable.h"

void CClientLeafSystem::CreateRenderable(IClientRenderable* renderable, RenderGroup_t group)
{
	renderable->RenderHandle() = m_renderables.AddToTail(Renderable{renderable, group, true});
}

void CClientLeafSystem::DestroyRenderable(ClientRenderHandle_t handle)
{
	if (m_renderables.IsValidIndex(handle))
		m_renderables.Remove(handle);
}

void CClientLeafSystem::ChangeRenderGroup(ClientRenderHandle_t handle, RenderGroup_t group)
{
	if (m_renderables.IsValidIndex(handle))
		m_renderables[handle].group = group;
}

void CClientLeafSystem::MarkRenderableDirty(ClientRenderHandle_t handle)
{
	if (m_renderables.IsValidIndex(handle))
		m_renderables[handle].dirty = true;
}
