#pragma once
// The host's console registry behind "VEngineCvar002": one registry per
// process, shared by both game libraries, holding the engine's own variables
// ("developer", which drives brodel0's developer level, and "sv_cheats").
// A variable both libraries declare holds one value: the later one takes the
// value the console holds when it registers, and setting either sets both.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/convar_registry.h"

class CHostCvar : public IConVarRegistry
{
public:
	CHostCvar();
	virtual ~CHostCvar();
	CHostCvar(const CHostCvar&) = delete;
	CHostCvar& operator=(const CHostCvar&) = delete;

	void RegisterConCommandBase(ConCommandBase* base) override;
	// A value set with SetStartupValue, else "+name value" on the command line.
	const char* GetCommandLineValue(const char* name) override;
	ConVar* FindVar(const char* name) override;
	void ConVarChanged(ConVar* var) override;

	// The first base registered under the name (case-insensitive), or null.
	ConCommandBase* FindCommandBase(const char* name) const;
	// Registered bases, the newest first, as the console chains them.
	ConCommandBase* ChainHead() const { return m_bases.empty() ? nullptr : m_bases.back(); }
	int Count() const { return static_cast<int>(m_bases.size()); }

	// A value from the command line: libraries' variables take it when they register;
	// the host's own take it at once. A null value forgets it.
	void SetStartupValue(const char* name, const char* value);
	// One console line, already split into words: "name" prints a variable,
	// "name value" sets it, a command is dispatched (it reads its arguments
	// from the console). False when the name is not registered.
	bool ExecuteCommand(const std::vector<std::string>& args);
	// Forgets every base that carries any of the bits; called before their library unloads.
	void UnregisterFlagged(int flags);
	// The game-mode variables "deathmatch" and "coop" are on.
	bool Deathmatch() const;
	bool Coop() const;
	// "qvhost_net_audit": the snapshots look for sent values changed without a network mark.
	bool NetAudit() const;

private:
	void Rechain();
	// Files a registered base under its name; false when a command already holds the name (or it is one).
	bool Index(ConCommandBase* base);
	void Reindex();
	// Hands the value of from to every other variable sharing its name.
	void ShareValue(ConVar* from);

	std::vector<ConCommandBase*> m_bases;            // registration order
	// Lower-case name -> first registered. Hashed: the game asks for variables by name every
	// frame; the names themselves live in m_names, which never moves them.
	std::unordered_map<std::string_view, ConCommandBase*> m_byName;
	std::deque<std::string> m_names;
	// The answers to names asked by the same pointer (the game's literals), each with the
	// text it was asked with and the index it came from; only names that need no lowering.
	struct NameAnswer
	{
		const char* name = nullptr;
		std::string text;
		ConCommandBase* base = nullptr;
		uint32_t index = 0;
	};
	static constexpr size_t kNameAnswers = 64;
	mutable std::array<NameAnswer, kNameAnswers> m_nameAnswers;
	uint32_t m_indexChanges = 1; // counts the changes to m_byName
	// Lower-case names that more than one library declares as a variable, with those variables.
	std::map<std::string, std::vector<ConVar*>> m_shared;
	bool m_sharing = false;
	std::map<std::string, std::string> m_startupValues;
	std::unique_ptr<ConVar> m_developer;
	std::unique_ptr<ConVar> m_cheats;
	std::unique_ptr<ConVar> m_deathmatch;
	std::unique_ptr<ConVar> m_coop;
	std::unique_ptr<ConVar> m_netAudit;
	// The engine settings the game reads by name: gore, the sound mix and the room effect's volume.
	std::vector<std::unique_ptr<ConVar>> m_violence;
};

// The process's registry, made on first use.
CHostCvar& HostCvar();
