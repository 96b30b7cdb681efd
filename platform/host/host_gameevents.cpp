/*
 * Parses event declarations from text, then creates events limited to the declared keys and
 * delivers them to listeners registered by event name. Declarations must be loaded first, since
 * both adding a listener and creating an event fail for an undeclared name. Firing logs the event,
 * calls the matching server-side or client-side listeners and then frees it. Values are kept as
 * text and converted when read.
 */
#include "platform/host/host_gameevents.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"

namespace
{
using KeyList = CHostGameEventManager::KeyList;

// The declared spelling of a key in any letter case, or null when the declaration has no such key.
const std::string* DeclaredKey(const KeyList& keys, const char* key)
{
	for (const auto& k : keys)
		if (key && strcasecmp(k.first.c_str(), key) == 0)
			return &k.first;
	return nullptr;
}

// An event carries only the keys its declaration names: the declaration is what
// carries a value from one library to the other. Keys are found in any letter case.
class CHostGameEvent final : public IGameEvent
{
public:
	// The event shares ownership of its key list, so it stays usable after the manager reloads or
	// clears its declarations.
	CHostGameEvent(const char* name, std::shared_ptr<const KeyList> declaration)
		: m_name(name), m_declaration(std::move(declaration))
	{
	}

	const char* GetName() const override { return m_name.c_str(); }
	// A null key asks whether the event holds no values at all.
	bool IsEmpty(const char* key) override { return key ? Find(key) == nullptr : m_values.empty(); }
	bool GetBool(const char* key, bool defaultValue) override { return GetInt(key, defaultValue ? 1 : 0) != 0; }
	int GetInt(const char* key, int defaultValue) override
	{
		const std::string* v = Find(key);
		// The default serves only a key that was never set. Text that is present but not a number
		// reads as 0, and "2.9" reads as 2.
		return v ? atoi(v->c_str()) : defaultValue;
	}
	float GetFloat(const char* key, float defaultValue) override
	{
		const std::string* v = Find(key);
		return v ? strtof(v->c_str(), nullptr) : defaultValue;
	}
	const char* GetString(const char* key, const char* defaultValue) override
	{
		const std::string* v = Find(key);
		// The pointer leads into the event's own storage, so it must not be kept past the next
		// change to that key or the freeing of the event.
		return v ? v->c_str() : defaultValue;
	}
	void SetBool(const char* key, bool value) override { SetInt(key, value ? 1 : 0); }
	void SetInt(const char* key, int value) override { Set(key, std::to_string(value)); }
	void SetFloat(const char* key, float value) override
	{
		// Nine significant digits bring every float back unchanged.
		char text[64];
		snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
		Set(key, text);
	}
	void SetString(const char* key, const char* value) override { Set(key, value ? value : ""); }

	// "name key=value ...", keys in the order they were first set.
	std::string LogLine() const
	{
		std::string line = m_name;
		for (const auto& kv : m_values)
			line += " " + kv.first + "=" + kv.second;
		return line;
	}

	std::string m_name;

private:
	std::string* Find(const char* key)
	{
		for (auto& kv : m_values)
			if (key && strcasecmp(kv.first.c_str(), key) == 0)
				return &kv.second;
		return nullptr;
	}
	void Set(const char* key, std::string value)
	{
		// A stored key has already passed the declaration check, so an update replaces its value
		// in place and keeps its position in the log line.
		if (std::string* existing = Find(key))
		{
			*existing = std::move(value);
			return;
		}
		const std::string* declared = DeclaredKey(*m_declaration, key);
		if (!declared)
		{
			DevWarning("Game events: \"%s\" declares no key \"%s\"; its value is dropped\n", m_name.c_str(),
					   key ? key : "(null)");
			return;
		}
		// The declared spelling is stored, not the caller's: setting "UserID" on a key declared as
		// "userid" logs as "userid".
		m_values.emplace_back(*declared, std::move(value));
	}

	std::shared_ptr<const KeyList> m_declaration;
	std::vector<std::pair<std::string, std::string>> m_values;
};

// Tokens of the declaration files: quoted or bare words, braces, // comments.
class CTokenizer
{
public:
	// Only a reference is kept, so the text must outlive the tokenizer.
	explicit CTokenizer(const std::string& text) : m_text(text) {}

	bool Next(std::string& token, bool& quoted)
	{
		for (;;)
		{
			while (m_pos < m_text.size() && isspace(static_cast<unsigned char>(m_text[m_pos])))
				++m_pos;
			// At the end of the text this compares an empty remainder and fails harmlessly, but a
			// position beyond the end would make compare throw.
			if (m_text.compare(m_pos, 2, "//") == 0)
			{
				while (m_pos < m_text.size() && m_text[m_pos] != '\n')
					++m_pos;
				continue;
			}
			break;
		}
		if (m_pos >= m_text.size())
			return false;
		token.clear();
		// Callers need this flag to tell a quoted "}" used as a word from a brace that closes a
		// block.
		quoted = m_text[m_pos] == '"';
		if (quoted)
		{
			size_t end = m_text.find('"', m_pos + 1);
			if (end == std::string::npos)
				end = m_text.size();
			token = m_text.substr(m_pos + 1, end - m_pos - 1);
			// A quote left open runs to the end of the text; the next read must not start past it.
			m_pos = end < m_text.size() ? end + 1 : end;
			return true;
		}
		if (m_text[m_pos] == '{' || m_text[m_pos] == '}')
		{
			token = m_text[m_pos++];
			return true;
		}
		// Comments are recognised only where a token starts, so a//b is read as one bare word.
		while (m_pos < m_text.size() && !isspace(static_cast<unsigned char>(m_text[m_pos])) && m_text[m_pos] != '{' &&
			   m_text[m_pos] != '}' && m_text[m_pos] != '"')
			token += m_text[m_pos++];
		return true;
	}

private:
	const std::string& m_text;
	size_t m_pos = 0;
};
} // namespace

int CHostGameEventManager::LoadEventsFromFile(const char* fileName)
{
	if (!m_fileSystem || !fileName)
		return 0;
	FileRef file = m_fileSystem->Open(fileName, "rb", "GAME");
	if (!file)
	{
		Warning("Game events: could not open %s\n", fileName);
		return 0;
	}
	std::string text(m_fileSystem->Size(file), '\0');
	int got = m_fileSystem->Read(text.data(), static_cast<int>(text.size()), file);
	m_fileSystem->Close(file);
	// The buffer was sized from the file's reported length; cutting it to what was really read
	// keeps trailing zero bytes out of the parser, and a failed read leaves an empty text.
	text.resize(got > 0 ? static_cast<size_t>(got) : 0);
	return LoadEventsFromText(fileName, text);
}

// "file name" { "event" { "key" "type" ... } ... }
int CHostGameEventManager::LoadEventsFromText(const char* fileName, const std::string& text)
{
	CTokenizer tok(text);
	std::string token;
	bool quoted = false;
	// The first token, the file's name for its block, is read and ignored; the second must open
	// the block.
	if (!tok.Next(token, quoted) || !tok.Next(token, quoted) || token != "{")
	{
		Warning("Game events: %s has no event block\n", fileName);
		return 0;
	}
	int count = 0;
	while (tok.Next(token, quoted))
	{
		if (!quoted && token == "}")
			return count;
		std::string eventName = token;
		if (!tok.Next(token, quoted) || token != "{")
		{
			Warning("Game events: %s: event \"%s\" has no key block\n", fileName, eventName.c_str());
			return count;
		}
		auto keys = std::make_shared<KeyList>();
		// The event is declared before its keys are read, so a file that ends early still leaves
		// it with the keys found so far, and it is counted. Declaring a name again installs a
		// fresh list, while events already created keep the old one.
		m_declared[eventName] = keys;
		++count;
		for (;;)
		{
			std::string key, type;
			if (!tok.Next(key, quoted))
			{
				Warning("Game events: %s ends inside event \"%s\"\n", fileName, eventName.c_str());
				return count;
			}
			if (!quoted && key == "}")
				break;
			if (!tok.Next(type, quoted))
			{
				Warning("Game events: %s ends inside event \"%s\"\n", fileName, eventName.c_str());
				return count;
			}
			// A key declared twice keeps its place and takes the later type.
			auto same = std::find_if(keys->begin(), keys->end(),
									 [&](const auto& k) { return strcasecmp(k.first.c_str(), key.c_str()) == 0; });
			if (same != keys->end())
				same->second = type;
			else
				keys->emplace_back(key, type);
		}
	}
	Warning("Game events: %s is missing its closing brace\n", fileName);
	return count;
}

void CHostGameEventManager::Reset()
{
	m_declared.clear();
	m_listeners.clear();
	m_firedLog.clear();
}

bool CHostGameEventManager::IsDeclared(const char* name) const { return name && m_declared.count(name) > 0; }

std::vector<std::string> CHostGameEventManager::DeclaredNames() const
{
	std::vector<std::string> names;
	for (const auto& declared : m_declared)
		names.push_back(declared.first);
	return names;
}

std::string CHostGameEventManager::DeclaredKeyType(const char* eventName, const char* key) const
{
	// An unknown event and an unknown key both give an empty string.
	auto it = eventName ? m_declared.find(eventName) : m_declared.end();
	if (it == m_declared.end())
		return "";
	for (const auto& k : *it->second)
		if (key && strcasecmp(k.first.c_str(), key) == 0)
			return k.second;
	return "";
}

bool CHostGameEventManager::AddListener(IGameEventListener2* listener, const char* name, bool serverSide)
{
	if (!listener || !IsDeclared(name))
		return false;
	// Registering the same listener and name again succeeds without a second entry, so it is
	// called once per event; the side given first stays in force.
	if (!FindListener(listener, name))
		m_listeners.push_back(Listener{listener, name, serverSide});
	return true;
}

bool CHostGameEventManager::FindListener(IGameEventListener2* listener, const char* name)
{
	for (const Listener& l : m_listeners)
	{
		if (l.listener == listener && name && l.name == name)
			return true;
	}
	return false;
}

void CHostGameEventManager::RemoveListener(IGameEventListener2* listener)
{
	// The counter tells a delivery in progress that its copied list of listeners may be out of
	// date.
	++m_removals;
	for (size_t i = 0; i < m_listeners.size();)
	{
		if (m_listeners[i].listener == listener)
			m_listeners.erase(m_listeners.begin() + static_cast<long>(i));
		else
			++i;
	}
}

IGameEvent* CHostGameEventManager::CreateEvent(const char* name, bool force)
{
	auto declared = name ? m_declared.find(name) : m_declared.end();
	if (declared == m_declared.end())
		return nullptr;
	// Without force, an event that no listener on either side has registered for is not built, so
	// callers must expect null even for a declared name.
	if (!force)
	{
		bool heard = false;
		for (const Listener& l : m_listeners)
			heard |= l.name == name;
		if (!heard)
			return nullptr;
	}
	// The caller owns the event until it passes it to a fire call or to FreeEvent.
	return new CHostGameEvent(name, declared->second);
}

std::string CHostGameEventManager::EventLine(IGameEvent* event)
{
	return event ? static_cast<CHostGameEvent*>(event)->LogLine() : std::string();
}

bool CHostGameEventManager::Deliver(IGameEvent* event, bool serverSide, bool clientSide)
{
	if (!event)
		return false;
	// The cast relies on the event having come from this manager's CreateEvent or DuplicateEvent.
	auto* e = static_cast<CHostGameEvent*>(event);
	// The line is taken before any listener runs, so the log shows the values as fired even if a
	// listener changes them.
	std::string line = e->LogLine();
	m_firedLog.push_back(line);
	if (m_onFired)
		m_onFired(line);
	CallListeners(event, serverSide, clientSide);
	return true;
}

void CHostGameEventManager::CallListeners(IGameEvent* event, bool serverSide, bool clientSide)
{
	if (!event)
		return;
	auto* e = static_cast<CHostGameEvent*>(event);
	// A listener may add or remove listeners while it runs: call a copy of those
	// that hear this event, and once anything was removed, only those still registered.
	std::vector<IGameEventListener2*> hearers;
	// Event names must match exactly, unlike keys. With serverSide true and clientSide false, only
	// listeners registered as server-side are collected.
	for (const Listener& l : m_listeners)
		if (l.name == e->m_name && ((l.serverSide && serverSide) || (!l.serverSide && clientSide)))
			hearers.push_back(l.listener);
	const unsigned removals = m_removals;
	for (IGameEventListener2* listener : hearers)
	{
		// If the first hearer removes the second, the counter differs and the second is no longer
		// found, so it is skipped. Without a removal the search is saved. A listener added during
		// delivery is not in the copy and first hears a later event.
		if (removals != m_removals && !FindListener(listener, e->m_name.c_str()))
			continue;
		listener->FireGameEvent(event);
	}
}

bool CHostGameEventManager::FireEvent(IGameEvent* event, bool dontBroadcast)
{
	// Server-side listeners hear the event in any case, client-side ones only when dontBroadcast
	// is false. The event is freed even when no listener heard it, so the caller must not touch it
	// afterwards. A null event returns false.
	bool ok = Deliver(event, true, !dontBroadcast);
	FreeEvent(event);
	return ok;
}

bool CHostGameEventManager::FireEventClientSide(IGameEvent* event)
{
	bool ok = Deliver(event, false, true);
	FreeEvent(event);
	return ok;
}

IGameEvent* CHostGameEventManager::DuplicateEvent(IGameEvent* event)
{
	if (!event)
		return nullptr;
	// The copy has its own values but shares the key list. It outlives the firing of the original
	// and must be fired or freed separately.
	return new CHostGameEvent(*static_cast<CHostGameEvent*>(event));
}

void CHostGameEventManager::FreeEvent(IGameEvent* event) { delete event; }
