// Reading a dialogue file (and the minigame files its tags name) into the tree's tables.

#include "client/game_layer/qv_dialoguetree.h"

#include "client/game_layer/qv_textfileparser.h"

namespace
{
// Plain ASCII ranges do not depend on the locale, and they take a negative char without trouble,
// which the standard isdigit does not.
bool DialoguetreeLoadIsDigit(char c) { return c >= '0' && c <= '9'; }
bool DialoguetreeLoadIsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A carriage return is not in this set, so one that reaches ParseBody between entries ends the
// load with an error.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
} // namespace

void QVDialogueTree::ConfigureParser(QVTextFileParser& parser) const
{
	parser.SetErrorCallback(m_pfnError);
	parser.SetAllowLessThanInStrings(m_Revision.bAllowLessThanInStrings);
}

// Returns false only when the file cannot be read or ParseBody meets a character that starts no
// entry. Other faults are reported and the load goes on, so true does not mean that no errors were
// found.
bool QVDialogueTree::Load(const char* path)
{
	m_Speaker.clear();
	std::string dialoguePath = path ? path : "";
	size_t slash = dialoguePath.find_last_of("/\\");
	// The separator is kept so that a file name can be appended directly: "maps/DialogFiles/a.txt"
	// gives "maps/DialogFiles/". A bare file name gives an empty folder.
	m_DialogueFolder = slash == std::string::npos ? std::string() : dialoguePath.substr(0, slash + 1);
	m_pParser = std::make_unique<QVTextFileParser>();
	// This has to come before LoadFile, or a failure to open the file would not reach the error
	// callback.
	ConfigureParser(*m_pParser);

	m_bOpenedFile = m_pParser->LoadFile(path, true, true);
	if (!m_bOpenedFile)
	{
		if (!m_Revision.bTesterTexts)
			ReportError("DIALOGUE:  Unable to load dialogue file\n");
		return false;
	}

	if (!m_pParser->DigestString(m_Speaker, true))
		ReportError("Failed parsing name of speaker at start of file");
	// The headers must be taken before the body, where the 'c' of "camera" or the 'f' of "fov"
	// would be read as the label of an answer.
	if (m_Revision.bCameraHeaders)
		ParseHeaders();
	if (!ParseBody())
		return false;

	m_pParser->Reset();
	// Set only after the whole body was read. A body that fails keeps the entries stored so far
	// but does not mark the tree as loaded.
	m_bLoaded = true;
	return true;
}

// Only the first two letters of a header are compared, and the camera has to come before the field
// of view. Either may be absent.
void QVDialogueTree::ParseHeaders()
{
	QVTextFileParser& p = *m_pParser;
	if (p.PeekChar(0) == 'c' && p.PeekChar(1) == 'a')
	{
		p.SkipTo('<', true);
		for (float& offset : m_vecCameraOffset)
		{
			p.DigestFloat(offset, true);
			// Steps over the character after each number without checking it: in "<1,2,3>" that is
			// the two commas and then the '>'.
			p.Advance(1);
		}
	}
	if (p.PeekChar(0) == 'f' && p.PeekChar(1) == 'o')
	{
		p.SkipTo('<', true);
		p.DigestFloat(m_flFOV, true);
		p.Advance(1);
	}
}

// Picks a reader by the first character of each entry, and that reader consumes the entry. The
// loop ends at the end of the text, at the give list or at a character that starts nothing.
bool QVDialogueTree::ParseBody()
{
	QVTextFileParser& p = *m_pParser;
	// Answers written before the first response get owner 0. While the table is empty, AddAnswer
	// finds no such response and leaves them unattached.
	int answerOwner = 0;
	for (;;)
	{
		char c = p.PeekChar(0);
		if (c == '\0')
			return true;
		if (c == '*')
		{
			// The give list is the last section: nothing after it is read, and a list that stops
			// early does not fail the load.
			ParseGiveList();
			return true;
		}
		if (DialoguetreeLoadIsDigit(c))
			ParseResponse(answerOwner);
		else if (DialoguetreeLoadIsLetter(c))
			ParseAnswer(answerOwner);
		else if (c == '-' && p.PeekChar(1) == '-')
			ParseClosingAnswer(answerOwner);
		else if (IsBlank(c))
			p.Advance(1);
		else
			return ReportError("Unrecognnized character digested\n");
	}
}

// Steps forward even on a mismatch, so one wrong character costs a message and not the rest of the
// file: "<0]" still reads as target 0.
void QVDialogueTree::Expect(char c)
{
	if (m_pParser->PeekChar(0) != c)
		ReportError("Unrecognnized character digested\n");
	m_pParser->Advance(1);
}

void QVDialogueTree::ParseResponse(int& answerOwner)
{
	QVTextFileParser& p = *m_pParser;
	int number = 0;
	p.DigestInt(number, true);
	// Passes over the dot after the number and stops on the quote, which DigestString needs to
	// start from.
	p.SkipTo('"', false);

	Response response;
	if (!p.DigestString(response.text, true))
		ReportError("Error Digesting string for response\n");

	// A dropped response is still read to its end, because its remaining tags would otherwise be
	// taken for new entries by ParseBody.
	bool drop = false;
	for (;;)
	{
		char c = p.PeekChar(0);
		if (c == '<')
		{
			ParseTag(response, drop);
		}
		else if (c == '(')
		{
			p.Advance(1);
			p.DigestString(response.chorFile, true);
			Expect(')');
		}
		else
		{
			break;
		}
	}
	StoreResponse(number, response, drop, answerOwner);
}

void QVDialogueTree::StoreResponse(int number, const Response& response, bool drop, int& answerOwner)
{
	// Answers that follow a response that was not stored are not attached anywhere.
	answerOwner = -1;
	if (drop)
		return;
	// Checked before the table grows. A number too big for an int arrives here as 2147483647 and
	// is refused as well.
	if (number > MAX_RESPONSE_NUMBER)
	{
		ReportError("Response number " + std::to_string(number) + " is too large, responses are numbered 0 to " +
					std::to_string(MAX_RESPONSE_NUMBER) + "\n");
		return;
	}
	size_t n = static_cast<size_t>(number);
	// The next number must equal the table's size. From an empty table, 1 is refused, 0 is stored,
	// 2 is refused and then 1 is stored.
	if (m_Revision.bCheckNumbering && n != m_Responses.size())
	{
		ReportError("Response numbering off, check if you are starting responses with 0\n");
		return;
	}
	// A gap is filled with empty responses: 0 followed by 2 gives three entries, and entry 1 has
	// no text.
	if (n >= m_Responses.size())
		m_Responses.resize(n + 1);
	// The whole record is replaced, so a number written twice loses the tag and the answers of its
	// first version.
	m_Responses[n] = response;
	m_Responses[n].answerCount = 0;
	answerOwner = number;
}

// Reads one tag and links it to the response by index. For <ir "Stapler" 2!> the kind is 'i', the
// second letter 'r', the text Stapler, the next response 2, and close is set. Text and number are
// consumed before the kind is judged, so an unknown kind is passed over whole.
void QVDialogueTree::ParseTag(Response& response, bool& drop)
{
	QVTextFileParser& p = *m_pParser;
	p.Advance(1);
	char kind = p.PeekChar(0);
	p.Advance(1);
	char second = '\0';
	// An item tag written without its second letter is a plain check; its quote is kept.
	if (kind == 'i' && p.PeekChar(0) != '"')
	{
		second = p.PeekChar(0);
		p.Advance(1);
	}
	p.SkipTo('"', false);

	QVDialogueTag tag;
	p.DigestString(tag.text, true);
	// A tag written without its next response leads nowhere.
	if (!p.DigestInt(tag.next, true))
		tag.next = -1;
	if (p.PeekChar(0) == '!')
	{
		tag.close = true;
		p.Advance(1);
	}
	Expect('>');

	switch (kind)
	{
	// Event checks have their own table and index, so a response can carry one check and one tag
	// together. A later check replaces the earlier index.
	case 'e':
		m_EventChecks.push_back(tag);
		response.eventCheck = static_cast<int>(m_EventChecks.size()) - 1;
		return;
	case 'i':
		// Any second letter other than 'g' or 'r', or none, makes a plain check: <ix "Pen" 3> is
		// stored as kind 0.
		tag.kind = second == 'g'   ? QV_DIALOGUE_TAG_GIVE_ITEM
				   : second == 'r' ? QV_DIALOGUE_TAG_REMOVE_ITEM
								   : QV_DIALOGUE_TAG_CHECK_ITEM;
		if (tag.kind == QV_DIALOGUE_TAG_GIVE_ITEM && !DialoguetreeLoadIsDigit(tag.text.c_str()[0]))
			ReportError("Item Give Tag given with non-digit identifier\n");
		break;
	case 'm':
		tag.kind = QV_DIALOGUE_TAG_MINIGAME;
		// LoadMinigame returns false only in the game's revision, and then the whole response is
		// dropped, not just this tag.
		if (!LoadMinigame(tag.text))
			drop = true;
		break;
	case 'o':
		tag.kind = QV_DIALOGUE_TAG_OUTPUT;
		break;
	default:
		return;
	}
	m_Tags.push_back(tag);
	// The newest tag wins. Earlier ones stay in the table with no response pointing at them, so
	// indices already handed out keep their meaning.
	response.tag = static_cast<int>(m_Tags.size()) - 1;
}

void QVDialogueTree::AddAnswer(int owner, const Answer& answer)
{
	// Stored before the owner is checked, so an unattached or surplus answer still takes a place
	// in the table, though no response lists it.
	m_Answers.push_back(answer);
	if (owner < 0 || owner >= static_cast<int>(m_Responses.size()))
		return;
	Response& response = m_Responses[static_cast<size_t>(owner)];
	if (response.answerCount >= MAX_ANSWERS)
	{
		ReportError("Attempt to Add too many answers to response at\n");
		return;
	}
	response.answers[static_cast<size_t>(response.answerCount++)] = static_cast<int>(m_Answers.size()) - 1;
}

// The letter before the answer is skipped and not kept. Answers are attached in file order, so
// their position decides the index ChooseAnswer takes.
void QVDialogueTree::ParseAnswer(int answerOwner)
{
	QVTextFileParser& p = *m_pParser;
	p.SkipTo('"', false);
	Answer answer;
	if (!p.DigestString(answer.text, true))
		ReportError("Error digesting string for answer\n");
	p.SkipTo('<', true);
	if (!p.DigestInt(answer.target, true))
	{
		answer.target = -1;
		ReportError("Error digesting response index for answer\n");
	}
	Expect('>');
	AddAnswer(answerOwner, answer);
}

// ParseBody has already seen both dashes. The answer gets no text, only a target and the closing
// mark.
void QVDialogueTree::ParseClosingAnswer(int answerOwner)
{
	QVTextFileParser& p = *m_pParser;
	p.Advance(1);
	Expect('-');
	Expect('<');
	Answer answer;
	answer.closing = true;
	if (!p.DigestInt(answer.target, true))
	{
		answer.target = -1;
		ReportError("Error digesting response index for closing answer\n");
	}
	Expect('>');
	AddAnswer(answerOwner, answer);
}

void QVDialogueTree::ParseGiveList()
{
	QVTextFileParser& p = *m_pParser;
	while (p.SkipTo('.', true))
	{
		// SkipTo has passed the dot, so -1 is the dot itself and -2 the character before it.
		char digit = p.PeekChar(-2);
		if (!DialoguetreeLoadIsDigit(digit))
			return;
		// Only one digit is compared, so the list holds entries 0 to 9. At "10." the digit is 0
		// while ten items are stored, which ends the list with an error.
		if (digit - '0' != static_cast<int>(m_GiveItems.size()))
		{
			ReportError("Give Item List has bad number\n");
			return;
		}
		GiveItem item;
		for (std::string* field : {&item.item, &item.image, &item.image2})
		{
			p.SkipTo('"', false);
			// An entry with fewer than three strings is discarded and ends the list.
			if (!p.DigestString(*field, true))
				return;
		}
		m_GiveItems.push_back(item);
	}
}

bool QVDialogueTree::LoadMinigame(const std::string& name)
{
	// The tag's text may hold a NUL (an empty string reads as one); the name ends there.
	std::string file = name.c_str();
	// Both folders carry their final separator, so the name is simply appended.
	std::string path = (m_MinigameFolder.empty() ? m_DialogueFolder : m_MinigameFolder) + file;
	QVTextFileParser p;
	ConfigureParser(p);
	// A name in the file reaches no further than the dialogue file's own folder.
	bool allowed = QVIsNameInsideFolder(file);
	// Calling an empty std::function throws, hence the test for a callback.
	if (!allowed && m_pfnError)
		m_pfnError(("Minigame file name \"" + file + "\" refused: it must name a file in the dialogue file's folder\n")
					   .c_str());
	// The name is tested first, so a refused file is not opened at all.
	if (!allowed || !p.LoadFile(path.c_str(), true, true))
	{
		// The tester walks on without the minigame; the game drops the response.
		if (m_Revision.bTesterTexts)
			return true;
		ReportError("Error loading minigame file");
		return false;
	}
	m_MinigameFile = path;
	p.DigestString(m_MinigameName, true);
	// Reading stops at the first entry that is neither a keyed number nor the trigger name.
	while (p.PeekChar(0) != '\0')
	{
		std::string key;
		if (!p.DigestString(key, true))
			break;
		if (key == "TriggerName")
		{
			if (!p.DigestString(m_MinigameTrigger, true))
				break;
			continue;
		}
		float value = 0.0f;
		if (p.DigestFloat(value, true))
		{
			// emplace leaves an existing key alone, so the first value of a repeated key is kept.
			m_MinigameParams.emplace(key, value);
			continue;
		}
		// A value that is not a number is skipped.
		std::string skipped;
		if (p.PeekChar(0) != '"' || !p.DigestString(skipped, true))
			break;
	}
	return true;
}
