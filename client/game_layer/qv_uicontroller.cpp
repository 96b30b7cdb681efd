// The UI controller: panels, input states, events, messages and the cursor.
#include "client/game_layer/qv_uicontroller.h"

#include <cstring>
#include <string>

#include "brodel1/convar/convar.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_cameraedit.h"
#include "client/game_layer/qv_clickables.h"
#include "client/game_layer/qv_computer.h"
#include "client/game_layer/qv_dialogpanel.h"
#include "client/game_layer/qv_inventorypanel.h"
#include "client/game_layer/qv_lefthud.h"
#include "client/game_layer/qv_minigamehelp.h"
#include "client/game_layer/qv_minigames.h"
#include "client/game_layer/qv_scorepanel.h"
#include "client/game_layer/qv_tasklist.h"
#include "client/panex/clientpanex.h"
#include "client/panex/image.h"
#include "client/panex/toolkit.h"
#include "client/player/input.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientmode.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/game_events.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"
#include "platform/quenlib/qstrings.h"

namespace
{
constexpr panex::HCursor kBlankCursor = 15;
// Seconds between a click on an entity and its effect in OnTick, during which the click animation
// can play.
constexpr float kClickWait = 1.2f;
// How long PaintCursor shows the "UI/no" cursor after a click that could not be carried out.
constexpr float kRefusalSeconds = 1.0f;
const char* const kListenerPrefix = "UIC: ";

QVUIControllerHandle g_UIController;


void BlankCursors(panex::Panel* panel)
{
	if (!panel)
		return;
	panel->SetCursor(kBlankCursor);
	for (int i = 0; i < panel->GetChildCount(); ++i)
		BlankCursors(panel->GetChild(i));
}

// Works on the descendants only; the panel passed in keeps its own mouse setting.
void TakeMouseFromDescendants(panex::Panel* panel)
{
	for (int i = 0; i < panel->GetChildCount(); ++i)
	{
		panex::Panel* child = panel->GetChild(i);
		child->SetMouseInputEnabled(false);
		TakeMouseFromDescendants(child);
	}
}

void TextureSize(int id, int& wide, int& tall)
{
	// Both sizes stay 0 without a surface or for a texture that was not bound, so such an image is
	// drawn with no area.
	wide = tall = 0;
	if (panex::ISurface* surface = panex::GetSurface(); surface && id >= 0)
		surface->GetTextureSize(id, wide, tall);
}

// 640 x 480 units to screen pixels.
void ScaleArea(int x, int y, int w, int h, int out[4])
{
	int sw = 640, sh = 480;
	if (panex::ISurface* surface = panex::GetSurface())
		surface->GetScreenSize(sw, sh);
	// Multiplied before dividing because these are integers: 128 units on a screen 1024 wide give
	// 204, while 128 / 640 first would give 0.
	out[0] = x * sw / 640;
	out[1] = y * sh / 480;
	out[2] = w * sw / 640;
	out[3] = h * sh / 480;
}
} // namespace

namespace
{
// The view's 2-D pass would end with these, but this host paints the panels after the view and
// clears what was drawn before them; the controller's own paint is skipped while the viewport is
// hidden. A screen-wide popup under the client's root, kept in front of the other popups (the
// controller among them), ends the pass instead.
class CQVOverlayPanel final : public panex::Panel
{
public:
	explicit CQVOverlayPanel(panex::PanelHandle parent) : panex::Panel(nullptr, "qv_overlay")
	{
		SetParent(parent);
		MakePopup(false, false);
		SetMouseInputEnabled(false);
		SetKeyboardInputEnabled(false);
		SetPaintBackgroundEnabled(false);
		SetVisible(true);
		// Called directly so the panel has its full size before its first frame.
		OnThink();
	}
	void Paint() override { GetUIController()->PaintOverlay(); }
	// The whole screen, whatever its size now, and in front of the popups painted this frame.
	void OnThink() override
	{
		int wide = 0, tall = 0;
		if (panex::ISurface* surface = panex::GetSurface())
			surface->GetScreenSize(wide, tall);
		SetBounds(0, 0, wide, tall);
		MoveToFront();
	}
};
} // namespace

CQV_UIController::CQV_UIController(panex::PanelHandle parent) : QVFrame(nullptr, "qv_uicontroller")
{
	SetCursor(kBlankCursor);
	SetParent(parent);
	InitGameLayerPanel(100);
	SetSizeable(false);
	SetMoveable(false);
	SetVisible(true);
	SetPaintBackgroundEnabled(false);
	// Lets PostChildPaint run, which draws the message over the child panels.
	SetPostChildPaintEnabled(true);
	const panex::PanelHandle root = GetClientRootPanel();
	// Hung under the client's root, not under the controller, so the destructor has to delete it
	// itself.
	m_pOverlay = new CQVOverlayPanel(root != panex::kNoPanel ? root : parent);
	// The frame's own grips and title buttons: a press anywhere reaches the controller.
	TakeMouseFromDescendants(this);

	// The order of the rows matters twice: the members below are taken from m_Panels by index, and
	// PanelUnderCursor gives the mouse to the first match.
	const struct
	{
		const char* name;
		int bit;
	} kPanels[] = {{"leftHUD", kQVPanelLeftHUD},        {"cameraPanel", kQVPanelCamera},
				   {"inventoryPanel", kQVPanelInventory}, {"dialogPanel", kQVPanelDialogue},
				   {"computerPanel", kQVPanelComputer},   {"taskList", kQVPanelTaskList},
				   {"scorePanel", kQVPanelScore},         {"minigameHelp", kQVPanelMinigameHelp},
				   {"clickScreen", kQVPanelClickScreen}};
	for (const auto& entry : kPanels)
	{
		QVFrame* panel;
		// The last branch makes a camera panel for every bit not named before it, so a new row
		// needs its own branch here.
		if (entry.bit == kQVPanelInventory)
			panel = m_pInventory = new CQVInventoryPANEX(this);
		else if (entry.bit == kQVPanelDialogue)
			panel = m_pDialogue = new CQVDialogPANEX(this);
		else if (entry.bit == kQVPanelMinigameHelp)
			panel = new CQVMinigameHelp(this);
		else if (entry.bit == kQVPanelLeftHUD)
			panel = new CQVLeftHUD(this);
		else if (entry.bit == kQVPanelComputer)
			panel = new CQVComputerPANEX(this);
		else if (entry.bit == kQVPanelClickScreen)
			panel = new CQVClickScreen(this);
		else if (entry.bit == kQVPanelScore)
			panel = new CQVScorePANEX(this);
		else if (entry.bit == kQVPanelTaskList)
			panel = m_pTaskList = new CQVTaskList(this);
		else
			panel = new CQVCameraPANEX(this);
		m_Panels.emplace_back(panel, entry.bit);
	}
	// These indices follow the rows of kPanels. Adding a row anywhere but at the end, or moving
	// one, makes them point at the wrong panels.
	m_pLeftHUD = m_Panels[0].first;
	m_pCameraPanel = m_Panels[1].first;
	m_pComputer = m_Panels[4].first;
	m_pScorePanel = m_Panels[6].first;
	m_pMinigameHelp = m_Panels[7].first;
	m_pClickScreen = m_Panels[8].first;

	m_iCursorTexture = QVBindTexture("UI/pointer");
	// The size of the plain pointer serves every cursor image: PaintCursor later loads other files
	// into the same texture but draws them at this size.
	TextureSize(QVBindTexture("UI/pointer"), m_iCursorWide, m_iCursorTall);
	m_iLogoTexture = QVBindTexture("logo");
	TextureSize(m_iLogoTexture, m_iLogoWide, m_iLogoTall);
	m_iCornerTexture = QVBindTexture("tarnhouse");
	TextureSize(m_iCornerTexture, m_iCornerWide, m_iCornerTall);
	// Only the cursor the controller paints shows, over every panel and control.
	for (int i = 0; i < GetChildCount(); ++i)
		BlankCursors(GetChild(i));

	m_bCursorPending = false;
	m_bUIShown = true;

	QVInputStateManager* states = GetInputStateManager();
	states->RegisterState("camrelinput", &m_NormalInput);
	states->RegisterState("rotateinput", &m_RotateInput);
	states->RegisterState("mouseclickinput", &m_MouseClickInput);
	states->RegisterState("analoginput", &m_AnalogInput);
	states->RegisterState("cardinalinput", &m_CardinalInput);
	states->RegisterState("ScriptedInputState", &m_ScriptedState);
	states->RegisterState("FrozenInputState", &m_FreezeState);
	states->RegisterState("trash_minigame", &TrashMinigame());
	states->RegisterState("dart_minigame", &DartMinigame());
	states->RegisterState("golf_minigame", &GolfMinigame());
	// Set on the manager directly, not through SwitchState, so no panel is shown yet. The state
	// has to be registered before this.
	states->SetState("rotateinput");
	states->RegisterState("nouserinput", &m_NoInputState);

	// Everything starts hidden and without mouse input until ShowUI is called.
	for (auto& panel : m_Panels)
		panel.first->SetVisible(false);
	SetMouseInputEnabled(false);

	m_pTextImage = new panex::TextImage("");
	// The text breaks at the draw width, which ShowMessage sets anew for each message area.
	m_pTextImage->SetWrap(true);
	m_pTextImage->SetHorizontalAlignment(panex::TextImage::kAlignCenter);
	m_pTextImage->SetDrawBox(true);
	m_flTextStart = m_flTextLifeSpan = 0.0f;

	for (const char* event : {"QV_ResetInputState", "QV_PlayerFreezeState", "QV_HideHUD", "QV_ShowHUD",
							  "QV_SetTextMessage", "QV_PlayClientSound"})
		GetListenerManager()->AddListener(this, event, kListenerPrefix, true);

	m_bClickPending = false;
	m_pPendingEntity.Term();
}

CQV_UIController::~CQV_UIController()
{
	// The manager was given plain pointers. Most of these states are members that die with the
	// controller, and the minigames, which outlive it, are taken out too so that a new controller
	// can register them again.
	QVInputStateManager* states = GetInputStateManager();
	for (CQVInputState* state : std::initializer_list<CQVInputState*>{
			 &m_NormalInput, &m_RotateInput, &m_MouseClickInput, &m_AnalogInput, &m_CardinalInput, &m_ScriptedState,
			 &m_FreezeState, &m_NoInputState, &TrashMinigame(), &DartMinigame(), &GolfMinigame()})
		states->UnregisterState(state);
	delete m_pTextImage;
	delete m_pOverlay;
}

float CQV_UIController::Now() const { return engine ? engine->Time() : 0.0f; }

// Never null: m_OwnState stands in when the manager has no current state, so callers can use the
// result without a test.
CQVInputState* CQV_UIController::CurrentState()
{
	CQVInputState* state = GetInputStateManager()->GetCurrentState();
	return state ? state : &m_OwnState;
}

// --- states and panels ------------------------------------------------------------------

bool CQV_UIController::SwitchState(const char* name)
{
	// An unknown name or a refused switch leaves the panels as they were. On success they are
	// matched to the new state's mask.
	if (!GetInputStateManager()->SetState(name))
		return false;
	ShowUI();
	return true;
}

void CQV_UIController::ShowUI()
{
	int mask = CurrentState()->PanelMask();
	for (auto& [panel, bit] : m_Panels)
	{
		// A panel shows only if it is active itself and the current state's mask has its bit. The
		// mask alone does not open an inactive panel.
		panel->SetVisible(panel->IsFrameActive() && (bit & mask) != 0);
		panel->InvalidateLayout(true, true);
	}
	// m_bUIShown is not touched here. After HideUI, the cursor and messages stay off until
	// ToggleUI or MarkUIShown sets it.
	SetMouseInputEnabled(true);
}

// Besides hiding the panels this clears m_bUIShown, which also stops the cursor and any message
// from being painted.
void CQV_UIController::HideUI()
{
	for (auto& panel : m_Panels)
		panel.first->SetVisible(false);
	SetMouseInputEnabled(false);
	m_bUIShown = false;
}

void CQV_UIController::ToggleUI()
{
	if (m_bUIShown)
	{
		HideUI();
		return;
	}
	ShowUI();
	m_bUIShown = true;
}

// --- the input system's calls --------------------------------------------------------------

void CQV_UIController::AddMoveFromKeys(CUserCmd* cmd, QAngle& viewAngles)
{
	CurrentState()->AddMoveFromKeys(cmd, viewAngles);
}

void CQV_UIController::AdjustView(float frameTime) { CurrentState()->AdjustView(frameTime); }

void CQV_UIController::SetInputContext(float x, float y)
{
	// With no current state the movement is dropped; this call and the two button calls below do
	// not fall back on m_OwnState.
	if (CQVInputState* state = GetInputStateManager()->GetCurrentState())
		state->SetInputContext(x, y);
}

void CQV_UIController::OnMousePressedInState(int code)
{
	if (CQVInputState* state = GetInputStateManager()->GetCurrentState())
		state->OnMousePressed(code);
}

void CQV_UIController::OnMouseReleasedInState(int code)
{
	if (CQVInputState* state = GetInputStateManager()->GetCurrentState())
		state->OnMouseReleased(code);
}

bool CQV_UIController::CapturesMouse()
{
	// No state means the mouse is not captured.
	CQVInputState* state = GetInputStateManager()->GetCurrentState();
	return state && state->MouseSteersView();
}

// --- events ---------------------------------------------------------------------------------

void CQV_UIController::FireGameEvent(IGameEvent* event)
{
	// Names are compared without regard to case below.
	const char* name = event ? event->GetName() : nullptr;
	if (!name)
		return;
	if (!Q_strcasecmp(name, "QV_ResetInputState"))
		ResetInputState();
	if (!Q_strcasecmp(name, "QV_PlayerFreezeState"))
		SwitchState("FrozenInputState");
	// Hiding the HUD is a change of input state: the scripted state's panel mask decides what
	// remains, and QV_ShowHUD resets the state to bring the rest back.
	if (!Q_strcasecmp(name, "QV_HideHUD"))
		SwitchState("ScriptedInputState");
	if (!Q_strcasecmp(name, "QV_ShowHUD"))
		ResetInputState();
	if (!Q_strcasecmp(name, "QV_SetTextMessage"))
	{
		int centered = event->GetInt("Centered", 0);
		float lifeSpan = event->GetFloat("LifeSpan", 5.0f);
		const char* text = event->GetString("MessageText", "");
		// Only the exact value 1 uses the whole screen; any other value uses the lower band. A
		// negative life span keeps the message up until another replaces it.
		ShowMessage(centered == 1 ? QVMessageArea::Screen : QVMessageArea::Band, text ? text : "", lifeSpan);
	}
	// "QV_PlayClientSound" is heard and does nothing.
}

// --- messages ---------------------------------------------------------------------------------

void CQV_UIController::ShowMessage(QVMessageArea area, const char* text, float seconds)
{
	// The text is shown as it stands; map text is never a format.
	QVTextToWide(text, m_TextBuffer, sizeof(m_TextBuffer));
	m_flTextStart = Now();
	m_flTextLifeSpan = seconds;
	int rect[4];
	switch (area)
	{
	// The areas are in 640 x 480 units. On a 1280 x 960 screen this one becomes x 256, y 700, 768
	// wide and 320 high.
	case QVMessageArea::Box:
		ScaleArea(128, 350, 384, 160, rect);
		break;
	case QVMessageArea::Band:
		ScaleArea(0, 350, 640, 160, rect);
		break;
	case QVMessageArea::Screen:
		ScaleArea(0, 0, 640, 480, rect);
		break;
	}
	m_pTextImage->SetText(m_TextBuffer);
	m_pTextImage->SetPos(rect[0], rect[1]);
	m_pTextImage->SetSize(rect[2], rect[3]);
	m_pTextImage->SetDrawWidth(rect[2]);
	// Runs last because the line breaks depend on the text and on the draw width set just above.
	m_pTextImage->RecalculateNewLinePositions();
}

bool CQV_UIController::IsMessageShowing()
{
	if (!m_bUIShown || !m_TextBuffer[0])
		return false;
	// While a conversation shows, the message waits with its life span intact.
	if (m_pDialogue->IsFrameActive())
	{
		// Moving the start forward on every check holds the message back: with 5 seconds to show,
		// it still gets 5 after the conversation ends.
		m_flTextStart = Now();
		return false;
	}
	// A message begun at 100 with a span of 5 shows until just before 105. A negative span has no
	// end.
	return m_flTextLifeSpan < 0.0f || Now() - m_flTextStart < m_flTextLifeSpan;
}

void CQV_UIController::OnItemAdded(int index)
{
	const char* name = m_pInventory->GetItemDisplayName(index);
	if (!name)
	{
		DevMsg("Warning: UIC Alerted with an null item");
		return;
	}
	// Built whole: an item name may be as long as the map allows.
	std::string text = std::string("You picked up the %g") + name;
	ShowBoxMessage(text.c_str(), 5.0f);
	m_pInventory->SetCurrentItem(index);
}

// --- painting ------------------------------------------------------------------------------------

void CQV_UIController::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	QVFrame::ApplySchemeSettings(scheme);
	int wide = 0, tall = 0;
	if (panex::Panel* parent = GetParent())
		parent->GetSize(wide, tall);
	else if (panex::GetSurface())
		panex::GetSurface()->GetScreenSize(wide, tall);
	SetBounds(0, 0, wide, tall);
	SetCursor(kBlankCursor);
	m_pTextImage->SetColor(Color(255, 255, 255, 255));
	// With no scheme the font from an earlier call stays in use.
	if (scheme)
		m_hTextFont = scheme->GetFont("QVTextDisplay", IsProportional());
	m_pTextImage->SetFont(m_hTextFont);
}

void CQV_UIController::Paint()
{
	// Behind the game menu nothing is painted here, and the current state's OnPaint does not run
	// either; the overlay draws the logo screen instead.
	if (GetUIController()->IsGameMenuVisible())
		return;
	// The controller does not raise itself over a visible computer panel.
	if (!m_pComputer->IsVisible())
		MoveToFront();
	CQVInputState* state = CurrentState();
	// The cursor is requested here and drawn later by PaintCursor from the overlay. A state that
	// steers the view with the mouse makes no request, so it has no cursor.
	if (!state->MouseSteersView())
		m_bCursorPending = true;
	int x = 0, y = 0;
	if (panex::GetInput())
		panex::GetInput()->GetCursorPos(x, y);
	C_BaseEntity* entity = input->PickEntityUnderCursor(x, y);
	// The value indexes the cursor table in PaintCursor: 0 pointer, 1 talk, 2 hand. It is found
	// afresh on each paint.
	m_iHoverKind = 0;
	if (entity)
	{
		switch (entity->cqvType)
		{
		case 1:
		case 2:
		case 4:
			m_iHoverKind = 2;
			break;
		case 3:
		{
			CQVNpc* npc = dynamic_cast<CQVNpc*>(entity);
			// A character with nothing to say, or an entity that is not a CQVNpc, keeps the plain
			// pointer.
			m_iHoverKind = npc && npc->HasDialogue() ? 1 : 0;
			break;
		}
		default:
			break;
		}
	}
	// The minigames also do their timekeeping in this call, so their meter and clocks move only
	// while the controller paints.
	state->OnPaint();
}

void CQV_UIController::PostChildPaint()
{
	if (IsMessageShowing())
		m_pTextImage->Paint();
}

// Chooses one image by rank: the state's own, then the refusal sign, then the held item, then the
// hover kind. The request is used up at the end, so a frame without a new one from Paint draws no
// cursor.
void CQV_UIController::PaintCursor()
{
	CQVInputState* state = CurrentState();
	if (!m_bCursorPending || !m_bUIShown || !state->AllowsDefaultInput())
		return;
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	const char* image = state->GetCursorImage();
	if (!image && Now() < m_flNoCursorUntil)
		image = "UI/no";
	if (!image && m_pInventory->HasHeldItem())
	{
		image = m_pInventory->GetHeldItemCursor();
		// A held item without a cursor of its own is shown as a hand.
		if (!image || !*image)
			image = "UI/hand";
	}
	if (!image)
	{
		static const char* const kByHover[] = {"UI/pointer", "UI/talk", "UI/hand"};
		if (m_iHoverKind >= 0 && m_iHoverKind < 3)
			m_pCursorImage = kByHover[m_iHoverKind];
		image = m_pCursorImage;
	}
	// Loads the chosen file into the one cursor texture, so its index stays the same whichever
	// image shows.
	surface->BindTextureFile(m_iCursorTexture, image, 1, false);
	int x = 0, y = 0;
	if (panex::GetInput())
		panex::GetInput()->GetCursorPos(x, y);
	surface->SetDrawColor(255, 255, 255, 255);
	surface->SetTexture(m_iCursorTexture);
	surface->DrawTexturedRect(x, y, x + m_iCursorWide, y + m_iCursorTall);
	m_pLastCursorImage = image;
	m_bCursorPending = false;
}

void CQV_UIController::PaintLogoScreen()
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	int sw, sh;
	surface->GetScreenSize(sw, sh);
	surface->SetDrawColor(0, 0, 0, 128);
	surface->FillRect(0, 0, sw, sh);
	panex::IScheme* schemes = panex::GetSchemeManager();
	// Truncates to whole units before scaling: a logo 250 wide gives 156.25, so 156 units are
	// scaled.
	auto p = [schemes](float value)
	{
		int v = static_cast<int>(value);
		return schemes ? schemes->ScaleProportional(v) : v;
	};
	surface->SetDrawColor(255, 255, 255, 255);
	surface->SetTexture(m_iLogoTexture);
	int x = p(18), y = p(18);
	surface->DrawTexturedRect(x, y, x + p(0.625f * m_iLogoWide), y + p(0.625f * m_iLogoTall));
	int cw = p(0.625f * m_iCornerWide), ct = p(0.625f * m_iCornerTall);
	surface->SetTexture(m_iCornerTexture);
	// Measured back from the screen's far corner, so the image sits flush at the bottom right
	// whatever the resolution.
	surface->DrawTexturedRect(sw - cw, sh - ct, sw, sh);
}

// --- mouse ---------------------------------------------------------------------------------------

QVFrame* CQV_UIController::PanelUnderCursor()
{
	int x = 0, y = 0;
	if (panex::GetInput())
		panex::GetInput()->GetCursorPos(x, y);
	// Where visible panels overlap, the one created first gets the mouse, whatever their order on
	// screen.
	for (auto& panel : m_Panels)
	{
		if (panel.first->IsVisible() && panel.first->IsWithin(x, y))
			return panel.first;
	}
	return nullptr;
}

C_BaseEntity* CQV_UIController::PendingEntity() const
{
	return ClientEntityList().GetBaseEntityFromHandle(m_pPendingEntity);
}

// A press is offered in a fixed order: the panel under the cursor, then a state that does not want
// entities picked first, then the world. Only in the last case does the right button put back a
// held item and the left one pick an entity.
void CQV_UIController::OnMousePressed(panex::MouseCode code)
{
	if (QVFrame* panel = PanelUnderCursor())
	{
		panel->OnMousePressed(code);
		return;
	}
	CQVInputState* state = CurrentState();
	if (!state->PressesFirst())
	{
		state->OnMousePressed(code);
		return;
	}
	if (code == panex::MOUSE_RIGHT)
	{
		if (m_pInventory->HasHeldItem())
		{
			if (panex::ISurface* surface = panex::GetSurface())
				surface->PlaySound("officesfx/inventory_putback.wav");
			m_pInventory->ClearHeldItem();
		}
		return;
	}
	if (code != panex::MOUSE_LEFT)
		return;
	C_BaseEntity* entity = nullptr;
	switch (input->ClickPickedEntity(&entity))
	{
	// A refused pick swallows the press, while a pick that finds nothing passes it on to the
	// state.
	case CInput::ClickResult::Refused:
		return;
	case CInput::ClickResult::None:
		state->OnMousePressed(code);
		return;
	case CInput::ClickResult::Entity:
		ClickEntity(entity);
		return;
	}
}

// Starts a click in two steps: input is frozen and the animation chosen now, and OnTick applies
// the effect once the wait is over. Type 3 is the exception and is tried at once.
void CQV_UIController::ClickEntity(C_BaseEntity* entity)
{
	// Kept as a handle, not a pointer, because the entity may be removed during the wait.
	m_pPendingEntity = entity->GetRefEHandle();
	m_bClickPending = true;
	// Directly: the panels keep the visibility they have during the wait.
	GetInputStateManager()->SetState("FrozenInputState");
	const float now = Now();
	m_flClickTime = now;
	const bool held = m_pInventory->HasHeldItem();
	switch (entity->cqvType)
	{
	case 1:
		if (!held)
			QVSetAnimationEvent(QVClickAnimation(entity));
		else
			m_flNoCursorUntil = now + kRefusalSeconds;
		break;
	case 2:
		// Type 2 plays its animation only for a held item that fits. A wrong item shows the
		// refusal cursor; an empty hand does neither.
		if (held && m_pInventory->HeldItemFits(entity))
			QVSetAnimationEvent(QVClickAnimation(entity));
		else if (held)
			m_flNoCursorUntil = now + kRefusalSeconds;
		break;
	case 3:
	{
		CQVNpc* npc = dynamic_cast<CQVNpc*>(entity);
		// With an item in hand the click offers the item; otherwise it tries to start the
		// character's own response.
		bool done = held ? m_pInventory->UseHeldItemOn(entity) : (npc && npc->OnClicked());
		if (done)
		{
			// Ending the wait here keeps OnTick from resetting the input state later, which would
			// undo a state that the character's response switched to.
			m_bClickPending = false;
			m_flClickTime = 0.0f;
			m_pPendingEntity.Term();
		}
		else
		{
			// The click stays pending, so the frozen state lasts until OnTick resets it.
			m_flNoCursorUntil = now + kRefusalSeconds;
		}
		break;
	}
	case 4:
		if (!held)
			QVSetAnimationEvent(QVClickAnimation(entity));
		else
			m_flNoCursorUntil = now + kRefusalSeconds;
		break;
	default:
		break;
	}
}

void CQV_UIController::OnTick()
{
	// The wait must be exceeded, not just reached: a click at 10.0 takes effect on the first tick
	// after 11.2.
	if (!m_bClickPending || Now() - m_flClickTime <= kClickWait)
		return;
	// The entity may be gone by now; the wait still ends with the default scheme.
	if (C_BaseEntity* entity = PendingEntity())
	{
		if (entity->cqvType == 1 || entity->cqvType == 2)
			m_pInventory->UseHeldItemOn(entity);
		else if (entity->cqvType == 4 && !m_pInventory->HasHeldItem())
			QVUseTrigger(entity);
	}
	// Runs for every expired click, including refused ones, since ClickEntity froze the input for
	// all of them.
	ResetInputState();
	m_bClickPending = false;
	m_flClickTime = 0.0f;
	m_pPendingEntity.Term();
}

void CQV_UIController::OnMouseReleased(panex::MouseCode code)
{
	// Goes by where the cursor is now, so a drag off a panel delivers the release to whatever lies
	// under the cursor at the end.
	if (QVFrame* panel = PanelUnderCursor())
	{
		panel->OnMouseReleased(code);
		return;
	}
	CurrentState()->OnMouseReleased(code);
}

void CQV_UIController::OnMouseWheeled(int delta)
{
	CQVInputState* state = CurrentState();
	if (state->IsModal(delta) && !state->PressesFirst())
		return;
	// A delta of 0 counts as scrolling to the next item.
	if (delta <= 0)
		m_pInventory->ScrollNext();
	else
		m_pInventory->ScrollPrevious();
}

void CQV_UIController::OnCursorMoved(int x, int y)
{
	// Movement is passed on to the conversation panel alone, and only while it is active, visible
	// and under the cursor.
	if (m_pDialogue->IsFrameActive() && m_pDialogue->IsVisible() && m_pDialogue->IsWithin(x, y))
		m_pDialogue->OnCursorMoved(x, y);
}

// --- the handle -----------------------------------------------------------------------------------

void QVUIControllerHandle::CreateController(panex::PanelHandle parent)
{
	// A second call keeps the existing controller and ignores the new parent.
	if (!m_pController)
		m_pController = new CQV_UIController(parent);
}

void QVUIControllerHandle::ReleaseController()
{
	delete m_pController;
	// Cleared so that the forwarding calls below turn into no-ops and CreateController can build a
	// new one.
	m_pController = nullptr;
}

bool QVUIControllerHandle::RegisterState(const char* name, CQVInputState* state)
{
	return m_pController && GetInputStateManager()->RegisterState(name, state);
}

void QVUIControllerHandle::ShowUI(bool markShown)
{
	if (!m_pController)
		return;
	m_pController->ShowUI();
	// Needed after HideUI: ShowUI alone brings the panels back but leaves the cursor and messages
	// switched off.
	if (markShown)
		m_pController->MarkUIShown();
}

void QVUIControllerHandle::HideUI()
{
	if (m_pController)
		m_pController->HideUI();
}

void QVUIControllerHandle::ToggleUI()
{
	if (m_pController)
		m_pController->ToggleUI();
}

void QVUIControllerHandle::ShowBoxMessage(const char* text, float seconds)
{
	if (m_pController)
		m_pController->ShowBoxMessage(text, seconds);
}

void QVUIControllerHandle::OnItemAdded(int index)
{
	if (m_pController)
		m_pController->OnItemAdded(index);
}

bool QVUIControllerHandle::IsGameMenuVisible() { return engine && engine->IsGameMenuVisible(); }

void QVUIControllerHandle::PaintLogoScreen()
{
	if (m_pController)
		m_pController->PaintLogoScreen();
}

void QVUIControllerHandle::PaintCursor()
{
	if (m_pController)
		m_pController->PaintCursor();
}

// Called from the overlay panel's Paint. The cursor comes last so that it lies over the logo
// screen.
void QVUIControllerHandle::PaintOverlay()
{
	if (IsGameMenuVisible())
		PaintLogoScreen();
	PaintCursor();
}

void QVUIControllerHandle::UnloadDialogueTrees()
{
	if (m_pController)
		m_pController->Dialogue()->UnloadAllTrees();
}

void QVUIControllerHandle::ResetLevelPanels()
{
	if (m_pController)
		m_pController->ResetLevelPanels();
}

void QVUIControllerHandle::AddMoveFromKeys(CUserCmd* cmd, QAngle& viewAngles)
{
	if (m_pController)
		m_pController->AddMoveFromKeys(cmd, viewAngles);
}

void QVUIControllerHandle::AdjustView(float frameTime)
{
	if (m_pController)
		m_pController->AdjustView(frameTime);
}

void QVUIControllerHandle::SetInputContext(float x, float y)
{
	if (m_pController)
		m_pController->SetInputContext(x, y);
}

void QVUIControllerHandle::OnMousePressedInState(int code)
{
	if (m_pController)
		m_pController->OnMousePressedInState(code);
}

void QVUIControllerHandle::OnMouseReleasedInState(int code)
{
	if (m_pController)
		m_pController->OnMouseReleasedInState(code);
}

bool QVUIControllerHandle::CapturesMouse() { return m_pController && m_pController->CapturesMouse(); }

// Gives an empty name, not null, when there is no controller.
const char* QVUIControllerHandle::CurrentStateName()
{
	return m_pController ? GetInputStateManager()->GetCurrentName().c_str() : "";
}

bool QVUIControllerHandle::HasMouse() { return m_pController && m_pController->IsMouseInputEnabled(); }

// The handle is a static object, so this is never null even before a controller exists.
QVUIControllerHandle* GetUIController() { return &g_UIController; }

// --- console commands -------------------------------------------------------------------------------

namespace
{
constexpr int kCheat = 0x4000;

// Goes through SwitchState, so a console switch also updates the visible panels to suit the new
// state.
void SwitchTo(const char* name) { GetUIController()->SwitchState(name); }

ConCommand qv_mousemove("qv_mousemove", [] { SwitchTo("mouseclickinput"); }, "Toggle mouse movement", kCheat);
ConCommand qv_keycamrelative("qv_keycamrelative", [] { SwitchTo("camrelinput"); }, "Toggle Cam Relative Movement",
							 kCheat);
ConCommand qv_keyrotate("qv_keyrotate", [] { SwitchTo("rotateinput"); }, "Toggle Cam Rotate Movement", kCheat);
ConCommand qv_keyanalog("qv_keyanalog", [] { SwitchTo("analoginput"); }, "Toggle Cam Analog Movement", kCheat);
ConCommand qv_keycardinal("qv_keycardinal", [] { SwitchTo("cardinalinput"); }, "Toggle Cardinal Movement", kCheat);
ConCommand qv_cameraedit("qv_cameraedit", [] { SwitchTo("cameraeditinput"); }, "Toggle Camera Edit", kCheat);
ConCommand qv_keyfps("qv_keyfps", [] {}, "Toggle FPS controls", kCheat);
ConCommand qv_print(
	"qv_print",
	[]
	{
		GetUIController()->ShowBoxMessage("This is some really long test text.\nI can break lines,\nand do a %rfew%0 "
										  "%gcolors%0 like %bthis%0\nPretty nice huh?",
										  10.0f);
	},
	"", kCheat);
ConCommand qv_ui("qv_ui", [] { GetUIController()->ToggleUI(); }, "Toggle clickable UI", kCheat);
ConCommand qv_darts("qv_darts", [] { SwitchTo("dart_minigame"); }, "Minigame", kCheat);
ConCommand qv_golf(
	"qv_golf",
	[]
	{
		// Marks the game as not started by an event before its state is entered. Darts and
		// trashball need no such call, as they clear their own flag on leaving.
		GolfMinigame().ClearStartedByEvent();
		SwitchTo("golf_minigame");
	},
	"Minigame", kCheat);
ConCommand qv_trash("qv_trash", [] { SwitchTo("trash_minigame"); }, "Minigame", kCheat);
} // namespace

// --- the dialogue state ---------------------------------------------------------------------------

void CQVDialogState::Enter() { input->SetThirdPerson(false); }
// Undoes the first-person view set on entering, so the two calls must stay paired.
void CQVDialogState::Exit() { input->SetThirdPerson(true); }
