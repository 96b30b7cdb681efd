/*
 * Paints a debugging list of a chosen panel's animatable variables with their current values,
 * followed by its position and size. The console command picks the panel by name, first among the
 * HUD elements and then among the panels below the client root. The choice is kept as a handle and
 * resolved again for each visibility test and each paint, so no panel pointer is held between
 * frames. While painting, one pair of coordinates is handed by reference from line to line and
 * carries the layout.
 */
#include "client/hud/hud_animationinfo.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/hud_numericdisplay.h"
#include "client/panex/clientpanex.h"
#include "client/panex/panelanimationvar.h"
#include "client/panex/toolkit.h"
#include "client/view/clientmode.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

QV_HUD_ELEMENT(CHudAnimationInfo)

namespace
{
const int kTopY = 50;

CHudAnimationInfo* AnimationInfo() { return dynamic_cast<CHudAnimationInfo*>(gHUD.FindElement("CHudAnimationInfo")); }

void ExamineElement()
{
	CHudAnimationInfo* info = AnimationInfo();
	if (!info || !engine)
		return;
	// The count includes the command itself, so 2 means exactly one name; with no name, or with
	// more than one, the watch is cleared.
	if (engine->Cmd_Argc() != 2)
	{
		info->SetWatch(nullptr);
		return;
	}
	const char* name = engine->Cmd_Argv(1);
	for (CHudElement* element : gHUD.Elements())
		if (!strcasecmp(element->GetName(), name))
		{
			// A cast across to the panel side of the element; an element that is no panel gives
			// null, which clears the watch.
			info->SetWatch(dynamic_cast<panex::Panel*>(element));
			return;
		}
	if (panex::Panel* panel = FindPanelBelowClientRoot(name))
	{
		info->SetWatch(panel);
		return;
	}
	// An unknown name leaves the previous watch in place.
	Msg("No such element %s\n", name);
}

ConCommand cl_animationinfo("cl_animationinfo", ExamineElement, "Hud element to examine.", 0,
							CompleteAnimationInfo);
} // namespace

int CompleteAnimationInfo(const char* partial,
						 char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	// The partial text starts with the command, so "cl_animationinfo huda" is matched by "huda".
	// Without a space the prefix is empty, and comparing zero characters matches every element.
	const char* typed = strchr(partial, ' ');
	typed = typed ? typed + 1 : "";
	const size_t length = strlen(typed);
	int count = 0;
	for (CHudElement* element : gHUD.Elements())
	{
		// Tested before the write below, so count never indexes past the last row.
		if (count >= COMMAND_COMPLETION_MAXITEMS)
			break;
		if (strncasecmp(element->GetName(), typed, length))
			continue;
		snprintf(commands[count++], COMMAND_COMPLETION_ITEM_LENGTH, "%s %s", "cl_animationinfo", element->GetName());
	}
	return count;
}

CHudAnimationInfo::CHudAnimationInfo(const char* elementName)
	: CHudElement(elementName), panex::Panel(nullptr, "HudAnimationInfo")
{
	panex::RegisterPanelClass<CHudAnimationInfo>();
	if (g_pClientMode && g_pClientMode->GetViewport())
		SetParent(g_pClientMode->GetViewport());
	SetActive(true);
	SetZPos(100);
}

// The last argument of each entry is the same scheme name that ApplySchemeSettings reads for that
// member; change both together.
void CHudAnimationInfo::DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudAnimationInfo>& vars)
{
	vars.Add<&CHudAnimationInfo::m_LabelFont>("LabelFont", "m_LabelFont", "panex::HFont", "DebugFixed");
	vars.Add<&CHudAnimationInfo::m_ItemFont>("ItemFont", "m_ItemFont", "panex::HFont", "DebugFixedSmall");
	vars.Add<&CHudAnimationInfo::m_LabelColor>("LabelColor", "m_LabelColor", "Color", "DebugLabel");
	vars.Add<&CHudAnimationInfo::m_ItemColor>("ItemColor", "m_ItemColor", "Color", "DebugText");
}

void CHudAnimationInfo::SetWatch(panex::Panel* panel)
{
	panex::IPanex* core = panex::GetCore();
	// A null panel stores the invalid handle, which is how the command clears the watch.
	m_hWatch = panel && core ? core->PanelToHPanel(panel->GetPanelHandle()) : panex::kInvalidHPanel;
}

panex::Panel* CHudAnimationInfo::GetWatch() const
{
	panex::IPanex* core = panex::GetCore();
	const panex::PanelHandle handle = core ? core->HPanelToPanel(m_hWatch) : panex::kNoPanel;
	return handle ? panex::GetPanelInterface()->GetPanel(handle, panex::GetControlsModuleName()) : nullptr;
}

// The element is active from construction, so having a panel to watch is what switches the list
// on.
bool CHudAnimationInfo::ShouldDraw() { return GetWatch() && CHudElement::ShouldDraw(); }

void CHudAnimationInfo::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	if (!scheme)
		return;
	m_LabelFont = scheme->GetFont("DebugFixed", true);
	m_ItemFont = scheme->GetFont("DebugFixedSmall", true);
	m_LabelColor = scheme->GetColor("DebugLabel", GetFgColor());
	m_ItemColor = scheme->GetColor("DebugText", GetFgColor());
	SetPaintBackgroundEnabled(false);
}

void CHudAnimationInfo::PaintLine(int& x, int& y, const char* text, Color marker)
{
	panex::ISurface* surface = panex::GetSurface();
	char16_t wide[256];
	surface->SetTextFont(m_ItemFont);
	surface->SetTextPos(x, y);
	// The arrow takes the marker colour, which makes it a swatch for colour variables; other lines
	// pass an alpha of 0.
	surface->SetTextColor(marker);
	HudPrintText(u"O->");
	surface->SetTextColor(m_ItemColor);
	HudWiden(text, wide, 256);
	HudPrintText(wide);
	const int tall = surface->GetFontTall(m_ItemFont);
	y += tall;
	int screenWide, screenTall;
	surface->GetScreenSize(screenWide, screenTall);
	// A list longer than the screen goes on in a column further right.
	if (y + tall >= screenTall)
	{
		y = kTopY;
		// The step is 300 units of a 640 wide layout: on a 1280 pixel screen, 300 * 1280 / 640
		// moves x by 600. Multiplying first keeps the integer division from losing the scale.
		x += 300 * screenWide / 640;
	}
}

void CHudAnimationInfo::PaintMapChain(panex::Panel* watch, panex::PanelAnimationMap* map, int& x, int& y)
{
	panex::ISurface* surface = panex::GetSurface();
	for (; map; map = map->baseMap)
	{
		char16_t wide[128];
		HudWiden(map->pfnClassName ? map->pfnClassName() : "", wide, 128);
		surface->SetTextFont(m_LabelFont);
		surface->SetTextColor(m_LabelColor);
		surface->SetTextPos(x, y);
		HudPrintText(wide);
		y += surface->GetFontTall(m_LabelFont) + 1;
		x += 10;
		for (int i = 0; i < map->variables.Count(); ++i)
		{
			const panex::AnimatableVariable& variable = map->variables[i];
			// Stays as the printed value when the panel does not answer the request.
			char value[128] = "???";
			Color marker(0, 0, 0, 0);
			KeyValues* request = new KeyValues(variable.scriptName);
			if (watch->RequestInfo(request))
			{
				// The answer is a key of the variable's name inside the request.
				const char* key = variable.scriptName;
				if (request->GetDataType(key) == KeyValues::TYPE_COLOR)
				{
					marker = request->GetColor(key);
					snprintf(value, sizeof(value), "%i, %i, %i, %i", marker.r(), marker.g(), marker.b(), marker.a());
				}
				else
					snprintf(value, sizeof(value), "%s", request->GetString(key));
			}
			// Reached whether or not the panel answered, so each request is released once; key
			// points to the variable's name and not into the request.
			request->deleteThis();
			char line[256];
			snprintf(line, sizeof(line), "%-30s %-20s (%s)", variable.scriptName, variable.typeName, value);
			PaintLine(x, y, line, marker);
		}
		// Takes back only the indent. Restoring a saved x would undo a column change made by
		// PaintLine.
		x -= 10;
	}
}

void CHudAnimationInfo::Paint()
{
	panex::Panel* watch = GetWatch();
	// The surface is checked here because PaintMapChain and PaintLine use it without a test of
	// their own.
	if (!watch || !panex::GetSurface())
		return;
	panex::PanelAnimationMap* map = watch->GetAnimMap();
	if (!map)
		return;
	int x = 15, y = kTopY;
	PaintMapChain(watch, map, x, y);
	// Lines the last two entries up with the variables, in whatever column the chain ended.
	x += 10;
	int px, py, wide, tall;
	watch->GetBounds(px, py, wide, tall);
	char line[128];
	snprintf(line, sizeof(line), "%-30s %-20s (%i %i)", "Position", "pos", px, py);
	PaintLine(x, y, line, Color(0, 0, 0, 0));
	snprintf(line, sizeof(line), "%-30s %-20s (%i %i)", "Size", "size", wide, tall);
	PaintLine(x, y, line, Color(0, 0, 0, 0));
}
