/*
 * Keeps parsed dialogue trees in a map keyed by file name and hands out pointers into it, which
 * stay valid until UnloadAllTrees. LoadNewTree returns null for a name already present, so a
 * caller asks FindTree first.
 */
#include "client/game_layer/qv_dialoguecache.h"

#include "client/game_layer/qv_textfileparser.h"
#include "platform/brodel0/dbg.h"

QVDialogueTree* QVDialogueTreeCache::FindTree(const char* file)
{
	auto found = m_Trees.find(file ? file : "");
	return found == m_Trees.end() ? nullptr : &found->second;
}

QVDialogueTree* QVDialogueTreeCache::LoadNewTree(const char* file)
{
	std::string name = file ? file : "";
	auto inserted = m_Trees.emplace(name, QVDialogueTree());
	if (!inserted.second)
	{
		DevMsg("DIALOGUE:  Dialogue tree %s already exists.\n", name.c_str());
		return nullptr;
	}
	QVDialogueTree& tree = inserted.first->second;
	tree.SetErrorCallback([](const char* text) { Warning("%s", text); });
	tree.SetMinigameFolder(kQVDialogueFolder);
	bool loaded = false;
	m_Path = kQVDialogueFolder + name;
	if (!QVIsNameInsideFolder(name))
		Warning("DIALOGUE:  Refusing dialogue file name %s\n", name.c_str());
	else
		loaded = tree.Load(m_Path.c_str());
	if (!loaded)
		Warning("DIALOGUE:  Failed loading dialogue tree with %s!\n", name.c_str());
	if (m_pfnSetup)
		m_pfnSetup(tree);
	// After a failed load this only reports through the error callback, which therefore has to be
	// set first.
	tree.Reset();
	DevMsg("DIALOGUE:  Loaded dialogue tree with %s\n", name.c_str());
	return &tree;
}

void QVDialogueTreeCache::UnloadAllTrees()
{
	for (auto& entry : m_Trees)
		entry.second.Clear();
	m_Trees.clear();
	DevMsg("DIALOGUE:  Successfully Unloaded all Dialogue Trees.\n");
	// The trees are already destroyed here, so the callback must drop its pointers without
	// following them.
	if (m_pfnUnloaded)
		m_pfnUnloaded();
}
