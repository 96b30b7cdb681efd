// The control factory: the controls a layout file can name by class.
#include <strings.h>

#include "client/panex/button.h"
#include "client/panex/combobox.h"
#include "client/panex/editablepanel.h"
#include "client/panex/imagepanel.h"
#include "client/panex/label.h"
#include "client/panex/menu.h"
#include "client/panex/messagebox.h"
#include "client/panex/progressbar.h"
#include "client/panex/richtext.h"
#include "client/panex/scrollbar.h"
#include "client/panex/textentry.h"
#include "client/panex/togglebutton.h"
#include "client/panex/urllabel.h"

namespace panex
{
namespace
{
// Turns a control's class name, as a layout gives it, into a new control. Each table entry pairs a
// name with a lambda that captures nothing and so converts to a plain function pointer;
// EditablePanel::CreateControlByName searches the entries in order and calls the first match.
// EditablePanel::RequestInfo uses it to answer "ControlFactory" requests.
struct ControlFactoryEntry
{
	// The name that layouts use, which need not be the C++ type: "BitmapImagePanel" makes a
	// CBitmapImagePanel.
	const char* className;
	// Makes the control without a parent; null while the control is not built yet.
	Panel* (*create)();
};

// Class names are compared without regard to case.
const ControlFactoryEntry kControls[] = {
	{"Label", []() -> Panel* { return new Label(nullptr, nullptr, "Label"); }},
	{"Button", []() -> Panel* { return new Button(nullptr, nullptr, "Button"); }},
	{"CheckButton", []() -> Panel* { return new CheckButton(nullptr, nullptr, "CheckButton"); }},
	{"RadioButton", []() -> Panel* { return new RadioButton(nullptr, nullptr, "RadioButton"); }},
	{"ToggleButton", []() -> Panel* { return new ToggleButton(nullptr, nullptr, "ToggleButton"); }},
	{"Panel", []() -> Panel* { return new Panel(nullptr, nullptr); }},
	{"URLLabel", []() -> Panel* { return new URLLabel(nullptr, nullptr, "URLLabel", nullptr); }},
	{"EditablePanel", []() -> Panel* { return new EditablePanel(nullptr, nullptr); }},
	{"ComboBox", []() -> Panel* { return new ComboBox(nullptr, nullptr, 5, true); }},
	{"Menu", []() -> Panel* { return new Menu(nullptr, "Menu"); }},
	{"MenuItem", []() -> Panel* { return new MenuItem(nullptr, nullptr, "MenuItem"); }},
	{"ScrollBar", []() -> Panel* { return new ScrollBar(nullptr, nullptr, false); }},
	{"TextEntry", []() -> Panel* { return new TextEntry(nullptr, nullptr); }},
	{"RichText", []() -> Panel* { return new RichText(nullptr, nullptr); }},
	{"ProgressBar", []() -> Panel* { return new ProgressBar(nullptr, nullptr); }},
	{"ImagePanel", []() -> Panel* { return new ImagePanel(nullptr, "ResourceImagePanel"); }},
	{"AnimatingImagePanel", []() -> Panel* { return new AnimatingImagePanel(nullptr, nullptr); }},
	{"Divider", []() -> Panel* { return new Divider(nullptr, "Divider"); }},
	{"BitmapImagePanel", []() -> Panel* { return new CBitmapImagePanel(nullptr, "BitmapImagePanel", nullptr); }},
	{"MessageBox", []() -> Panel* { return new MessageBox("MessageBox", "MessageBoxText"); }},
};
} // namespace

// The control comes back without a parent, so the caller has to give it one or delete it.
// "urllabel" finds URLLabel; an unlisted or null name gives null, and RequestInfo then passes the
// request on to Panel.
Panel* EditablePanel::CreateControlByName(const char* controlName)
{
	// The null check has to come before strcasecmp, which must not be given a null pointer. The
	// first matching name ends the search, even if its entry has no create function.
	for (const ControlFactoryEntry& entry : kControls)
		if (controlName && strcasecmp(controlName, entry.className) == 0)
			return entry.create ? entry.create() : nullptr;
	return nullptr;
}
} // namespace panex
