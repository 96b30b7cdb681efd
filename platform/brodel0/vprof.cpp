#include "platform/brodel0/vprof.h"

#include <cstring>
#include <deque>
#include <string>

namespace
{
// Names are copied: a node outlives the library that registered it, and
// deques keep node and name addresses stable as sites register.
std::deque<CVProfNode>& Nodes()
{
	static std::deque<CVProfNode> nodes;
	return nodes;
}
std::deque<std::string>& Names()
{
	static std::deque<std::string> names;
	return names;
}
VProfListener_t g_listener = nullptr;
} // namespace

CVProfNode* VProfGetNode(const char* name, const char* budgetGroup)
{
	for (CVProfNode& node : Nodes())
	{
		if (strcmp(node.m_pName, name) == 0 && strcmp(node.m_pBudgetGroup, budgetGroup) == 0)
			return &node;
	}
	Names().emplace_back(name);
	const char* ownName = Names().back().c_str();
	Names().emplace_back(budgetGroup);
	Nodes().push_back(CVProfNode{ownName, Names().back().c_str(), 0});
	return &Nodes().back();
}

VProfListener_t VProfSetListener(VProfListener_t listener)
{
	VProfListener_t old = g_listener;
	g_listener = listener;
	return old;
}

void VProfEnterScope(CVProfNode* node)
{
	++node->m_nEntries;
	if (g_listener)
		g_listener(node->m_pName, node->m_pBudgetGroup);
}

void VProfResetCounts()
{
	for (CVProfNode& node : Nodes())
		node.m_nEntries = 0;
}
