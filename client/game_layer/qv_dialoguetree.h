#pragma once
// A character's conversation read from a dialogue file, and the walk through it.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QVTextFileParser;

// Where the game keeps its dialogue files, in the game folder.
inline constexpr char kQVDialogueFolder[] = "maps/DialogFiles/";

// Receives what a dialogue asks of the game around it: kind 0 ends the dialogue,
// 1 starts the tree's minigame, 2 fires the output named by text.
class IQVDialogueOwner
{
public:
	virtual void HandleDialogEvent(int kind, const char* text) = 0;

protected:
	~IQVDialogueOwner() = default;
};

enum QVDialogueTagKind
{
	QV_DIALOGUE_TAG_CHECK_ITEM = 0,
	QV_DIALOGUE_TAG_REMOVE_ITEM = 1,
	QV_DIALOGUE_TAG_GIVE_ITEM = 2,
	QV_DIALOGUE_TAG_MINIGAME = 3,
	QV_DIALOGUE_TAG_OUTPUT = 4,
};

// The kinds the tester's action callback gets for minigames and outputs.
enum
{
	QV_DIALOGUE_ACTION_OUTPUT = 'b',
	QV_DIALOGUE_ACTION_MINIGAME = 'c',
};

// A response's tag, also the record of an event check (whose kind is unused).
struct QVDialogueTag
{
	std::string text;
	unsigned char kind = 0;
	int next = -1;
	bool close = false;
};

// The game reads dialogue files with the client's revision; the console tester keeps
// an older one. The differences are these switches.
struct QVDialogueRevision
{
	bool bCameraHeaders = true;   // "ca" camera and "fo" field-of-view headers after the speaker
	bool bChainJumps = true;      // follow tag jumps until a response stays (else one step)
	bool bCheckNumbering = false; // responses must be numbered 0, 1, 2, ... in order
	bool bAllowLessThanInStrings = false;
	bool bActionsThroughTagCheck = false; // minigames and outputs go to the tag check, not the owner
	bool bTesterTexts = false;            // an unreadable file is walked as empty; no closing newline

	static QVDialogueRevision Client();
	static QVDialogueRevision Tester();
};

class QVDialogueTree
{
public:
	using ErrorFn = std::function<void(const char* text)>;
	using TagCheckFn = std::function<bool(const QVDialogueTag& tag, int kind)>;
	using GiveFn = std::function<void(const char* item, const char* image, const char* image2)>;
	using EventCheckFn = std::function<bool(const QVDialogueTag& check)>;
	// A free slot a host may fill; the tree itself never calls it.
	using SpareFn = std::function<void(const char* text)>;

	enum
	{
		MAX_ANSWERS = 4,
		MAX_CHAIN_STEPS = 10,
		// Response numbers above this are refused, so a typo cannot claim the memory
		// for millions of empty responses.
		MAX_RESPONSE_NUMBER = 9999,
	};

	struct Response
	{
		std::string text;
		std::string chorFile;
		int answerCount = 0;
		std::array<int, MAX_ANSWERS> answers{{-1, -1, -1, -1}};
		int tag = -1;
		int eventCheck = -1;
	};

	struct Answer
	{
		std::string text;
		int target = -1;
		bool closing = false;
	};

	struct GiveItem
	{
		std::string item;
		std::string image;
		std::string image2;
	};

	explicit QVDialogueTree(const QVDialogueRevision& revision = QVDialogueRevision::Client());
	~QVDialogueTree();
	QVDialogueTree(const QVDialogueTree& other);
	QVDialogueTree& operator=(const QVDialogueTree& other);
	QVDialogueTree(QVDialogueTree&& other) noexcept;
	QVDialogueTree& operator=(QVDialogueTree&& other) noexcept;

	void SetOwner(IQVDialogueOwner* owner) { m_pOwner = owner; }
	void SetErrorCallback(ErrorFn fn) { m_pfnError = std::move(fn); }
	void SetTagCheckCallback(TagCheckFn fn) { m_pfnTagCheck = std::move(fn); }
	void SetGiveCallback(GiveFn fn) { m_pfnGive = std::move(fn); }
	void SetEventCheckCallback(EventCheckFn fn) { m_pfnEventCheck = std::move(fn); }
	void SetSpareCallback(SpareFn fn) { m_pfnSpare = std::move(fn); }

	bool Load(const char* path);
	// Where the minigame files that tags name are read from: the host's folder of dialogue
	// files, with its final separator. Unset, the folder of the dialogue file itself.
	void SetMinigameFolder(const char* folder) { m_MinigameFolder = folder ? folder : ""; }
	bool Reset();
	void Clear();

	const char* GetResponse();
	int GetAnswerCount() const;
	const char* GetAnswerText(int i) const;
	const char* GetChorFile() const;
	// False when i is not one of the current answers or its response does not exist;
	// the tree then stays where it is.
	bool ChooseAnswer(int i);

	const char* GetSpeaker() const { return m_Speaker.c_str(); }
	const char* GetMinigameName() const { return m_MinigameName.c_str(); }
	const char* GetMinigameTrigger() const { return m_MinigameTrigger.c_str(); }
	const char* GetMinigameFile() const { return m_MinigameFile.c_str(); }
	float GetMinigameParam(const char* key) const;
	bool HasMinigameParam(const char* key) const;
	bool IsLoaded() const { return m_bLoaded; }
	// Whether the last Load could read its file at all.
	bool DidOpenFile() const { return m_bOpenedFile; }
	const std::array<float, 3>& GetCameraOffset() const { return m_vecCameraOffset; }
	float GetFOV() const { return m_flFOV; }

	int GetCurrent() const { return m_iCurrent; }
	int GetResponseCount() const { return static_cast<int>(m_Responses.size()); }
	const Response* GetResponseRecord(int number) const;
	const Answer* GetAnswerRecord(int index) const;
	const QVDialogueTag* GetTagRecord(int index) const;
	const QVDialogueTag* GetEventCheckRecord(int index) const;
	int GetGiveItemCount() const { return static_cast<int>(m_GiveItems.size()); }
	const GiveItem* GetGiveItem(int index) const;

private:
	// Composes the located error text and hands it to the error output; always false.
	bool ReportError(const std::string& message) const;
	const Response* CurrentResponse() const { return GetResponseRecord(m_iCurrent); }
	void OwnerEvent(int kind, const char* text);
	void EnsureCurrent();
	bool JumpTo(int number);
	void GiveFromList(const QVDialogueTag& tag);
	// Runs a response's tag; true when it passed and its jump may be followed.
	bool RunTag(const QVDialogueTag& tag);
	void WalkChain();
	void WalkOneStep();

	void ParseHeaders();
	bool ParseBody();
	void ParseResponse(int& answerOwner);
	void ParseTag(Response& response, bool& drop);
	void ParseAnswer(int answerOwner);
	void ParseClosingAnswer(int answerOwner);
	void ParseGiveList();
	// Minigame files are read from the dialogue file's own folder, whatever the working folder.
	bool LoadMinigame(const std::string& name);
	void Expect(char c);
	void AddAnswer(int owner, const Answer& answer);
	void StoreResponse(int number, const Response& response, bool drop, int& answerOwner);
	void ConfigureParser(QVTextFileParser& parser) const;

	QVDialogueRevision m_Revision;
	std::string m_Speaker;
	std::array<float, 3> m_vecCameraOffset;
	float m_flFOV;
	std::unique_ptr<QVTextFileParser> m_pParser;
	IQVDialogueOwner* m_pOwner;
	ErrorFn m_pfnError;
	TagCheckFn m_pfnTagCheck;
	GiveFn m_pfnGive;
	EventCheckFn m_pfnEventCheck;
	SpareFn m_pfnSpare;
	bool m_bLoaded;
	bool m_bOpenedFile;
	int m_iCurrent;
	int m_iChainSteps;
	std::vector<Response> m_Responses;
	std::vector<Answer> m_Answers;
	std::vector<QVDialogueTag> m_Tags;
	std::vector<QVDialogueTag> m_EventChecks;
	std::vector<GiveItem> m_GiveItems;
	std::string m_DialogueFolder; // of the file being loaded, with its final separator
	std::string m_MinigameFolder;
	std::string m_MinigameFile;
	std::string m_MinigameName;
	std::string m_MinigameTrigger;
	std::map<std::string, float> m_MinigameParams;
};
