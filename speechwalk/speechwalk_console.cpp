#include "speechwalk/speechwalk_console.h"

#include <istream>
#include <ostream>

#include "client/game_layer/qv_dialoguetree.h"

SpeechwalkConsole::SpeechwalkConsole(std::istream& in, std::ostream& out)
	: m_in(in), m_out(out), m_bReadAttempted(false), m_bInputEnded(false)
{
}

bool SpeechwalkConsole::HasPendingLine() const { return m_bReadAttempted && !m_in.eof(); }

void SpeechwalkConsole::Print(const std::string& text)
{
	m_out << text;
	m_out.flush();
}

bool SpeechwalkConsole::ReadInt(int& n)
{
	if (m_bInputEnded)
		return false;
	m_bReadAttempted = true;
	// Text that is not a number ends the walk just as the end of input does.
	if (!(m_in >> n))
	{
		m_bInputEnded = true;
		return false;
	}
	return true;
}

bool SpeechwalkConsole::AskYesNo(const std::string& prompt)
{
	Print(prompt);
	int n = 0;
	return ReadInt(n) && n == 1;
}

void SpeechwalkConsole::Install(QVDialogueTree& tree)
{
	tree.SetErrorCallback([this](const char* text) { Print(std::string(text) + "\n"); });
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
		return 2;
	}
	Install(tree);
	if (!tree.Load(argv[1]) && !tree.DidOpenFile())
		return 1;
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
		Print(std::to_string(i) + ") " + (answer ? answer : "<Close Dialogue>") + "\n");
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
			if (n >= 0 && n < tree.GetAnswerCount())
			{
				if (tree.ChooseAnswer(n))
					break;
			}
			else
			{
				Print("Answer " + std::to_string(n) +
					  " is not one of the answers shown; enter one of them, or -1 to stop\n");
			}
			// The checks already ran for this response; it is shown again without asking twice.
			Show(response, tree);
		}
	}
}
