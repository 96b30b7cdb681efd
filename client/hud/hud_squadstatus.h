#pragma once
// The allies following the player: a row of member icons (medics first) and
// whether the squad follows him or waits where it was stationed.
#include "client/hud/hud.h"
#include "client/panex/panel.h"

class CHudSquadStatus : public CHudElement, public panex::Panel
{
	PANEX_DECLARE_CLASS(CHudSquadStatus, panex::Panel);

public:
	explicit CHudSquadStatus(const char* elementName);
	static void DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudSquadStatus>& vars);
	void Init() override;
	void Reset() override;
	void OnThink() override;
	void Paint() override;

	int m_iSquadMembers = 0;
	int m_iSquadMedics = 0;
	bool m_bSquadMembersFollowing = true;
	bool m_bSquadMemberAdded = false;
	bool m_bSquadMemberJustDied = false;

	panex::HFont m_hTextFont = 0;
	float text_xpos = 0, text_ypos = 0;
	panex::HFont m_hIconFont = 0;
	float m_flIconInsetX = 0, m_flIconInsetY = 0, m_flIconGap = 0;
	Color m_SquadIconColor, m_LastMemberColor, m_SquadTextColor;
};
