/*
 * Builds a small frame with a message label and an OK button, and sizes and places it in two
 * stages. Applying the scheme measures the text, sets the box's size and centres it; each layout
 * then fits the button to its text, widens the box if needed and places both children. OK sends
 * "Close" to the box itself, and closing posts a copy of the stored command to the box's
 * action-signal targets. The box deletes itself on closing, so it must be created with new and not
 * used afterwards.
 */
#include "client/panex/messagebox.h"

#include <algorithm>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/label.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/isurface.h"

namespace panex
{
void MessageBox::DeclareMessages(PanelMessageMapBuilder<MessageBox>& map)
{
	map.Add<&MessageBox::OnShutdownRequest>("ShutdownRequest");
}

MessageBox::MessageBox(const char* title, const char* text, Panel* parent) : Frame(parent, nullptr, false)
{
	RegisterPanelClass<MessageBox>();
	SetTitle(title, true);
	m_pMessageLabel = new Label(this, nullptr, text);
	Init();
}

MessageBox::MessageBox(const char16_t* title, const char16_t* text, Panel* parent) : Frame(parent, nullptr, false)
{
	RegisterPanelClass<MessageBox>();
	SetTitle(title, true);
	m_pMessageLabel = new Label(this, nullptr, text);
	Init();
}

void MessageBox::Init()
{
	SetDeleteSelfOnClose(true);
	m_pFrameOver = nullptr;
	SetMenuButtonResponsive(false);
	SetMinimizeButtonVisible(false);
	SetCloseButtonVisible(false);
	SetSizeable(false);
	m_pOkButton = new Button(this, nullptr, "#MessageBox_OK");
	m_pOkButton->SetCommand("Close");
	m_pOkButton->AddActionSignalTarget(this);
	m_pOkCommand = nullptr;
}

MessageBox::~MessageBox()
{
	if (m_pOkCommand)
		m_pOkCommand->deleteThis();
}

void MessageBox::DoModal(Panel* frameOver)
{
	ShowWindow(frameOver);
	GetInput()->SetAppModalSurface(GetPanelHandle());
}

void MessageBox::ShowWindow(Panel* frameOver)
{
	// Only remembered here, not owned; ApplySchemeSettings reads it to centre the box.
	m_pFrameOver = frameOver;
	SetVisible(true);
	SetEnabled(true);
	MoveToFront();
	// A hidden OK button cannot usefully hold the focus, so the box takes it instead.
	if (m_pOkButton->IsVisible())
		m_pOkButton->RequestFocus();
	else
		RequestFocus();
	InvalidateLayout();
}

void MessageBox::SetCommand(KeyValues* command)
{
	// The box owns one command at a time, so the former one is freed; null leaves the box without
	// a command.
	if (m_pOkCommand)
		m_pOkCommand->deleteThis();
	m_pOkCommand = command;
}

void MessageBox::SetCommand(const char* command)
{
	KeyValues* message = new KeyValues("Command");
	message->SetString("command", command);
	SetCommand(message);
}

void MessageBox::SetOKButtonVisible(bool state) { m_pOkButton->SetVisible(state); }

void MessageBox::SetOKButtonText(const char16_t* text)
{
	m_pOkButton->SetText(text);
	// The button is sized to its text in PerformLayout, which only ever grows it: a shorter text
	// keeps the old width.
	InvalidateLayout();
}

void MessageBox::SetOKButtonText(const char* text)
{
	m_pOkButton->SetText(text);
	InvalidateLayout();
}

void MessageBox::SetCloseButtonVisibleAndClearOk(bool state)
{
	SetCloseButtonVisible(state);
	m_pOkButton->SetCommand("");
}

void MessageBox::OnShutdownRequest() { PostMessage(this, new KeyValues("Close")); }

void MessageBox::ApplySchemeSettings(ISchemeData* scheme)
{
	Frame::ApplySchemeSettings(scheme);
	int wide, tall;
	m_pMessageLabel->GetContentSize(wide, tall);
	m_pMessageLabel->SetSize(wide, tall);
	const int boxWide = wide + 100;
	SetSize(boxWide, tall + 25);
	// The message and the OK button below it must fit inside the frame's title bar and borders,
	// with the layout's 15-pixel margins and a gap between them: a box the message's height plus
	// 25 put the OK button on the title bar, over the message.
	int clientX, clientY, clientWide, clientTall, buttonWide, buttonTall;
	GetClientArea(clientX, clientY, clientWide, clientTall);
	m_pOkButton->GetContentSize(buttonWide, buttonTall);
	// The button term matches the height PerformLayout will give it. A message 16 tall and a
	// button 24 tall with content 13 tall need 15 + 16 + 10 + 24 + 15 = 80; if the client area is
	// 11, the box grows by 69.
	const int needed = 15 + tall + 10 + std::max(buttonTall + 10, m_pOkButton->GetTall()) + 15;
	if (clientTall < needed)
		SetTall(GetTall() + needed - clientTall);
	// Read again after the growth, so that the box is centred by its final height.
	const int boxTall = GetTall();
	int x, y, overWide, overTall;
	if (m_pFrameOver)
	{
		m_pFrameOver->GetBounds(x, y, overWide, overTall);
		SetPos(x + (overWide - boxWide) / 2, y + (overTall - boxTall) / 2);
	}
	else
	{
		GetSurface()->GetScreenSize(overWide, overTall);
		SetPos((overWide - boxWide) / 2, (overTall - boxTall) / 2);
	}
}

void MessageBox::PerformLayout()
{
	int x = 0, y = 0, wide, tall;
	GetClientArea(x, y, wide, tall);
	const int right = x + wide, bottom = y + tall;

	int contentWide, contentTall;
	m_pOkButton->GetContentSize(contentWide, contentTall);
	m_pOkButton->SetSize(std::max(contentWide + 10, m_pOkButton->GetWide()),
						 std::max(contentTall + 10, m_pOkButton->GetTall()));
	// The box must hold the message plus 100 and twice the button plus 100, and is never narrowed
	// here. A message 120 wide asks for 220 and a button 80 wide for 260, so the box becomes at
	// least 260 wide.
	int boxWide = GetWide();
	if (m_pMessageLabel->GetWide() + 100 >= boxWide)
		boxWide = m_pMessageLabel->GetWide() + 100;
	if (2 * m_pOkButton->GetWide() + 100 >= boxWide)
		boxWide = 2 * m_pOkButton->GetWide() + 100;
	SetWide(boxWide);

	m_pMessageLabel->SetPos(right / 2 + x - m_pMessageLabel->GetWide() / 2, y + 15);
	m_pOkButton->SetPos(right / 2 + x - m_pOkButton->GetWide() / 2, bottom - m_pOkButton->GetTall() - 15);
	Frame::PerformLayout();
}

void MessageBox::OnClose()
{
	Frame::OnClose();
	// Runs on every close, not just through OK. A copy is posted because the destructor still
	// frees the original.
	if (m_pOkCommand)
		PostActionSignal(m_pOkCommand->MakeCopy());
}
} // namespace panex
