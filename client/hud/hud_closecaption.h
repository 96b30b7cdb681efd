#pragma once
// Close captions: subtitles and sound captions at the bottom of the screen.
// Captions arrive by token of the caption dictionary, split into timed items at
// their delay tags, are laid out into coloured and styled runs that wrap at the
// panel's width, and are drawn in a box that grows and shrinks as items come
// and go.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/hud/hud.h"
#include "client/panex/panel.h"

class CCloseCaptionWorkUnit
{
public:
	int x = 0, y = 0, width = 0, height = 0;
	bool bold = false, italic = false;
	std::u16string text;
	Color color{255, 255, 255, 255};
};

class CCloseCaptionItem
{
public:
	static constexpr int kMaxText = 2048;
	CCloseCaptionItem(const char16_t* text, float timeToLive, float addedTime, float predisplay, bool valid,
					  bool fromPlayer);
	// 0..1: hidden, fading in after the hidden time, fading out at the end.
	float GetAlpha(float hiddenTime, float fadeInTime, float fadeOutTime) const;

	char16_t m_text[kMaxText];
	float m_flPreDisplayTime;
	float m_flTimeToLive;
	float m_flInitialLifeSpan;
	float m_flAddedTime;
	bool m_bValid;
	int m_nTotalWidth = 0, m_nTotalHeight = 0;
	bool m_bSizeComputed = false;
	bool m_bFromPlayer;
	std::vector<std::unique_ptr<CCloseCaptionWorkUnit>> m_WorkUnits;
};

class CHudCloseCaption : public CHudElement, public panex::Panel
{
	PANEX_DECLARE_CLASS(CHudCloseCaption, panex::Panel);

public:
	explicit CHudCloseCaption(const char* elementName);
	~CHudCloseCaption() override;
	static void DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudCloseCaption>& vars);

	void LevelInit() override;
	void LevelShutdown() override { Reset(); }
	void Reset() override;
	void OnTick() override;
	void Paint() override;

	void MsgFunc_CloseCaption(CBitBufferReader& message);
	// The token's text from the dictionary, with its repeat rules; a missing
	// token becomes a notice of its own.
	void ProcessCaption(const char* token, float duration, bool fromPlayer);
	void ProcessCaptionText(const char16_t* text, float duration, const char* token, bool fromPlayer);
	// CRC of every token's lower-cased name to its index (the first token keeps a CRC).
	void BuildTokenLookup();
	// Lays the item's text out into runs within the width.
	void ComputeStreamWork(int availableWidth, CCloseCaptionItem* item);

	// The repeat table, by token index (sentences use their own keys).
	struct CaptionRepeat
	{
		int tokenIndex;
		int lastTick;
		float lastTime;
		float interval;
	};
	CaptionRepeat* FindRepeat(int tokenIndex);
	void AddRepeat(int tokenIndex, float interval);
	void UpdateRepeat(CaptionRepeat& entry);
	void ClearRepeats() { m_Repeats.clear(); }

	// The value of the text's first tag of that command; false without one.
	static bool FindTagValue(const char16_t* text, const char* command, float* value);
	static bool HasTag(const char16_t* text, const char* command) { return FindTagValue(text, command, nullptr); }

	std::vector<std::unique_ptr<CCloseCaptionItem>> m_Items;
	std::vector<std::pair<uint32_t, int>> m_TokenLookup; // sorted by CRC
	std::vector<CaptionRepeat> m_Repeats;                // sorted by token index

	panex::HFont m_hFonts[4] = {}; // normal, italic, bold, bold italic
	int m_nLineHeight = 6;
	int m_nGoalHeight = 0, m_nCurrentHeight = 0;
	float m_flGoalAlpha = 1.0f, m_flCurrentAlpha = 1.0f;
	float m_flGoalHeightStartTime = 0.0f, m_flGoalHeightFinishTime = 0.0f;

	float m_flBackgroundAlpha = 192.0f;
	float m_flGrowTime = 0.25f;
	float m_flItemHiddenTime = 0.2f;
	float m_flItemFadeInTime = 0.15f;
	float m_flItemFadeOutTime = 0.3f;

private:
	void AddWorkUnit(CCloseCaptionItem* item, CCloseCaptionWorkUnit& unit, bool lastOfLine);
	void DrawItem(CCloseCaptionItem* item, int left, int top, float alpha);
	panex::HFont FontFor(bool bold, bool italic) const;
};

// The caption element when the HUD has one.
CHudCloseCaption* GetCloseCaption();
// A sentence's caption: its name checked against the repeat table, its further
// words' captions joined and shown together.
void ProcessSentenceCaption(const char* tokenStream);
