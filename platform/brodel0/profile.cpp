/*
 * Keeps a process-wide list of named counters and prints them by budget group. A call site looks
 * its node up once and keeps the pointer, then bumps the count through it. Entering a scope also
 * calls the one listener, if set. Nodes are added but never removed, so held pointers stay good.
 */
#include "platform/brodel0/profile.h"

#include <cstring>
#include <vector>

#include "platform/brodel0/dbg.h"
#include <deque>
#include <string>

namespace
{
// Names are copied: a node outlives the library that registered it, and
// deques keep node and name addresses stable as sites register.
std::deque<CProfileNode>& Nodes()
{
	// Built on first use, so static initialisers elsewhere may register nodes.
	static std::deque<CProfileNode> nodes;
	return nodes;
}
std::deque<std::string>& Names()
{
	static std::deque<std::string> names;
	return names;
}
ProfileListener_t g_listener = nullptr;
} // namespace

CProfileNode* ProfileGetNode(const char* name, const char* budgetGroup)
{
	for (CProfileNode& node : Nodes())
	{
		// Both strings must match: sites with the same pair share one count, while one name in two
		// groups gets two nodes.
		if (strcmp(node.m_pName, name) == 0 && strcmp(node.m_pBudgetGroup, budgetGroup) == 0)
			return &node;
	}
	Names().emplace_back(name);
	const char* ownName = Names().back().c_str();
	Names().emplace_back(budgetGroup);
	Nodes().push_back(CProfileNode{ownName, Names().back().c_str(), 0});
	return &Nodes().back();
}

ProfileListener_t ProfileSetListener(ProfileListener_t listener)
{
	ProfileListener_t old = g_listener;
	g_listener = listener;
	// Handing back the previous listener lets a caller restore it afterwards.
	return old;
}

void ProfileEnterScope(CProfileNode* node)
{
	++node->m_nEntries;
	if (g_listener)
		g_listener(node->m_pName, node->m_pBudgetGroup);
}

void ProfileIncrementCounter(CProfileNode* node) { ++node->m_nEntries; }

void ProfileResetCounts()
{
	// Only counts are cleared, since call sites still hold the nodes.
	for (CProfileNode& node : Nodes())
		node.m_nEntries = 0;
}

void ProfileReport(const char* budgetGroup, bool onlyGroup)
{
	const char* focus = budgetGroup ? budgetGroup : "";
	// Seeding the list with the focus prints it first and only once: focus B with nodes in A, B, A
	// gives B, A.
	std::vector<const char*> groups{focus};
	if (!onlyGroup)
	{
		for (const CProfileNode& node : Nodes())
		{
			bool seen = false;
			for (const char* group : groups)
				seen = seen || strcmp(group, node.m_pBudgetGroup) == 0;
			if (!seen)
				groups.push_back(node.m_pBudgetGroup);
		}
	}
	for (const char* group : groups)
	{
		uint64_t total = 0;
		for (const CProfileNode& node : Nodes())
			if (strcmp(node.m_pBudgetGroup, group) == 0)
				total += node.m_nEntries;
		Msg("Budget group \"%s\": %llu entries\n", group, static_cast<unsigned long long>(total));
		for (const CProfileNode& node : Nodes())
			if (strcmp(node.m_pBudgetGroup, group) == 0)
				Msg("  %-40s %llu\n", node.m_pName, static_cast<unsigned long long>(node.m_nEntries));
	}
}
