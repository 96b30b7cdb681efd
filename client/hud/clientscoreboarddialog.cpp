/*
 * Fills and sizes the score table from the game's player resource. Showing it runs Reset, which
 * rebuilds the sections, then Update, which rebuilds the rows, resizes the frame and sets the time
 * of the next refresh; the viewport polls NeedsUpdate against that time. Rows are tied to players
 * by their "playerIndex" value and to sections by team number, so a derived scoreboard must make
 * its sections under those same numbers. Game events supply the server's name and the spectator
 * count.
 */
#include "client/hud/clientscoreboarddialog.h"

#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/panex/imagelist.h"
#include "client/panex/sectionedlistpanel.h"
#include "client/panex/toolkit.h"
#include "client/player/igameresources.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ischeme.h"

namespace
{

// Turns the layout's proportional units into screen pixels; without a scheme manager the value
// passes through unchanged.
int Scaled(int value)
{
	panex::IScheme* schemes = panex::GetSchemeManager();
	return schemes ? schemes->ScaleProportional(value) : value;
}
} // namespace

CClientScoreBoardDialog::CClientScoreBoardDialog(IViewPort* viewport)
	: panex::Frame(nullptr, "scores"), m_pViewPort(viewport)
{
	SetProportional(true);
	SetKeyboardInputEnabled(false);
	SetMouseInputEnabled(false);
	SetSizeable(false);
	SetMoveable(false);
	SetScheme("ClientScheme");
	// Made before the control settings are loaded, so that settings for "PlayerList" have a panel
	// to apply to.
	m_pPlayerList = new panex::SectionedListPanel(this, "PlayerList");
	LoadControlSettings("Resource/UI/ScoreBoard.res");
	int wide = 0;
	// The height the settings file gave the frame becomes the least height Update will use, so
	// this has to follow the load.
	GetSize(wide, m_iMinHeight);
	// Hidden until ApplySchemeSettings has given the list its images.
	m_pPlayerList->SetVisible(false);
	if (gameeventmanager)
	{
		gameeventmanager->AddListener(this, "krtv_status", false);
		gameeventmanager->AddListener(this, "server_spawn", false);
	}
}

CClientScoreBoardDialog::~CClientScoreBoardDialog()
{
	if (gameeventmanager)
		gameeventmanager->RemoveListener(this);
}

// The rows and sections go before InitScoreboardSections makes new ones, so that sections don't
// pile up each time the panel opens. The zero time lets the next NeedsUpdate pass as soon as the
// clock is above 0.
void CClientScoreBoardDialog::Reset()
{
	m_pPlayerList->DeleteAllItems();
	m_pPlayerList->RemoveAllSections();
	m_iSpectators = 0;
	m_fNextUpdateTime = 0.0f;
	InitScoreboardSections();
}

bool CClientScoreBoardDialog::NeedsUpdate() { return ClientCurTime() > m_fNextUpdateTime; }

void CClientScoreBoardDialog::ShowPanel(bool show)
{
	// A repeated request changes nothing, so calling this while the panel is open doesn't rebuild
	// the table.
	if (panex::Panel::IsVisible() == show)
		return;
	if (show)
	{
		// Sections have to exist before Update adds rows to them, and Activate comes last so that
		// the panel appears already filled.
		Reset();
		Update();
		Activate();
	}
	else
	{
		SetVisible(false);
		// Input may have been switched on while the panel was open, so closing gives up both
		// kinds.
		SetMouseInputEnabled(false);
		SetKeyboardInputEnabled(false);
	}
}

void CClientScoreBoardDialog::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	// Made once and kept, though the scheme may be applied again. The list gets a plain pointer,
	// and this dialog stays the owner.
	if (!m_pImageList)
		m_pImageList = std::make_unique<ImageList>(false);
	m_pPlayerList->SetImageList(m_pImageList.get(), false);
	m_pPlayerList->SetVisible(true);
	// Set after the base class has applied its scheme, so that the transparent background is the
	// one that stays.
	SetBgColor(Color(0, 0, 0, 0));
}

void CClientScoreBoardDialog::FireGameEvent(IGameEvent* event)
{
	const char* name = event->GetName();
	if (std::strcmp(name, "krtv_status") == 0)
	{
		// Proxies are counted among the clients but aren't people watching: 50 clients with 2
		// proxies make 48 spectators.
		m_iSpectators = event->GetInt("clients") - event->GetInt("proxies");
	}
	else if (std::strcmp(name, "server_spawn") == 0)
	{
		if (panex::Panel* label = FindChildByName("ServerName"))
		{
			KeyValues* message = new KeyValues("SetText");
			message->SetString("text", event->GetString("hostname", ""));
			PostMessage(label, message);
			label->MoveToFront();
		}
	}
	// An open panel shows the change at once instead of waiting for its timer.
	if (panex::Panel::IsVisible())
		Update();
}

void CClientScoreBoardDialog::Update()
{
	// Rows are rebuilt from nothing, so on this path FindItemIDForPlayerIndex finds no earlier row
	// and each connected player is added anew.
	m_pPlayerList->DeleteAllItems();
	UpdateTeamInfo();
	UpdatePlayerInfo();

	int wide = 0, tall = 0, listWide = 0, listTall = 0;
	GetSize(wide, tall);
	m_pPlayerList->GetContentSize(listWide, listTall);
	// The frame grows with its rows but never drops below the settings' height: with a minimum of
	// 200, content of 300 gives 300 and content of 150 gives 200. The width stays as it was.
	tall = listTall > m_iMinHeight ? listTall : m_iMinHeight;
	SetSize(wide, tall);
	m_pPlayerList->SetSize(wide, tall);
	// Centring depends on the size, so it follows the resize.
	MoveToCenterOfScreen();
	m_fNextUpdateTime = ClientCurTime() + 1.0f;
}

// The key names are a contract: the columns show "name", "frags", "deaths" and "ping", the sort
// reads "frags" and "deaths", and FindItemIDForPlayerIndex looks for "playerIndex". On failure
// nothing is written to data.
bool CClientScoreBoardDialog::GetPlayerScoreInfo(int playerIndex, KeyValues* data)
{
	IGameResources* resources = GetGameResources();
	if (!resources)
		return false;
	data->SetInt("deaths", resources->GetDeaths(playerIndex));
	data->SetInt("frags", resources->GetPlayerScore(playerIndex));
	data->SetInt("ping", resources->GetPing(playerIndex));
	data->SetString("name", resources->GetPlayerName(playerIndex));
	data->SetInt("playerIndex", playerIndex);
	return true;
}

int CClientScoreBoardDialog::FindItemIDForPlayerIndex(int playerIndex)
{
	// Removed rows leave gaps in the ids, so the search runs to the id limit and tests each id
	// rather than counting rows. It gives -1 when the player has no row.
	for (int i = 0; i < m_pPlayerList->GetItemIDLimit(); ++i)
	{
		if (!m_pPlayerList->IsItemIDValid(i))
			continue;
		KeyValues* data = m_pPlayerList->GetItemData(i);
		if (data && data->GetInt("playerIndex") == playerIndex)
			return i;
	}
	return -1;
}

// Works with or without earlier rows: a connected player's row is changed in place or added, and a
// disconnected player's is removed. That lets it run without the clearing Update does.
void CClientScoreBoardDialog::UpdatePlayerInfo()
{
	IGameResources* resources = GetGameResources();
	if (!resources)
		return;
	int selected = -1;
	const int maxClients = engine ? engine->GetMaxClients() : 1;
	// Player indexes start at 1.
	for (int i = 1; i <= maxClients; ++i)
	{
		const int itemID = FindItemIDForPlayerIndex(i);
		if (!resources->IsConnected(i))
		{
			if (itemID != -1)
				m_pPlayerList->RemoveItem(itemID);
			continue;
		}
		KeyValues* data = new KeyValues("data");
		GetPlayerScoreInfo(i, data);
		// The name is passed through a separate buffer before it replaces the raw one in the row,
		// so the list never gets the name as the player typed it.
		char safeName[64];
		UTIL_MakeSafeDisplayString(data->GetString("name"), safeName, sizeof(safeName));
		data->SetString("name", safeName);
		const int team = resources->GetTeam(i);
		int row = itemID;
		if (row == -1)
			row = m_pPlayerList->AddItem(team, data);
		else
			m_pPlayerList->ModifyItem(row, team, data);
		m_pPlayerList->SetItemColor(row, resources->GetTeamColor(team));
		data->deleteThis();
		if (resources->IsLocalPlayer(i))
			selected = row;
	}
	// Selected after the loop, and only if the local player has a row.
	if (selected != -1)
		m_pPlayerList->SetSelectedItem(selected);
}

void CClientScoreBoardDialog::AddPlayerColumns(int sectionID)
{
	// Each column's name is the key its cells are read from. The widths come to 160 + 60 + 60 + 80
	// = 360 units before scaling.
	m_pPlayerList->AddSectionColumn(sectionID, "name", "#PlayerName", 0, Scaled(160));
	m_pPlayerList->AddSectionColumn(sectionID, "frags", "#PlayerScore", 0, Scaled(60));
	m_pPlayerList->AddSectionColumn(sectionID, "deaths", "#PlayerDeath", 0, Scaled(60));
	m_pPlayerList->AddSectionColumn(sectionID, "ping", "#PlayerPing", 0, Scaled(80));
}

// The team number serves as the section's id, which is what UpdatePlayerInfo passes when it adds a
// row. Other section types add nothing.
void CClientScoreBoardDialog::AddHeader(int sectionType, int team)
{
	if (sectionType == 1)
	{
		IGameResources* resources = GetGameResources();
		const char* teamName = resources ? resources->GetTeamName(team) : "";
		// Zeroed, so that the title is an empty string when there is no localiser to fill it.
		char16_t header[128] = {};
		panex::ILocalize* localize = panex::GetLocalize();
		if (localize && localize->Find("#Player"))
		{
			KeyValues* variables = new KeyValues("variables");
			// The team's name as the player reads it: its localised text when it names one.
			if (const char16_t* localised = localize->Find(teamName))
				variables->SetWString("team", localised);
			else
				variables->SetString("team", teamName);
			localize->ConstructString(header, sizeof(header), localize->FindIndex("#Player"), variables);
			variables->deleteThis();
		}
		else if (localize)
		{
			localize->ConvertNarrowToWide(teamName, header, sizeof(header));
		}
		m_pPlayerList->AddSection(team, header, StaticPlayerSortFunc);
		// The team heads its section as its name column's title (a header row draws its columns'
		// titles, not its own text), as "#Spectators" heads the spectators' section.
		m_pPlayerList->AddSectionColumn(team, "name", header, 0, Scaled(160));
		m_pPlayerList->AddSectionColumn(team, "frags", "#PlayerScore", 0, Scaled(60));
		m_pPlayerList->AddSectionColumn(team, "deaths", "#PlayerDeath", 0, Scaled(60));
		m_pPlayerList->AddSectionColumn(team, "ping", "#PlayerPing", 0, Scaled(80));
	}
	else if (sectionType == 2)
	{
		// No sort function is given here, unlike the team sections.
		m_pPlayerList->AddSection(team, "");
		m_pPlayerList->AddSectionColumn(team, "name", "#Spectators", 0, Scaled(160));
		m_pPlayerList->AddSectionColumn(team, "frags", "", 0, Scaled(60));
	}
}

// True when the first row belongs above the second. 10 frags with 3 deaths goes above 10 frags
// with 5, and 12 frags goes above both.
bool CClientScoreBoardDialog::StaticPlayerSortFunc(panex::SectionedListPanel* list, int itemID1, int itemID2)
{
	KeyValues* a = list->GetItemData(itemID1);
	KeyValues* b = list->GetItemData(itemID2);
	if (!a || !b)
		return itemID1 < itemID2;
	const int fragsA = a->GetInt("frags"), fragsB = b->GetInt("frags");
	if (fragsA != fragsB)
		return fragsA > fragsB;
	const int deathsA = a->GetInt("deaths"), deathsB = b->GetInt("deaths");
	if (deathsA != deathsB)
		return deathsA < deathsB;
	// Two different rows are never equal this way, so tied players keep a fixed order.
	return itemID1 < itemID2;
}
