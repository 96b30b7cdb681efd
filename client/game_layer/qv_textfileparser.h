#pragma once
// A cursor over a whole text file, with look-ahead digests for hand-written grammars
// (dialogue, minigame and score files).

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Names that map data gives for files of one folder (dialogue, minigame and score
// files) stay inside it: a name that is empty, absolute, carries a drive letter or
// has a ".." part is refused. Subfolders are allowed.
bool QVIsNameInsideFolder(const std::string& name);

class QVTextFileParser
{
public:
	using ErrorFn = std::function<void(const char* text)>;

	enum class ReadResult
	{
		Ok,
		Missing,
		NotRegular,
		TooLarge,
	};
	// Reads a whole file of at most limit bytes into out (TooLarge past it). The
	// game reads through the engine's file system; the default reads plain files.
	using FileReaderFn = ReadResult (*)(const char* path, size_t limit, std::string& out);
	// Null puts the plain-file reader back.
	static void SetFileReader(FileReaderFn reader);
	static FileReaderFn GetFileReader();
	static ReadResult ReadPlainFile(const char* path, size_t limit, std::string& out);

	QVTextFileParser();
	QVTextFileParser(const QVTextFileParser& other);
	QVTextFileParser& operator=(const QVTextFileParser&) = delete;

	void SetErrorCallback(ErrorFn fn) { m_pfnError = std::move(fn); }

	// The older dialogue tester lets a quoted string hold '<'.
	void SetAllowLessThanInStrings(bool allow) { m_bAllowLessThan = allow; }

	// Dialogue, minigame and score files are small; anything larger is refused rather
	// than read whole, and so is a name that is not a regular file (a device, a pipe).
	static constexpr size_t MAX_TEXT_BYTES = 4 * 1024 * 1024;

	// Reads the whole file; false, with a message naming the file, when it is missing,
	// not a regular file or larger than MAX_TEXT_BYTES.
	bool LoadFile(const char* path, bool skipWhitespace, bool keepWhitespaceInQuotes);
	// Loads text already in memory (read some other way, named by name in messages)
	// with the same whitespace rules and size limit as LoadFile.
	bool LoadText(const std::string& text, bool skipWhitespace, bool keepWhitespaceInQuotes,
				  const char* name = "(text)");
	void Reset();

	bool IsLoaded() const { return m_bLoaded; }
	// Characters stored, the terminating NUL included (0 when nothing is loaded).
	int GetLength() const { return m_iLength; }
	int GetCapacity() const { return m_iCapacity; }
	int GetPosition() const { return m_iPosition; }
	const char* GetText() const { return m_pBuffer.get(); }

	char PeekChar(int n = 0) const;
	void Advance(int n = 1);
	void Back(int n = 1);

	int PushMarker();
	void RestoreMarker(int index);
	void PopMarker();
	int GetMarkerCount() const { return static_cast<int>(m_Markers.size()); }

	bool SkipTo(char c, bool consume);
	bool DigestString(std::string& out, bool consume);
	bool DigestInt(int& out, bool consume);
	bool DigestFloat(float& out, bool consume);

private:
	void ReportError(const char* text) const;
	void ReportTooLarge(const char* name) const;
	void Append(const std::string& source, bool skipWhitespace, bool keepWhitespaceInQuotes);
	void RestoreAndPop(int marker);
	// A fresh, zeroed buffer of the first capacity; nothing loaded, the cursor at its start.
	void StartBuffer();
	void GrowTo(int needed);
	void MoveTo(int position);
	// Collects a number's characters at the cursor: optional '-', digits, and for
	// decimals one '.'. Leaves the cursor after the run.
	bool DigestNumber(std::string& run, bool allowDot, bool consume, int& marker);

	bool m_bLoaded;
	// The loaded text and its terminating NUL; the cursor is always inside it.
	std::unique_ptr<char[]> m_pBuffer;
	int m_iLength;
	int m_iCapacity;
	const char* m_pCursor;
	int m_iPosition;
	std::vector<int> m_Markers;
	ErrorFn m_pfnError;
	bool m_bAllowLessThan;
};
