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
	// Null stops watching. A watched panel that is deleted is watched no more.
	void SetWatch(panex::Panel* panel);
	panex::Panel* GetWatch() const;

	panex::HFont m_LabelFont = 0;
	panex::HFont m_ItemFont = 0;
	Color m_LabelColor;
	Color m_ItemColor;

private:
	void PaintMapChain(panex::Panel* watch, panex::PanelAnimationMap* map, int& x, int& y);
	void PaintLine(int& x, int& y, const char* text, Color marker);

	// Kept by serial handle: the panel may be deleted while it is watched.
	panex::HPanel m_hWatch = panex::kInvalidHPanel;
};

// The completions of "cl_animationinfo NAME": every element whose name begins with
// the typed text, without regard to case.
int CompleteAnimationInfo(const char* partial,
						  char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH]);
