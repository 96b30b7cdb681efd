#pragma once
// The centre print (a screen-wide label that shows a message for a few seconds
// in the upper middle of the screen, offered to the engine as "VCENTERPRINT002"),
// the debug overlay's texts drawn over the game, and the console service.
#include "client/panex/label.h"
#include "platform/engine/panex/panex_types.h"

struct Vector;

#define QV_VERSION_CENTER_PRINT "VCENTERPRINT002"

class ICenterPrint
{
public:
	virtual void SetMessageColor(int r, int g, int b, int a) = 0;
	virtual void ShowWide(const char16_t* text) = 0;
	virtual void ShowText(const char* text) = 0;
	virtual void ShowWideColored(int r, int g, int b, int a, const char16_t* text) = 0;
	virtual void ShowTextColored(int r, int g, int b, int a, const char* text) = 0;
	virtual void ClearMessage() = 0;
	virtual void CreateLabel(panex::PanelHandle parent) = 0;
	virtual void DestroyLabel() = 0;

protected:
	~ICenterPrint() = default;
};

class CCenterStringLabel : public panex::Label
{
	PANEX_DECLARE_CLASS(CCenterStringLabel, panex::Label);

public:
	explicit CCenterStringLabel(panex::PanelHandle parent);

	// Hidden while the engine draws its loading picture; else shown until the expiry.
	virtual bool ShouldShow();
	virtual void SetTextColor(int r, int g, int b, int a);
	virtual void Print(const char16_t* text);
	virtual void Print(const char* text);
	virtual void ColorPrint(int r, int g, int b, int a, const char16_t* text);
	virtual void ColorPrint(int r, int g, int b, int a, const char* text);
	virtual void Clear() { m_flCentertimeOff = 0.0f; }

	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void OnTick() override;
	float ExpiryTime() const { return m_flCentertimeOff; }

private:
	void StartTimer();
	panex::HFont m_hFont = 0;
	float m_flCentertimeOff = 0.0f;
};

class CCenterPrint final : public ICenterPrint
{
public:
	void SetMessageColor(int r, int g, int b, int a) override;
	void ShowWide(const char16_t* text) override { ShowWideColored(255, 255, 255, 255, text); }
	void ShowText(const char* text) override { ShowTextColored(255, 255, 255, 255, text); }
	void ShowWideColored(int r, int g, int b, int a, const char16_t* text) override;
	void ShowTextColored(int r, int g, int b, int a, const char* text) override;
	void ClearMessage() override;
	void CreateLabel(panex::PanelHandle parent) override;
	void DestroyLabel() override;
	// Null before CreateLabel and after DestroyLabel.
	CCenterStringLabel* GetLabel() const { return m_pCenterPrint; }

private:
	CCenterStringLabel* m_pCenterPrint = nullptr;
};

// The engine debug overlay's texts over the whole screen, shown while there are any.
class CDebugOverlay : public panex::Panel
{
	PANEX_DECLARE_CLASS(CDebugOverlay, panex::Panel);

public:
	explicit CDebugOverlay(panex::PanelHandle parent);
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void OnTick() override;
	void Paint() override;

private:
	panex::HFont m_hFont = 0;
};

class IDebugOverlayPanel
{
public:
	virtual void CreateOverlayPanel(panex::PanelHandle parent) = 0;
	virtual void DestroyOverlayPanel() = 0;

protected:
	~IDebugOverlayPanel() = default;
};

class CDebugOverlayPanel final : public IDebugOverlayPanel
{
public:
	void CreateOverlayPanel(panex::PanelHandle parent) override;
	void DestroyOverlayPanel() override;
	CDebugOverlay* GetPanel() const { return m_pDebugOverlay; }

private:
	CDebugOverlay* m_pDebugOverlay = nullptr;
};

// A line through the engine's debug overlay, both ends raised by 0.1 units.
void DebugDrawLine(const Vector& start, const Vector& end, int r, int g, int b, bool noDepthTest, float duration);

class IConsole
{
public:
	virtual void Create(panex::PanelHandle parent) = 0;
	virtual void Destroy() = 0;

protected:
	~IConsole() = default;
};

// The game's own console has nothing to do: the engine keeps the console.
class CConsole final : public IConsole
{
public:
	void Create(panex::PanelHandle) override {}
	void Destroy() override {}
};
