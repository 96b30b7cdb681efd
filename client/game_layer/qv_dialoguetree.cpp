/*
 * Holds one parsed conversation as tables that refer to each other by index, with m_iCurrent as
 * the place reached. GetResponse first runs the current response's event check and tag, which may
 * move m_iCurrent, and only then returns the text; the answer getters should be read after it.
 * ChooseAnswer moves on to an answer's target. Effects outside the tree go through callbacks and
 * the owner's HandleDialogEvent: 0 ends the talk, 1 starts a minigame, 2 fires an output.
 */
#include "client/game_layer/qv_dialoguetree.h"

#include <cfloat>
#include <cstdlib>

#include "client/game_layer/qv_textfileparser.h"
#include "platform/brodel0/dbg.h"

QVDialogueRevision QVDialogueRevision::Client() { return QVDialogueRevision(); }

// With these flags GetResponse takes a single step instead of following a chain, minigame and
// output tags go to the tag check callback instead of the owner, and error texts lose their last
// newline.
QVDialogueRevision QVDialogueRevision::Tester()
{
	QVDialogueRevision r;
	r.bCameraHeaders = false;
	r.bChainJumps = false;
	r.bCheckNumbering = true;
	r.bAllowLessThanInStrings = true;
	r.bActionsThroughTagCheck = true;
	r.bTesterTexts = true;
	return r;
}

// A current response of -1 marks a tree that has not been entered yet; EnsureCurrent warns about
// it and moves it to 0.
QVDialogueTree::QVDialogueTree(const QVDialogueRevision& revision)
	: m_Revision(revision), m_vecCameraOffset{{0.0f, 0.0f, 0.0f}}, m_flFOV(25.0f), m_pOwner(nullptr), m_bLoaded(false),
	  m_bOpenedFile(false), m_iCurrent(-1), m_iChainSteps(0)
{
}

QVDialogueTree::~QVDialogueTree() = default;

// Written out by hand because the parser is held by a unique pointer and needs a deep copy. A
// field added to the class must be added here too, or copies silently lose it. The owner pointer
// is shared, not owned.
QVDialogueTree::QVDialogueTree(const QVDialogueTree& other)
	: m_Revision(other.m_Revision), m_Speaker(other.m_Speaker), m_vecCameraOffset(other.m_vecCameraOffset),
	  m_flFOV(other.m_flFOV),
	  m_pParser(other.m_pParser ? std::make_unique<QVTextFileParser>(*other.m_pParser) : nullptr),
	  m_pOwner(other.m_pOwner), m_pfnError(other.m_pfnError), m_pfnTagCheck(other.m_pfnTagCheck),
	  m_pfnGive(other.m_pfnGive), m_pfnEventCheck(other.m_pfnEventCheck), m_pfnSpare(other.m_pfnSpare),
	  m_bLoaded(other.m_bLoaded), m_bOpenedFile(other.m_bOpenedFile), m_iCurrent(other.m_iCurrent),
	  m_iChainSteps(other.m_iChainSteps), m_Responses(other.m_Responses), m_Answers(other.m_Answers),
	  m_Tags(other.m_Tags), m_EventChecks(other.m_EventChecks), m_GiveItems(other.m_GiveItems),
	  m_DialogueFolder(other.m_DialogueFolder), m_MinigameFolder(other.m_MinigameFolder),
	  m_MinigameFile(other.m_MinigameFile), m_MinigameName(other.m_MinigameName),
	  m_MinigameTrigger(other.m_MinigameTrigger), m_MinigameParams(other.m_MinigameParams)
{
}

QVDialogueTree& QVDialogueTree::operator=(const QVDialogueTree& other)
{
	if (this != &other)
	{
		// The copy is finished before this tree changes, so an exception while copying leaves it
		// as it was.
		QVDialogueTree copy(other);
		*this = std::move(copy);
	}
	return *this;
}

QVDialogueTree::QVDialogueTree(QVDialogueTree&& other) noexcept = default;
QVDialogueTree& QVDialogueTree::operator=(QVDialogueTree&& other) noexcept = default;

// Returns false in every case, so a caller can report and fail in one statement. Without a
// callback the message is dropped.
bool QVDialogueTree::ReportError(const std::string& message) const
{
	if (!m_pfnError)
		return false;
	int position = 0;
	char at = '\0';
	std::string nearby;
	if (m_pParser)
	{
		const QVTextFileParser& p = *m_pParser;
		position = p.GetPosition();
		at = p.PeekChar(0);
		// The excerpt reaches ten characters to each side, cut at the text's ends. At position 25
		// of a length of 31, textEnd is 30 and the excerpt covers 15 up to 30; at position 4 of a
		// long text it covers 0 up to 14.
		int textEnd = p.GetLength() > 0 ? p.GetLength() - 1 : 0;
		int from = position >= 10 ? position - 10 : 0;
		int to = position + 10 < textEnd ? position + 10 : textEnd;
		if (to > from)
			nearby.assign(p.GetText() + from, static_cast<size_t>(to - from));
	}
	std::string text = "ERROR: " + message + "\n" + "On Character: ";
	// The end of the text shows as nothing rather than as a NUL byte.
	if (at != '\0')
		text += at;
	text += "\nCharacter Number: " + std::to_string(position) + "Nearby:  " + nearby;
	if (!m_Revision.bTesterTexts)
		text += "\n";
	m_pfnError(text.c_str());
	return false;
}

namespace
{
// Index -1 stands for "none" in the tables, so a lookup out of range is ordinary and gives null.
template <typename T> const T* Element(const std::vector<T>& table, int index)
{
	if (index < 0 || index >= static_cast<int>(table.size()))
		return nullptr;
	return &table[static_cast<size_t>(index)];
}
} // namespace

const QVDialogueTree::Response* QVDialogueTree::GetResponseRecord(int number) const
{
	return Element(m_Responses, number);
}
const QVDialogueTree::GiveItem* QVDialogueTree::GetGiveItem(int index) const { return Element(m_GiveItems, index); }
const QVDialogueTree::Answer* QVDialogueTree::GetAnswerRecord(int index) const { return Element(m_Answers, index); }
const QVDialogueTag* QVDialogueTree::GetTagRecord(int index) const { return Element(m_Tags, index); }
const QVDialogueTag* QVDialogueTree::GetEventCheckRecord(int index) const { return Element(m_EventChecks, index); }

bool QVDialogueTree::Reset()
{
	if (!m_bLoaded)
		return ReportError("Attempting to reset a dialoguetree which is not loaded\n");
	m_iCurrent = 0;
	return true;
}

void QVDialogueTree::Clear()
{
	m_Responses.clear();
	m_Answers.clear();
	m_Tags.clear();
	m_EventChecks.clear();
	m_bLoaded = false;
	m_iCurrent = 0;
}

int QVDialogueTree::GetAnswerCount() const
{
	const Response* r = CurrentResponse();
	return r ? r->answerCount : 0;
}

const char* QVDialogueTree::GetAnswerText(int i) const
{
	const Response* r = CurrentResponse();
	if (!r || i < 0 || i >= r->answerCount)
		return nullptr;
	int a = r->answers[static_cast<size_t>(i)];
	// A closing answer has no text here although GetAnswerCount counts it, so the caller must
	// supply its own label for a null.
	if (a < 0 || a >= static_cast<int>(m_Answers.size()) || m_Answers[static_cast<size_t>(a)].closing)
		return nullptr;
	return m_Answers[static_cast<size_t>(a)].text.c_str();
}

const char* QVDialogueTree::GetChorFile() const
{
	const Response* r = CurrentResponse();
	if (!r || r->chorFile.c_str()[0] == '\0')
		return nullptr;
	return r->chorFile.c_str();
}

float QVDialogueTree::GetMinigameParam(const char* key) const
{
	auto it = m_MinigameParams.find(key ? key : "");
	// FLT_MAX stands for a value the minigame file lacks; HasMinigameParam tells the two apart.
	return it == m_MinigameParams.end() ? FLT_MAX : it->second;
}

bool QVDialogueTree::HasMinigameParam(const char* key) const
{
	return m_MinigameParams.count(key ? key : "") != 0;
}

bool QVDialogueTree::ChooseAnswer(int i)
{
	const Response* r = CurrentResponse();
	if (!r || i < 0 || i >= r->answerCount)
		return false;
	int a = r->answers[static_cast<size_t>(i)];
	if (a < 0 || a >= static_cast<int>(m_Answers.size()))
		return false;
	// Copied: the owner may clear the tree when the dialogue ends.
	Answer answer = m_Answers[static_cast<size_t>(a)];
	// The owner hears of the end before the jump, and the jump still happens: a closing answer
	// with target 4 hides the window now and makes the next opening resume at 4.
	if (answer.closing)
		OwnerEvent(0, nullptr);
	m_iChainSteps = 0;
	return JumpTo(answer.target);
}

void QVDialogueTree::OwnerEvent(int kind, const char* text)
{
	if (m_pOwner)
		m_pOwner->HandleDialogEvent(kind, text);
}

void QVDialogueTree::EnsureCurrent()
{
	if (m_iCurrent == -1 || !m_bLoaded)
	{
		Warning("%s", "DIALOGUE:  Attempting to get a response without a dialog file loaded, it is likely that the "
					  "dialogue file failed loading.\n");
		m_iCurrent = 0;
	}
}

// On failure m_iCurrent keeps its old value, so a wrong number in a file leaves the conversation
// where it was.
bool QVDialogueTree::JumpTo(int number)
{
	if (!GetResponseRecord(number))
	{
		ReportError("Response " + std::to_string(number) + " does not exist, staying at response " +
					std::to_string(m_iCurrent) + "\n");
		return false;
	}
	m_iCurrent = number;
	return true;
}

void QVDialogueTree::GiveFromList(const QVDialogueTag& tag)
{
	// The tag's text read as a decimal number: leading blanks are passed over and a text
	// without a leading digit reads as 0.
	const char* id = tag.text.c_str();
	const long index = strtol(id, nullptr, 10);
	// A number past either end of the list names nothing to give.
	if (index < 0 || index >= static_cast<long>(m_GiveItems.size()))
	{
		ReportError("Item give tag names \"" + std::string(id) + "\", which is not an entry of the give list\n");
		return;
	}
	const GiveItem* item = &m_GiveItems[static_cast<size_t>(index)];
	// Copied: the callback may change the tree.
	GiveItem give = *item;
	m_pfnGive(give.item.c_str(), give.image.c_str(), give.image2.c_str());
}

// True lets the walk go on to the tag's close flag and next response. The tag check callback must
// be set; both walks test it before calling.
bool QVDialogueTree::RunTag(const QVDialogueTag& tag)
{
	switch (tag.kind)
	{
	case QV_DIALOGUE_TAG_GIVE_ITEM:
		if (!m_pfnGive)
			break;
		// Giving ends the walk by returning false, so the close flag is handled here and the tag's
		// next response is not followed.
		GiveFromList(tag);
		if (tag.close)
			OwnerEvent(0, nullptr);
		return false;
	case QV_DIALOGUE_TAG_MINIGAME:
		if (m_Revision.bActionsThroughTagCheck)
			return m_pfnTagCheck(tag, QV_DIALOGUE_ACTION_MINIGAME);
		OwnerEvent(1, nullptr);
		return true;
	case QV_DIALOGUE_TAG_OUTPUT:
		if (m_Revision.bActionsThroughTagCheck)
			return m_pfnTagCheck(tag, QV_DIALOGUE_ACTION_OUTPUT);
		OwnerEvent(2, tag.text.c_str());
		return true;
	default:
		break;
	}
	return m_pfnTagCheck(tag, tag.kind);
}

void QVDialogueTree::WalkChain()
{
	for (;;)
	{
		EnsureCurrent();
		// Tags may jump in a circle, so past the limit the walk stops at response 0.
		if (++m_iChainSteps > MAX_CHAIN_STEPS)
		{
			m_iCurrent = 0;
			ReportError("DIALOGUE:  Infinite Loop detected in getResponse update...fix me!!!\n");
			return;
		}
		const Response* r = CurrentResponse();
		if (!r)
			return;
		// Both indexes are read before any callback runs. The owner may clear the tree during one,
		// and the bounds test on tagIndex further down then fails instead of reading an emptied
		// table.
		int check = r->eventCheck;
		int tagIndex = r->tag;
		if (check >= 0 && check < static_cast<int>(m_EventChecks.size()) && m_pfnEventCheck)
		{
			QVDialogueTag event = m_EventChecks[static_cast<size_t>(check)];
			if (m_pfnEventCheck(event))
			{
				if (event.close)
					OwnerEvent(0, nullptr);
				// A jump skips the left response's own tag and starts over at the new one: 4 goes
				// to 5 by its event, 5 to 8 by its remove tag, and the text of 8 is returned.
				// Without a valid target the response's own tag still runs.
				if (event.next != -1 && JumpTo(event.next))
					continue;
			}
		}
		if (tagIndex < 0 || tagIndex >= static_cast<int>(m_Tags.size()) || !m_pfnTagCheck)
			return;
		QVDialogueTag tag = m_Tags[static_cast<size_t>(tagIndex)];
		if (!RunTag(tag))
			return;
		if (tag.close)
			OwnerEvent(0, nullptr);
		if (tag.next == -1 || !JumpTo(tag.next))
			return;
	}
}

// Makes at most one jump for the event check and one for the tag, and does not run the checks of
// the response it lands on.
void QVDialogueTree::WalkOneStep()
{
	EnsureCurrent();
	const Response* r = CurrentResponse();
	if (!r)
		return;
	int check = r->eventCheck;
	int tagIndex = r->tag;
	if (check >= 0 && check < static_cast<int>(m_EventChecks.size()) && m_pfnEventCheck)
	{
		QVDialogueTag event = m_EventChecks[static_cast<size_t>(check)];
		if (m_pfnEventCheck(event))
		{
			if (event.close)
				OwnerEvent(0, nullptr);
			if (event.next != -1)
				JumpTo(event.next);
			else if (!event.close)
				ReportError("Event check \"" + std::string(event.text.c_str()) +
							"\" passed but names no response to go to\n");
		}
	}
	// The action is that of the response first fetched, even after the event check moved.
	if (tagIndex < 0 || tagIndex >= static_cast<int>(m_Tags.size()) || !m_pfnTagCheck)
		return;
	QVDialogueTag tag = m_Tags[static_cast<size_t>(tagIndex)];
	bool passed = RunTag(tag);
	bool isCheck = tag.kind == QV_DIALOGUE_TAG_CHECK_ITEM || tag.kind == QV_DIALOGUE_TAG_REMOVE_ITEM ||
				   tag.kind == QV_DIALOGUE_TAG_GIVE_ITEM;
	if (!passed)
		return;
	if (tag.close)
		OwnerEvent(0, nullptr);
	// Unlike in WalkChain, the next response of a minigame or output tag is ignored here.
	if (isCheck && tag.next != -1)
		JumpTo(tag.next);
}

const char* QVDialogueTree::GetResponse()
{
	if (m_Revision.bChainJumps)
		WalkChain();
	else
		WalkOneStep();
	// Fetched again because the walk may have moved the current response or the owner may have
	// cleared the tree.
	const Response* r = CurrentResponse();
	return r ? r->text.c_str() : "";
}
