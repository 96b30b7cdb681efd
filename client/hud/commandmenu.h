#pragma once
// A drop-down menu built from a key-values description: items that run console
// commands, items that toggle console variables (with a check mark), cascading
// sub-menus, and items shown only for a team or a map.
#include <string>
#include <vector>

#include "client/panex/menu.h"

class IViewPort;
class KeyValues;

class CommandMenu : public panex::Menu
{
	PANEX_DECLARE_CLASS(CommandMenu, panex::Menu);

public:
	static constexpr int kMaxDepth = 100;

	CommandMenu(panex::Panel* parent, const char* name, IViewPort* viewport);
	~CommandMenu() override;

	// From the game's folders; false when the file can't be read.
	bool LoadFromFile(const char* fileName);
	// False for none or a description nested too deep; keeps a copy of the description.
	bool LoadFromKeyValues(KeyValues* description);
	void RebuildMenu();
	void ClearMenu();
	// Checks each toggle item whose variable is non-zero.
	void UpdateMenu();

	void OnMessage(KeyValues* params, panex::PanelHandle fromPanel) override;

	virtual int AddCustomItem(KeyValues*, panex::Menu*) { return -1; }
	virtual void UpdateCustomItem(KeyValues*, panex::MenuItem*) {}
	virtual void OnCustomItem(KeyValues*) {}
	// "team" passes for the local player's team number, "map" for the level's name; any other rule passes.
	virtual bool CheckRules(const char* rule, const char* ruleData);

	const char* TeamRuleContext() const { return m_CurrentTeam; }
	const char* MapRuleContext() const { return m_CurrentMap; }

private:
	struct Item
	{
		panex::Menu* menu;
		int itemID;
		KeyValues* description; // owned; null for a sub-menu
	};
	bool LoadFromKeyValueInternal(KeyValues* entry, int depth);
	void ClearItems();

	IViewPort* m_pViewPort;
	panex::Menu* m_pCurrentMenu;
	std::vector<panex::Menu*> m_pMenuStack;
	std::vector<Item> m_MenuItems;
	KeyValues* m_MenuKeys = nullptr;
	char m_CurrentTeam[4] = {};
	char m_CurrentMap[256] = {};
};
