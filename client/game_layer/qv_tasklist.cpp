/*
 * Keeps a task list on screen as a note and times its pop-ups. FireGameEvent changes the task map,
 * and UpdateText then copies the map's text to the label; an added task also goes on to PopUp, and
 * OnTick hides the note again. The open flag belongs to SetOpen and Close, the popped-up flag to
 * PopUp and OnTick. Mouse presses and releases over the close button are handed on to it, and its
 * command is handled in OnCommand.
 */
#include "client/game_layer/qv_tasklist.h"

#include <strings.h>

#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_invbutton.h"
#include "client/panex/label.h"
#include "client/panex/toolkit.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace
{
constexpr float kPopUpSeconds = 4.0f;
const char* const kClickSound = "officesfx/todo_list_click.wav";

void PlayNoteSound(const char* file)
{
	if (panex::ISurface* surface = panex::GetSurface())
		surface->PlaySound(file);
}

// Without an engine the clock stands at zero, so a pop-up never times out.
float Now() { return engine ? engine->Time() : 0.0f; }
} // namespace

CQVTaskList::CQVTaskList(panex::Panel* parent) : QVFrame(nullptr, "taskList")
{
	SetParent(parent);
	// Constructed hidden; the click belongs to a note that was showing.
	if (IsVisible())
		PlayNoteSound(kClickSound);
	// The qualified call skips this class's SetVisible and so its click.
	panex::Panel::SetVisible(false);
	SetTitle("Task List", false);
	InitGameLayerPanel(100);
	// The toolkit's frame keeps no byte options to set.
	SetPaintBackgroundEnabled(true);
	if (panex::ISurface* surface = panex::GetSurface())
	{
		m_iTexture = surface->CreateTextureId();
		surface->BindTextureFile(m_iTexture, "UI/sticky_note", 1, false);
	}
	// Both names must match those FireGameEvent compares.
	GetListenerManager()->AddListener(this, "QV_AddTaskEntry", "TASKLISTA: ", true);
	GetListenerManager()->AddListener(this, "QV_RemoveTaskEntry", "TASKLISTR: ", true);

	// The label has to exist before UpdateText, which uses it unchecked.
	m_pText = new panex::Label(this, "TaskText", "");
	m_pText->SetFixedTextImageSize(true);
	UpdateText();

	m_pCloseButton = new CQVInvButton(this, "CloseButton");
	m_pCloseButton->SetImage("ui/sticky_note_close button");
	m_pCloseButton->SetCommand("CloseWindow");
	m_pCloseButton->AddActionSignalTarget(this);
	m_pCloseButton->SetDrawBorder(false);
}

void CQVTaskList::SetVisible(bool state)
{
	// Compared before the base call changes the state, so showing a visible note again makes no
	// sound.
	if (state != IsVisible())
		PlayNoteSound(kClickSound);
	QVFrame::SetVisible(state);
}

void CQVTaskList::SetOpen(bool open)
{
	m_bOpen = open;
	SetVisible(open);
	if (open)
		Activate();
}

void CQVTaskList::ClearTasks()
{
	m_Tasks.Clear();
	UpdateText();
}

void CQVTaskList::UpdateText() { m_pText->SetText(m_Tasks.Text().c_str()); }

void CQVTaskList::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	QVFrame::ApplySchemeSettings(scheme);
	SetBounds(Scaled(10), Scaled(20), Scaled(140), Scaled(148));
	m_pText->SetBounds(Scaled(14), Scaled(40), Scaled(105), Scaled(90));
	if (scheme)
		m_pText->SetFont(scheme->GetFont("QVTaskList", false));
	m_pText->SetFgColor(Color(0, 0, 180, 0));
	int wide, tall;
	// Read after SetBounds, to put the button flush right: before scaling, 140 - 25 = 115.
	GetSize(wide, tall);
	m_pCloseButton->SetBounds(wide - Scaled(25), Scaled(1), Scaled(25), Scaled(25));
}

void CQVTaskList::PaintBackground()
{
	PaintTexture(m_iTexture, Color(255, 255, 255, 100), 0.0f, 0.0f, 0.91796875f, 0.97265625f);
}

void CQVTaskList::PopUp()
{
	// Only an open note stays put; a pop-up already showing starts its four seconds again.
	if (IsFrameActive())
		return;
	m_bPoppedUp = true;
	m_flPopUpTime = Now();
	SetEnabled(true);
	SetVisible(true);
}

void CQVTaskList::OnTick()
{
	// Shown at 10.0, the note goes on the first tick past 14.0; another task at 12.0 moves that to
	// 16.0.
	if (m_bPoppedUp && Now() - m_flPopUpTime > kPopUpSeconds)
	{
		SetEnabled(false);
		SetVisible(false);
		m_bPoppedUp = false;
	}
}

void CQVTaskList::OnCommand(const char* command)
{
	if (strcasecmp(command, "CloseWindow") == 0)
	{
		SetEnabled(false);
		SetVisible(false);
	}
}

void CQVTaskList::Close()
{
	PlayNoteSound(kClickSound);
	// Cleared first, so IsFrameActive is already false while the base closes.
	m_bOpen = false;
	QVFrame::Close();
}

bool CQVTaskList::IsWithin(int x, int y)
{
	int px = 0, py = 0, wide, tall;
	LocalToScreen(px, py);
	GetSize(wide, tall);
	// The borders are excluded: with px 10 and width 140, x passes from 11 to 149.
	return x > px && x < px + wide && y > py && y < py + tall;
}

bool CQVTaskList::OverCloseButton()
{
	int x, y;
	panex::GetInput()->GetCursorPos(x, y);
	return m_pCloseButton->IsVisible() && m_pCloseButton->IsWithin(x, y);
}

void CQVTaskList::OnMousePressed(panex::MouseCode code)
{
	if (OverCloseButton())
		m_pCloseButton->OnMousePressed(code);
}

// The button fires on its release, which comes to the note, not to the button.
void CQVTaskList::OnMouseReleased(panex::MouseCode code)
{
	if (OverCloseButton())
		m_pCloseButton->OnMouseReleased(code);
}

void CQVTaskList::FireGameEvent(IGameEvent* event)
{
	if (!event)
		return;
	const char* name = event->GetName();
	if (strcasecmp(name, "QV_AddTaskEntry") == 0)
	{
		// A name already listed keeps its first text and plays no sound, yet the note still pops
		// up.
		if (m_Tasks.Add(event->GetString("TaskName", ""), event->GetString("TaskText", "")))
			PlayNoteSound("TaskCompleted.wav");
		UpdateText();
		PopUp();
	}
	else if (strcasecmp(name, "QV_RemoveTaskEntry") == 0)
	{
		m_Tasks.Remove(event->GetString("TaskName", ""));
		UpdateText();
	}
}
