/*
 * Holds the ordered list of game systems and runs their hooks over it. Systems built during static
 * initialisation wait on a linked stack until InitAllSystems moves them to the list; later ones
 * are added by their constructor. Level start, save and restore hooks run in list order and
 * shutdown hooks in reverse, so what was listed last is shut down first. The map name is kept from
 * the pre-entity level start until the post-entity level shutdown has run its hooks.
 */
#include "shared/entry/gamesystem.h"

#include <cstring>

#include "brodel1/containers/utlvector.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/iengine_cache.h"

// The library's engine cache, bound when it connects to the engine; each
// library defines its own.
extern IEngineCache* engineCache;

namespace
{
// Made on first use and freed when the last system leaves it: global systems
// unregister in their destructors at library unload, which may come after a
// static list would already have been torn down.
CUtlVector<IGameSystem*>* g_pSystems = nullptr;

CUtlVector<IGameSystem*>& Systems()
{
	if (!g_pSystems)
		g_pSystems = new CUtlVector<IGameSystem*>();
	return *g_pSystems;
}

// Constant-initialised, so it is already null when constructors of global systems in other source
// files push onto it.
CAutoGameSystem* g_pPendingHead = nullptr;
bool g_listInitialised = false;
char* g_pMapName = nullptr;

using SystemFn = void (IGameSystem::*)();

// Systems added during a pass are not visited in it.
void DispatchForward(SystemFn fn)
{
	int count = Systems().Count();
	for (int i = 0; i < count && i < Systems().Count(); ++i)
	{
		CEngineCacheScope lock(engineCache);
		(Systems()[i]->*fn)();
	}
}

void DispatchReverse(SystemFn fn)
{
	for (int i = Systems().Count() - 1; i >= 0; --i)
	{
		// A hook may remove several systems at once. If the call at index 4 leaves 3 in the list,
		// index 3 is passed over and the walk resumes at 2.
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
	// Without this check Remove would go through Systems() and allocate a new list just to search
	// it.
	if (!g_pSystems)
		return;
	Remove(this);
	if (g_pSystems->Count() == 0)
	{
		delete g_pSystems;
		g_pSystems = nullptr;
	}
}

const char* IGameSystem::MapName() { return g_pMapName; }

void IGameSystem::Add(IGameSystem* system) { Systems().AddToTail(system); }
void IGameSystem::Remove(IGameSystem* system) { Systems().FindAndRemove(system); }
void IGameSystem::RemoveAll() { Systems().RemoveAll(); }

int IGameSystem::SystemCount() { return Systems().Count(); }
IGameSystem* IGameSystem::SystemAt(int index) { return Systems().IsValidIndex(index) ? Systems()[index] : nullptr; }

CAutoGameSystem::CAutoGameSystem()
{
	// Here the system only joins the list; its Init runs only if InitAllSystems has yet to reach
	// it.
	if (g_listInitialised)
	{
		Add(this);
		return;
	}
	m_pNext = g_pPendingHead;
	g_pPendingHead = this;
}

bool IGameSystem::InitAllSystems()
{
	// The stack is walked from its head, so systems built as A, B, C are added as C, B, A, behind
	// those already listed through Add.
	for (CAutoGameSystem* system = g_pPendingHead; system; system = system->m_pNext)
	{
		if (Systems().HasElement(system))
		{
			DevWarning("AutoGameSystem already added to game system list!!!\n");
			continue;
		}
		Add(system);
	}
	g_pPendingHead = nullptr;
	g_listInitialised = true;

	// Count is read afresh on each turn, so a system added by another's Init is initialised in the
	// same pass.
	for (int i = 0; i < Systems().Count(); ++i)
	{
		if (!Systems()[i]->Init())
			return false;
	}
	return true;
}

void IGameSystem::ShutdownAllSystems() { DispatchReverse(&IGameSystem::Shutdown); }

void IGameSystem::LevelInitPreEntityAllSystems(const char* mapName)
{
	// The old copy is freed first, so mapName must not be the pointer MapName returned. The new
	// one is in place before the hooks run, so they can read it.
	FreeMapName();
	if (mapName)
	{
		size_t len = strlen(mapName);
		g_pMapName = new char[len + 1];
		memcpy(g_pMapName, mapName, len + 1);
	}
	DispatchForward(&IGameSystem::LevelInitPreEntity);
}

void IGameSystem::LevelInitPostEntityAllSystems() { DispatchForward(&IGameSystem::LevelInitPostEntity); }
void IGameSystem::LevelShutdownPreEntityAllSystems() { DispatchReverse(&IGameSystem::LevelShutdownPreEntity); }

void IGameSystem::LevelShutdownPostEntityAllSystems()
{
	DispatchReverse(&IGameSystem::LevelShutdownPostEntity);
	// Freed last, because the shutdown hooks may still ask for the map name.
	FreeMapName();
}

void IGameSystem::OnSaveAllSystems() { DispatchForward(&IGameSystem::OnSave); }
void IGameSystem::OnRestoreAllSystems() { DispatchForward(&IGameSystem::OnRestore); }
QV_GAME_SYSTEM_FRAME_DISPATCH_BODIES(DispatchForward, DispatchReverse)
