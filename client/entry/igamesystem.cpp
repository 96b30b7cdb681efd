/*
 * Keeps the ordered list of game systems and runs their hooks over it, forwards for set-up and
 * backwards for shutdown, so that later systems are taken down first. Auto systems built early
 * wait on a linked list until InitAllSystems moves them in behind those added by hand. The list
 * does not own its systems; a destroyed one removes itself.
 */
#include "client/entry/igamesystem.h"

#include <cstring>

#include "brodel1/containers/utlvector.h"
#include "client/entry/engine_interfaces.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/iengine_cache.h"

namespace
{
// Made on first use and freed with the last system: systems leave the list in
// their destructors at library unload, possibly after a static list would have gone.
CUtlVector<IGameSystem*>* g_pSystems = nullptr;

CUtlVector<IGameSystem*>& Systems()
{
	if (!g_pSystems)
		g_pSystems = new CUtlVector<IGameSystem*>();
	return *g_pSystems;
}

CAutoGameSystem* g_pPendingHead = nullptr;
bool g_bReady = false;
char* g_pMapName = nullptr;

using SystemFn = void (IGameSystem::*)();

// Systems added during a pass are not visited in it.
void ForwardWalk(SystemFn fn)
{
	int count = Systems().Count();
	// The second test guards against a hook that shortens the list during the pass.
	for (int i = 0; i < count && i < Systems().Count(); ++i)
	{
		CEngineCacheScope lock(engineCache);
		(Systems()[i]->*fn)();
	}
}

void ReverseWalk(SystemFn fn)
{
	for (int i = Systems().Count() - 1; i >= 0; --i)
	{
		// A hook may remove several systems: if five shrink to two during the call at index 4,
		// indices 3 and 2 are skipped and the walk resumes at 1.
		if (i >= Systems().Count())
			continue;
		CEngineCacheScope lock(engineCache);
		(Systems()[i]->*fn)();
	}
}

void FreeMapName()
{
	delete[] g_pMapName;
	g_pMapName = nullptr;
}
} // namespace

IGameSystem::~IGameSystem()
{
	// Checked directly, because Systems() would create a new list just to remove nothing from it.
	if (!g_pSystems)
		return;
	Remove(this);
	if (g_pSystems->Count() == 0)
	{
		delete g_pSystems;
		g_pSystems = nullptr;
	}
}

void IGameSystem::Add(IGameSystem* system) { Systems().AddToTail(system); }
void IGameSystem::Remove(IGameSystem* system) { Systems().FindAndRemove(system); }
void IGameSystem::RemoveAll() { Systems().RemoveAll(); }
int IGameSystem::SystemCount() { return Systems().Count(); }
IGameSystem* IGameSystem::SystemAt(int index) { return Systems().IsValidIndex(index) ? Systems()[index] : nullptr; }
const char* IGameSystem::CurrentMapName() { return g_pMapName; }

CAutoGameSystem::CAutoGameSystem()
{
	if (g_bReady)
	{
		Add(this);
		return;
	}
	// Pushing at the head reverses the order: A, B, C built in turn are taken up as C, B, A.
	m_pNext = g_pPendingHead;
	g_pPendingHead = this;
}

bool IGameSystem::InitAllSystems()
{
	for (CAutoGameSystem* system = g_pPendingHead; system; system = system->m_pNext)
	{
		if (Systems().HasElement(system))
		{
			DevWarning("AutoGameSystem already added to game system list!!!\n");
			continue;
		}
		Add(system);
	}
	// Emptied so that a second call does not add the same systems again; from here on,
	// constructors add directly.
	g_pPendingHead = nullptr;
	g_bReady = true;

	// The count is read at each step, so a system added by another's Init is initialised too. On
	// failure, those already initialised are left as they are.
	for (int i = 0; i < Systems().Count(); ++i)
	{
		if (!Systems()[i]->Init())
			return false;
	}
	return true;
}

void IGameSystem::ShutdownAllSystems() { ReverseWalk(&IGameSystem::Shutdown); }

void IGameSystem::LevelInitPreEntityAllSystems(const char* mapName)
{
	FreeMapName();
	if (mapName)
	{
		size_t length = strlen(mapName);
		g_pMapName = new char[length + 1];
		memcpy(g_pMapName, mapName, length + 1);
	}
	// Runs after the name is stored, so the hooks can already read the new map's name.
	ForwardWalk(&IGameSystem::LevelInitPreEntity);
}

void IGameSystem::LevelInitPostEntityAllSystems() { ForwardWalk(&IGameSystem::LevelInitPostEntity); }
void IGameSystem::LevelShutdownPreEntityAllSystems() { ReverseWalk(&IGameSystem::LevelShutdownPreEntity); }

void IGameSystem::LevelShutdownPostEntityAllSystems()
{
	ReverseWalk(&IGameSystem::LevelShutdownPostEntity);
	// Freed only after the walk, so the shutdown hooks can still read it.
	FreeMapName();
}

void IGameSystem::OnSaveAllSystems() { ForwardWalk(&IGameSystem::OnSave); }
void IGameSystem::OnRestoreAllSystems() { ForwardWalk(&IGameSystem::OnRestore); }
void IGameSystem::FrameUpdateReverseAllSystems() { ReverseWalk(&IGameSystem::FrameUpdateReverse); }
void IGameSystem::PreRenderAllSystems() { ForwardWalk(&IGameSystem::PreRender); }

void IGameSystem::UpdateAllSystems(float frameTime)
{
	FrameUpdateReverseAllSystems();
	// Not bracketed, and the count is read anew at each step.
	for (int i = 0; i < Systems().Count(); ++i)
		Systems()[i]->Update(frameTime);
}
