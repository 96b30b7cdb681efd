#include "client/game_layer/qv_textfileparser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace
{
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

QVTextFileParser::FileReaderFn g_pfnReader = &QVTextFileParser::ReadPlainFile;
} // namespace

bool QVIsNameInsideFolder(const std::string& name)
{
	if (name.empty() || IsSeparator(name[0]) || (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':'))
		return false;
	size_t start = 0;
	while (start <= name.size())
	{
		size_t end = start;
		while (end < name.size() && !IsSeparator(name[end]))
			++end;
		if (name.compare(start, end - start, "..") == 0)
			return false;
		start = end + 1;
	}
	return true;
}

void QVTextFileParser::SetFileReader(FileReaderFn reader) { g_pfnReader = reader ? reader : &ReadPlainFile; }

QVTextFileParser::FileReaderFn QVTextFileParser::GetFileReader() { return g_pfnReader; }

// A name that is a device, a pipe or a folder is refused before any byte is read (a
// pipe would block the open), and the read stops one byte past the limit, whatever
// size the file claims.
QVTextFileParser::ReadResult QVTextFileParser::ReadPlainFile(const char* path, size_t limit, std::string& out)
{
	int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return ReadResult::Missing;
	struct stat info;
	if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
	{
		close(fd);
		return ReadResult::NotRegular;
	}
	ReadResult result = ReadResult::Ok;
	char chunk[4096];
	for (;;)
	{
		ssize_t got = read(fd, chunk, sizeof(chunk));
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
		{
			result = ReadResult::Missing;
			break;
		}
		if (got == 0)
			break;
		out.append(chunk, static_cast<size_t>(got));
		if (out.size() > limit)
		{
			result = ReadResult::TooLarge;
			break;
		}
	}
	close(fd);
	return result;
}

namespace
{
constexpr int kBufferStep = 100;
} // namespace

QVTextFileParser::QVTextFileParser()
	: m_bLoaded(false), m_iLength(0), m_iCapacity(0), m_pCursor(nullptr), m_iPosition(0), m_bAllowLessThan(false)
{
	StartBuffer();
}

QVTextFileParser::QVTextFileParser(const QVTextFileParser& other)
	: m_bLoaded(other.m_bLoaded), m_pBuffer(new char[static_cast<size_t>(other.m_iCapacity)]()),
	  m_iLength(other.m_iLength), m_iCapacity(other.m_iCapacity), m_pCursor(nullptr), m_iPosition(0),
	  m_Markers(other.m_Markers), m_pfnError(other.m_pfnError), m_bAllowLessThan(other.m_bAllowLessThan)
{
	std::copy(other.m_pBuffer.get(), other.m_pBuffer.get() + other.m_iLength, m_pBuffer.get());
	MoveTo(other.m_iPosition);
}

void QVTextFileParser::StartBuffer()
{
	m_pBuffer.reset(new char[kBufferStep]());
	m_iCapacity = kBufferStep;
	m_iLength = 0;
	m_iPosition = 0;
	m_pCursor = m_pBuffer.get();
	m_bLoaded = false;
}

void QVTextFileParser::GrowTo(int needed)
{
	if (needed <= m_iCapacity)
		return;
	// Grown once to the multiple of the step that holds the whole text: a step at a time would
	// copy a large file's text once per hundred bytes.
	int capacity = m_iCapacity + (needed - m_iCapacity + kBufferStep - 1) / kBufferStep * kBufferStep;
	std::unique_ptr<char[]> grown(new char[static_cast<size_t>(capacity)]());
	std::copy(m_pBuffer.get(), m_pBuffer.get() + m_iLength, grown.get());
	m_pBuffer = std::move(grown);
	m_iCapacity = capacity;
	m_pCursor = m_pBuffer.get() + m_iPosition;
}

void QVTextFileParser::MoveTo(int position)
{
	m_iPosition = position;
	m_pCursor = m_pBuffer.get() + position;
}

void QVTextFileParser::ReportError(const char* text) const
{
	if (m_pfnError)
		m_pfnError(text);
}

bool QVTextFileParser::LoadFile(const char* path, bool skipWhitespace, bool keepWhitespaceInQuotes)
{
	std::string name = path ? path : "";
	std::string source;
	switch (g_pfnReader(name.c_str(), MAX_TEXT_BYTES, source))
	{
	case ReadResult::Ok:
		return LoadText(source, skipWhitespace, keepWhitespaceInQuotes, name.c_str());
	case ReadResult::NotRegular:
		ReportError(("Error loading file, not a regular file: " + name + "\n").c_str());
		return false;
	case ReadResult::TooLarge:
		ReportTooLarge(name.c_str());
		return false;
	default:
		// Named, so that an author knows which of the files a dialogue reaches is missing.
		ReportError(("Error loading file, cannot find filename: " + name + "\n").c_str());
		return false;
	}
}

void QVTextFileParser::ReportTooLarge(const char* name) const
{
	ReportError(("Error loading file, larger than the " + std::to_string(MAX_TEXT_BYTES / (1024 * 1024)) +
				 " MB a text file may hold: " + name + "\n")
					.c_str());
}

bool QVTextFileParser::LoadText(const std::string& text, bool skipWhitespace, bool keepWhitespaceInQuotes,
								const char* name)
{
	if (text.size() > MAX_TEXT_BYTES)
	{
		ReportTooLarge(name ? name : "(text)");
		return false;
	}
	// Appended to the buffer as it stands: users Reset (or make a new parser) before another file.
	Append(text, skipWhitespace, keepWhitespaceInQuotes);
	GrowTo(m_iLength + 1);
	m_pBuffer[static_cast<size_t>(m_iLength++)] = '\0';
	m_bLoaded = true;
	MoveTo(0);
	return true;
}

void QVTextFileParser::Append(const std::string& source, bool skipWhitespace, bool keepWhitespaceInQuotes)
{
	GrowTo(m_iLength + static_cast<int>(source.size()) + 1);
	bool inQuotes = false;
	for (size_t i = 0; i < source.size(); ++i)
	{
		char c = source[i];
		// Line ends written on other systems read as plain line feeds.
		if (c == '\r' && i + 1 < source.size() && source[i + 1] == '\n')
			continue;
		if (c == '"')
			inQuotes = !inQuotes;
		// Blanks are spaces, tabs and line feeds; a carriage return of its own stays.
		if (skipWhitespace && (c == ' ' || c == '\t' || c == '\n') &&
			!(inQuotes && keepWhitespaceInQuotes))
			continue;
		m_pBuffer[static_cast<size_t>(m_iLength++)] = c;
	}
}

void QVTextFileParser::Reset() { StartBuffer(); }

char QVTextFileParser::PeekChar(int n) const
{
	long at = static_cast<long>(m_iPosition) + n;
	if (at < 0 || at >= m_iLength)
		return '\0';
	return m_pCursor[n];
}

void QVTextFileParser::Advance(int n)
{
	// The cursor never moves past the terminating NUL nor before the first character.
	long last = m_iLength > 0 ? m_iLength - 1 : 0;
	long at = static_cast<long>(m_iPosition) + n;
	if (at > last)
		at = last;
	if (at < 0)
		at = 0;
	MoveTo(static_cast<int>(at));
}

void QVTextFileParser::Back(int n) { Advance(-n); }

int QVTextFileParser::PushMarker()
{
	m_Markers.push_back(m_iPosition);
	return static_cast<int>(m_Markers.size()) - 1;
}

void QVTextFileParser::RestoreMarker(int index)
{
	if (index < 0 || index >= static_cast<int>(m_Markers.size()))
	{
		ReportError("Attempt to restore point outside of marker index\n");
		return;
	}
	// Markers keep the position alone: a cursor kept across a Reset would point into a freed buffer.
	int at = m_Markers[static_cast<size_t>(index)];
	MoveTo(at < m_iLength ? at : (m_iLength > 0 ? m_iLength - 1 : 0));
}

void QVTextFileParser::PopMarker()
{
	if (!m_Markers.empty())
		m_Markers.pop_back();
}

void QVTextFileParser::RestoreAndPop(int marker)
{
	RestoreMarker(marker);
	PopMarker();
}

bool QVTextFileParser::SkipTo(char c, bool consume)
{
	int marker = PushMarker();
	while (PeekChar() != c && PeekChar() != '\0')
		Advance();
	if (PeekChar() == c)
	{
		if (consume)
			Advance();
		PopMarker();
		return true;
	}
	RestoreAndPop(marker);
	return false;
}

bool QVTextFileParser::DigestString(std::string& out, bool consume)
{
	int marker = consume ? -1 : PushMarker();
	auto fail = [&](const char* message)
	{
		out.clear();
		if (message)
			ReportError(message);
		if (!consume)
			RestoreAndPop(marker);
		return false;
	};

	out.clear();
	if (PeekChar() != '"')
		return fail("PARSER:  Attempting to digest string starting at non \"\n");
	Advance();
	if (PeekChar() == '"')
	{
		// An empty string is kept as one NUL so that it still reads as text.
		out.assign(1, '\0');
	}
	else
	{
		for (char c = PeekChar(); c != '"'; c = PeekChar())
		{
			if (c == '\0')
				return fail(nullptr);
			if (c == '<' && !m_bAllowLessThan)
				return fail(
					"TEXTFILE:  Found < in parse string, invalid character, you are likely missing a quotation mark\n");
			out.push_back(c);
			Advance();
		}
	}
	Advance();
	if (!consume)
		RestoreAndPop(marker);
	return true;
}

bool QVTextFileParser::DigestNumber(std::string& run, bool allowDot, bool consume, int& marker)
{
	marker = consume ? -1 : PushMarker();
	run.clear();
	if (PeekChar() == '-')
	{
		run.push_back('-');
		Advance();
	}
	if (!IsDigit(PeekChar()))
	{
		if (!consume)
			RestoreAndPop(marker);
		return false;
	}
	bool sawDot = false;
	for (char c = PeekChar(); IsDigit(c) || (allowDot && c == '.' && !sawDot); c = PeekChar())
	{
		sawDot = sawDot || c == '.';
		run.push_back(c);
		Advance();
	}
	if (!consume)
		RestoreAndPop(marker);
	return true;
}

bool QVTextFileParser::DigestInt(int& out, bool consume)
{
	std::string run;
	int marker;
	if (!DigestNumber(run, false, consume, marker))
		return false;
	// Out-of-range numbers saturate rather than wrap.
	long long value = strtoll(run.c_str(), nullptr, 10);
	if (value > INT_MAX)
		value = INT_MAX;
	if (value < INT_MIN)
		value = INT_MIN;
	out = static_cast<int>(value);
	return true;
}

bool QVTextFileParser::DigestFloat(float& out, bool consume)
{
	std::string run;
	int marker;
	if (!DigestNumber(run, true, consume, marker))
		return false;
	out = strtof(run.c_str(), nullptr);
	return true;
}
