#pragma once
// The game layer's picture button, used by every game-layer panel: a toolkit
// button that draws a picture for its normal and its disabled state (each a part
// of its texture), pressed in by a pixel, with or without its border.
#include "client/panex/button.h"

class CQVInvButton : public panex::Button
{
	PANEX_DECLARE_CLASS(CQVInvButton, panex::Button);

public:
	CQVInvButton(panex::Panel* parent, const char* name, const char* command = nullptr);

	// A null or empty name leaves that state without a picture.
	virtual void SetImage(const char* name);
	virtual void SetDisabledImage(const char* name);
	// The part of the texture drawn, s0, t0, s1, t1 in 0..1 of its size.
	virtual void SetImageRect(float s0, float t0, float s1, float t1);
	virtual void SetDisabledImageRect(float s0, float t0, float s1, float t1);
	virtual void SetDrawBorder(bool state) { m_bDrawBorder = state; }

	void Paint() override;
	void PaintBackground() override { panex::Panel::PaintBackground(); }
	void OnCursorMoved(int, int) override {}
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void DrawFocusBorder(int x0, int y0, int x1, int y1) override;

	bool HasImage() const { return m_iImage >= 0; }
	bool HasDisabledImage() const { return m_iDisabledImage >= 0; }
	bool DrawsBorder() const { return m_bDrawBorder; }

private:
	struct Rect
	{
		float s0, t0, s1, t1;
	};
	static void Load(int texture, int& inUse, const char* name);

	int m_iTexture = -1;
	int m_iDisabledTexture = -1;
	int m_iImage = -1;         // m_iTexture while a picture is loaded
	int m_iDisabledImage = -1; // m_iDisabledTexture while a picture is loaded
	Rect m_Rect = {0.0f, 0.0f, 1.0f, 1.0f};
	Rect m_DisabledRect = {0.0f, 0.0f, 1.0f, 1.0f};
	bool m_bDrawBorder = true;
};
