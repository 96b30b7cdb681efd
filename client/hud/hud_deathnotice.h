#pragma once
// The last few kills at the right edge of the screen (killer, weapon icon,
// victim), each echoed to the console as it is added.
#include "client/hud/hud.h"
#include "client/panex/panel.h"

class CHudDeathNotice : public CHudElement, public panex::Panel
{
	PANEX_DECLARE_CLASS(CHudDeathNotice, panex::Panel);

public:
	static constexpr int kMaxNotices = 4;

	struct DeathNoticeItem
	{
		CHudTexture* iconDeath = nullptr; // none marks an empty entry
		int32_t iSuicide = 0;
		int32_t iTeamKill = 0;
		float flDisplayTime = 0.0f;
		char szKiller[32] = {};
		char szVictim[32] = {};
	};

	explicit CHudDeathNotice(const char* elementName);
	void Init() override;
	void VidInit() override;
	bool ShouldDraw() override;
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void Paint() override;

	// One kill from a block with the player indexes "killer" and "victim" and the weapon name "weapon".
	void AddNotice(KeyValues* data);

	// The used entries, oldest first.
	int NoticeCount() const;
	const DeathNoticeItem& Notice(int i) const { return m_Notices[i]; }

private:
	void RemoveNotice(int i);

	panex::HFont m_hTextFont = 0;
	Color m_clrText;
	CHudTexture* m_iconDefault = nullptr;
	// One more than shown, so shifting down always brings an empty entry into the last place.
	DeathNoticeItem m_Notices[kMaxNotices + 1];
	int m_iDisplayTime = 6;
};
