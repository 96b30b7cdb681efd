/*
 * Holds the library's single string pool and single sound emitter system, and ties the latter to
 * the engine's sound scripts. Pooled pointers belong to the pool and dangle once FreeAll has run,
 * so callers must neither delete them nor keep them into the next level.
 */
#include "client/entry/gamesystems.h"

#include <strings.h>

#include <cstring>

#include "client/entry/engine_interfaces.h"
#include "platform/engine/soundscripts.h"

namespace
{
CGameStringPool g_GameStringPool;
CSoundEmitterSystem g_SoundEmitterSystem;
} // namespace

CGameStringPool* GetGameStringPool() { return &g_GameStringPool; }

CGameStringPool::~CGameStringPool() { FreeAll(); }

const char* CGameStringPool::AllocPooledString(const char* text)
{
	if (!text || !*text)
		return nullptr;
	// Binary search for the first pooled string not below the text.
	int low = 0, high = m_Strings.Count();
	while (low < high)
	{
		const int mid = (low + high) / 2;
		if (strcasecmp(m_Strings[mid], text) < 0)
			low = mid + 1;
		else
			high = mid;
	}
	// The first spelling wins: with "Delta" pooled, asking for "DELTA" returns "Delta".
	if (low < m_Strings.Count() && strcasecmp(m_Strings[low], text) == 0)
		return m_Strings[low];
	const size_t length = strlen(text) + 1;
	char* copy = new char[length];
	memcpy(copy, text, length);
	// Inserting at the search position keeps the order the binary search relies on; low equals the
	// count when the text sorts last.
	m_Strings.InsertBefore(low, copy);
	return copy;
}

void CGameStringPool::FreeAll()
{
	for (int i = 0; i < m_Strings.Count(); ++i)
		delete[] m_Strings[i];
	m_Strings.Purge();
}
CSoundEmitterSystem* SoundEmitterSystem() { return &g_SoundEmitterSystem; }

bool SoundEmitterSystem_Init(InterfaceFactoryFn engineFactory)
{
	return soundemitterbase && soundemitterbase->Connect(engineFactory) && soundemitterbase->LoadScripts();
}

// A missing script service counts as success here, but as failure in SoundEmitterSystem_Init.
bool CSoundEmitterSystem::Init() { return !soundemitterbase || soundemitterbase->LoadScripts(); }

void CSoundEmitterSystem::Shutdown()
{
	if (soundemitterbase)
		soundemitterbase->UnloadScripts();
}
