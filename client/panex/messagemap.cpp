#include "client/panex/messagemap.h"

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/nameddictionary.h"
#include "client/panex/panel.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/quenlib/keyvaluessystem.h"

namespace panex
{
namespace
{
// Class name to message map.
typedef CNamedDictionary<PanelMessageMap> CPanelMessageMapDictionary;
CPanelMessageMapDictionary& Dictionary()
{
	static CPanelMessageMapDictionary dictionary("CPanelMessageMapDictionary::m_PanelMessageMapPool");
	return dictionary;
}

// Counts the changes to any map; kept dispatch finds made under another count are stale.
uint32_t g_messageMapChanges = 1;

int SymbolOf(const char* name) { return name ? KeyValuesSystem()->GetSymbolForString(name) : INVALID_KEY_SYMBOL; }

void PrepareItem(MessageMapItem_t& item)
{
	item.nameSymbol = SymbolOf(item.name);
	item.firstParamSymbol = SymbolOf(item.firstParamName);
	item.secondParamSymbol = SymbolOf(item.secondParamName);
}

// A parameter's value; a missing subkey reads as the type's empty value.
MessageArg ReadArg(KeyValues* params, KeyValues* sub, int type, const char* name)
{
	MessageArg arg;
	arg.p = nullptr;
	switch (type)
	{
	case kParamString:
		arg.s = sub ? sub->GetString(nullptr, "") : "";
		break;
	case kParamInt:
		arg.i = sub ? sub->GetInt(nullptr, 0) : 0;
		break;
	case kParamFloat:
		arg.f = sub ? sub->GetFloat(nullptr, 0.0f) : 0.0f;
		break;
	case kParamPointer:
		arg.p = sub ? sub->GetPtr(nullptr) : nullptr;
		break;
	case kParamBool:
		arg.b = sub && sub->GetInt(nullptr, 0) != 0;
		break;
	case kParamKeyValues:
		// A named block parameter is a pointer the sender stored; unnamed, the whole message.
		arg.kv = name ? static_cast<KeyValues*>(sub ? sub->GetPtr(nullptr) : nullptr) : params;
		break;
	case kParamWideString:
		arg.w = sub ? sub->GetWString(nullptr, u"") : u"";
		break;
	default:
		break;
	}
	return arg;
}

bool SupportedPair(int first, int second)
{
	static const int kPairs[][2] = {
		{kParamInt, kParamInt},
		{kParamPointer, kParamInt},
		{kParamString, kParamInt},
		{kParamString, kParamString},
		{kParamInt, kParamString},
		{kParamPointer, kParamString},
		{kParamPointer, kParamWideString},
	};
	for (const auto& pair : kPairs)
		if (pair[0] == first && pair[1] == second)
			return true;
	return false;
}

void ReportInvalid(const char* format, KeyValues* params, Panel* panel)
{
	if (IPanex* core = GetCore())
		core->DebugPrint(format, params->GetNameString(), panel->GetName());
}

// Calls the entry's handler with the message's parameters; byName reads them by
// subkey name (panel maps), else by symbol (message maps, no bool).
void CallEntry(Panel* panel, const MessageMapItem_t& item, KeyValues* params, bool byName)
{
	auto find = [&](const char* name, int symbol) -> KeyValues*
	{
		if (byName)
			return name ? params->FindKey(name) : nullptr;
		return params->FindKeyBySymbol(symbol);
	};
	MessageArg args[2] = {};
	switch (item.numParams)
	{
	case 0:
		item.handler(panel, args);
		return;
	case 1:
		if (item.firstParamType == kParamNone || (item.firstParamType == kParamBool && !byName) ||
			item.firstParamType > kParamWideString)
		{
			if (byName)
				ReportInvalid("Message '%s', sent to '%s', has an invalid parameter type\n", params, panel);
			return;
		}
		args[0] =
			ReadArg(params, find(item.firstParamName, item.firstParamSymbol), item.firstParamType, item.firstParamName);
		item.handler(panel, args);
		return;
	case 2:
		if (!SupportedPair(item.firstParamType, item.secondParamType))
		{
			ReportInvalid("Message '%s', sent to '%s', has invalid parameter types\n", params, panel);
			return;
		}
		args[0] =
			ReadArg(params, find(item.firstParamName, item.firstParamSymbol), item.firstParamType, item.firstParamName);
		args[1] = ReadArg(params, find(item.secondParamName, item.secondParamSymbol), item.secondParamType,
						  item.secondParamName);
		item.handler(panel, args);
		return;
	default:
		return;
	}
}
} // namespace

PanelMessageMap* FindOrAddPanelMessageMap(const char* className)
{
	return className ? Dictionary().FindOrAdd(StripPanexNamespace(className)) : nullptr;
}

PanelMessageMap* FindPanelMessageMap(const char* className)
{
	return className ? Dictionary().Find(StripPanexNamespace(className)) : nullptr;
}

void NotePanelMessageMapChange()
{
	if (++g_messageMapChanges == 0) // 0 is a fresh find's: never a current count
		g_messageMapChanges = 1;
}

void AddPanelMessageMapEntry(PanelMessageMap* map, const MessageMapItem_t& item)
{
	NotePanelMessageMapChange();
	MessageMapItem_t entry = item;
	entry.nameSymbol = entry.firstParamSymbol = entry.secondParamSymbol = 0;
	map->entries.AddToTail(entry);
	// Entries added after a dispatch still get their symbols.
	map->processed = false;
}

void PreparePanelMessageMap(PanelMessageMap* map)
{
	for (; map && !map->processed; map = map->baseMap)
	{
		for (int i = 0; i < map->entries.Count(); ++i)
			PrepareItem(map->entries[i]);
		map->processed = true;
	}
}

void PreparePanelMap(PanelMap_t* map)
{
	for (; map && !map->processed; map = map->baseMap)
	{
		for (int i = 0; i < map->dataNumFields; ++i)
			PrepareItem(map->dataDesc[i]);
		map->processed = true;
	}
}

void DispatchPanelMessage(Panel* panel, KeyValues* params)
{
	PanelMessageMap* map = panel->GetMessageMap();
	const int symbol = params->GetNameSymbol();
	// Most messages a class hears are the ones it heard last: the chain is searched again
	// only when a map changed since.
	PanelMessageMap::DispatchFind* kept = map ? &map->dispatchFinds[symbol & 3] : nullptr;
	if (kept && kept->owner && kept->symbol == symbol && kept->changes == g_messageMapChanges)
	{
		CallEntry(panel, kept->owner->entries[kept->index], params, false);
		return;
	}
	if (map && !map->processed)
		PreparePanelMessageMap(map);
	for (; map; map = map->baseMap)
	{
		// A base prepared on its own is prepared again when entries came later.
		if (!map->processed)
			PreparePanelMessageMap(map);
		for (int i = 0; i < map->entries.Count(); ++i)
		{
			if (map->entries[i].nameSymbol == symbol)
			{
				*kept = {symbol, g_messageMapChanges, map, i};
				CallEntry(panel, map->entries[i], params, false);
				return;
			}
		}
	}
	PanelMap_t* panelMap = panel->GetPanelMap();
	PreparePanelMap(panelMap);
	for (; panelMap; panelMap = panelMap->baseMap)
	{
		for (int i = 0; i < panelMap->dataNumFields; ++i)
		{
			if (panelMap->dataDesc[i].nameSymbol == symbol)
			{
				CallEntry(panel, panelMap->dataDesc[i], params, true);
				return;
			}
		}
	}
}
} // namespace panex
