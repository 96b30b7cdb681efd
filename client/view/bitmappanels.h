#pragma once
// Small panels over the toolkit that draw material textures: an image that
// draws one texture tinted, rotated or cut to part of it; a panel showing one
// such image; a button with an image per state; a panel with a stretched or
// tiled background texture that may hand its mouse events to its parent; and a
// HUD label with a normal and a selected background.
#include "client/panex/button.h"
#include "client/panex/image.h"
#include "client/panex/label.h"

class KeyValues;

class BitmapImage : public panex::Image
{
public:
	BitmapImage();
	// Loads the texture and takes its size; the image paints at the panel's size.
	BitmapImage(panex::PanelHandle panel, const char* materialName);

	// Always makes a new texture id; the image takes the texture's size.
	bool LoadMaterial(panex::PanelHandle panel, const char* materialName);
	// Binds the file to the image's id (made only when it has none); size and panel stay.
	void SetTextureFile(const char* materialName);

	void Paint() override;
	void SetPos(int x, int y) override;
	void GetPos(int& x, int& y) override;
	void GetSize(int& wide, int& tall) override;
	void SetSize(int wide, int tall) override;
	// The texture's own size.
	void GetContentSize(int& wide, int& tall) override;
	void SetColor(Color color) override { m_Color = color; }
	Color GetColor() override { return m_Color; }
	void GetColor(int& r, int& g, int& b, int& a);
	void SetColorOpaque(int r, int g, int b) { m_Color.SetColor(r, g, b, 255); }
	void SetPanel(panex::PanelHandle panel) { m_hPanel = panel; }
	panex::PanelHandle GetPanel() const { return m_hPanel; }
	void SetSubRect(bool use, float s0, float t0, float s1, float t1);

	// At the panel's size when one is given, else the image's own; the tint's alpha scaled by alphaFactor.
	void DrawImage(panex::PanelHandle panel, float rotationDegrees, float alphaFactor);
	// "material" (false and nothing changed without one) and "color" (opaque white when absent).
	bool ApplyImageSettings(panex::PanelHandle panel, KeyValues* settings);
	// As above, then "size" square (32 when absent), centred in the owner.
	bool ApplySizedImageSettings(panex::Panel* owner, KeyValues* settings);

	int GetTextureId() const { return m_nTextureId; }

private:
	int m_nTextureId = -1;
	Color m_Color{255, 255, 255, 255};
	int m_nX = 0, m_nY = 0;
	int m_nWide = 0, m_nTall = 0;
	panex::PanelHandle m_hPanel = panex::kNoPanel;
	bool m_bUseSubRect = false;
	float m_s0 = 0.0f, m_t0 = 0.0f, m_s1 = 0.0f, m_t1 = 0.0f;
};

// The sub-section (the block itself for a null name) applied to the image; false when it is absent.
bool InitializeImage(KeyValues* settings, const char* section, panex::Panel* owner, BitmapImage* image);
bool InitializeSizedImage(KeyValues* settings, const char* section, panex::Panel* owner, BitmapImage* image);

class CBitmapPanel : public panex::Panel
{
	PANEX_DECLARE_CLASS(CBitmapPanel, panex::Panel);

public:
	CBitmapPanel();
	CBitmapPanel(panex::Panel* parent, const char* name);
	~CBitmapPanel() override;

	void ApplySettings(KeyValues* settings) override;
	// The panel owns an image only when given none (a later ApplySettings may then make one).
	void SetImage(BitmapImage* image);
	BitmapImage* GetImage() const { return m_pImage; }
	void Paint() override;
	void OnCursorEntered() override {}
	void OnCursorExited() override {}
	void PaintBackground() override {}

private:
	void Init();
	BitmapImage* m_pImage = nullptr;
	int m_r = 255, m_g = 255, m_b = 255, m_a = 255;
	bool m_bOwnsImage = true;
};

class CBitmapButton : public panex::Button
{
	PANEX_DECLARE_CLASS(CBitmapButton, panex::Button);

public:
	enum ButtonImageType_t
	{
		BUTTON_ENABLED = 0,
		BUTTON_ENABLED_MOUSE_OVER,
		BUTTON_PRESSED,
		BUTTON_DISABLED,
		BUTTON_STATE_COUNT
	};

	CBitmapButton(panex::Panel* parent, const char* name, const char* text);

	void ApplySettings(KeyValues* settings) override;
	void SetStateImage(ButtonImageType_t state, const char* materialName, Color color);
	void Paint() override;
	void PaintBackground() override {}
	const BitmapImage& StateImage(int state) const { return m_pImage[state]; }
	bool IsStateImageLoaded(int state) const { return m_bImageLoaded[state]; }

private:
	BitmapImage m_pImage[BUTTON_STATE_COUNT];
	bool m_bImageLoaded[BUTTON_STATE_COUNT] = {};
};

class CBasePanel : public panex::Panel
{
	PANEX_DECLARE_CLASS(CBasePanel, panex::Panel);

public:
	CBasePanel(panex::Panel* parent, const char* name);
	CBasePanel(panex::Panel* parent, const char* name, int x, int y, int wide, int tall);

	virtual bool ShouldDraw() { return true; }
	// The name is cut at 255 characters.
	virtual void SetBackgroundTexture(const char* fileName, bool tile);
	// Mouse events go on to the parent, the cursor in screen coordinates; nothing switches it off.
	virtual void EnableMouseForwarding() { m_bForwardMouse = true; }

	void PaintBackground() override;
	void OnCursorMoved(int x, int y) override;
	void OnMousePressed(panex::MouseCode code) override;
	void OnMouseDoublePressed(panex::MouseCode code) override;
	void OnMouseReleased(panex::MouseCode code) override;
	void OnMouseWheeled(int delta) override;
	void OnTick() override {}

private:
	void Forward(const char* messageName, const char* key, int value);

	bool m_bTexturedBackground = false;
	int m_nBackgroundTexture = -1;
	char m_szBgTexture[256] = {};
	bool m_bTiled = false;
	int m_nTileWidth = 0;
	int m_nTileHeight = 0;
	bool m_bForwardMouse = false;
};

class CHudLabel : public panex::Label
{
	PANEX_DECLARE_CLASS(CHudLabel, panex::Label);

public:
	CHudLabel(panex::Panel* parent, const char* name, const char* text);
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void SetSelected(bool selected) { m_bSelected = selected; }
	bool IsSelected() const { return m_bSelected; }

private:
	bool m_bSelected = false;
};
