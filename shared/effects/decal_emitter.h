#pragma once
// Decal groups by name: a group such as "Impact.Concrete" lists decal textures
// with weights, and a lookup answers the engine's index of one of them chosen
// by weight. The concrete impact group is swapped for the group that suits
// another surface material. Groups and swaps come from "scripts/decals_subrect.txt".
#include <cstdint>

#include "brodel1/containers/utlmap.h"
#include "brodel1/containers/utlsymbol.h"
#include "brodel1/containers/utlvector.h"
#include "shared/entry/gamesystem.h"

class KeyValues;

class IDecalEmitterSystem
{
public:
	// -1 for a null or empty name, an unknown group, a group without decals, and
	// before the first level start.
	virtual int GetDecalIndexForGroup(const char* groupName) = 0;
	// The group to use on that game material: the name itself, another group's
	// name, or "" for no decal.
	virtual const char* TranslateGroupForMaterial(const char* groupName, unsigned char gameMaterial) = 0;

protected:
	~IDecalEmitterSystem() = default;
};

extern IDecalEmitterSystem* g_pDecalEmitterSystem;

class CDecalEmitterSystem : public IDecalEmitterSystem, public CAutoGameSystem
{
public:
	CDecalEmitterSystem();
	~CDecalEmitterSystem();

	int GetDecalIndexForGroup(const char* groupName) override;
	const char* TranslateGroupForMaterial(const char* groupName, unsigned char gameMaterial) override;

	bool Init() override;
	void Shutdown() override;
	void LevelInitPreEntity() override;

	// Adds the script's groups and translations to what is loaded.
	void LoadDecalsFromScript(const char* fileName);
	// The same from text already read; fileName names it in the messages.
	void LoadDecalsFromText(const char* fileName, const char* text);

	struct DecalVariant_t
	{
		CUtlSymbol m_Name;
		int32_t m_nPrecacheIndex = -1;
		float m_flWeight = 0.0f;
	};
	struct DecalGroup_t
	{
		CUtlSymbol m_GroupName;
		CUtlVector<int> m_Indices;
	};

	int GroupCount() const { return static_cast<int>(m_DecalGroups.Count()); }
	int VariantCount() const { return m_DecalVariants.Count(); }
	const DecalVariant_t& Variant(int i) const { return m_DecalVariants[i]; }
	const char* DecalName(int i) const { return m_DecalNames.String(m_DecalVariants[i].m_Name); }

private:
	void ReadScript(const char* fileName, KeyValues* root);

	CUtlVector<DecalVariant_t> m_DecalVariants;
	CUtlMap<CUtlSymbol, DecalGroup_t> m_DecalGroups;
	CUtlSymbolTable m_DecalNames;
	CUtlMap<CUtlSymbol, int> m_MaterialTranslations;
	CUtlSymbolTable m_GroupNames;
	CUtlSymbolTable m_MaterialNames;
};
