#pragma once
// The weapon selection this game shows: six bucket boxes in a row along the top
// of the screen; the bucket of the marked weapon opens into a column of large
// boxes with the weapons' icons and the marked weapon's name.
#include "client/hud/weapon_selection.h"
#include "client/panex/panel.h"

class CHudWeaponSelection : public CBaseHudWeaponSelection, public panex::Panel
{
	PANEX_DECLARE_CLASS(CHudWeaponSelection, panex::Panel);

public:
	explicit CHudWeaponSelection(const char* elementName);
	static void DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudWeaponSelection>& vars);

	void LevelInit() override {}
	bool ShouldDraw() override;
	// Fades the open selection after 5 s without activity and closes it at 6.5 s.
	void OnThink() override;
	void ShowSelection() override;
	void HideSelection() override;
	void SelectNextWeapon() override;
	void SelectPreviousWeapon() override;
	C_BaseCombatWeapon* GetWeaponInBucket(int bucket, int position) override;
	void SelectBucket(int slotNumber) override;
	C_BaseCombatWeapon* GetSelectedWeapon() override;
	void SetSelectedWeapon(C_BaseCombatWeapon* weapon);

	// The first selectable weapon after (bucket, position) in bucket-then-position
	// order; the earlier of equal weapons in the carried list.
	C_BaseCombatWeapon* FindNextWeapon(int bucket, int position);
	// The last selectable weapon before (bucket, position).
	C_BaseCombatWeapon* FindPreviousWeapon(int bucket, int position);
	// "hud_fastswitch": the number keys switch at once.
	void FastSwitch(int bucket);

	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void Paint() override;

	bool m_bFadingOut = false;

	panex::HFont m_hNumberFont = 0;
	panex::HFont m_hTextFont = 0;
	float m_flSmallBoxSize = 0;
	float m_flLargeBoxWide = 0;
	float m_flLargeBoxTall = 0;
	float m_flBoxGap = 0;
	float m_flSelectionNumberXPos = 0;
	float m_flSelectionNumberYPos = 0;
	float m_flTextYPos = 0;
	float m_flAlphaOverride = 0;
	float m_flSelectionAlphaOverride = 0;
	Color m_TextColor;
	Color m_NumberColor;
	Color m_EmptyBoxColor;
	Color m_BoxColor;
	Color m_SelectedBoxColor;
	float m_flWeaponPickupGrowTime = 0;
	float m_flTextScan = 0;

private:
	C_BaseCombatWeapon* FindNearestWeapon(int bucket, int position, bool forward);
	void Cycle(bool forward);
	void DrawNumberedBox(int x, int y, int wide, int tall, Color color, float alpha, int number);
	void DrawWeaponIcon(C_BaseCombatWeapon* weapon, bool marked, int x, int y, int wide, int tall);
	void DrawWeaponName(C_BaseCombatWeapon* weapon, int x, int y, int wide);
};
