#pragma once
// Console stand-ins for what the game would decide and do while a dialogue is walked.

#include <iosfwd>
#include <string>
#include <vector>

class QVDialogueTree;

class SpeechwalkConsole
{
public:
	// The transcript goes to out, the tester's own complaints to err. An interactive
	// console asks again after an answer that is not a number; other input ends there.
	SpeechwalkConsole(std::istream& in, std::ostream& out, std::ostream& err, bool interactive);

	// Loads the file named on the command line and walks it. Returns the exit status:
	// 0 after a walk, 1 when the file cannot be read or parsed, 2 when none is named.
	int Run(int argc, const char* const* argv);

	// Whether a line the author typed is still partly unread (so a pause must skip it).
	bool HasPendingLine() const;

private:
	void Install(QVDialogueTree& tree);
	void Walk(QVDialogueTree& tree);
	void Show(const std::string& response, QVDialogueTree& tree);
	void Print(const std::string& text);
	void Complain(const std::string& text);
	// False at the end of input, or (when not interactive) on a word that is not a
	// number, and from then on.
	bool ReadInt(int& n);
	bool AskYesNo(const std::string& prompt);

	std::istream& m_in;
	std::ostream& m_out;
	std::ostream& m_err;
	bool m_bInteractive;
	bool m_bReadAttempted;
	bool m_bInputEnded;
	bool m_bLoading;
	std::vector<std::string> m_loadMessages; // what the reader said while loading
	std::string m_unread; // the rest of a word whose number was read (of "5x", the "x")
};

// Text as a console can show it: control bytes other than tabs, carriage returns and
// line breaks become \xNN; every other byte passes as written.
std::string SpeechwalkPrintable(const std::string& text);
