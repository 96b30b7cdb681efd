#pragma once
// Text over the game: the frame-rate and position readout in the top right
// corner, timed screen strings anywhere on the screen, and the HUD's text
// messages drawn character by character.
#include <cstdarg>

#include "client/panex/panel.h"

class IFPSPanel
{
public:
	virtual void Create(panex::PanelHandle parent) = 0;
	virtual void Destroy() = 0;

protected:
	~IFPSPanel() = default;
};

class CFPSPanel : public panex::Panel
{
	PANEX_DECLARE_CLASS(CFPSPanel, panex::Panel);

public:
	explicit CFPSPanel(panex::PanelHandle parent);
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void OnTick() override;
	void Paint() override;
	// The readout starts afresh: no last time, smoothing restarted.
	static void Reset();

private:
	panex::HFont m_hFont = 0;
};

// Timed strings: each stays for its time (one paint for time 0) unless removed by id.
class IMessageChars
{
public:
	virtual void Create(panex::PanelHandle parent) = 0;
	virtual void Destroy() = 0;
	// The returned x is past the text; it stays x when nothing was added.
	virtual int DrawString(panex::HFont font, int x, int y, const char* format, int messageId, ...) = 0;
	virtual int DrawString(panex::HFont font, int x, int y, int r, int g, int b, int a, const char* format,
						   int messageId, ...) = 0;
	virtual int DrawStringForTime(float time, panex::HFont font, int x, int y, const char* format, int messageId,
								  ...) = 0;
	virtual int DrawStringForTime(float time, panex::HFont font, int x, int y, int r, int g, int b, int a,
								  const char* format, int messageId, ...) = 0;
	virtual void RemoveStringsByID(int messageId) = 0;
	virtual void GetStringLength(panex::HFont font, int* wide, int* tall, const char* format, ...) = 0;
	virtual void Clear() = 0;

protected:
	~IMessageChars() = default;
};

class CMessageCharsPanel : public panex::Panel
{
	PANEX_DECLARE_CLASS(CMessageCharsPanel, panex::Panel);

public:
	static constexpr int kMaxMessages = 1024;
	static constexpr int kMaxText = 1024;

	explicit CMessageCharsPanel(panex::PanelHandle parent);
	~CMessageCharsPanel() override;
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void OnTick() override;
	void Paint() override;

	int AddText(float time, panex::HFont font, int x, int y, int r, int g, int b, int a, const char* format,
				int messageId, va_list args);
	void RemoveStringsByID(int messageId);
	void GetTextExtents(panex::HFont font, int* wide, int* tall, const char* format, va_list args);
	void Clear();
	int ActiveCount() const;

private:
	struct Message
	{
		int x = 0, y = 0;
		unsigned char r = 0, g = 0, b = 0, a = 0;
		char* text = nullptr;
		panex::HFont font = 0;
		float expiry = 0.0f;
		int messageId = 0;
		int next = -1;
	};
	Message m_messages[kMaxMessages];
	int m_active = -1; // newest first
	int m_free = -1;
	panex::HFont m_hDefaultFont = 0;
};

// A character's widths: before, the glyph, after, and the whole advance.
struct GlyphWidths
{
	int abcA = 0, abcB = 0, abcC = 0, total = 0;
};

class ITextMessage
{
public:
	virtual void Create(panex::PanelHandle parent) = 0;
	virtual void Destroy() = 0;
	virtual void SetPosition(int x, int y) = 0;
	virtual void AddChar(int r, int g, int b, int a, char16_t ch) = 0;
	virtual void GetTextSize(int* wide, int* tall, const char* text) = 0;
	// The widths of codes 0 to 255 into a 256-entry table; the font's height.
	virtual int GetFontInfo(GlyphWidths* table, panex::HFont font) = 0;
	virtual void SetFont(panex::HFont font) = 0;
	virtual void SetDefaultFont() = 0;

protected:
	~ITextMessage() = default;
};

class CTextMessagePanel : public panex::Panel
{
	PANEX_DECLARE_CLASS(CTextMessagePanel, panex::Panel);

public:
	static constexpr int kMaxCommands = 2048;

	explicit CTextMessagePanel(panex::PanelHandle parent);
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void OnTick() override;
	void Paint() override;

	void SetPosition(int x, int y);
	void AddChar(int r, int g, int b, int a, char16_t ch);
	void SetFont(panex::HFont font);
	panex::HFont CurrentFont() const { return m_hCurrentFont; }
	panex::HFont DefaultFont() const { return m_hDefaultFont; }
	int QueuedCount() const { return m_nCount; }

private:
	struct Command
	{
		enum Kind
		{
			kPosition = 1,
			kCharacter,
			kFont
		};
		int kind = 0;
		int x = 0, y = 0;
		unsigned char r = 0, g = 0, b = 0, a = 0;
		char16_t ch = 0;
		panex::HFont font = 0;
	};
	bool Queue(const Command& command);
	Command m_commands[kMaxCommands];
	int m_nCount = 0;
	panex::HFont m_hCurrentFont = 0;
	panex::HFont m_hDefaultFont = 0;
};
