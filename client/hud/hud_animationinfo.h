#pragma once
// A developer's element: lists every animation variable of one panel with its
// current value, then the panel's position and size.
#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/color.h"
#include "client/hud/hud.h"
#include "client/panex/panel.h"

class CHudAnimationInfo : public CHudElement, public panex::Panel
{
	PANEX_DECLARE_CLASS(CHudAnimationInfo, panex::Panel);

public:
	explicit CHudAnimationInfo(const char* elementName);
	static void DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudAnimationInfo>& vars);
	bool ShouldDraw() override;
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void Paint() override;
	// Null stops watching.
	void SetWatch(panex::Panel* panel) { m_pWatch = panel; }
	panex::Panel* GetWatch() const { return m_pWatch; }

	panex::HFont m_LabelFont = 0;
	panex::HFont m_ItemFont = 0;
	Color m_LabelColor;
	Color m_ItemColor;

private:
	void PaintMapChain(panex::PanelAnimationMap* map, int& x, int& y);
	void PaintLine(int& x, int& y, const char* text, Color marker);

	panex::Panel* m_pWatch = nullptr;
};

// The completions of "cl_animationinfo NAME": every element whose name begins with
// the typed text, without regard to case.
int CompleteAnimationInfo(const char* partial,
						  char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH]);
