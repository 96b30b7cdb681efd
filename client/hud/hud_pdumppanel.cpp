/*
 * Lists an entity's predicted fields on screen and colours each by how it compares with the
 * networked state. DumpEntity runs a field copier in compare mode, which reports each field
 * through a plain callback to the one registered panel; DumpCompare stores it as an entry. Paint
 * later lays the stored entries out in columns under group headers, with a title above and a
 * colour legend at the bottom right. The entries are a snapshot taken by DumpEntity, while the
 * entity itself is held by handle and looked up again at each paint.
 */
#include "client/hud/hud_pdumppanel.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "client/entry/c_baseentity.h"
#include "client/entry/prediction_fields.h"
#include "client/entry/client_util.h"
#include "shared/entity/datadesc.h"
#include "client/hud/hud_numericdisplay.h"
#include "client/panex/panelanimationvar.h"
#include "client/panex/toolkit.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientmode.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

QV_HUD_ELEMENT(CPDumpPanel)

namespace
{
// The compare callback has no argument for a panel, so it finds its target here. The newest panel
// constructed is the one that receives entries.
CPDumpPanel* g_pPDumpPanel = nullptr;

void DumpCompareToPanel(const char* className, const char* fieldName, bool networked, bool noErrorCheck,
						bool differs, bool withinTolerance, const char* value)
{
	if (g_pPDumpPanel)
		g_pPDumpPanel->DumpCompare(className, fieldName, networked, noErrorCheck, differs, withinTolerance, value);
}

const Color kWhite(255, 255, 255, 255);
const Color kNetworkedChecked(180, 180, 225, 255);
const Color kNetworkedUnchecked(150, 180, 150, 255);
const Color kDiffersWithinTolerance(255, 255, 0, 255);
const Color kDiffersNetworked(255, 0, 0, 255);
const Color kDiffersNotNetworked(180, 180, 100, 255);
const Color kGroupHeader(0, 255, 100, 255);

// The text is cut to 255 characters by the buffer.
void DrawText(panex::ISurface* surface, panex::HFont font, Color color, int x, int y, const char* text)
{
	char16_t wide[256];
	HudWiden(text, wide, 256);
	surface->SetTextFont(font);
	surface->SetTextColor(color);
	surface->SetTextPos(x, y);
	HudPrintText(wide);
}
} // namespace

CPDumpPanel* GetPDumpPanel() { return g_pPDumpPanel; }

CPDumpPanel::CPDumpPanel(const char* elementName) : CHudElement(elementName), panex::Panel(nullptr, "HudPredictionDump")
{
	panex::RegisterPanelClass<CPDumpPanel>();
	if (g_pClientMode && g_pClientMode->GetViewport())
		SetParent(g_pClientMode->GetViewport());
	// The layout in Paint is in real pixels, so proportional scaling must be off. It is switched
	// off again after the base class applies a scheme or settings, so that neither can leave it
	// on.
	SetProportional(false);
	g_pPDumpPanel = this;
}

CPDumpPanel::~CPDumpPanel()
{
	// A newer panel may have registered itself since; its pointer must survive the destruction of
	// an older one.
	if (g_pPDumpPanel == this)
		g_pPDumpPanel = nullptr;
}

void CPDumpPanel::DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CPDumpPanel>& vars)
{
	vars.Add<&CPDumpPanel::m_FontSmall>("ItemFont", "m_FontSmall", "panex::HFont", "DefaultVerySmall");
	vars.Add<&CPDumpPanel::m_FontMedium>("LabelFont", "m_FontMedium", "panex::HFont", "DefaultSmall");
	vars.Add<&CPDumpPanel::m_FontBig>("TitleFont", "m_FontBig", "panex::HFont", "Trebuchet24");
}

void CPDumpPanel::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	SetProportional(false);
	SetPaintBackgroundEnabled(false);
}

void CPDumpPanel::ApplySettings(KeyValues* settings)
{
	BaseClass::ApplySettings(settings);
	SetProportional(false);
}

// Without entries the panel stays hidden, title and legend included.
bool CPDumpPanel::ShouldDraw() { return !m_Entries.empty() && CHudElement::ShouldDraw(); }

// The old dump is cleared first, so a null entity just leaves the panel without one.
void CPDumpPanel::DumpEntity(C_BaseEntity* entity, int commandsAcknowledged)
{
	Clear();
	if (!entity)
		return;
	datadesc_t* map = entity->GetPredictionDescMap();
	void* received = entity->GetNetworkStateCopy();
	// Slots count from zero, so with three commands acknowledged the last of them is in slot 2.
	// With none acknowledged there is no predicted state to compare.
	void* predicted = commandsAcknowledged > 0 ? entity->GetPredictionSlot(commandsAcknowledged - 1) : nullptr;
	// Compares the received state with the predicted one when both exist and the entity is
	// predictable. Otherwise the entity is compared with itself, which finds no differences but
	// still lists every reported field with its value.
	PredictionFieldCopier compare = entity->GetPredictable() && received && predicted
								  ? PredictionFieldCopier(PC_EVERYTHING, received, true, predicted, true, true, false, false)
								  : PredictionFieldCopier(PC_EVERYTHING, entity, false, entity, false, true, false, false);
	// Has to be set before TransferData, which calls it for the fields as it walks the map.
	compare.SetFieldCompare(DumpCompareToPanel);
	compare.TransferData("", entity->entindex(), map);
	m_hDumpEntity = entity->GetRefEHandle();
}

// The strings are copied into the entry, cut to its buffers, because the entry outlives this call
// and is drawn in later frames. A null group or value becomes empty text; without a field text
// nothing is stored.
void CPDumpPanel::DumpCompare(const char* group, const char* fieldText, bool networked, bool noErrorCheck,
							  bool differs, bool withinTolerance, const char* value)
{
	if (!fieldText)
		return;
	Entry entry{};
	std::snprintf(entry.group, sizeof(entry.group), "%s", group ? group : "");
	std::snprintf(entry.text, sizeof(entry.text), "%s %s", fieldText, value ? value : "");
	entry.networked = networked;
	entry.noErrorCheck = noErrorCheck;
	entry.differs = differs;
	entry.withinTolerance = withinTolerance;
	m_Entries.push_back(entry);
}

// A difference overrides the networked colours, and being within tolerance overrides whether the
// field is networked. So a networked field that differs slightly is yellow, and red is left for
// networked fields beyond tolerance.
Color CPDumpPanel::EntryColor(const Entry& entry)
{
	Color color = kWhite;
	if (entry.networked)
		color = entry.noErrorCheck ? kNetworkedUnchecked : kNetworkedChecked;
	if (entry.differs)
	{
		if (entry.withinTolerance)
			color = kDiffersWithinTolerance;
		else
			color = entry.networked ? kDiffersNetworked : kDiffersNotNetworked;
	}
	return color;
}

void CPDumpPanel::Paint()
{
	// The entity may have been removed since the dump; the handle then finds nothing and the dump
	// is dropped.
	C_BaseEntity* entity = g_EntityList.GetBaseEntityFromHandle(m_hDumpEntity);
	if (!entity)
	{
		Clear();
		return;
	}
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	int screenWide, screenTall;
	surface->GetScreenSize(screenWide, screenTall);
	// A 1024 wide screen gets 1024 / 375 = 2 columns. The clamp keeps one column on screens
	// narrower than 375.
	const int columns = std::clamp(screenWide / 375, 1, 5);

	char title[256];
	datadesc_t* prediction = entity->GetPredictionDescMap();
	const char* className = prediction ? GetClassMap().Lookup(prediction->dataClassName) : nullptr;
	if (className && *className)
		std::snprintf(title, sizeof(title), "entity # %i: %s%s%s", entity->entindex(), "class ", className, "");
	else
	{
		ClientClass* clientClass = entity->GetClientClass();
		std::snprintf(title, sizeof(title), "entity # %i: %s%s%s", entity->entindex(), "",
					  clientClass ? clientClass->m_pNetworkName : "", " (classmap missing)");
	}
	// Places the title's lower edge at 58, just above the columns, whatever the height of the
	// font.
	DrawText(surface, m_FontBig, kWhite, 10, 58 - surface->GetFontTall(m_FontBig), title);

	const int itemStep = surface->GetFontTall(m_FontSmall) - 3;
	const int labelStep = surface->GetFontTall(m_FontMedium) + 1;
	const int bottom = screenTall - itemStep - 60;
	int column = 0, x = 20, y = 60;
	// Starts empty, so entries with an empty group get no header. Later it points into an entry's
	// own buffer, which is why the loop must take entries by reference: a copy would be gone by
	// the next comparison.
	const char* header = "";
	for (const Entry& entry : m_Entries)
	{
		if (strcasecmp(entry.group, header) != 0)
		{
			header = entry.group;
			DrawText(surface, m_FontMedium, kGroupHeader, x - 10, y + 2, entry.group);
			y += labelStep;
		}
		DrawText(surface, m_FontSmall, EntryColor(entry), x, y, entry.text);
		y += itemStep;
		if (y >= bottom)
		{
			// When the last column is full, the remaining entries are not drawn. Otherwise the
			// next column starts 355 further right, the second at x 375, and a group that runs on
			// does not repeat its header there.
			if (++column >= columns)
				break;
			x = 20 + 355 * column;
			y = 60;
		}
	}

	// Uses the same constants as EntryColor, so a new colour there needs a row here.
	static const struct
	{
		const char* text;
		Color color;
	} kLegend[] = {
		{"Not networked, no differences", kWhite},
		{"Networked, not checked", kNetworkedUnchecked},
		{"Networked, error checked", kNetworkedChecked},
		{"Differs, but within tolerance", kDiffersWithinTolerance},
		{"Differs, but not networked", kDiffersNotNetworked},
		{"Differs, networked", kDiffersNetworked},
	};
	// The first row's width sets the left edge for all rows, leaving 5 pixels at the right of the
	// screen for a text of that width.
	char16_t widest[64];
	HudWiden(kLegend[0].text, widest, 64);
	int legendWide = 0, legendTall = 0;
	surface->GetTextSize(m_FontSmall, widest, legendWide, legendTall);
	const int legendX = screenWide - legendWide - 5;
	// Seven steps hold the six rows and one spare; a longer legend needs a larger factor to keep
	// its distance from the bottom.
	int legendY = screenTall - 7 * itemStep - 80;
	for (const auto& line : kLegend)
	{
		DrawText(surface, m_FontSmall, line.color, legendX, legendY, line.text);
		legendY += itemStep;
	}
}
