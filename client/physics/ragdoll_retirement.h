#pragma once
// How many client ragdolls are kept: once a frame the oldest ragdoll the player
// cannot see goes while there are more than the limit, and all the oldest at
// once when every one over the limit is in view. Also the low-violence state
// of ragdolls, set at each level start.
#include <list>

#include "platform/engine/handle_base.h"
#include "shared/entry/gamesystem.h"

class C_BaseEntity;

class CRagdollLRURetirement final : public CAutoGameSystem
{
public:
	bool Init() override { return true; }
	void LevelInitPreEntity() override { m_maxRagdollsOverride = -1; }
	void Update(float frameTime) override;
	~CRagdollLRURetirement() override { m_ragdolls.clear(); }
	// The same pass outside a frame, with no time gone; nothing in the client calls it.
	virtual void UpdateWithoutFrameTime() { Update(0.0f); }

	// Makes the entity the newest entry.
	void NoteRagdollUse(C_BaseEntity* entity);
	int Count() const { return static_cast<int>(m_ragdolls.size()); }
	void Clear() { m_ragdolls.clear(); }

	// The level's limit from its ragdoll manager; -1 leaves it to "g_ragdoll_maxcount".
	int m_maxRagdollsOverride = -1;

private:
	std::list<CHandleBase> m_ragdolls; // oldest first
};
extern CRagdollLRURetirement g_RagdollRetirement;

// Whether the player cannot see the entity's ragdoll (or low violence hides every ragdoll).
bool CanRetireRagdollNow(C_BaseEntity* entity);

// Low violence hides ragdolls, except in the maps whose story needs them.
void UpdateRagdollLowViolence(const char* mapName);
bool IsRagdollLowViolence();

// 0 to 32767, from the engine's random stream, where the client would call the C library.
int UTIL_Rand();

// Interpolation brackets its work with these; IsGlobalSuppressionOff is true outside every bracket.
void PushGlobalSuppression();
void PopGlobalSuppression();
bool IsGlobalSuppressionOff();
