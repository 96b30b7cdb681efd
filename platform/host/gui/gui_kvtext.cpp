#include "platform/host/gui/gui_kvtext.h"

#include <strings.h>

#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"

namespace
{
// Deeper blocks are refused so that a hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 32;
// Larger files are refused before they are read.
constexpr unsigned int kMaxFileBytes = 4u << 20;

class CKvTextReader
{
public:
	CKvTextReader(const char* fileName, const std::string& text) : m_file(fileName), m_text(text) {}

	bool ReadBlockBody(CGuiKvNode& block, int depth, bool topLevel);
	void Report() const { Warning("%s:%d:%d: %s\n", m_file, m_errorLine, m_errorColumn, m_error.c_str()); }

private:
	enum TokenKind
	{
		kEnd,
		kOpen,
		kClose,
		kString,
	};
	TokenKind Next(std::string& token);
	bool Fail(const std::string& message, int line, int column);
	void Advance();

	const char* m_file;
	const std::string& m_text;
	size_t m_pos = 0;
	int m_line = 1;
	int m_column = 1;
	int m_tokenLine = 1;
	int m_tokenColumn = 1;
	std::string m_error;
	int m_errorLine = 0;
	int m_errorColumn = 0;
};

void CKvTextReader::Advance()
{
	if (m_text[m_pos] == '\n')
	{
		++m_line;
		m_column = 1;
	}
	else
		++m_column;
	++m_pos;
}

bool CKvTextReader::Fail(const std::string& message, int line, int column)
{
	if (m_error.empty())
	{
		m_error = message;
		m_errorLine = line;
		m_errorColumn = column;
	}
	return false;
}

CKvTextReader::TokenKind CKvTextReader::Next(std::string& token)
{
	token.clear();
	for (;;)
	{
		while (m_pos < m_text.size() && static_cast<unsigned char>(m_text[m_pos]) <= ' ')
			Advance();
		if (m_text.compare(m_pos, 2, "//") != 0)
			break;
		while (m_pos < m_text.size() && m_text[m_pos] != '\n')
			Advance();
	}
	m_tokenLine = m_line;
	m_tokenColumn = m_column;
	if (m_pos >= m_text.size())
		return kEnd;
	char c = m_text[m_pos];
	if (c == '{' || c == '}')
	{
		Advance();
		return c == '{' ? kOpen : kClose;
	}
	if (c == '"')
	{
		Advance();
		while (m_pos < m_text.size() && m_text[m_pos] != '"')
		{
			token += m_text[m_pos];
			Advance();
		}
		if (m_pos >= m_text.size())
		{
			Fail("a quoted text is not closed", m_tokenLine, m_tokenColumn);
			return kEnd;
		}
		Advance();
		return kString;
	}
	while (m_pos < m_text.size() && static_cast<unsigned char>(m_text[m_pos]) > ' ' && m_text[m_pos] != '{' &&
		   m_text[m_pos] != '}' && m_text[m_pos] != '"')
	{
		token += m_text[m_pos];
		Advance();
	}
	return kString;
}

bool CKvTextReader::ReadBlockBody(CGuiKvNode& block, int depth, bool topLevel)
{
	std::string name, value;
	for (;;)
	{
		TokenKind kind = Next(name);
		if (!m_error.empty())
			return false;
		if (kind == kEnd)
		{
			if (topLevel)
				return true;
			return Fail("the file ends inside the block \"" + block.name + "\" (a \"}\" is missing)", m_tokenLine,
						m_tokenColumn);
		}
		if (kind == kClose)
		{
			if (topLevel)
				return Fail("\"}\" closes no block", m_tokenLine, m_tokenColumn);
			return true;
		}
		if (kind == kOpen)
			return Fail("a block without a name", m_tokenLine, m_tokenColumn);

		CGuiKvNode entry;
		entry.name = name;
		entry.line = m_tokenLine;
		int keyColumn = m_tokenColumn;
		kind = Next(value);
		if (!m_error.empty())
			return false;
		if (kind == kOpen)
		{
			if (depth + 1 > kMaxDepth)
				return Fail("blocks are nested deeper than " + std::to_string(kMaxDepth), entry.line, keyColumn);
			entry.isBlock = true;
			if (!ReadBlockBody(entry, depth + 1, false))
				return false;
		}
		else if (kind == kString)
			entry.value = value;
		else
			return Fail("\"" + name + "\" has no value", entry.line, keyColumn);
		block.children.push_back(std::move(entry));
	}
}
} // namespace

const CGuiKvNode* CGuiKvNode::Find(const char* childName) const
{
	for (const CGuiKvNode& child : children)
		if (strcasecmp(child.name.c_str(), childName) == 0)
			return &child;
	return nullptr;
}

bool ReadGuiKvText(const char* fileName, const std::string& text, CGuiKvNode& root)
{
	root.children.clear();
	root.isBlock = true;
	CKvTextReader reader(fileName, text);
	if (!reader.ReadBlockBody(root, 0, true))
	{
		reader.Report();
		root.children.clear();
		return false;
	}
	return true;
}

bool ReadGuiKvFile(IFileSystem* fileSystem, const char* fileName, CGuiKvNode& root)
{
	root.children.clear();
	FileRef file = fileSystem ? fileSystem->Open(fileName, "rb", "GAME") : nullptr;
	if (!file)
	{
		Warning("GUI: cannot open %s; the defaults stand\n", fileName);
		return false;
	}
	unsigned int size = fileSystem->Size(file);
	if (size > kMaxFileBytes)
	{
		fileSystem->Close(file);
		Warning("GUI: %s is %u bytes, more than %u; the defaults stand\n", fileName, size, kMaxFileBytes);
		return false;
	}
	std::string text(size, '\0');
	int got = fileSystem->Read(text.data(), static_cast<int>(size), file);
	fileSystem->Close(file);
	text.resize(got > 0 ? static_cast<size_t>(got) : 0);
	return ReadGuiKvText(fileName, text, root);
}
