#pragma once
// Panels that show the scheme's images: ImagePanel (one image at the corner,
// optionally stretched, over a fill colour), CBitmapImagePanel (one tinted
// image, stretched or fitted with its aspect kept, aligned in nine places) and
// AnimatingImagePanel (frames shown in turn every 100 ms). The images belong
// to the scheme, never to the panels.
#include <cstdint>
#include <string>

#include "client/panex/panel.h"

namespace panex
{
class ImagePanel : public Panel
{
	PANEX_DECLARE_CLASS(ImagePanel, Panel);

public:
	ImagePanel(Panel* parent, const char* panelName);
	~ImagePanel() override;

	// The image is fetched at the next scheme application.
	virtual void SetImage(const char* imageName);
	virtual void SetImage(IImage* image);
	virtual IImage* GetImage() { return m_pImage; }

	void OnSizeChanged(int newWide, int newTall) override;
	void ApplySchemeSettings(ISchemeData* scheme) override;
	void ApplySettings(KeyValues* inResourceData) override;
	void GetSettings(KeyValues* outResourceData) override;
	const char* GetDescription() override;
	void PaintBackground() override;

	Color GetFillColor() const { return m_FillColor; }
	bool IsScaleImage() const { return m_bScaleImage; }

private:
	IImage* m_pImage;
	// The settings' texts, owned; empty stands for none.
	std::string m_pszImageName;
	std::string m_pszFillColorName;
	bool m_bScaleImage;
	Color m_FillColor;
};

class CBitmapImagePanel : public Panel
{
	PANEX_DECLARE_CLASS(CBitmapImagePanel, Panel);

public:
	CBitmapImagePanel(Panel* parent, const char* panelName, const char* imageName = nullptr);
	~CBitmapImagePanel() override;

	virtual void SetImage(const char* imageName, bool hardwareFiltered = false);
	// One of the nine label alignments (north-west 0 ... south-east 8).
	virtual void SetImageAlignment(int alignment);
	// Where the image is drawn: stretched over the panel, or fitted with its aspect kept.
	virtual void ComputeImagePosition(int& x, int& y, int& wide, int& tall);

	void ApplySchemeSettings(ISchemeData* scheme) override;
	void ApplySettings(KeyValues* inResourceData) override;
	void GetSettings(KeyValues* outResourceData) override;
	const char* GetDescription() override;
	void PaintBackground() override;
	// Around the image, not the panel.
	void PaintBorder() override;

	IImage* GetImage() const { return m_pImage; }
	int GetImageAlignment() const { return m_nImageAlignment; }
	void SetPreserveAspectRatio(bool state) { m_bPreserveAspectRatio = state; }
	Color GetImageColor() const { return m_ImageColor; }

private:
	int32_t m_nImageAlignment;
	bool m_bPreserveAspectRatio;
	bool m_bHardwareFiltered;
	IImage* m_pImage;
	Color m_ImageColor;
	// The settings' texts, owned; empty stands for none.
	std::string m_pszImageName;
	std::string m_pszColorName;
};

class AnimatingImagePanel : public Panel
{
	PANEX_DECLARE_CLASS(AnimatingImagePanel, Panel);

public:
	AnimatingImagePanel(Panel* parent, const char* panelName);
	~AnimatingImagePanel() override;

	virtual void AddImage(IImage* image);
	// Frames baseName1 .. baseNameN; loading stops at the first the scheme lacks.
	virtual void LoadAnimation(const char* baseName, int frameCount);
	virtual void StartAnimation() { m_bAnimating = true; }
	virtual void StopAnimation() { m_bAnimating = false; }
	// An index that names no frame shows frame 0.
	virtual void SetFrame(int index);

	void ApplySettings(KeyValues* inResourceData) override;
	void GetSettings(KeyValues* outResourceData) override;
	const char* GetDescription() override;
	void OnTick() override;
	void PaintBackground() override;
	void PerformLayout() override { Repaint(); }

	int GetFrameCount() const { return m_Frames.Count(); }
	int GetCurrentFrame() const { return m_iCurrentImage; }
	bool IsAnimating() const { return m_bAnimating; }

private:
	int32_t m_iCurrentImage;
	int32_t m_iNextFrameTime;
	CUtlVector<IImage*> m_Frames;
	std::string m_ImageName;
	bool m_bAnimating;
	bool m_bFiltered;
};
} // namespace panex
