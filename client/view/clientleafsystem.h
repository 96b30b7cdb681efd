#pragma once
// The leaf system's handles: every renderable the client would draw holds one
// while it is in the system. The system only hands out handles, keeps each
// one's render group and marks, and finds every renderable in the potentially
// visible set.
// Stand-in: waits for IClientLeafSystemEngine.
#include "brodel1/containers/utllinkedlist.h"
#include "shared/entry/gamesystem.h"

class IClientRenderable;

typedef unsigned short ClientRenderHandle_t;
constexpr ClientRenderHandle_t INVALID_CLIENT_RENDER_HANDLE = 0xFFFF;

enum RenderGroup_t
{
	RENDER_GROUP_OPAQUE_ENTITY = 0,
	RENDER_GROUP_TRANSLUCENT_ENTITY = 1,
	RENDER_GROUP_TWOPASS = 2, // drawn both with the opaque and the blended renderables
	RENDER_GROUP_VIEW_MODEL = 3,
	RENDER_GROUP_OTHER = 5,
};

class CClientLeafSystem final : public CBaseGameSystem
{
public:
	CClientLeafSystem() = default;
	// Entities and effects that outlive the system at library unload find nothing left to leave.
	~CClientLeafSystem() override { s_bDestroyed = true; }
	static bool IsDestroyed() { return s_bDestroyed; }
	CClientLeafSystem(const CClientLeafSystem&) = delete;
	CClientLeafSystem& operator=(const CClientLeafSystem&) = delete;
	// Writes the new handle into the renderable's RenderHandle.
	void CreateRenderable(IClientRenderable* renderable, RenderGroup_t group);
	void DestroyRenderable(ClientRenderHandle_t handle);
	void ChangeRenderGroup(ClientRenderHandle_t handle, RenderGroup_t group);
	void MarkRenderableDirty(ClientRenderHandle_t handle);
	bool TestRenderableInPVS(IClientRenderable* renderable) const { return renderable != nullptr; }
	int Count() const { return m_renderables.Count(); }
	RenderGroup_t Group(ClientRenderHandle_t handle) const { return m_renderables[handle].group; }
	bool IsDirty(ClientRenderHandle_t handle) const { return m_renderables[handle].dirty; }
	template <typename F> void ForEachRenderable(F&& f) const
	{
		for (ClientRenderHandle_t i = m_renderables.Head(); m_renderables.IsValidIndex(i); i = m_renderables.Next(i))
			f(m_renderables[i].renderable);
	}

private:
	struct Renderable
	{
		IClientRenderable* renderable;
		RenderGroup_t group;
		bool dirty;
	};
	CUtlLinkedList<Renderable, ClientRenderHandle_t> m_renderables;
	static inline bool s_bDestroyed = false;
};

// Null once the system is gone at library unload.
CClientLeafSystem* ClientLeafSystem();
