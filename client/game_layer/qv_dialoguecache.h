#pragma once
// Every dialogue tree loaded in the current level, by its file name, so a file is
// read once per level and a conversation resumes where it stopped. The dialogue
// panel owns the cache and gives it the owner and callbacks of its trees.
#include <functional>
#include <map>
#include <string>

#include "client/game_layer/qv_dialoguetree.h"

class QVDialogueTreeCache
{
public:
	// Run on every new tree after its load: the owner and its callbacks.
	using SetupFn = std::function<void(QVDialogueTree& tree)>;
	void SetTreeSetup(SetupFn fn) { m_pfnSetup = std::move(fn); }
	// Run after every unload (the panel hides itself and drops its active tree).
	void SetUnloadCallback(std::function<void()> fn) { m_pfnUnloaded = std::move(fn); }

	// Names compare exactly; null when not cached.
	QVDialogueTree* FindTree(const char* file);
	// Reads "maps/DialogFiles/<file>"; null when the file is already cached. A file
	// that fails to load (or whose name is refused) is cached all the same.
	QVDialogueTree* LoadNewTree(const char* file);
	void PreloadTree(const char* file) { LoadNewTree(file); }
	void UnloadAllTrees();
	size_t TreeCount() const { return m_Trees.size(); }
	// The last path built for loading ("" before the first).
	const std::string& Path() const { return m_Path; }

private:
	// A map keeps every tree's address while it is cached.
	std::map<std::string, QVDialogueTree> m_Trees;
	std::string m_Path;
	SetupFn m_pfnSetup;
	std::function<void()> m_pfnUnloaded;
};
