#pragma once
// A debugging element: every field prediction compares for one entity, in
// columns over the screen, coloured by whether it is networked, checked and
// different.
#include <vector>

#include "brodel1/keyvalues/color.h"
#include "client/hud/hud.h"
#include "client/panex/panel.h"
#include "platform/engine/handle_base.h"

class C_BaseEntity;

class CPDumpPanel : public CHudElement, public panex::Panel
{
	PANEX_DECLARE_CLASS(CPDumpPanel, panex::Panel);

public:
	struct Entry
	{
		char group[128];
		bool networked;
		char text[128];
		bool differs;
		bool withinTolerance;
		bool noErrorCheck;
	};

	explicit CPDumpPanel(const char* elementName);
	~CPDumpPanel() override;
	static void DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CPDumpPanel>& vars);

	// Lists the entity's fields: its received state against its prediction for
	// the command before the acknowledged one, or itself when it is not predicted.
	void DumpEntity(C_BaseEntity* entity, int commandsAcknowledged);
	// Ignored without a field text.
	void DumpCompare(const char* group, const char* fieldText, bool networked, bool noErrorCheck, bool differs,
					 bool withinTolerance, const char* value);
	void Clear() { m_Entries.clear(); }
	const std::vector<Entry>& Entries() const { return m_Entries; }
	static Color EntryColor(const Entry& entry);

	bool ShouldDraw() override;
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void ApplySettings(KeyValues* settings) override;
	void Paint() override;

	panex::HFont m_FontSmall = 0;
	panex::HFont m_FontMedium = 0;
	panex::HFont m_FontBig = 0;

private:
	std::vector<Entry> m_Entries;
	CHandleBase m_hDumpEntity;
};

// The panel, while it exists; null otherwise.
CPDumpPanel* GetPDumpPanel();
