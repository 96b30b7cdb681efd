#pragma once
// The chat: a stack of six lines near the bottom of the screen showing what
// other players and the server say, and the line the player types into, sent to
// the server as "say" or "say_team". In a game of one player slot nothing shows.
#include "client/hud/hud.h"
#include "client/panex/editablepanel.h"
#include "client/panex/richtext.h"
#include "client/panex/textentry.h"

namespace panex
{
class Label;
}
class CBaseHudChat;

// One shown message.
class CBaseHudChatLine : public panex::RichText
{
	PANEX_DECLARE_CLASS(CBaseHudChatLine, panex::RichText);

public:
	CBaseHudChatLine(panex::Panel* parent, const char* panelName);
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	// Flashes toward white after the start and fades in the last second.
	void PerformFadeout();
	// Rows of text the line holds.
	int GetNumRows();
	panex::HFont GetFont() const { return m_hFont; }

	Color m_clrText;
	panex::HFont m_hFont = 0;
	panex::HFont m_hFontMarlett = 0;
	float m_flStartTime = 0.0f;
	float m_flExpireTime = 0.0f;
	int m_nCount = 0;
};

class CBaseHudChatEntry : public panex::TextEntry
{
	PANEX_DECLARE_CLASS(CBaseHudChatEntry, panex::TextEntry);

public:
	static constexpr int kKeyPadEnter = 51;

	CBaseHudChatEntry(panex::Panel* parent, const char* panelName, CBaseHudChat* chat);
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void OnKeyCodeTyped(panex::KeyCode code) override;

	CBaseHudChat* m_pHudChat;
};

class CBaseHudChatInputLine : public panex::Panel
{
	PANEX_DECLARE_CLASS(CBaseHudChatInputLine, panex::Panel);

public:
	CBaseHudChatInputLine(CBaseHudChat* parent, const char* panelName);
	void SetPrompt(const char16_t* prompt);
	void ClearEntry();
	void GetMessageText(char16_t* buffer, int bufferBytes);
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void PerformLayout() override;
	panex::Panel* GetInputPanel();

	panex::Label* m_pPrompt;
	CBaseHudChatEntry* m_pInput;
};

class CBaseHudChat : public CHudElement, public panex::EditablePanel
{
	PANEX_DECLARE_CLASS(CBaseHudChat, panex::EditablePanel);

public:
	static constexpr int kChatLines = 6;

	explicit CBaseHudChat(const char* elementName);
	~CBaseHudChat() override;

	void FireGameEvent(IGameEvent* event) override;
	void Init() override;
	void LevelShutdown() override { StopMessageMode(); }
	void Reset() override;

	virtual void CreateChatInputLine();
	virtual void CreateChatLines();
	// Shows a message; the format goes through the text-message look-up first.
	virtual void Printf(const char* format, ...);
	virtual void ChatPrintf(int playerIndex, const char* format, ...) {}
	virtual int GetChatInputOffset() { return m_iFontHeight; }

	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void OnTick() override;
	void Paint() override;

	// Opens the input line (1 "say", 2 "say_team"); nothing with one player slot.
	void StartMessageMode(int mode);
	void StopMessageMode();
	// Sends what the entry holds, then empties it.
	void Send();
	CBaseHudChatInputLine* GetInputLine() { return m_pChatInput; }
	CBaseHudChatLine* GetLine(int i) { return m_ChatLines[i]; }

	// Shows text as it stands, never as a format.
	void PrintText(const char* text);

	int m_nMessageMode = 0;
	int m_iFontHeight = 0;
	int m_nVisibleHeight = 0;

protected:
	void ShowLine(const char* text);
	void PlaceInputLine();

	CBaseHudChatInputLine* m_pChatInput = nullptr;
	CBaseHudChatLine* m_ChatLines[kChatLines] = {};
};

class CHudChat final : public CBaseHudChat
{
public:
	explicit CHudChat(const char* elementName) : CBaseHudChat(elementName) {}
	void Init() override;
	void MsgFunc_SayText(CBitBufferReader& message);
	void MsgFunc_TextMsg(CBitBufferReader& message);
};
