#pragma once
// MessageBox: a small frame showing one message and an OK button, sized to
// the message and centred over a panel or the screen; it deletes itself once
// closed, posting its OK command (when set) to its action-signal targets.
#include "client/panex/frame.h"

namespace panex
{
class Label;

class MessageBox : public Frame
{
	PANEX_DECLARE_CLASS(MessageBox, Frame);

public:
	static void DeclareMessages(PanelMessageMapBuilder<MessageBox>& map);

	MessageBox(const char* title, const char* text, Panel* parent = nullptr);
	MessageBox(const char16_t* title, const char16_t* text, Panel* parent = nullptr);
	~MessageBox() override;

	// Shows the box and makes it the application-modal panel.
	virtual void DoModal(Panel* frameOver = nullptr);
	virtual void ShowWindow(Panel* frameOver = nullptr);
	// Takes ownership.
	virtual void SetCommand(KeyValues* command);
	virtual void SetCommand(const char* command);
	virtual void SetOKButtonVisible(bool state);
	virtual void SetOKButtonText(const char16_t* text);
	virtual void SetOKButtonText(const char* text);
	virtual void SetCloseButtonVisibleAndClearOk(bool state);
	virtual void OnShutdownRequest();

	Button* GetOkButton() { return m_pOkButton; }
	Label* GetMessageLabel() { return m_pMessageLabel; }

	void ApplySchemeSettings(ISchemeData* scheme) override;
	void PerformLayout() override;
	void OnClose() override;

private:
	void Init();

	Button* m_pOkButton;
	Label* m_pMessageLabel;
	KeyValues* m_pOkCommand;
	Panel* m_pFrameOver;
};
} // namespace panex
