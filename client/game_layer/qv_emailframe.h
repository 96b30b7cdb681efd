#pragma once
// The office computer's e-mail window and the browser window beside it. The
// e-mail window shows the story's mails (QVEmailStory) and reports the check
// and the decryption to the server.
#include <vector>

#include "client/game_layer/qv_emailstory.h"
#include "client/game_layer/qv_frame.h"
#include "client/panex/listviewpanel.h"

namespace panex
{
class HTML;
class Label;
class ProgressBar;
class TextEntry;
} // namespace panex
class CQVInvButton;

// The mail list: its scroll bar stays hidden unless asked for.
class CQVListPanel : public panex::ListViewPanel
{
public:
	CQVListPanel(panex::Panel* parent, const char* name) : panex::ListViewPanel(parent, name) {}
	void SetShowScrollBar(bool show) { m_bShowScrollBar = show; }
	void PerformLayout() override;

private:
	bool m_bShowScrollBar = false;
};

class CQVEmailFrame : public QVFrame
{
public:
	explicit CQVEmailFrame(panex::Panel* parent);

	void ResetEmails();
	// One mail more in the list and the story, unread.
	void AddEmail(const char* line, const char* body);
	// The list shows the revealed mails, read white, unread red.
	void RefreshList();
	void RevealEncryptedEmail();
	void RevealDecryptProgram();
	// The computer asks for the window; its next tick opens it.
	void SetOpenRequest(bool request) { m_bOpenRequest = request; }
	bool HasOpenRequest() const { return m_bOpenRequest; }
	// The selected row's mail shown, marked read and acted on.
	void OnSelectionTick();
	// The bar shown at 0 and the five seconds started.
	void StartDecrypting();
	// The encrypted mail reads plain and unread again, and the server hears of it.
	void Decrypt();

	const QVEmailStory& Story() const { return m_Story; }
	CQVListPanel* List() const { return m_pList; }
	panex::Label* Body() const { return m_pBody; }
	panex::Label* Title() const { return m_pTitle; }
	panex::ProgressBar* Progress() const { return m_pProgress; }
	CQVInvButton* CloseButton() const { return m_pClose; }
	// The row's item id in the list, -1 past the rows.
	int RowItem(int row) const;

	// Three operations of the window's own, for windows built on it; they do nothing here.
	virtual void SpareSlot1() {}
	virtual void SpareSlot2() {}
	virtual void SpareSlot3() {}

	// QVFrame
	bool IsFrameActive() override { return true; }
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void PaintBackground() override;
	void OnTick() override;
	void OnCommand(const char* command) override;
	void OnMousePressed(panex::MouseCode code) override;

private:
	void Layout();
	void FireMailEvent(const char* name, const char* refused);

	QVEmailStory m_Story;
	std::vector<int> m_RowItems; // the list's item id of each row
	int m_iTexture = -1;
	CQVListPanel* m_pList = nullptr;
	panex::Label* m_pBody = nullptr;
	panex::Label* m_pTitle = nullptr;
	CQVInvButton* m_pClose = nullptr;
	panex::ProgressBar* m_pProgress = nullptr;
	bool m_bOpenRequest = false;
};

class CQVWebFrame : public QVFrame
{
public:
	explicit CQVWebFrame(panex::Panel* parent);
	// Opening shows the start page, "about:blank": nothing goes out on its own.
	void SetOpen(bool open);
	panex::HTML* View() const { return m_pView; }
	panex::TextEntry* Address() const { return m_pAddress; }

	// QVFrame
	bool IsFrameActive() override { return m_bShown; }
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void PaintBackground() override;
	void OnCommand(const char* command) override;
	void OnMousePressed(panex::MouseCode code) override;

private:
	int m_iTexture = -1;
	panex::HTML* m_pView = nullptr;
	CQVInvButton* m_pClose = nullptr;
	CQVInvButton* m_pGo = nullptr;
	panex::TextEntry* m_pAddress = nullptr;
	bool m_bShown = false;
	bool m_bOpened = false;
};
