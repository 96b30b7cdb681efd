#pragma once
// The score key's panel ("scores"): a frame listing every connected player with
// frags, deaths and ping by team section, refreshed once a second while shown.
#include <memory>

#include "client/hud/iviewport.h"
#include "client/panex/frame.h"
#include "platform/engine/game_events.h"

class ImageList;
namespace panex
{
class SectionedListPanel;
} // namespace panex

class CClientScoreBoardDialog : public panex::Frame, public IViewPortPanel, public IGameEventListener2
{
	PANEX_DECLARE_CLASS(CClientScoreBoardDialog, panex::Frame);

public:
	explicit CClientScoreBoardDialog(IViewPort* viewport);
	~CClientScoreBoardDialog() override;

	const char* GetName() override { return "scores"; }
	void SetData(KeyValues*) override {}
	void Reset() override;
	void Update() override;
	bool NeedsUpdate() override;
	bool TakesInput() override { return true; }
	void ShowPanel(bool show) override;
	panex::PanelHandle GetPanelHandle() override { return panex::Panel::GetPanelHandle(); }
	bool IsVisible() override { return panex::Panel::IsVisible(); }
	void SetParent(panex::PanelHandle parent) override { panex::Panel::SetParent(parent); }
	using panex::Panel::SetParent;

	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void FireGameEvent(IGameEvent* event) override;

	// False without the player resource; else the row's "deaths", "frags", "ping", "name" and "playerIndex".
	virtual bool GetPlayerScoreInfo(int playerIndex, KeyValues* data);
	// Derived scoreboards make their team sections here; this one makes none.
	virtual void InitScoreboardSections() {}
	virtual void UpdateTeamInfo() {}
	virtual void UpdatePlayerInfo();
	virtual void AddPlayerColumns(int sectionID);
	// Type 1: a sorted team section; type 2: the spectators.
	virtual void AddHeader(int sectionType, int team);

	// Frags down, then deaths up, then the row's id.
	static bool StaticPlayerSortFunc(panex::SectionedListPanel* list, int itemID1, int itemID2);

	panex::SectionedListPanel* PlayerList() { return m_pPlayerList; }
	int SpectatorCount() const { return m_iSpectators; }

private:
	int FindItemIDForPlayerIndex(int playerIndex);

	IViewPort* m_pViewPort;
	panex::SectionedListPanel* m_pPlayerList;
	// Empty: the rows show no pictures, but the list has a blank one to name.
	std::unique_ptr<ImageList> m_pImageList;
	int m_iSpectators = 0;
	int m_iMinHeight = 0;
	float m_fNextUpdateTime = 0.0f;
};
