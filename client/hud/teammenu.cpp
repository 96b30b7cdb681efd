/*
 * Fills and shows two viewport windows. The team menu takes the level name from the engine, turns
 * it into a text file name and puts the decoded file into its map description. The information
 * window keeps a title, a message, an exit command and a content type; SetData stores them, and
 * Update picks the Show function that reads the message as text, table entry, address or file.
 * ShowIndex looks at the entry it finds and hands it on to one of the other Show functions.
 * Opening or closing either window goes through ShowInputFrame, and the viewport's background
 * follows only when the visibility really changed.
 */
#include "client/hud/teammenu.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/viewport_files.h"
#include "client/hud/viewport_frames.h"
#include "client/panex/button.h"
#include "client/panex/html.h"
#include "client/panex/label.h"
#include "client/panex/richtext.h"
#include "client/panex/textentry.h"
#include "client/panex/toolkit.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/stringtable.h"
#include "platform/engine/panex/ilocalize.h"

namespace
{
constexpr char kTempHtml[] = "textwindow_temp.html";

// The file through the engine's file system, up to limit bytes; false when it can't be opened.
bool ReadGameFile(const char* name, const char* pathID, const char* mode, std::vector<uint8_t>& bytes, size_t limit)
{
	bytes.clear();
	// The file system reads an int count: a whole file is one of at most INT_MAX bytes.
	FileRef file = filesystem ? filesystem->Open(name, mode, pathID) : nullptr;
	if (!file)
		return false;
	size_t size = filesystem->Size(file);
	// A longer file is cut, not refused: 5000 bytes with a limit of 2047 give the first 2047.
	if (size > limit)
		size = limit;
	bytes.resize(size);
	const int read = size ? filesystem->Read(bytes.data(), static_cast<int>(size), file) : 0;
	filesystem->Close(file);
	// Shrinks to what was really read, so a short read leaves no zero bytes at the end. A failed
	// read gives an empty buffer but still returns true, since the file did open.
	bytes.resize(read > 0 ? static_cast<size_t>(read) : 0);
	return true;
}

void ShowInfo()
{
	// The count includes the command's own name: type, title and message make 4, and a fifth
	// argument is the exit command.
	if (!engine || engine->Cmd_Argc() < 4)
		return;
	IViewPortPanel* panel = g_pViewportInterface ? g_pViewportInterface->FindPanelByName("info") : nullptr;
	if (!panel)
	{
		Msg("Couldn't find info panel.\n");
		return;
	}
	KeyValues* data = new KeyValues("data");
	data->SetInt("type", std::atoi(engine->Cmd_Argv(1)));
	data->SetString("title", engine->Cmd_Argv(2));
	data->SetString("msg", engine->Cmd_Argv(3));
	if (engine->Cmd_Argc() > 4)
		data->SetString("cmd", engine->Cmd_Argv(4));
	// The data goes in before the window is shown, so it opens with its new content. CTextWindow
	// copies the strings, which is why the KeyValues can be deleted right after.
	panel->SetData(data);
	data->deleteThis();
	g_pViewportInterface->ShowPanel(panel, true);
}

ConCommand showinfo("showinfo", ShowInfo, "Shows a info panel: <type> <title> <message> [<command>]");

void CopyCapped(std::string& out, const char* text, size_t limit)
{
	// A null text becomes an empty string. ApplySchemeSettings reaches this with the buffer of
	// m_szMapName as both source and target, so clearing `out` before the assignment would lose
	// the name.
	out.assign(text ? text : "");
	if (out.size() > limit)
		out.resize(limit);
}
} // namespace

// --- the team menu -----------------------------------------------------------------------

CTeamMenu::CTeamMenu(IViewPort* viewport) : panex::Frame(nullptr, "team"), m_pViewPort(viewport)
{
	SetScheme("ClientScheme");
	SetProportional(true);
	SetSizeable(false);
	SetMoveable(false);
	SetTitle("", true);
	m_pMapInfo = new panex::RichText(this, "MapInfo");
	LoadControlSettings("Resource/UI/TeamMenu.res");
	InvalidateLayout();
}

void CTeamMenu::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	m_pMapInfo->SetFgColor(GetSchemeColor("MapDescriptionText", Color(255, 255, 255, 0), scheme));
	// The name is empty until the first LoadMapPage, so no page is read before a map is known.
	if (!m_szMapName.empty())
		LoadMapPage(m_szMapName.c_str());
}

void CTeamMenu::Update()
{
	const std::string map = LevelBaseName();
	SetLabelText("mapname", map.c_str());
	LoadMapPage(map.c_str());
}

void CTeamMenu::SetLabelText(const char* labelName, const char* text)
{
	// A layout without this label, or with another kind of control under its name, is passed over.
	if (auto* label = dynamic_cast<panex::Label*>(FindChildByName(labelName)))
		label->SetText(text);
}

void CTeamMenu::LoadMapPage(const char* mapName)
{
	// The name is stored before any file is looked for, so LoadedMap gives the last map asked for
	// even when no text was found.
	CopyCapped(m_szMapName, mapName, 259);
	if (!filesystem)
		return;
	char path[280];
	// The longest result fits: "maps/" is 5 characters, the capped name 259, ".txt" 4 and the
	// terminator 1, together 269 of 280.
	std::snprintf(path, sizeof(path), "maps/%s.txt", m_szMapName.c_str());
	std::string file = path;
	// A name that leaves the folder is treated like a missing file: "../x" makes "maps/../x.txt",
	// which is refused for its ".." part, and the default text is used.
	if (!IsPlainGameFileName(file.c_str()) || !filesystem->FileExists(file.c_str()))
	{
		file = "maps/default.txt";
		if (!filesystem->FileExists(file.c_str()))
			return;
	}
	std::vector<uint8_t> bytes;
	if (!ReadGameFile(file.c_str(), nullptr, "r", bytes, static_cast<size_t>(INT_MAX)))
		return;
	std::u16string wide;
	std::string narrow;
	if (DecodeMapDescription(bytes.data(), bytes.size(), wide, narrow))
		m_pMapInfo->SetText(wide.c_str());
	else
		m_pMapInfo->SetText(narrow.c_str());
	InvalidateLayout();
}

void CTeamMenu::ShowPanel(bool show)
{
	// False means the window was already as asked, so the background is left alone too.
	if (!ShowInputFrame(this, show, false))
		return;
	// The key codes are looked up on showing while m_iJumpKey is still below 0, then kept.
	if (show && m_iJumpKey < 0 && gameuifuncs)
	{
		m_iJumpKey = gameuifuncs->GetButtonCodeForBind("jump");
		m_iScoreBoardKey = gameuifuncs->GetButtonCodeForBind("showscores");
	}
	if (m_pViewPort)
		m_pViewPort->ShowBackGround(show);
}

void CTeamMenu::OnKeyCodePressed(panex::KeyCode code)
{
	// The test for 0 or above keeps the unset value -1 from matching a key code. A key handled
	// here or in the next branch does not reach the base class.
	if (m_iJumpKey >= 0 && code == m_iJumpKey)
	{
		if (engine)
			engine->ClientCmd("jointeam 0");
	}
	else if (m_iScoreBoardKey >= 0 && code == m_iScoreBoardKey)
	{
		if (m_pViewPort)
			m_pViewPort->ShowPanel("scores", true);
	}
	else
	{
		BaseClass::OnKeyCodePressed(code);
	}
}

// --- the information window ----------------------------------------------------------------

namespace
{
// Keeps the last address the window was sent to, for the panel's owner to read back.
class CTextWindowPage : public panex::HTML
{
public:
	CTextWindowPage(panex::Panel* parent, const char* name, std::string& opened)
		: panex::HTML(parent, name), m_opened(opened)
	{
	}
	void OpenURL(const char* url, bool forceOnline) override
	{
		// Noted here and not in ShowURL, so the address is recorded whoever calls OpenURL on the
		// page. The string belongs to the CTextWindow; the page holds only a reference to it.
		m_opened = url ? url : "";
		panex::HTML::OpenURL(url, forceOnline);
	}

private:
	std::string& m_opened;
};
} // namespace

CTextWindow::CTextWindow(IViewPort* viewport) : panex::Frame(nullptr, "info"), m_pViewPort(viewport)
{
	SetScheme("ClientScheme");
	SetProportional(true);
	SetSizeable(false);
	SetMoveable(false);
	m_pTextMessage = new panex::TextEntry(this, "TextMessage");
	m_pTextMessage->SetMultiline(true);
	m_pTextMessage->SetMaximumCharCount(kMaxFileText + 1);
	m_pHTMLMessage = new CTextWindowPage(this, "HTMLMessage", m_openedURL);
	m_pTitleLabel = new panex::Label(this, "MessageTitle", "Message Title");
	m_pOK = new panex::Button(this, "ok", "#PropertyDialog_OK");
	m_pOK->SetCommand("okay");
	LoadControlSettings("Resource/UI/TextWindow.res");
	// Must come after the controls are made: Reset calls Update, which uses the title label, the
	// text entry and the web view.
	Reset();
}

CTextWindow::~CTextWindow()
{
	// Removes the page ShowIndex may have written, without checking that there is one.
	if (filesystem)
		filesystem->RemoveFile(kTempHtml, "DEFAULT_WRITE_PATH");
}

void CTextWindow::Reset()
{
	m_szTitle = "This could be your Title.";
	m_szMessage = "Just for 10 Euros a week!";
	// Cleared so that OK does not run the command of an earlier message.
	m_szExitCommand.clear();
	m_nContentType = TYPE_TEXT;
	Update();
}

void CTextWindow::SetData(KeyValues* data)
{
	if (!data)
		return;
	const char* command = data->GetString("cmd");
	// An empty command is passed as null, which CopyCapped turns back into an empty string;
	// OnCommand then runs nothing.
	SetData(data->GetInt("type"), data->GetString("title"), data->GetString("msg"), *command ? command : nullptr);
}

void CTextWindow::SetData(int type, const char* title, const char* message, const char* command)
{
	// The cap of 255 bytes applies to what is handed in. For a table entry or a file that is only
	// its name, so the text found through it can be longer.
	CopyCapped(m_szTitle, title, kMaxText);
	CopyCapped(m_szMessage, message, kMaxText);
	CopyCapped(m_szExitCommand, command, kMaxText);
	m_nContentType = type;
	Update();
}

void CTextWindow::Update()
{
	SetTitle(m_szTitle.c_str(), false);
	m_pTitleLabel->SetText(m_szTitle.c_str());
	// Both views are hidden first, and ShowText or ShowURL turns on the one it fills. When a file
	// or entry can't be found, or the type is unknown, only the title remains.
	m_pTextMessage->SetVisible(false);
	m_pHTMLMessage->SetVisible(false);
	switch (m_nContentType)
	{
	case TYPE_TEXT:
		ShowText(m_szMessage.c_str());
		break;
	case TYPE_INDEX:
		ShowIndex(m_szMessage.c_str());
		break;
	case TYPE_URL:
		ShowURL(m_szMessage.c_str());
		break;
	case TYPE_FILE:
		ShowFile(m_szMessage.c_str());
		break;
	default:
		DevMsg("CTextWindow::Update: unknown content type %i\n", m_nContentType);
		break;
	}
}

void CTextWindow::ShowText(const char* text)
{
	m_pTextMessage->SetVisible(true);
	// The entry's own 8-bit setter keeps only 1023 characters; a file may bring twice that.
	const char* narrow = text ? text : "";
	// One 16-bit unit per byte plus a terminator is enough, because UTF-8 never takes fewer bytes
	// than UTF-16 takes units: "é" is 2 bytes and 1 unit. The zero fill leaves an empty text when
	// there is no localizer.
	std::vector<char16_t> wide(std::strlen(narrow) + 1, 0);
	if (panex::ILocalize* localize = panex::GetLocalize())
		localize->ConvertNarrowToWide(narrow, wide.data(), static_cast<int>(wide.size() * sizeof(char16_t)));
	m_pTextMessage->SetText(wide.data());
	m_pTextMessage->GotoTextStart();
}

void CTextWindow::ShowURL(const char* address)
{
	m_pHTMLMessage->SetVisible(true);
	m_pHTMLMessage->OpenURL(address, false);
}

void CTextWindow::ShowFile(const char* name)
{
	// The name comes from the server or a console line: it must stay inside the game's folders.
	if (!filesystem || !IsPlainGameFileName(name))
		return;
	// The match ignores case and may be anywhere in the name, so "motd.HTML" counts as a page. The
	// web view opens it by its local path, so kMaxFileText does not limit it.
	if (strcasestr(name, ".htm"))
	{
		char localPath[260];
		if (filesystem->GetLocalPath(name, localPath, sizeof(localPath)))
			ShowURL((std::string("file://") + localPath).c_str());
		return;
	}
	std::vector<uint8_t> bytes;
	if (!ReadGameFile(name, "GAME", "rb", bytes, kMaxFileText))
		return;
	// The string adds the terminator that the raw bytes lack; ShowText stops at the first zero
	// byte.
	ShowText(std::string(bytes.begin(), bytes.end()).c_str());
}

void CTextWindow::ShowIndex(const char* entry)
{
	IStringTable* table = networkstringtable ? networkstringtable->FindTable("InfoPanel") : nullptr;
	// A missing table and a missing entry both end as -1 and show nothing.
	const int index = table ? table->FindStringIndex(entry) : -1;
	if (index < 0)
		return;
	int32_t length = 0;
	const char* data = static_cast<const char*>(table->GetStringUserData(index, &length));
	if (!data || length <= 0)
		return;
	// The entry may come without a terminator, so its length bounds the search: the 5 bytes "Hi",
	// zero, "xx" give "Hi".
	const std::string text(data, strnlen(data, static_cast<size_t>(length)));
	if (text.empty())
		return;
	if (text.compare(0, 7, "http://") == 0)
	{
		ShowURL(text.c_str());
		return;
	}
	// The first character decides: "<html>" is a page to be written out, "Hello" is plain text.
	if (text[0] != '<')
	{
		ShowText(text.c_str());
		return;
	}
	// A page: written to the host's write path (its "GAME" path is the game's data folder,
	// which the game only reads) and shown from there.
	FileRef file = filesystem ? filesystem->Open(kTempHtml, "wb", "DEFAULT_WRITE_PATH") : nullptr;
	if (!file)
		return;
	filesystem->Write(text.data(), static_cast<int>(text.size()), file);
	filesystem->Close(file);
	file = filesystem->Open(kTempHtml, "rb", "DEFAULT_WRITE_PATH");
	if (!file)
		return;
	// The size is taken after closing and opening again, so it counts what reached the file. A
	// page cut short by a failed write is not shown.
	const size_t written = filesystem->Size(file);
	filesystem->Close(file);
	// The temporary name contains ".htm", so ShowFile sends it to the web view.
	if (written == text.size())
		ShowFile(kTempHtml);
}

void CTextWindow::ShowPanel(bool show)
{
	if (ShowInputFrame(this, show, false) && m_pViewPort)
		m_pViewPort->ShowBackGround(show);
}

void CTextWindow::OnCommand(const char* command)
{
	if (std::strcmp(command, "okay") == 0)
	{
		if (!m_szExitCommand.empty() && engine)
		{
			// Runs before the window is hidden. The command stays stored until the next SetData or
			// Reset.
			engine->ClientCmd(m_szExitCommand.c_str());
		}
		// Closing through the viewport, not by hiding the frame directly, lets it bring back a
		// panel this one displaced.
		if (m_pViewPort)
			m_pViewPort->ShowPanel(this, false);
	}
	BaseClass::OnCommand(command);
}
