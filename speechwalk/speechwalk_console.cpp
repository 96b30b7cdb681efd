#include "speechwalk/speechwalk_console.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>

#include "client/game_layer/qv_dialoguetree.h"

namespace
{
// Why a word cannot be taken as an answer, or nullptr when it starts with a number: an
// optional sign and decimal digits, read as the standard integer input reads them, the
// characters after them left in rest for the next read ("5x" is 5, then "x").
const char* NotAnAnswer(const std::string& word, int& n, std::string& rest)
{
	const size_t sign = word[0] == '+' || word[0] == '-' ? 1 : 0;
	const size_t end = std::min(word.find_first_not_of("0123456789", sign), word.size());
	if (end == sign)
		return "is not a whole number";
	errno = 0;
	long value = strtol(word.substr(0, end).c_str(), nullptr, 10);
	if (errno == ERANGE || value < -2147483647L - 1 || value > 2147483647L)
		return "is too large a number";
	n = static_cast<int>(value);
	rest = word.substr(end);
	return nullptr;
}

// The reader's complaints about what a file says rather than how it is written: the
// file is read to its end and the rest of it can be walked.
bool IsContentFault(const std::string& message)
{
	static const char* const kContent[] = {
		"Response numbering off",
		"is too large, responses are numbered",
		"Item Give Tag given with non-digit identifier",
		"Attempt to Add too many answers",
		"refused: it must name a file in the dialogue file's folder",
		"Error loading file", // a minigame file: the dialogue itself failing to load is caught apart
	};
	for (const char* part : kContent)
		if (message.find(part) != std::string::npos)
			return true;
	return false;
}

// Where a reader's report puts its cursor, "Character Number: N" (the reader's own words).
const char kPlaceMarker[] = "Character Number: ";

// The line of the file at the cursor of a report that names one. The reader counts the
// characters it keeps of the file, which leaves out the blanks outside quoted strings and the
// carriage return of a CR LF.
int LineOfReport(const std::string& report, const char* path)
{
	const long wanted = strtol(report.c_str() + report.find(kPlaceMarker) + sizeof(kPlaceMarker) - 1, nullptr, 10);
	std::ifstream file(path, std::ios::binary);
	std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	int line = 1;
	long kept = 0;
	bool quoted = false;
	for (size_t i = 0; i < text.size(); ++i)
	{
		const char c = text[i];
		if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
			continue;
		quoted ^= c == '"';
		if (quoted || (c != ' ' && c != '\t' && c != '\n'))
		{
			if (kept == wanted)
				return line;
			++kept;
		}
		line += c == '\n';
	}
	return line;
}
// What the reader's complaint about the first character leaves unsaid of a file with
// nothing in it: "; the file is empty", or nothing.
std::string Emptiness(const char* path)
{
	std::ifstream file(path, std::ios::binary);
	std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	if (text.empty())
		return "; the file is empty";
	if (text.find_first_not_of(" \t\r\n") == std::string::npos)
		return "; the file holds only blank space";
	return {};
}
} // namespace

std::string SpeechwalkPrintable(const std::string& text)
{
	std::string out;
	out.reserve(text.size());
	for (size_t i = 0; i < text.size();)
	{
		const unsigned char c = static_cast<unsigned char>(text[i]);
		// Control bytes alone are shown as \xNN: a file's escape sequences would reach the terminal.
		if ((c >= ' ' && c != 0x7F) || c == '\n' || c == '\t' || c == '\r')
		{
			out += static_cast<char>(c);
			++i;
			continue;
		}
		static const char kHex[] = "0123456789ABCDEF";
		out += "\\x";
		out += kHex[c >> 4];
		out += kHex[c & 15];
		++i;
	}
	return out;
}

SpeechwalkConsole::SpeechwalkConsole(std::istream& in, std::ostream& out, std::ostream& err, bool interactive)
	: m_in(in), m_out(out), m_err(err), m_bInteractive(interactive), m_bReadAttempted(false), m_bInputEnded(false),
	  m_bLoading(false)
{
}

bool SpeechwalkConsole::HasPendingLine() const { return m_bReadAttempted && !m_in.eof(); }

void SpeechwalkConsole::Print(const std::string& text)
{
	m_out << SpeechwalkPrintable(text);
	m_out.flush();
}

void SpeechwalkConsole::Complain(const std::string& text)
{
	m_err << "speechwalk: " << SpeechwalkPrintable(text) << "\n";
	m_err.flush();
}

bool SpeechwalkConsole::ReadInt(int& n)
{
	std::string word;
	while (!m_bInputEnded)
	{
		m_bReadAttempted = true;
		if (!m_unread.empty())
			word.swap(m_unread);
		else if (!(m_in >> word))
			break;
		std::string rest;
		const char* fault = NotAnAnswer(word, n, rest);
		if (!fault)
		{
			m_unread = rest;
			return true;
		}
		// At a keyboard a typing slip is asked again; a script that goes wrong stops
		// here, so the rest of its answers do not land on the wrong questions.
		if (m_bInteractive)
		{
			Complain("\"" + word + "\" " + fault + "; enter a number");
			continue;
		}
		Complain("\"" + word + "\" on standard input " + fault + "; the walk ends here");
		break;
	}
	m_bInputEnded = true;
	return false;
}

bool SpeechwalkConsole::AskYesNo(const std::string& prompt)
{
	Print(prompt);
	int n = 0;
	return ReadInt(n) && n == 1;
}

void SpeechwalkConsole::Install(QVDialogueTree& tree)
{
	tree.SetErrorCallback(
		[this](const char* text)
		{
			// What the reader says while loading waits until it is known whether the file
			// parsed: a file that did not is reported on standard error, not walked.
			if (m_bLoading)
				m_loadMessages.emplace_back(text);
			else
				Print(std::string(text) + "\n");
		});
	tree.SetEventCheckCallback(
		[this](const QVDialogueTag& check) {
			return AskYesNo("EVENTCHECK:  1 if set event " + std::string(check.text.c_str()) + "true.  0 if false.\n");
		});
	tree.SetTagCheckCallback(
		[this](const QVDialogueTag& tag, int kind)
		{
			const std::string text = tag.text.c_str();
			switch (kind)
			{
			case QV_DIALOGUE_ACTION_MINIGAME:
				Print("MINIGAME:  Calling minigame with filename " + text + "\n");
				return true;
			case QV_DIALOGUE_ACTION_OUTPUT:
				Print("OUTPUT:  Calling output with eventID " + text + "\n");
				return true;
			default:
				Print("ITEMCHECK:  1 if have item " + text + ".  0 if don't have.\n");
				if (kind == QV_DIALOGUE_TAG_REMOVE_ITEM)
					Print("ITEMCHECK:  Remove Item\n");
				int n = 0;
				return ReadInt(n) && n == 1;
			}
		});
	tree.SetGiveCallback(
		[this](const char* item, const char* image, const char* image2)
		{
			Print("ITEMGIVE:  name: " + std::string(item) + "\n");
			Print("invFile: " + std::string(image) + "\n");
			Print("curFile: " + std::string(image2) + "\n");
		});
}

int SpeechwalkConsole::Run(int argc, const char* const* argv)
{
	QVDialogueTree tree(QVDialogueRevision::Tester());
	if (argc < 2)
	{
		Print("No filename argument given\n");
		// A script that runs the tester learns from the status that nothing was walked.
		return 2;
	}
	// One file is walked and the rest are not read; a second name is more likely a slip than
	// meant to be dropped, so it is named.
	for (int i = 2; i < argc; ++i)
		Complain(std::string("\"") + argv[i] + "\" is ignored: one dialogue file is walked, " + argv[1]);
	Install(tree);
	m_bLoading = true;
	const bool loaded = tree.Load(argv[1]);
	m_bLoading = false;
	size_t faultAt = m_loadMessages.size();
	for (size_t i = 0; i < m_loadMessages.size() && faultAt == m_loadMessages.size(); ++i)
		if (!IsContentFault(m_loadMessages[i]))
			faultAt = i;
	const std::string* fault = faultAt < m_loadMessages.size() ? &m_loadMessages[faultAt] : nullptr;
	if (!loaded || fault)
	{
		// What the reader says after the first fault mostly follows from it (text that is no
		// dialogue at all makes it stumble on every character): the fault is where to look.
		// The parser's own notes come before the report that places them: show up to that report.
		size_t shown = fault ? faultAt + 1 : m_loadMessages.size();
		const std::string* placed = nullptr;
		for (size_t i = faultAt; fault && i < m_loadMessages.size() && !placed; ++i)
			if (m_loadMessages[i].find(kPlaceMarker) != std::string::npos)
			{
				placed = &m_loadMessages[i];
				shown = i + 1;
			}
		for (size_t i = 0; i < shown; ++i)
		{
			const std::string& message = m_loadMessages[i];
			m_err << SpeechwalkPrintable(message.substr(0, message.find_last_not_of('\n') + 1)) << "\n";
		}
		// A file that cannot be read is named and ends the run with a failing status, not an empty walk.
		if (!tree.DidOpenFile())
			return 1;
		// Nothing of a file that does not parse is worth walking.
		std::string why = fault ? fault->substr(0, fault->find('\n')) : std::string();
		std::string where;
		if (const int line = placed ? LineOfReport(*placed, argv[1]) : 0)
			where = "at line " + std::to_string(line);
		if (const size_t more = m_loadMessages.size() - shown)
			where += (where.empty() ? "" : "; ") + std::to_string(more) + " more report" + (more == 1 ? "" : "s") +
					 " of the reader after it, not shown";
		Complain(std::string(argv[1]) + " cannot be parsed as a dialogue file" + (why.empty() ? "" : ": " + why) +
				 (where.empty() ? "" : " (" + where + ")") + Emptiness(argv[1]));
		return 1;
	}
	for (const std::string& message : m_loadMessages)
		Print(message + "\n");
	tree.Reset();
	Print("Speaker: " + std::string(tree.GetSpeaker()) + "\n");
	Walk(tree);
	return 0;
}

void SpeechwalkConsole::Show(const std::string& response, QVDialogueTree& tree)
{
	Print(response + "\n");
	for (int i = 0, count = tree.GetAnswerCount(); i < count; ++i)
	{
		const char* answer = tree.GetAnswerText(i);
		Print(std::to_string(i) + ") " + (answer ? std::string(answer) + "\n" : "<Close Dialogue>\n"));
	}
}

void SpeechwalkConsole::Walk(QVDialogueTree& tree)
{
	for (;;)
	{
		std::string response = tree.GetResponse();
		if (const char* note = tree.GetChorFile())
			response += " (" + std::string(note) + ")";
		Show(response, tree);
		for (;;)
		{
			int n = 0;
			if (!ReadInt(n) || n == -1)
				return;
			// Whether or not the tree could move, the response is fetched again, its checks with it.
			if (n >= 0 && n < tree.GetAnswerCount())
			{
				tree.ChooseAnswer(n);
				break;
			}
			Complain("answer " + std::to_string(n) + " is not one of the answers shown; enter one of them, or -1 to stop");
			// The checks already ran for this response; it is shown again without asking twice.
			Show(response, tree);
		}
	}
}
