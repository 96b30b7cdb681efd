/*
 * Runs a conversation from a click to its close. A click event finds or loads the tree by file
 * name, makes it active, aims the camera at the speaker and shows the panel; an answer button's
 * command then advances the tree, and Refresh puts the new response and answers on screen and has
 * the speaker talk. Trees reach back through the callbacks set in SetUpTree and through
 * HandleDialogEvent, which closes the window, starts a minigame or fires an output. The cache
 * holds the trees and m_pActiveTree merely points into it, so unloading must clear that pointer.
 */
#include "client/game_layer/qv_dialogpanel.h"

#include <cstring>
#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_clickables.h"
#include "client/game_layer/qv_eventholder.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/panex/image.h"
#include "client/panex/label.h"
#include "client/panex/toolkit.h"
#include "client/player/c_baseplayer.h"
#include "client/player/input.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientmode.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/game_events.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"
#include "platform/quenlib/qstrings.h"

namespace
{
const char* const kDialogpanelListenerPrefix = "DIALOGUE: ";

// Scales a layout value through the scheme manager; without one the value is used as pixels
// unchanged.
int Prop(int value)
{
	panex::IScheme* schemes = panex::GetSchemeManager();
	return schemes ? schemes->ScaleProportional(value) : value;
}
} // namespace

// --- answer buttons ---------------------------------------------------------------------------------

CQVDialogButton::CQVDialogButton(panex::Panel* parent, const char* name) : CQVInvButton(parent, name)
{
	panex::RegisterPanelClass<CQVDialogButton>();
	SetWrap(true);
	SetContentAlignment(a_center);
	// A wrapped text fills the button's width, so its lines are centred inside it.
	GetTextImage()->SetHorizontalAlignment(panex::TextImage::kAlignCenter);
}

void CQVDialogButton::Paint()
{
	// The colour is chosen anew at every paint because the class leaves the cursor-entered,
	// cursor-exited and scheme handlers empty, so none of them would update it.
	SetFgColor(IsCursorOver() ? Color(255, 255, 0, 255) : Color(128, 128, 128, 255));
	CQVInvButton::Paint();
}

// --- the panel ----------------------------------------------------------------------------------------

CQVDialogPANEX::CQVDialogPANEX(panex::Panel* parent) : QVFrame(parent, "dialogPanel")
{
	InitGameLayerPanel(100);
	SetVisible(false);
	SetPaintBackgroundEnabled(true);

	// Both callbacks are in place before the listeners are added, so a tree preloaded by the first
	// spawn event already gets its owner and checks.
	m_Trees.SetTreeSetup([this](QVDialogueTree& tree) { SetUpTree(tree); });
	m_Trees.SetUnloadCallback(
		[this]
		{
			SetVisible(false);
			// The trees are going away, so a pointer kept here would dangle.
			m_pActiveTree = nullptr;
			m_bOpen = false;
		});

	GetListenerManager()->AddListener(this, "QV_NPCSpawned", kDialogpanelListenerPrefix, true);
	GetListenerManager()->AddListener(this, "QV_NPCClicked", kDialogpanelListenerPrefix, true);
	GetEventHolder()->Register();

	for (int i = 0; i < kAnswerButtons; ++i)
	{
		// The name doubles as the command, "Button0" to "Button3", and OnCommand reads the
		// answer's index from its last character.
		const std::string name = "Button" + std::to_string(i);
		CQVDialogButton* button = new CQVDialogButton(this, name.c_str());
		button->SetCommand(name.c_str());
		button->AddActionSignalTarget(this);
		button->SetDrawBorder(false);
		m_pAnswerButtons[i] = button;
	}
	m_pResponseLabel = new panex::Label(this, "response", "");

	GetInputStateManager()->RegisterState("dialoginput", &m_DialogState);
}

// The manager was given the address of a member, so the state has to be withdrawn before the
// panel's memory goes.
CQVDialogPANEX::~CQVDialogPANEX() { GetInputStateManager()->UnregisterState(&m_DialogState); }

void CQVDialogPANEX::SetUpTree(QVDialogueTree& tree)
{
	tree.SetOwner(this);
	tree.SetTagCheckCallback(
		[](const QVDialogueTag& tag, int kind)
		{
			C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
			// Without a local player or the item the check fails and nothing is taken. A remove
			// tag is thus a check and a removal in one: it succeeds only if the item was there to
			// take.
			if (!player || !player->FindItem(tag.text.c_str()))
				return false;
			if (kind == QV_DIALOGUE_TAG_REMOVE_ITEM)
				player->RemoveItem(tag.text.c_str());
			return true;
		});
	tree.SetGiveCallback(
		[](const char* item, const char* image, const char* image2)
		{
			if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
				player->AddItem(item, image, image2, false);
		});
	tree.SetEventCheckCallback([](const QVDialogueTag& check) { return GetEventHolder()->HasEvent(check.text.c_str()); });
}

void CQVDialogPANEX::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	QVFrame::ApplySchemeSettings(scheme);
	int sw, sh;
	ScreenSize(sw, sh);
	// Multiplying before dividing keeps the integer result close: at a width of 1920, x(100) is
	// 300 and x(440) is 1320, leaving equal margins of 300 on both sides.
	auto x = [sw](int units) { return units * sw / 640; };
	auto y = [sh](int units) { return units * sh / 480; };
	SetBounds(0, 0, sw, sh);
	m_iResponseTop = 320;
	if (scheme)
		m_pResponseLabel->SetFont(scheme->GetFont("DialogFont", IsProportional()));
	m_pResponseLabel->SetWrap(true);
	m_pResponseLabel->SetPaintBackgroundEnabled(false);
	// In layout units the label runs from 325 to 380, where the first answer starts, and the dark
	// strip begins 5 units above it.
	m_pResponseLabel->SetBounds(x(40), Prop(325), x(560), Prop(55));
	for (int i = 0; i < kAnswerButtons; ++i)
	{
		if (scheme)
			m_pAnswerButtons[i]->SetFont(scheme->GetFont("DialogButtonFont", IsProportional()));
		// Rows start at 380, 405, 430 and 455, so the fourth ends at 480, the bottom of the
		// layout. A fifth button would not fit.
		m_pAnswerButtons[i]->SetBounds(x(100), Prop(380 + 25 * i), x(440), y(25));
	}
}

void CQVDialogPANEX::PaintBackground()
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	int wide, tall;
	GetSize(wide, tall);
	surface->SetDrawColor(0, 0, 0, 140);
	// The height passed is the whole panel's, more than is left below the strip's top, so the
	// strip reaches the bottom edge at any resolution.
	surface->FillRect(Prop(0), Prop(m_iResponseTop), wide, tall);
}

panex::Panel* CQVDialogPANEX::ChildUnderCursor()
{
	int x = 0, y = 0;
	if (panex::IInput* input = panex::GetInput())
		input->GetCursorPos(x, y);
	for (int i = 0; i < GetChildCount(); ++i)
	{
		panex::Panel* child = GetChild(i);
		if (child && child->IsVisible() && child->IsWithin(x, y))
			return child;
	}
	return nullptr;
}

void CQVDialogPANEX::OnMousePressed(panex::MouseCode code)
{
	if (panex::Panel* child = ChildUnderCursor())
		child->OnMousePressed(code);
}

void CQVDialogPANEX::OnMouseReleased(panex::MouseCode code)
{
	// The release goes to the child under the cursor now, which need not be the one that got the
	// press.
	if (panex::Panel* child = ChildUnderCursor())
		child->OnMouseReleased(code);
}

// --- conversations ---------------------------------------------------------------------------------------

void CQVDialogPANEX::FireGameEvent(IGameEvent* event)
{
	const char* name = event ? event->GetName() : nullptr;
	if (!name)
		return;
	const bool spawned = !Q_strcasecmp(name, "QV_NPCSpawned");
	if (!spawned && Q_strcasecmp(name, "QV_NPCClicked"))
		return;
	const char* file = event->GetString("dialogFile", "");
	if (!file || !*file)
	{
		// A character's constructor fires its spawn event with a file name that is still empty, so
		// only a click without a file earns the warning.
		GetUIController()->ResetInputState();
		if (!spawned)
			Warning("DIALOGUE:  QV_NPCClicked event called with empty string filename\n");
		return;
	}
	if (spawned)
	{
		m_Trees.PreloadTree(file);
		return;
	}
	// A tree already held is preferred to a fresh load, which lets a conversation go on from where
	// it stopped.
	QVDialogueTree* tree = m_Trees.FindTree(file);
	if (!tree)
		tree = m_Trees.LoadNewTree(file);
	SetActiveTree(tree);
	if (m_pActiveTree && !m_pActiveTree->IsLoaded())
		Warning("DIALOGUE:  Attempting to set a tree that is not loaded as active.\n");
	SetVisible(true);
	Speak();
	Activate();
}

void CQVDialogPANEX::SetActiveTree(QVDialogueTree* tree)
{
	m_pActiveTree = tree;
	m_bOpen = true;
	Refresh();
	// A missing tree or a blank speaker ends the work here: the camera and the input state change
	// only once a matching character is found below.
	if (!tree || !*tree->GetSpeaker())
		return;
	const char* speaker = tree->GetSpeaker();
	const auto& entities = ClientEntityList().BaseEntities();
	for (auto i = entities.Head(); i != entities.InvalidIndex(); i = entities.Next(i))
	{
		CQVNpc* npc = dynamic_cast<CQVNpc*>(entities[i]);
		// The loop runs on after a match, so if several characters share the proper name, the last
		// one in the list decides the camera.
		if (!npc || strcmp(npc->GetProperName(), speaker) != 0)
			continue;
		if (!GetUIController()->SwitchState("dialoginput"))
			DevMsg("DIALOGUE:  Unable to change to Dialog State\n");
		Vector forward;
		AnglesToForward(npc->GetLocalAngles(), forward);
		// The forward direction turned a quarter to the right in the ground plane: facing (1, 0)
		// gives (0, -1).
		const Vector right(forward.y, -forward.x, 0.0f);
		const std::array<float, 3>& offset = tree->GetCameraOffset();
		const Vector eye = npc->GetAbsOrigin() + npc->m_vecViewOffset;
		Vector position = eye + forward * 50.0f;
		if (offset[0] != 0.0f)
			position += forward * offset[0];
		if (offset[1] != 0.0f)
			position += right * offset[1];
		if (offset[2] != 0.0f)
			position.z += offset[2];
		QAngle angles;
		// The camera aims at a point 10 units below the eyes. With a level character and no
		// offsets it stands 50 units in front and looks back about 11 degrees downwards.
		VectorToAngles(eye - Vector(0, 0, 10) - position, angles);
		if (input)
			input->SetCameraOverride(position.x, position.y, position.z, angles.x, angles.y, angles.z,
									 tree->GetFOV());
	}
}

void CQVDialogPANEX::Refresh()
{
	if (!m_pActiveTree)
	{
		Warning("Attempting to access active dialogue tree as NULL\n");
		return;
	}
	m_pResponseLabel->SetText(m_pActiveTree->GetResponse());
	// Closing sets this flag. When the close comes out of ChooseAnswer, OnCommand still refreshes
	// afterwards, and speaking then would restart a scene just after it was cancelled. The flag is
	// used up by one Refresh.
	if (m_bSkipNextSpeak)
		m_bSkipNextSpeak = false;
	else
		Speak();
	const int count = m_pActiveTree->GetAnswerCount();
	for (int i = 0; i < kAnswerButtons; ++i)
	{
		CQVDialogButton* button = m_pAnswerButtons[i];
		// With two answers, buttons 0 and 1 show and 2 and 3 are hidden; answers past the fourth
		// get no button.
		if (i >= count)
		{
			button->SetVisible(false);
			continue;
		}
		const char* text = m_pActiveTree->GetAnswerText(i);
		button->SetText(text ? text : "<Close Dialogue>");
		button->SetVisible(true);
	}
}

void CQVDialogPANEX::OnCommand(const char* command)
{
	// Exactly one digit from 0 to 3 may follow: "Button2" chooses answer 2, while "Button4" and
	// "Button12" go on to the base frame.
	if (command && !strncmp(command, "Button", 6) && command[6] >= '0' && command[6] < '0' + kAnswerButtons &&
		!command[7])
	{
		if (!m_pActiveTree)
			return;
		m_pActiveTree->ChooseAnswer(command[6] - '0');
		Refresh();
		return;
	}
	QVFrame::OnCommand(command);
}

bool CQVDialogPANEX::SpeechTarget(const char*& speaker, const char*& chorFile) const
{
	// The outputs stay unset on this path and callers do not initialise them, so they may be read
	// only after a true result.
	if (!m_pActiveTree)
		return false;
	chorFile = m_pActiveTree->GetChorFile();
	speaker = m_pActiveTree->GetSpeaker();
	return chorFile && speaker && *speaker;
}

// Call only after SpeechTarget has succeeded, since the active tree is used unchecked. The word
// "cancel" travels in the same field as a scene file.
void CQVDialogPANEX::SendSpeech(const char* chorFile)
{
	IGameEvent* event = gameeventmanager ? gameeventmanager->CreateEvent("QV_SpeakDialog", false) : nullptr;
	if (!event)
	{
		Warning("Failed to create game event for QV_SpeakDialog\n");
		return;
	}
	event->SetString("speaker", m_pActiveTree->GetSpeaker());
	event->SetString("chorFile", chorFile);
	if (!gameeventmanager->FireEvent(event))
		Warning("Failed to fire game event for QV_SpeakDialog");
}

void CQVDialogPANEX::Speak()
{
	const char *speaker, *chorFile;
	if (SpeechTarget(speaker, chorFile))
		SendSpeech(chorFile);
}

void CQVDialogPANEX::CancelSpeech()
{
	const char *speaker, *chorFile;
	if (SpeechTarget(speaker, chorFile))
		SendSpeech("cancel");
}

void CQVDialogPANEX::HandleDialogEvent(int kind, const char* text)
{
	switch (kind)
	{
	case 0:
		// Stopping the speech needs the active tree, which remains set after the close; m_bOpen is
		// what marks the conversation as over.
		CancelSpeech();
		SetVisible(false);
		m_bOpen = false;
		// The UI controller, the window behind the conversation, comes back to the front.
		if (auto* controller = dynamic_cast<panex::Frame*>(GetParent()))
			controller->Activate();
		if (input)
			input->ClearCameraOverride();
		GetUIController()->ResetInputState();
		m_bSkipNextSpeak = true;
		break;
	case 1:
		StartMinigame();
		break;
	case 2:
		FireOutput(text);
		break;
	default:
		Warning("DIALOGUE:  Unrecognized event type in HandleDialogEvent\n");
		break;
	}
}

void CQVDialogPANEX::StartMinigame()
{
	if (!m_pActiveTree)
		return;
	const char* name = m_pActiveTree->GetMinigameName();
	// A known name that starts nothing here, so it returns without the warning other names get.
	if (!strcmp(name, "OtherMiniGame"))
		return;
	if (strcmp(name, "TrashMiniGame") != 0)
	{
		Warning("DIALOUGE:  Attempting to start minigame with invalid minigame name %s", name);
		return;
	}
	IGameEvent* event = gameeventmanager ? gameeventmanager->CreateEvent("QV_TrashMiniGameEvent", false) : nullptr;
	if (!event)
	{
		Warning("DIALOGUE: Failed to create event for starting trash minigame");
		return;
	}
	// Event key from file key. Yaw and pitch cross over, as minigame files are
	// authored for it. A key the file lacks sends the largest float, which leaves
	// a range unlimited and the field of view at the camera's own.
	static const struct
	{
		const char* event;
		const char* file;
		bool place; // a position or an angle
	} kKeys[] = {
		{"OriginX", "OriginX", true}, {"OriginY", "OriginY", true}, {"OriginZ", "OriginZ", true},
		{"AnglesY", "AnglesP", true}, {"AnglesP", "AnglesY", true}, {"AnglesR", "AnglesR", true},
		{"RangeY", "RangeP", false},  {"RangeP", "RangeY", false},  {"RangeR", "RangeR", false},
		{"fov", "fov", false},
	};
	// With AnglesP 10 and AnglesY 90 in the file, the event carries AnglesY 10 and AnglesP 90.
	for (const auto& key : kKeys)
	{
		// A place the file lacks stays unset: the largest float would put the camera and the throws
		// out of the world, and as an angle no mouse move could steer it back (the move is lost in
		// rounding, and the same conversation leaves the range unlimited).
		if (key.place && !m_pActiveTree->HasMinigameParam(key.file))
			continue;
		event->SetFloat(key.event, m_pActiveTree->GetMinigameParam(key.file));
	}
	if (*m_pActiveTree->GetMinigameTrigger())
		event->SetString("TriggerName", m_pActiveTree->GetMinigameTrigger());
	if (!gameeventmanager->FireEvent(event))
		Warning("DIALOGUE:  Unable to fire game event for trash minigame");
}

void CQVDialogPANEX::FireOutput(const char* eventId)
{
	IGameEvent* event = gameeventmanager ? gameeventmanager->CreateEvent("QV_DialogEventOut", false) : nullptr;
	if (!event)
		Warning("DIALOGUE:  Unable to create event for QV_DialogEventOut, LD probablly doesn't have a "
				"QV_DialogEventOut entity placed\n");
	// The event is created before the id is checked, so this early return has to free it;
	// otherwise FireEvent takes it over.
	if (!eventId)
	{
		Warning("DIALOGUE:  QV_DialogEventOut Called with NULL eventID\n");
		if (event)
			gameeventmanager->FreeEvent(event);
		return;
	}
	if (!event)
		return;
	event->SetString("eventID", eventId);
	if (!gameeventmanager->FireEvent(event))
		Warning("DIALOGUE:  Failed to fire QV_DialogEventOut event\n");
}

// Only the tree is rewound. The label and buttons are not refreshed here.
void CQVDialogPANEX::ResetActiveTree()
{
	if (m_pActiveTree)
		m_pActiveTree->Reset();
}

void CQVDialogPANEX::UnloadAllTrees() { m_Trees.UnloadAllTrees(); }

// --- console ---------------------------------------------------------------------------------------------------

namespace
{
ConVar qv_debugDialogueFile("qv_debugDialogueFile", "dialogueFile.txt", 0, "Set the npc dialogue to debug");

ConCommand qv_initDialog(
	"qv_initDialog",
	[]
	{
		IGameEvent* event = gameeventmanager ? gameeventmanager->CreateEvent("QV_NPCClicked", false) : nullptr;
		if (!event)
			return;
		// Sends the same event as a click on a character, so the debug file takes the normal path
		// through the panel's FireGameEvent.
		event->SetString("dialogFile", qv_debugDialogueFile.GetString());
		gameeventmanager->FireEvent(event);
	},
	"init a dialog", 0);

ConCommand qv_resetCurrDialog(
	"qv_resetCurrDialog",
	[]
	{
		panex::Panel* viewport = g_pClientMode ? g_pClientMode->GetViewport() : nullptr;
		panex::Panel* found = viewport ? viewport->FindChildByName("dialogPanel", true) : nullptr;
		CQVDialogPANEX* panel = dynamic_cast<CQVDialogPANEX*>(found);
		// Without a viewport the controller stands on the game layer's own root.
		if (!panel && !viewport && GetUIController()->Get())
			panel = GetUIController()->Get()->Dialogue();
		if (panel)
			panel->ResetActiveTree();
	},
	"Reset the acitve dialog", 0);
} // namespace
