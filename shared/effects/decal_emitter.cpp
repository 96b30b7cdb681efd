/*
 * Loads weighted decal groups from a script and answers which precached decal to draw for a group.
 * Both loaders parse their input into a KeyValues tree and pass it to ReadScript, which fills one
 * flat variant list, groups holding indexes into it, and a material map holding group nodes.
 * Precache indexes arrive only at level start, so lookups made earlier answer -1. Shutdown empties
 * everything.
 */
#include "shared/effects/decal_emitter.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "brodel1/keyvalues/keyvalues.h"
#include "decal_emitter_binding.h"
#include "platform/brodel0/dbg.h"

namespace
{
const char* const kScriptName = "scripts/decals_subrect.txt";
const char* const kTranslationSection = "TranslationData";

// Orders by symbol number, not by spelling, so a key must come from the same symbol table as the
// map's keys.
bool SymbolLess(const CUtlSymbol& a, const CUtlSymbol& b) { return static_cast<SymbolId>(a) < static_cast<SymbolId>(b); }

// A weight written as text: what reads as a number, else 0.
float Weight(KeyValues* key)
{
	const char* text = key->GetString(nullptr, "");
	char* end = nullptr;
	const float value = std::strtof(text, &end);
	return end == text ? 0.0f : value;
}
void MissingTranslations(const char* fileName)
{
	Msg("CDecalEmitterSystem::LoadDecalsFromScript:  Script '%s' missing section '%s'\n", fileName,
		kTranslationSection);
}

// A script that does not read leaves nothing, and says both why and what is missing.
void Unreadable(const char* fileName, KeyValues* root)
{
	Msg("CDecalEmitterSystem::LoadDecalsFromScript:  Unable to load '%s'\n", fileName);
	MissingTranslations(fileName);
	root->deleteThis();
}
} // namespace

// Group and material names ignore case; decal names keep it.
CDecalEmitterSystem::CDecalEmitterSystem()
	: m_DecalGroups(0, 0, SymbolLess), m_DecalNames(0, 32, false), m_MaterialTranslations(0, 0, SymbolLess),
	  m_GroupNames(0, 32, true), m_MaterialNames(0, 32, true)
{
}

CDecalEmitterSystem::~CDecalEmitterSystem() { Shutdown(); }

bool CDecalEmitterSystem::Init()
{
	LoadDecalsFromScript(kScriptName);
	// A failed load does not stop startup: lookups then answer -1.
	return true;
}

void CDecalEmitterSystem::Shutdown()
{
	m_DecalNames.RemoveAll();
	// The map never destroys its values, so each group's index list is freed here.
	for (auto i = m_DecalGroups.First(); i != m_DecalGroups.InvalidIndex(); i = m_DecalGroups.Next(i))
		m_DecalGroups[i].m_Indices.Purge();
	m_DecalGroups.RemoveAll();
	m_DecalVariants.Purge();
	m_MaterialTranslations.RemoveAll();
	m_GroupNames.RemoveAll();
	m_MaterialNames.RemoveAll();
}

void CDecalEmitterSystem::LevelInitPreEntity()
{
	for (int i = 0; i < m_DecalVariants.Count(); ++i)
		m_DecalVariants[i].m_nPrecacheIndex = DecalEmitterPrecache(m_DecalNames.String(m_DecalVariants[i].m_Name));
}

void CDecalEmitterSystem::LoadDecalsFromScript(const char* fileName)
{
	KeyValues* root = new KeyValues(fileName);
	if (!root)
		return;
	if (!root->LoadFromFile(DecalEmitterFileSystem(), fileName, nullptr))
		Unreadable(fileName, root);
	else
		ReadScript(fileName, root);
}

void CDecalEmitterSystem::LoadDecalsFromText(const char* fileName, const char* text)
{
	KeyValues* root = new KeyValues(fileName);
	if (!root)
		return;
	if (!root->LoadFromBuffer(fileName, text, nullptr, nullptr))
		Unreadable(fileName, root);
	else
		ReadScript(fileName, root);
}

// Takes the tree and frees it.
void CDecalEmitterSystem::ReadScript(const char* fileName, KeyValues* root)
{
	KeyValues* translations = nullptr;
	for (KeyValues* section = root; section; section = section->GetNextKey())
	{
		// A section without keys is skipped, so an empty translation section counts as missing.
		if (!section->GetFirstSubKey())
			continue;
		if (strcasecmp(section->GetNameString(), kTranslationSection) == 0)
		{
			// Kept until every group is read, because translations refer to groups that may stand
			// later in the script. If the section repeats, the last one wins.
			translations = section;
			continue;
		}
		DecalGroup_t group;
		group.m_GroupName = m_GroupNames.AddString(section->GetNameString());
		for (KeyValues* decal = section->GetFirstSubKey(); decal; decal = decal->GetNextKey())
		{
			DecalVariant_t variant;
			variant.m_Name = m_DecalNames.AddString(decal->GetNameString());
			variant.m_nPrecacheIndex = -1;
			variant.m_flWeight = Weight(decal);
			// The group stores the variant's position, which stays valid when the list grows and
			// moves its elements.
			group.m_Indices.AddToTail(m_DecalVariants.AddToTail(variant));
		}
		m_DecalGroups.Insert(group.m_GroupName, group);
	}

	// Groups already read stay loaded; only the material swaps are absent.
	if (!translations)
	{
		MissingTranslations(fileName);
		root->deleteThis();
		return;
	}
	for (KeyValues* key = translations->GetFirstSubKey(); key; key = key->GetNextKey())
	{
		const char* target = key->GetString(nullptr, "");
		if (!target[0])
			continue;
		// Find rather than AddString, so an unknown target leaves no new name in the table.
		const CUtlSymbol groupName = m_GroupNames.Find(target);
		const auto node = groupName.IsValid() ? m_DecalGroups.Find(groupName) : m_DecalGroups.InvalidIndex();
		if (node == m_DecalGroups.InvalidIndex())
		{
			Msg("CDecalEmitterSystem::LoadDecalsFromScript:  Translation for game material type '%s' references "
				"unknown decal '%s'\n",
				key->GetNameString(), target);
			continue;
		}
		m_MaterialTranslations.Insert(m_MaterialNames.AddString(key->GetNameString()), node);
	}
	root->deleteThis();
}

int CDecalEmitterSystem::GetDecalIndexForGroup(const char* groupName)
{
	if (!groupName || !groupName[0])
		return -1;
	const CUtlSymbol symbol = m_GroupNames.Find(groupName);
	if (!symbol.IsValid())
		return -1;
	const auto node = m_DecalGroups.Find(symbol);
	if (node == m_DecalGroups.InvalidIndex())
		return -1;
	const CUtlVector<int>& entries = m_DecalGroups[node].m_Indices;
	if (entries.Count() == 0)
		return -1;
	// One pass: each entry replaces the choice with the chance of its weight
	// over the weight seen so far, which leaves every entry its share of the whole.
	float total = 0.0f;
	int chosen = entries[0];
	for (int i = 0; i < entries.Count(); ++i)
	{
		const int entry = entries[i];
		if (total == 0.0f)
			chosen = entry;
		// With weights 1 and 3, the second entry draws from 0 to 4 and wins below 3, a chance of
		// 3/4, leaving the first 1/4.
		const float weight = m_DecalVariants[entry].m_flWeight;
		total += weight;
		// While all weights so far are 0 there is nothing to draw on, so the latest entry stands;
		// a group of only zero weights gives its last decal.
		if (total == 0.0f)
			chosen = entry;
		else if (DecalEmitterRandomFloat(0.0f, total) < weight)
			chosen = entry;
	}
	return m_DecalVariants[chosen].m_nPrecacheIndex;
}

const char* CDecalEmitterSystem::TranslateGroupForMaterial(const char* groupName, unsigned char gameMaterial)
{
	if (gameMaterial == 'C')
		return groupName;
	if (!groupName || strcasecmp(groupName, "Impact.Concrete") != 0)
		return groupName;
	// Tested after the group name, so other groups keep their name on this material too.
	if (gameMaterial == '-')
		return "";
	// The material's single character becomes a one-letter string, so only one-letter script keys
	// can match.
	const char key[2] = {static_cast<char>(gameMaterial), '\0'};
	const CUtlSymbol material = m_MaterialNames.Find(key);
	if (!material.IsValid())
		return groupName;
	const auto mapping = m_MaterialTranslations.Find(material);
	if (mapping == m_MaterialTranslations.InvalidIndex())
		return groupName;
	// The map holds a node of m_DecalGroups, whose key gives the name; the text belongs to the
	// symbol table.
	return m_GroupNames.String(m_DecalGroups.Key(m_MaterialTranslations[mapping]));
}
