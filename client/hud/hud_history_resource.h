#pragma once
// Recent pickups at the right edge of the screen, newest at the bottom:
// ammunition with its amount, weapons, items the server names by icon, and a
// note when ammunition is refused because the player carries the most he can.
// Each entry fades out over its last seconds.
#include <vector>

#include "client/hud/hud.h"
#include "client/panex/panel.h"
#include "platform/engine/handle_base.h"

class C_BaseCombatWeapon;

class CHudHistoryResource : public CHudElement, public panex::Panel
{
	PANEX_DECLARE_CLASS(CHudHistoryResource, panex::Panel);

public:
	enum
	{
		HISTSLOT_EMPTY,
		HISTSLOT_AMMO,
		HISTSLOT_WEAP,
		HISTSLOT_ITEM,
		HISTSLOT_AMMODENIED,
	};
	struct HistoryItem
	{
		int type = HISTSLOT_EMPTY;
		float DisplayTime = 0.0f; // gone at this time
		int iCount = 0;
		int iId = 0;
		CHandleBase m_hWeapon;
		CHudTexture* icon = nullptr;
	};

	explicit CHudHistoryResource(const char* elementName);
	static void DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudHistoryResource>& vars);

	void Init() override;
	// Empties the list and drops what is reported until the next paint (spawn items).
	void Reset() override;
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void Paint() override;

	// Once per weapon entity; exhaustible weapons are not listed.
	void AddWeaponToHistory(C_BaseCombatWeapon* weapon);
	// A refusal note of the type gives its slot to the new amount.
	void AddAmmoToHistory(int ammoIndex, int amount);
	void AddToHistory(int type, int id, C_BaseCombatWeapon* weapon, int amount, CHudTexture* icon);
	void MsgFunc_ItemPickup(CBitBufferReader& message);
	void MsgFunc_AmmoDenied(CBitBufferReader& message);
	// The weapon resource reports each icon's height; the gap stays as the layout sets it.
	void SetHistoryGap(int) {}

	std::vector<HistoryItem> m_PickupHistory;
	int m_iCurrentSlot = 0;
	bool m_bSkipNextPaint = true;
	char16_t m_wszAmmoFull[16] = {};

	float m_flHistoryGap = 0;
	float m_flIconInset = 0;
	float m_flTextInset = 0;
	panex::HFont m_hNumberFont = 0;
	panex::HFont m_hTextFont = 0;
};
