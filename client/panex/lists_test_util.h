#pragma once
// For the list controls' tests: a dialog that writes down every message that
// reaches it, by name with its item ID, code or delta.
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/controls_test_util.h"

namespace panex_test
{
class SignalDialog : public panex::EditablePanel
{
public:
	SignalDialog() : EditablePanel(nullptr, "Signals") {}

	// Only the lists' and the HTML view's own messages are written down.
	void OnMessage(KeyValues* params, panex::PanelHandle fromPanel) override
	{
		static const char* const kNoted[] = {
			"Item", "KeyCodeTyped", "MouseWheeled", "OpenContextMenu", "ListViewItemSelected", "CustomURL"};
		std::string line = params->GetNameString();
		bool noted = false;
		for (const char* prefix : kNoted)
			noted = noted || line.compare(0, strlen(prefix), prefix) == 0;
		if (!noted)
		{
			EditablePanel::OnMessage(params, fromPanel);
			return;
		}
		for (const char* key : {"itemID", "code", "delta", "url", "protocol"})
			if (KeyValues* value = params->FindKey(key))
				line += std::string(" ") + value->GetString();
		if (params->FindKey("SubPanel"))
			line += params->GetPtr("SubPanel") ? " +SubPanel" : " -SubPanel";
		log.push_back(line);
		EditablePanel::OnMessage(params, fromPanel);
	}
	// The log so far, emptied.
	std::vector<std::string> Take()
	{
		std::vector<std::string> taken;
		taken.swap(log);
		return taken;
	}

	std::vector<std::string> log;
};
} // namespace panex_test
