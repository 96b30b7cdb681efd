#pragma once
// Title texts over the view: named titles of the engine's title texts, texts the
// server sends whole into one of six engine records, and the game title. Each
// fades, flickers or types itself out, placed by screen fractions.
#include "client/hud/hud.h"
#include "client/panex/panel.h"

struct client_textmessage_t;

class CHudMessage : public CHudElement, public panex::Panel
{
	PANEX_DECLARE_CLASS(CHudMessage, panex::Panel);

public:
	static constexpr int kMaxMessages = 16;
	// The engine's network records hold this many bytes of text.
	static constexpr int kNetMessageTextSize = 512;

	explicit CHudMessage(const char* elementName);
	void Init() override;
	void VidInit() override;
	void Reset() override;
	bool ShouldDraw() override;
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void Paint() override;

	// Shows the engine's title of that name (a leading "#" is skipped); dropped
	// when all sixteen places are in use.
	void MessageAdd(const char* name);
	void MsgFunc_HudText(CBitBufferReader& message);
	void MsgFunc_HudMsg(CBitBufferReader& message);
	void MsgFunc_GameTitle(CBitBufferReader& message);

	// Screen position of a text of that size: -1 centres, 0..1 is a fraction of
	// the screen, another negative value places the far edge; kept on screen.
	static int XPosition(float x, int width, int screenWide);
	static int YPosition(float y, int height, int screenTall);
	// The game title's brightness, 0..1, at t seconds.
	static float FadeBlend(float fadein, float fadeout, float hold, float t);

	const client_textmessage_t* m_pMessages[kMaxMessages];
	float m_startTime[kMaxMessages];
	const client_textmessage_t* m_pGameTitle;
	float m_gameTitleTime;
	bool m_bHaveMessage;
	float m_flPrevPaintTime;
	CHudTexture* m_iconTitleHalf;
	CHudTexture* m_iconTitleLife;

private:
	// What is being drawn: the message, its timing and layout.
	struct Parms
	{
		float time;
		const client_textmessage_t* pMessage;
		float charTime;
		int fadeBlend;
		float fadeTime;
		int lines, length;
		int totalWidth, totalHeight;
		int x, y;
		panex::HFont font;
		int r, g, b;
	};
	void DrawMessage(const client_textmessage_t* message, float time);
	void MessageScanStart();
	void MessageScanNextChar();

	Parms m_parms;
};

// The HUD's font for titles and the centre print ("CenterPrintText").
panex::HFont HudMessageFont();
