/*
 * Runs two windows of an in-game computer, turning ticks and clicks into actions. On a tick the
 * mail window maps the selected list item to a row, and the row to a mail number in QVEmailStory,
 * then shows, marks and acts on that mail. The story holds the state, and RefreshList rebuilds the
 * list from it after a change. Buttons send command strings to their frame's OnCommand, which
 * closes the window or, in the browser, opens the typed address.
 */
#include "client/game_layer/qv_emailframe.h"

#include <strings.h>

#include <string>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_invbutton.h"
#include "client/panex/html.h"
#include "client/panex/label.h"
#include "client/panex/progressbar.h"
#include "client/panex/scrollbar.h"
#include "client/panex/textentry.h"
#include "client/panex/toolkit.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/game_events.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace
{
constexpr panex::HCursor kRowCursor = 15;
constexpr int kAddressLimit = 99;

// A press goes to the first visible child under the cursor.
void PassPressToChild(panex::Panel* panel, panex::MouseCode code)
{
	int x, y;
	panex::GetInput()->GetCursorPos(x, y);
	// Children are tried in index order, so where two overlap the lower index gets the press. With
	// no hit the press is dropped.
	for (int i = 0; i < panel->GetChildCount(); ++i)
	{
		panex::Panel* child = panel->GetChild(i);
		if (child->IsVisible() && child->IsWithin(x, y))
		{
			child->OnMousePressed(code);
			return;
		}
	}
}

// Without an engine the clock stands at 0, so no time passes between the start of a decryption and
// a later tick.
float Now() { return engine ? engine->Time() : 0.0f; }
} // namespace

void CQVListPanel::PerformLayout()
{
	// The base layout runs first, so whatever visibility it gives the scroll bar is overridden
	// below. With m_bShowScrollBar set, its choice stands.
	panex::ListViewPanel::PerformLayout();
	if (!m_bShowScrollBar && GetScrollBar())
		GetScrollBar()->SetVisible(false);
}

// --- the e-mail window ---------------------------------------------------------------------------------

CQVEmailFrame::CQVEmailFrame(panex::Panel* parent) : QVFrame(nullptr, nullptr)
{
	SetParent(parent);
	SetKeyboardInputEnabled(true);
	SetMouseInputEnabled(true);
	SetProportional(true);
	SetCloseButtonVisible(false);
	// The toolkit's frame keeps no byte options to set.
	SetVisible(true);
	SetPaintBackgroundEnabled(true);
	m_iTexture = QVBindTexture("UI/hud_email_window");
	if (panex::IPanex* core = panex::GetCore())
		core->AddTickSignal(GetPanelHandle(), 100);

	// The child panels must exist before Layout and ResetEmails run below, as both use the
	// pointers unchecked.
	m_pList = new CQVListPanel(this, "Email List");
	m_pBody = new panex::Label(this, "Email Body", " ");
	m_pTitle = new panex::Label(this, "Email Title", " ");
	for (panex::Label* label : {m_pBody, m_pTitle})
		label->SetFixedTextImageSize(true);
	m_pClose = new CQVInvButton(this, "EmailButton");
	m_pClose->SetImage("ui/hud_close_Button");
	m_pClose->SetCommand("CloseEmailWindow");
	m_pClose->AddActionSignalTarget(this);
	m_pClose->SetDrawBorder(false);
	m_pProgress = new panex::ProgressBar(this, "Email Progress");
	m_pProgress->SetProgress(0.0f);
	m_pProgress->SetVisible(false);
	m_pProgress->SetEnabled(false);
	Layout();
	ResetEmails();
}

void CQVEmailFrame::Layout()
{
	SetBounds(Scaled(100), 0, Scaled(330), Scaled(438));
	int wide, tall;
	GetSize(wide, tall);
	m_pList->SetBounds(Scaled(3), Scaled(44), Scaled(326), Scaled(148));
	m_pBody->SetBounds(Scaled(5), Scaled(226), Scaled(326), Scaled(156));
	m_pTitle->SetBounds(Scaled(5), Scaled(200), Scaled(326), Scaled(50));
	m_pClose->SetBounds(wide - Scaled(20), Scaled(2), Scaled(15), Scaled(15));
	const int barWide = Scaled(150);
	int barX, barY, unusedWide, barTall;
	m_pProgress->GetBounds(barX, barY, unusedWide, barTall);
	// Centres the bar and keeps its present height, falling back to Scaled(12) when it has none.
	// If Scaled returned its input, a window 330 wide would put the bar at (330 - 150) / 2 = 90.
	m_pProgress->SetBounds((wide - barWide) / 2, Scaled(170), barWide, barTall > 0 ? barTall : Scaled(12));
}

void CQVEmailFrame::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	QVFrame::ApplySchemeSettings(scheme);
	Layout();
	if (!scheme)
		return;
	const panex::HFont font = scheme->GetFont("ComputerFont", IsProportional());
	m_pList->SetFont(font);
	m_pBody->SetFont(font);
	m_pTitle->SetFont(font);
}

void CQVEmailFrame::PaintBackground()
{
	PaintTexture(m_iTexture, Color(255, 255, 255, 255), 0.0f, 0.0f, 0.8134765625f, 1.0f);
}

void CQVEmailFrame::ResetEmails()
{
	// The story is emptied first because AddEmail appends to it. The rows AddEmail puts in the
	// list are provisional: RefreshList then rebuilds them without the mails still hidden and with
	// their read marks.
	m_Story.Reset();
	m_pList->DeleteAllItems();
	m_RowItems.clear();
	for (int mail = 0; mail < QVEmailStory::kMailCount; ++mail)
		AddEmail(QVEmailStory::StoryLine(mail), QVEmailStory::StoryBody(mail));
	RefreshList();
	m_pList->SetShowScrollBar(false);
	m_pList->SetCursor(kRowCursor);
	for (int i = 0; i < m_pList->GetChildCount(); ++i)
		m_pList->GetChild(i)->SetCursor(kRowCursor);
}

// The list item added here has no entry in m_RowItems, so RefreshList has to follow before a
// selection can be traced to its mail.
void CQVEmailFrame::AddEmail(const char* line, const char* body)
{
	KeyValues* item = new KeyValues("From", "Text", line);
	m_pList->AddItem(item, false, false);
	item->deleteThis();
	m_Story.AddEmail(line, body);
}

void CQVEmailFrame::RefreshList()
{
	m_pList->DeleteAllItems();
	m_RowItems.clear();
	for (size_t row = 0; row < m_Story.Rows().size(); ++row)
	{
		KeyValues* item = new KeyValues("From", "Text", m_Story.RowText(static_cast<int>(row)).c_str());
		// Ids are stored in row order, so index i here is row i of the story. RowItem reads this
		// table forwards and OnSelectionTick searches it backwards.
		m_RowItems.push_back(m_pList->AddItem(item, false, false));
		item->deleteThis();
	}
}

int CQVEmailFrame::RowItem(int row) const
{
	return row >= 0 && row < static_cast<int>(m_RowItems.size()) ? m_RowItems[static_cast<size_t>(row)] : -1;
}

void CQVEmailFrame::RevealEncryptedEmail()
{
	if (m_Story.RevealEncryptedEmail())
		RefreshList();
}

void CQVEmailFrame::RevealDecryptProgram()
{
	if (m_Story.RevealDecryptProgram())
		RefreshList();
}

void CQVEmailFrame::FireMailEvent(const char* name, const char* refused)
{
	// A missing manager, an event that can't be created and a refused event all end in the same
	// warning.
	IGameEvent* event = gameeventmanager ? gameeventmanager->CreateEvent(name, false) : nullptr;
	if (!event || !gameeventmanager->FireEvent(event))
		Warning("%s", refused);
}

void CQVEmailFrame::StartDecrypting()
{
	m_pProgress->SetProgress(0.0f);
	m_pProgress->SetVisible(true);
	m_Story.StartDecrypting(Now());
}

void CQVEmailFrame::Decrypt()
{
	// The story changes before the list is rebuilt, so the new row already carries the unread
	// mark.
	m_Story.Decrypt();
	RefreshList();
	FireMailEvent("QV_DecryptEmail", "COMPUTER:  Unable to fire game event for decrypting email");
}

void CQVEmailFrame::OnSelectionTick()
{
	const int item = m_pList->GetSelectionCount() > 0 ? m_pList->GetSelectedItem(0) : -1;
	int row = -1;
	for (size_t i = 0; i < m_RowItems.size(); ++i)
		if (m_RowItems[i] == item)
			row = static_cast<int>(i);
	// Row -1, for no selection or an unknown item, gives mail -1, which skips the steps for a
	// selected mail. A running decryption still advances.
	const int mail = m_Story.MailAtRow(row);
	if (mail >= 0)
	{
		m_pTitle->SetText(m_Story.ListLine(mail).c_str());
		m_pBody->SetText(m_Story.Body(mail).c_str());
		// MarkRead returns true just on the first reading, so the list isn't rebuilt on each tick.
		// The rebuild may change item ids, but the steps below use the mail number already found.
		if (m_Story.MarkRead(mail))
			RefreshList();
	}
	// TakeCheckReport comes second in the test so that its one report isn't spent while another
	// mail is selected.
	if (mail == QVEmailStory::kEncryptedMail && m_Story.TakeCheckReport())
		FireMailEvent("QV_CheckEmail", "COMPUTER:  Unable to fire game event for checking email");
	else if (mail == QVEmailStory::kProgramMail && !m_Story.IsDecrypting() && !m_Story.IsDecrypted())
		StartDecrypting();
	// Runs whichever mail is selected, so moving to another row doesn't stop a decryption.
	// Progress of exactly 1.0 still draws the bar; the first tick above it hides the bar and calls
	// Decrypt, which ends this branch for later ticks.
	if (m_Story.IsDecrypting())
	{
		const float progress = m_Story.DecryptProgress(Now());
		if (progress > 1.0f)
		{
			m_pProgress->SetVisible(false);
			Decrypt();
		}
		else
		{
			m_pProgress->SetProgress(progress);
		}
	}
}

void CQVEmailFrame::OnTick()
{
	// While the window is hidden, ticks neither mark mails nor finish a decryption.
	if (IsVisible())
		OnSelectionTick();
}

void CQVEmailFrame::OnCommand(const char* command)
{
	if (strcasecmp(command, "CloseEmailWindow") == 0)
	{
		// The request is dropped with the window, so HasOpenRequest doesn't stay true after a
		// close.
		m_bOpenRequest = false;
		SetEnabled(false);
		SetVisible(false);
	}
}

void CQVEmailFrame::OnMousePressed(panex::MouseCode code) { PassPressToChild(this, code); }

// --- the browser window ---------------------------------------------------------------------------------

CQVWebFrame::CQVWebFrame(panex::Panel* parent) : QVFrame(nullptr, nullptr)
{
	SetParent(parent);
	SetKeyboardInputEnabled(true);
	SetMouseInputEnabled(true);
	SetProportional(true);
	SetCloseButtonVisible(false);
	// The toolkit's frame keeps no byte options to set.
	SetVisible(true);
	SetSize(Scaled(450), Scaled(450));
	SetPaintBackgroundEnabled(true);
	m_iTexture = QVBindTexture("UI/hud_internet_window");
	m_pView = new panex::HTML(this, "myExplorer");
	m_pView->SetEnabled(true);
	m_pView->SetVisible(true);
	m_pClose = new CQVInvButton(this, "WebCloseButton");
	m_pClose->SetImage("ui/hud_close_Button");
	m_pClose->SetCommand("CloseWebWindow");
	m_pGo = new CQVInvButton(this, "WebGoButton");
	m_pGo->SetImage("ui/hud_go_Button");
	m_pGo->SetCommand("LaunchURL");
	for (CQVInvButton* button : {m_pClose, m_pGo})
	{
		button->AddActionSignalTarget(this);
		button->SetDrawBorder(false);
	}
	m_pAddress = new panex::TextEntry(this, "Web Address");
}

void CQVWebFrame::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	QVFrame::ApplySchemeSettings(scheme);
	SetPos(Scaled(50), Scaled(30));
	// The buttons hang from the right edge. With a width of 450 and unscaled values, Go starts at
	// 410 and close at 430, clear of the address box, which ends at 390.
	const int wide = GetWide();
	m_pView->SetBounds(Scaled(3), Scaled(44), Scaled(445), Scaled(386));
	m_pView->SetBgColor(Color(100, 100, 100, 0));
	m_pClose->SetBounds(wide - Scaled(20), Scaled(2), Scaled(15), Scaled(15));
	m_pGo->SetBounds(wide - Scaled(40), Scaled(27), Scaled(14), Scaled(14));
	m_pAddress->SetBounds(Scaled(90), Scaled(27), Scaled(300), Scaled(14));
}

void CQVWebFrame::PaintBackground() { PaintTexture(m_iTexture, Color(255, 255, 255, 255), 0.0f, 0.0f, 1.0f, 1.0f); }

void CQVWebFrame::SetOpen(bool open)
{
	// The blank page also replaces whatever was left from the last visit; closing doesn't touch
	// the view.
	if (open)
		m_pView->OpenURL("about:blank");
	m_bOpened = open;
}

void CQVWebFrame::OnMousePressed(panex::MouseCode code) { PassPressToChild(this, code); }

void CQVWebFrame::OnCommand(const char* command)
{
	if (strcasecmp(command, "CloseWebWindow") == 0)
	{
		m_bShown = m_bOpened = false;
		SetEnabled(false);
		SetVisible(false);
	}
	else if (strcasecmp(command, "LaunchURL") == 0)
	{
		// Room for kAddressLimit characters and the terminator, 100 bytes in all.
		char address[kAddressLimit + 1];
		m_pAddress->GetText(address, sizeof(address));
		m_pView->OpenURL(address);
	}
}
