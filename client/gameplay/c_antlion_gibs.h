#pragma once
// The pieces a bursting antlion throws: client-side gibs of three sizes and a
// spray of yellow blood, kept under "g_antlion_maxgibs" by retiring the oldest.
#include "brodel1/containers/utllinkedlist.h"
#include "client/physics/c_physicsprop.h"
#include "platform/engine/handle_base.h"
#include "shared/entry/gamesystem.h"

class C_AntlionGib : public C_Gib
{
public:
	// A gib joined to the manager's list; null when the gib could not be made.
	static C_AntlionGib* SpawnClientGib(const char* modelName, const Vector& origin, const Vector& velocity,
										const Vector& angularImpulse, float lifetime);
};

class CAntlionGibManager : public CAutoGameSystem
{
public:
	~CAntlionGibManager() override;
	// Appends the gib's handle (the invalid handle for none) at the tail.
	void RegisterGib(C_BaseEntity* gib);
	// Drops the first element whose handle resolves to this entity.
	void UnregisterGib(C_BaseEntity* gib);
	void LevelInitPreEntity() override;
	// Retires the oldest gib (one a frame) while the list holds "g_antlion_maxgibs" or more.
	void Update(float frameTime) override;

	int Count() const { return m_GibList.Count(); }

private:
	CUtlLinkedList<CHandleBase, unsigned short> m_GibList;
};

extern CAntlionGibManager s_AntlionGibManager;

// What one "AntlionGib" effect made: its gibs and blood particles.
struct AntlionGibResult
{
	int gibs = 0;
	int blood = 0;
};
AntlionGibResult AntlionGibEffect(const Vector& origin, const Vector& normal, float scale);
