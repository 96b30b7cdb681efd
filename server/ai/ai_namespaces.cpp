/*
 * Translates between the small local ids of each class and global ids shared by a level. An id
 * space takes its global base at Init from the next free id of the namespace, and a non-root space
 * takes its local base from the first symbol added. Both translations then search the class's own
 * range and go up through its parents. A parent must therefore have its symbols before a child's
 * Init, or both would start from the same global base.
 */
#include "server/ai/ai_namespaces.h"

#include <cctype>

#include "platform/brodel0/dbg.h"

namespace
{
std::string Folded(const char* name)
{
	std::string key(name ? name : "");
	// The cast to unsigned char matters, since tolower is undefined for negative values.
	for (char& c : key)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return key;
}
} // namespace

void CAI_SymbolRegistry::Clear()
{
	m_byName.clear();
	m_firstName.clear();
}

// Adding a name again replaces its id, while an id keeps the first name it was given.
void CAI_SymbolRegistry::Add(const char* name, int id)
{
	m_byName[Folded(name)] = id;
	m_firstName.emplace(id, name ? name : "");
}

int CAI_SymbolRegistry::Find(const char* name) const
{
	if (!name)
		return -1;
	const auto found = m_byName.find(Folded(name));
	return found == m_byName.end() ? -1 : found->second;
}

// The pointer stays valid until Clear: adding names does not move the stored strings.
const char* CAI_SymbolRegistry::Name(int id) const
{
	const auto found = m_firstName.find(id);
	return found == m_firstName.end() ? nullptr : found->second.c_str();
}

void CAI_GlobalNamespace::Clear()
{
	m_registry.Clear();
	m_nextGlobalBase = AI_GLOBAL_BASE;
}

void CAI_GlobalNamespace::AddSymbol(const char* name, int globalId)
{
	if (globalId == -1)
		return;
	m_registry.Add(name, globalId);
	// Adding 1000000005 moves the next base to 1000000006; a smaller id added later leaves it
	// there.
	if (globalId + 1 > m_nextGlobalBase)
		m_nextGlobalBase = globalId + 1;
}

const char* CAI_GlobalNamespace::IdToSymbol(int globalId) const
{
	if (globalId == -1)
		return "<<null>>";
	return m_registry.Name(globalId);
}

int CAI_GlobalNamespace::SymbolToId(const char* name) const { return m_registry.Find(name); }

void CAI_GlobalScheduleNamespace::Clear()
{
	m_ScheduleNamespace.Clear();
	m_TaskNamespace.Clear();
	m_ConditionNamespace.Clear();
}

CAI_LocalIdSpace::CAI_LocalIdSpace(bool isRoot)
	: m_globalBase(isRoot ? 0 : -1), m_localBase(isRoot ? 0 : kUnfixedBase)
{
}

bool CAI_LocalIdSpace::Init(CAI_GlobalNamespace* globalNamespace, CAI_LocalIdSpace* parent)
{
	// A top other than -1 means the space was used before, so its ranges are reset for the new
	// numbering.
	if (m_globalTop != -1)
	{
		m_localBase = parent ? kUnfixedBase : 0;
		m_localTop = -1;
		m_globalTop = -1;
	}
	m_pParentIDSpace = parent;
	m_pGlobalNamespace = globalNamespace;
	m_globalBase = globalNamespace ? globalNamespace->NextGlobalBase() : -1;
	return true;
}

bool CAI_LocalIdSpace::AddSymbol(const char* name, int localId, const char* kind, const char* className)
{
	if (!m_pGlobalNamespace)
	{
		Msg("ERROR: Adding symbol to uninitialized table %s\n", className);
		return false;
	}
	// The first symbol fixes the base, so a class has to add its lowest id first; a later, lower
	// one is refused below.
	if (!IsLocalBaseSet())
	{
		m_localBase = localId;
		// A child's numbers must start above its parent's base.
		if (m_pParentIDSpace && m_pParentIDSpace->IsLocalBaseSet() && m_pParentIDSpace->m_localBase >= localId)
		{
			Msg("ERROR: Bad %s LOCALID for %s\n", kind, className);
			return false;
		}
	}
	if (localId < m_localBase)
	{
		Msg("ERROR: %s First added %s must be first LOCALID!\n", kind, className);
		return false;
	}

	if (m_localTop == -1)
	{
		m_localTop = m_localBase;
		m_globalTop = m_globalBase;
	}
	else if (localId > m_localTop)
	{
		m_localTop = localId;
		// With local base 50 and global base 1000000100, adding 53 raises the top to 1000000103.
		// This comes before the translation below, which rejects ids above the top.
		m_globalTop = m_globalBase + (localId - m_localBase);
	}

	const int globalId = LocalToGlobal(localId);
	if (globalId != -1)
		m_pGlobalNamespace->AddSymbol(name, globalId);
	return true;
}

int CAI_LocalIdSpace::LocalToGlobal(int localId) const
{
	if (localId == -1)
		return -1;
	// With a child starting at 50, id 10 is outside its range and is resolved by the parent.
	// Unused numbers inside a range translate as well.
	for (const CAI_LocalIdSpace* space = this; space; space = space->m_pParentIDSpace)
	{
		if (space->IsLocalBaseSet() && localId >= space->m_localBase && localId <= space->m_localTop)
			return space->m_globalBase + (localId - space->m_localBase);
	}
	return -1;
}

int CAI_LocalIdSpace::GlobalToLocal(int globalId) const
{
	if (globalId == -1)
		return -1;
	// Only this class and its ancestors are searched, so an id belonging to a sibling class gives
	// -1.
	for (const CAI_LocalIdSpace* space = this; space; space = space->m_pParentIDSpace)
	{
		if (space->IsLocalBaseSet() && globalId >= space->m_globalBase && globalId <= space->m_globalTop)
			return space->m_localBase + (globalId - space->m_globalBase);
	}
	return -1;
}

CAI_ClassScheduleIdSpace::CAI_ClassScheduleIdSpace(bool isRoot)
	: m_ScheduleIds(isRoot), m_TaskIds(isRoot), m_ConditionIds(isRoot)
{
}

bool CAI_ClassScheduleIdSpace::Init(const char* className, CAI_GlobalScheduleNamespace* globalNamespaces,
									CAI_ClassScheduleIdSpace* parent)
{
	// Only the pointer is kept, so the string must live as long as it is used here.
	m_pszClassName = className;
	return m_ScheduleIds.Init(&globalNamespaces->m_ScheduleNamespace, parent ? &parent->m_ScheduleIds : nullptr) &&
		   m_TaskIds.Init(&globalNamespaces->m_TaskNamespace, parent ? &parent->m_TaskIds : nullptr) &&
		   m_ConditionIds.Init(&globalNamespaces->m_ConditionNamespace, parent ? &parent->m_ConditionIds : nullptr);
}
