/*
 * Builds a menu tree from a key-values description and acts on the items picked from it. Loading
 * notes the team and map, keeps a copy of the description, then walks its blocks, adding items and
 * recursing into sub-menus; entries whose rule fails are left out. Because rules are tested only
 * at that point, RebuildMenu has to run again for a new team or map to count. Picked items come
 * back through OnMessage with the keys that describe them.
 */
#include "client/hud/commandmenu.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/viewport_frames.h"
#include "client/player/c_baseplayer.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"

namespace
{
// A missing key counts as empty, since GetString gives an empty string by default.
bool HasText(KeyValues* entry, const char* key) { return *entry->GetString(key); }

} // namespace

CommandMenu::CommandMenu(panex::Panel* parent, const char* name, IViewPort* viewport)
	: panex::Menu(parent, name), m_pViewPort(viewport), m_pCurrentMenu(this)
{
	if (viewport)
		SetVisible(false);
}

CommandMenu::~CommandMenu()
{
	for (Item& item : m_MenuItems)
		if (item.description)
			item.description->deleteThis();
	if (m_MenuKeys)
		m_MenuKeys->deleteThis();
}

bool CommandMenu::LoadFromFile(const char* fileName)
{
	KeyValues* description = new KeyValues("CommandMenu");
	// The file's tree can be freed either way, because LoadFromKeyValues works from its own copy.
	bool loaded = description->LoadFromFile(filesystem, fileName, "GAME") && LoadFromKeyValues(description);
	description->deleteThis();
	return loaded;
}

namespace
{
// An entry is a block, an empty one too ("x" {}); a key with a value is none.
bool IsBlock(KeyValues* key) { return key->GetFirstSubKey() || key->GetDataType() == KeyValues::TYPE_NONE; }
} // namespace

// Items are added to those already present; RebuildMenu clears the old ones first.
bool CommandMenu::LoadFromKeyValues(KeyValues* description)
{
	if (!description)
		return false;
	C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
	// Held as text, because CheckRules compares it with the rule's text; without a local player it
	// is "0". The buffer has room for three characters and the terminator.
	std::snprintf(m_CurrentTeam, sizeof(m_CurrentTeam), "%i", local ? local->m_iTeamNum : 0);
	std::snprintf(m_CurrentMap, sizeof(m_CurrentMap), "%s", LevelBaseName().c_str());
	// RebuildMenu passes m_MenuKeys itself. Freeing it in that case would destroy the description
	// about to be read.
	if (description != m_MenuKeys)
	{
		if (m_MenuKeys)
			m_MenuKeys->deleteThis();
		m_MenuKeys = description->MakeCopy();
	}
	m_pCurrentMenu = this;
	m_pMenuStack.clear();
	for (KeyValues* entry = m_MenuKeys->GetFirstSubKey(); entry; entry = entry->GetNextKey())
	{
		if (!IsBlock(entry))
			continue;
		if (!LoadFromKeyValueInternal(entry, 0))
			return false;
	}
	UpdateMenu();
	return true;
}

// The first kind that matches wins: custom, then toggle, then command, and whatever is left
// becomes a sub-menu. Top-level blocks have depth 0, so depth 100 is still accepted and 101 is
// refused.
bool CommandMenu::LoadFromKeyValueInternal(KeyValues* entry, int depth)
{
	if (depth > kMaxDepth)
	{
		Msg("CommandMenu::LoadFromKeyValueInternal: depth > 100.\n");
		return false;
	}
	// Custom entries are taken before the rule is tested, so "rule" has no effect on them.
	if (HasText(entry, "custom"))
	{
		m_MenuItems.push_back({m_pCurrentMenu, AddCustomItem(entry, m_pCurrentMenu), entry->MakeCopy()});
		return true;
	}
	if (!CheckRules(entry->GetString("rule"), entry->GetString("ruledata")))
		return true;
	const char* label = entry->GetString("label");
	if (HasText(entry, "toggle"))
	{
		// Two copies are made: one goes to the menu as the item's message, the other belongs to
		// m_MenuItems, which frees it.
		const int id = m_pCurrentMenu->AddCheckableMenuItem(label, entry->MakeCopy(), this);
		m_MenuItems.push_back({m_pCurrentMenu, id, entry->MakeCopy()});
		return true;
	}
	if (HasText(entry, "command"))
	{
		const int id = m_pCurrentMenu->AddMenuItem(label, entry->MakeCopy(), this);
		m_MenuItems.push_back({m_pCurrentMenu, id, entry->MakeCopy()});
		return true;
	}
	auto* subMenu = new panex::Menu(this, entry->GetString("name"));
	m_MenuItems.push_back({m_pCurrentMenu, m_pCurrentMenu->AddCascadingMenuItem(label, this, subMenu), nullptr});
	// While the sub-menu's blocks are read, m_pCurrentMenu points at it and the stack holds the
	// way back. Each push needs its pop, or later siblings would land in the wrong menu.
	m_pMenuStack.push_back(m_pCurrentMenu);
	m_pCurrentMenu = subMenu;
	for (KeyValues* sub = entry->GetFirstSubKey(); sub; sub = sub->GetNextKey())
		if (IsBlock(sub))
			LoadFromKeyValueInternal(sub, depth + 1);
	m_pCurrentMenu = m_pMenuStack.back();
	m_pMenuStack.pop_back();
	return true;
}

// A rule without data, or data without a rule, passes. The comparison is of text: on team 2, "2"
// passes and "02" doesn't.
bool CommandMenu::CheckRules(const char* rule, const char* ruleData)
{
	if (!rule || !*rule || !ruleData || !*ruleData)
		return true;
	if (std::strcmp(rule, "team") == 0)
		return std::strcmp(ruleData, m_CurrentTeam) == 0;
	if (std::strcmp(rule, "map") == 0)
		return std::strcmp(ruleData, m_CurrentMap) == 0;
	return true;
}

void CommandMenu::UpdateMenu()
{
	for (const Item& item : m_MenuItems)
	{
		KeyValues* description = item.description;
		// Sub-menus carry no description, and the default AddCustomItem returns -1, so both are
		// passed over here.
		if (!description || !item.menu || !item.menu->IsValidMenuID(item.itemID))
			continue;
		if (HasText(description, "custom"))
		{
			UpdateCustomItem(description, item.menu->GetMenuItem(item.itemID));
		}
		else if (HasText(description, "toggle"))
		{
			ConVar* var = cvar ? cvar->FindVar(description->GetString("toggle")) : nullptr;
			if (var)
				item.menu->SetMenuItemChecked(item.itemID, var->GetInt() != 0);
		}
	}
}

void CommandMenu::ClearItems()
{
	// The descriptions are freed before the list that holds the only pointers to them is emptied.
	for (Item& item : m_MenuItems)
		if (item.description)
			item.description->deleteThis();
	m_MenuItems.clear();
	DeleteAllItems();
}

void CommandMenu::RebuildMenu()
{
	if (!m_MenuKeys)
		return;
	ClearItems();
	LoadFromKeyValues(m_MenuKeys);
}

void CommandMenu::ClearMenu()
{
	SetVisible(false);
	ClearItems();
	if (m_MenuKeys)
		m_MenuKeys->deleteThis();
	// With the description gone, RebuildMenu does nothing until another one is loaded.
	m_MenuKeys = nullptr;
}

// The three keys are tested separately, so an entry with both "toggle" and "command" flips its
// variable and then runs its command.
void CommandMenu::OnMessage(KeyValues* params, panex::PanelHandle fromPanel)
{
	bool handled = false;
	if (HasText(params, "toggle"))
	{
		handled = true;
		const char* name = params->GetString("toggle");
		if (ConVar* var = cvar ? cvar->FindVar(name) : nullptr)
			var->SetValueInt(var->GetInt() == 0 ? 1 : 0);
		else
			Msg("CommandComboBox::OnMessage: cvar %s not found.\n", name);
	}
	if (HasText(params, "command"))
	{
		handled = true;
		if (engine)
			engine->ClientCmd(params->GetString("command"));
	}
	if (HasText(params, "custom"))
	{
		handled = true;
		OnCustomItem(params);
	}
	// The parent hears of the closing only when an item was acted on, while the base class gets
	// every message.
	if (handled && GetParent())
		PostMessage(GetParent(), new KeyValues("CommandMenuClosed"));
	BaseClass::OnMessage(params, fromPanel);
}
