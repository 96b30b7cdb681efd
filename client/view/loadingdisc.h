#pragma once
// The full-screen picture shown while the engine loads a level (the picture of
// the level being left) and the small "paused" panel in the middle of the screen.
#include "client/game_layer/qv_frame.h"
#include "client/panex/editablepanel.h"

class ILoadingDisc
{
public:
	virtual void SetParent(panex::PanelHandle parent) = 0;
	virtual void Destroy() = 0;
	// The panels are made on the first request to show them.
	virtual void SetLoadingVisible(bool visible) = 0;
	virtual void SetPausedVisible(bool visible) = 0;

protected:
	~ILoadingDisc() = default;
};

// The loading picture: a game-layer window over the whole screen.
class CQVLoadPlaque : public QVFrame
{
	PANEX_DECLARE_CLASS(CQVLoadPlaque, QVFrame);

public:
	enum
	{
		kPictureFirstLevel = 0,
		kPictureLeavingOffice1,
		kPictureLeavingCity,
		kPictureOther,
		kPictureCount
	};
	explicit CQVLoadPlaque(panex::PanelHandle parent);
	bool IsFrameActive() override { return IsVisible(); }
	// Any other number leaves the picture as it is.
	virtual void SetLoadingPicture(int picture);
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void PaintBackground() override;
	// The picture stands at once: the engine draws no frames to fade it in while it loads.
	void OnThink() override { panex::EditablePanel::OnThink(); }
	int GetTextureId() const { return m_nTextureId; }

	// The picture of the level being left ("" before the first level).
	static int PictureForLevel(const char* levelName);
	static const char* PictureFile(int picture);

private:
	int m_nTextureId = -1;
};

class CLoadingDiscPanel : public panex::EditablePanel
{
	PANEX_DECLARE_CLASS(CLoadingDiscPanel, panex::EditablePanel);

public:
	explicit CLoadingDiscPanel(panex::PanelHandle parent);
	void PaintBackground() override;
	void SetText(const char* text);

private:
	panex::Label* m_pLoadingLabel;
};

class CLoadingDisc final : public ILoadingDisc
{
public:
	void SetParent(panex::PanelHandle parent) override { m_hParent = parent; }
	void Destroy() override;
	void SetLoadingVisible(bool visible) override;
	void SetPausedVisible(bool visible) override;
	// Null until first shown.
	CQVLoadPlaque* GetLoadPlaque() const { return m_pLoadPlaque; }
	CLoadingDiscPanel* GetPausePanel() const { return m_pPausePanel; }
	bool IsLoadingVisible() const;
	bool IsPausedVisible() const;

private:
	panex::PanelHandle m_hParent = panex::kNoPanel;
	CQVLoadPlaque* m_pLoadPlaque = nullptr;
	CLoadingDiscPanel* m_pPausePanel = nullptr;
};
