#include "platform/host/cvar/host_cvar.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/host_lowercase.h"
#include "platform/quenlib/commandline.h"

namespace
{
void DeveloperChanged(ConVar* var, const char*) { SetDeveloperLevel(var->GetInt()); }
} // namespace

CHostCvar::CHostCvar()
{
	// Unlinked: the host's variables belong to no library's list.
	m_developer.reset(new ConVar("developer", "0", FCVAR_UNLINKED, "Set developer message level", DeveloperChanged));
	m_cheats.reset(new ConVar("sv_cheats", "0", FCVAR_UNLINKED, "Allow cheats on server"));
	// The game modes, read as each level starts.
	m_deathmatch.reset(new ConVar("deathmatch", "0", FCVAR_UNLINKED, "Running a deathmatch server"));
	m_coop.reset(new ConVar("coop", "0", FCVAR_UNLINKED, "Cooperative play"));
	RegisterConCommandBase(m_developer.get());
	RegisterConCommandBase(m_cheats.get());
	RegisterConCommandBase(m_deathmatch.get());
	RegisterConCommandBase(m_coop.get());
	// The host's own check of the game's change marks (--net-audit), read once a snapshot.
	m_netAudit.reset(new ConVar("qvhost_net_audit", "0", FCVAR_UNLINKED,
								"Report sent values that changed without a network mark"));
	RegisterConCommandBase(m_netAudit.get());
	// The engine's gore settings, which the game reads by name: all shown.
	for (const char* name : {"violence_hblood", "violence_ablood", "violence_hgibs", "violence_agibs"})
	{
		m_violence.emplace_back(new ConVar(name, "1", FCVAR_UNLINKED));
		RegisterConCommandBase(m_violence.back().get());
	}
	// The sound system's mix and room-effect volume, which the client's soundscapes set by name.
	m_violence.emplace_back(new ConVar("snd_soundmixer", "Default_Mix", FCVAR_UNLINKED));
	RegisterConCommandBase(m_violence.back().get());
	m_violence.emplace_back(new ConVar("dsp_volume", "1.0", FCVAR_UNLINKED));
	RegisterConCommandBase(m_violence.back().get());
	// The most decals the engine keeps; 0 switches the temporary entities' decals off.
	m_violence.emplace_back(new ConVar("r_decals", "2048", FCVAR_UNLINKED));
	RegisterConCommandBase(m_violence.back().get());
	// The rates the engine asks the server for and sends commands at, which the client's net graph
	// shows by name; the same as each client's own offer.
	m_violence.emplace_back(new ConVar("cl_updaterate", "20", FCVAR_UNLINKED));
	RegisterConCommandBase(m_violence.back().get());
	m_violence.emplace_back(new ConVar("cl_cmdrate", "30", FCVAR_UNLINKED));
	RegisterConCommandBase(m_violence.back().get());
	for (ConVar* var : {m_developer.get(), m_cheats.get(), m_deathmatch.get(), m_coop.get(), m_netAudit.get()})
	{
		if (const char* value = GetCommandLineValue(var->GetName()))
			var->SetValueString(value);
	}
	SetDeveloperLevel(m_developer->GetInt());
}

bool CHostCvar::Deathmatch() const { return m_deathmatch->GetInt() != 0; }
bool CHostCvar::Coop() const { return m_coop->GetInt() != 0; }
bool CHostCvar::NetAudit() const { return m_netAudit->GetInt() != 0; }

// Registered bases may belong to libraries already unloaded: never touch them here.
CHostCvar::~CHostCvar() = default;

void CHostCvar::RegisterConCommandBase(ConCommandBase* base)
{
	if (!base || !base->GetName())
		return;
	if (std::find(m_bases.begin(), m_bases.end(), base) != m_bases.end())
		return;

	base->SetNextLink(m_bases.empty() ? nullptr : m_bases.back());
	m_bases.push_back(base);
	if (!Index(base))
	{
		DevWarning("Console: \"%s\" is already registered; the first one stays in use.\n", base->GetName());
		return;
	}
	// A second declaration of a variable takes the value the first holds.
	ConCommandBase* first = FindCommandBase(base->GetName());
	if (first != base)
		ShareValue(static_cast<ConVar*>(first));
}

bool CHostCvar::Index(ConCommandBase* base)
{
	std::string key = HostLowerCase(base->GetName());
	++m_indexChanges;
	auto first = m_byName.find(key);
	if (first == m_byName.end())
	{
		m_names.push_back(key);
		m_byName.emplace(m_names.back(), base);
		return true;
	}
	if (base->IsCommand() || first->second->IsCommand())
		return false;
	std::vector<ConVar*>& group = m_shared[key];
	if (group.empty())
		group.push_back(static_cast<ConVar*>(first->second));
	group.push_back(static_cast<ConVar*>(base));
	return true;
}

void CHostCvar::ConVarChanged(ConVar* var)
{
	if (var && !m_sharing)
		ShareValue(var);
}

void CHostCvar::ShareValue(ConVar* from)
{
	auto group = m_shared.find(HostLowerCase(from->GetName()));
	if (group == m_shared.end() || std::find(group->second.begin(), group->second.end(), from) == group->second.end())
		return;
	m_sharing = true;
	for (ConVar* var : group->second)
	{
		if (var == from)
			continue;
		if (from->IsFlagSet(FCVAR_NEVER_AS_STRING))
			var->SetValueFloat(from->GetFloat());
		else
			var->SetValueString(from->GetString());
	}
	m_sharing = false;
}

const char* CHostCvar::GetCommandLineValue(const char* name)
{
	if (!name)
		return nullptr;
	auto it = m_startupValues.find(HostLowerCase(name));
	if (it != m_startupValues.end())
		return it->second.c_str();
	std::string parm = std::string("+") + name;
	return CommandLine()->ParmValue(parm.c_str(), static_cast<const char*>(nullptr));
}

ConCommandBase* CHostCvar::FindCommandBase(const char* name) const
{
	if (!name)
		return nullptr;
	// Asked for by name every frame by the game, mostly by the same literal: its answer is kept.
	NameAnswer& kept = m_nameAnswers[(reinterpret_cast<uintptr_t>(name) >> 3) % kNameAnswers];
	if (kept.name == name && kept.index == m_indexChanges && strcmp(name, kept.text.c_str()) == 0)
		return kept.base;
	// A name already in lower case is looked up as it is.
	bool lower = true, plain = true;
	for (const char* c = name; *c && lower; ++c)
	{
		lower = !isupper(static_cast<unsigned char>(*c));
		plain = plain && static_cast<unsigned char>(*c) < 0x80;
	}
	auto it = lower ? m_byName.find(std::string_view(name)) : m_byName.find(HostLowerCase(name));
	ConCommandBase* base = it == m_byName.end() ? nullptr : it->second;
	// Plain lower-case text answers alike whatever the locale: only such a name is kept.
	if (lower && plain)
	{
		kept.name = name;
		kept.text = name;
		kept.base = base;
		kept.index = m_indexChanges;
	}
	return base;
}

ConVar* CHostCvar::FindVar(const char* name)
{
	ConCommandBase* base = FindCommandBase(name);
	return base && !base->IsCommand() ? static_cast<ConVar*>(base) : nullptr;
}

void CHostCvar::SetStartupValue(const char* name, const char* value)
{
	if (!name)
		return;
	if (value)
		m_startupValues[HostLowerCase(name)] = value;
	else
		m_startupValues.erase(HostLowerCase(name));
	// The host's own variables exist before any library starts: they take the value
	// now, so "+developer 2" already shows what the libraries print while they load.
	for (ConVar* var : {m_developer.get(), m_cheats.get(), m_deathmatch.get(), m_coop.get()})
	{
		if (value && HostLowerCase(var->GetName()) == HostLowerCase(name))
			var->SetValueString(value);
	}
}

bool CHostCvar::ExecuteCommand(const std::vector<std::string>& args)
{
	if (args.empty())
		return false;
	ConCommandBase* base = FindCommandBase(args[0].c_str());
	if (!base)
		return false;
	if (base->IsCommand())
	{
		static_cast<ConCommand*>(base)->Dispatch();
		return true;
	}
	ConVar* var = static_cast<ConVar*>(base);
	if (args.size() < 2)
		Msg("\"%s\" = \"%s\" ( def. \"%s\" )\n", var->GetName(), var->GetString(), var->DefaultText());
	else
		var->SetValueString(args[1].c_str());
	return true;
}

void CHostCvar::UnregisterFlagged(int flags)
{
	auto gone = [flags](ConCommandBase* base) { return base->IsFlagSet(flags); };
	for (ConCommandBase* base : m_bases)
	{
		if (gone(base))
			base->SetNextLink(nullptr);
	}
	m_bases.erase(std::remove_if(m_bases.begin(), m_bases.end(), gone), m_bases.end());
	Reindex();
	Rechain();
}

void CHostCvar::Reindex()
{
	m_byName.clear();
	++m_indexChanges;
	m_names.clear();
	m_shared.clear();
	for (ConCommandBase* base : m_bases)
		Index(base);
}

void CHostCvar::Rechain()
{
	ConCommandBase* previous = nullptr;
	for (ConCommandBase* base : m_bases)
	{
		base->SetNextLink(previous);
		previous = base;
	}
}

CHostCvar& HostCvar()
{
	static CHostCvar registry;
	return registry;
}
