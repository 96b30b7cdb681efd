/*
 * Owns the loading picture and the paused panel and shows or hides each on request. The service
 * behind the global pointer creates a panel when it is first shown, keeps it hidden between uses
 * and drops it in Destroy, after which the next show builds a new one. The parent handle is read
 * only at creation, so SetParent has to come before the first show; a panel already made keeps its
 * old parent.
 */
#include "client/view/loadingdisc.h"

#include <strings.h>

#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/panex/label.h"
#include "client/panex/toolkit.h"
#include "client/view/globalpanels.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/isurface.h"

namespace
{
// Indexed by the picture enumeration of CQVLoadPlaque, so the order here must follow it.
const char* const kPictures[CQVLoadPlaque::kPictureCount] = {"UI/LoadingScreenOffice1", "UI/LoadingScreenCity1",
															 "UI/LoadingScreenOffice2", "UI/TempLoading"};

CLoadingDisc g_LoadingDisc;
} // namespace

ILoadingDisc* loadingdisc = &g_LoadingDisc;

// --- the loading picture -------------------------------------------------------------------------

CQVLoadPlaque::CQVLoadPlaque(panex::PanelHandle parent) : QVFrame(nullptr, nullptr)
{
	panex::RegisterPanelClass<CQVLoadPlaque>();
	panex::Panel::SetParent(parent);
	SetMouseInputEnabled(false);
	SetKeyboardInputEnabled(false);
	SetProportional(true);
	SetTitleBarVisible(false);
	SetMinimizeButtonVisible(false);
	SetMaximizeButtonVisible(false);
	SetCloseButtonVisible(false);
	SetMenuButtonVisible(false);
	SetSizeable(false);
	SetMoveable(false);
	SetVisible(false);
	SetPaintBackgroundEnabled(true);
	// Binds a picture at once, so there is a texture to paint before a level's picture is chosen.
	m_nTextureId = QVBindTexture(kPictures[kPictureOther]);
}

// Letter case is ignored: leaving "maps/OFFICE1.bsp" gives index 1, the file
// "UI/LoadingScreenCity1". A null or empty name counts as the first level.
int CQVLoadPlaque::PictureForLevel(const char* levelName)
{
	if (!levelName || !levelName[0])
		return kPictureFirstLevel;
	if (strcasecmp(levelName, "maps/Office1.bsp") == 0)
		return kPictureLeavingOffice1;
	if (strcasecmp(levelName, "maps/city.bsp") == 0)
		return kPictureLeavingCity;
	return kPictureOther;
}

const char* CQVLoadPlaque::PictureFile(int picture)
{
	return picture >= 0 && picture < kPictureCount ? kPictures[picture] : nullptr;
}

void CQVLoadPlaque::SetLoadingPicture(int picture)
{
	panex::ISurface* surface = panex::GetSurface();
	const char* file = PictureFile(picture);
	if (!file || !surface)
		return;
	// The id is created once and then bound to a new file at each change, so painting needs no
	// notice of it.
	if (m_nTextureId == -1)
		m_nTextureId = surface->CreateTextureId();
	surface->BindTextureFile(m_nTextureId, file, 1, true);
}

void CQVLoadPlaque::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	int wide, tall;
	ScreenSize(wide, tall);
	// Laid out for 640 x 480: the whole screen.
	SetBounds(0, 0, wide * 640 / 640, tall * 480 / 480);
	BaseClass::ApplySchemeSettings(scheme);
}

void CQVLoadPlaque::PaintBackground()
{
	PaintTexture(m_nTextureId, Color(255, 255, 255, 255), 0.0f, 0.0f, 1.0f, 1.0f);
	// The game layer's windows do not show through the picture.
	GetUIController()->HideUI();
}

// --- the paused panel ----------------------------------------------------------------------------

CLoadingDiscPanel::CLoadingDiscPanel(panex::PanelHandle parent) : panex::EditablePanel(nullptr, "CLoadingDiscPanel")
{
	panex::RegisterPanelClass<CLoadingDiscPanel>();
	panex::Panel::SetParent(parent);
	SetProportional(true);
	UseClientScheme(this);
	SetVisible(false);
	m_pLoadingLabel = new panex::Label(this, "LoadingLabel", "");
	LoadControlSettings("resource/LoadingDiscPanel.res");
	int wide, tall;
	GetSize(wide, tall);
	// The position is computed after the control settings are loaded because they may change the
	// size. A panel 200 wide on a 640 screen lands at 220.
	SetPos((ScreenWidth() - wide) / 2, (ScreenHeight() - tall) / 2);
}

void CLoadingDiscPanel::PaintBackground()
{
	// Set at each paint, just before the base class draws, so a colour set elsewhere in between
	// does not show.
	SetBgColor(Color(0, 0, 0, 128));
	SetPaintBackgroundType(2);
	BaseClass::PaintBackground();
}

void CLoadingDiscPanel::SetText(const char* text) { m_pLoadingLabel->SetText(text); }

// --- the service ---------------------------------------------------------------------------------

void CLoadingDisc::Destroy()
{
	DeleteGlobalPanel(m_pLoadPlaque);
	m_pLoadPlaque = nullptr;
	DeleteGlobalPanel(m_pPausePanel);
	m_pPausePanel = nullptr;
}

void CLoadingDisc::SetLoadingVisible(bool visible)
{
	// Hiding a picture that was never shown creates nothing.
	if (visible && !m_pLoadPlaque)
	{
		m_pLoadPlaque = new CQVLoadPlaque(m_hParent);
		m_pLoadPlaque->MarkSurfacePanel();
	}
	if (!m_pLoadPlaque)
		return;
	m_pLoadPlaque->SetVisible(visible);
	// The level name is read on each call, so a reused panel gets the picture for the level
	// current at that moment.
	m_pLoadPlaque->SetLoadingPicture(CQVLoadPlaque::PictureForLevel(engine ? engine->GetLevelName() : ""));
}

void CLoadingDisc::SetPausedVisible(bool visible)
{
	if (visible && !m_pPausePanel)
	{
		m_pPausePanel = new CLoadingDiscPanel(m_hParent);
		// The text is set once, at creation; later calls change only the visibility.
		m_pPausePanel->SetText("#gameui_paused");
	}
	if (m_pPausePanel)
		m_pPausePanel->SetVisible(visible);
}

bool CLoadingDisc::IsLoadingVisible() const { return m_pLoadPlaque && m_pLoadPlaque->IsVisible(); }

bool CLoadingDisc::IsPausedVisible() const { return m_pPausePanel && m_pPausePanel->IsVisible(); }
