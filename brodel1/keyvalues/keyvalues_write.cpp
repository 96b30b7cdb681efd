// The key-value text writer and the binary form.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/keyvalues/kv_internal.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"

// Writes the text form. Each block's lines take the escape mode of the block.
// A name or value that would make the reader go astray after it (a line break
// or carriage return, a double quote the reader cannot unescape, an empty name)
// is left out with a warning, and the write answers false.
class CKeyValuesWriter
{
public:
	void RecursiveSaveToFile(const KeyValues* node, int depth);
	const std::string& Text() const { return m_out; }
	bool AllWritten() const { return m_allWritten; }

private:
	void Indent(int depth) { m_out.append(static_cast<size_t>(depth), '\t'); }
	static const char* Unwritable(const char* text, bool escapes);
	bool CheckText(const char* name, const char* text, bool escapes);
	void AppendQuoted(const char* text, bool escapes);
	void WriteValueLine(const char* name, const char* value, int depth, bool escapes);

	std::string m_out;
	bool m_allWritten = true;
};

// Why the reader could not read the text back in place, or null when it can.
const char* CKeyValuesWriter::Unwritable(const char* text, bool escapes)
{
	for (const char* p = text; *p; ++p)
	{
		if (*p == '\r')
			return "it holds a carriage return";
		if (!escapes && *p == '"')
			return "it holds a double quote, which needs escape mode";
		if (!escapes && *p == '\n')
			return "it holds a line break, which needs escape mode";
	}
	return nullptr;
}

bool CKeyValuesWriter::CheckText(const char* name, const char* text, bool escapes)
{
	const char* why = Unwritable(text, escapes);
	if (!why)
		return true;
	Warning("KeyValues::RecursiveSaveToFile: \"%s\" left out: %s\n", name, why);
	m_allWritten = false;
	return false;
}

// A double quote goes out after a backslash; with escapes a backslash is
// doubled and a line break written as its escape, so the reader takes both back.
void CKeyValuesWriter::AppendQuoted(const char* text, bool escapes)
{
	m_out.push_back('"');
	for (const char* p = text; *p; ++p)
	{
		if (*p == '"')
			m_out.append("\\\"");
		else if (escapes && *p == '\\')
			m_out.append("\\\\");
		else if (escapes && *p == '\n')
			m_out.append("\\n");
		else
			m_out.push_back(*p);
	}
	m_out.push_back('"');
}

void CKeyValuesWriter::WriteValueLine(const char* name, const char* value, int depth, bool escapes)
{
	if (!CheckText(name, name, escapes) || !CheckText(name, value, escapes))
		return;
	Indent(depth);
	AppendQuoted(name, escapes);
	m_out.append("\t\t");
	AppendQuoted(value, escapes);
	m_out.push_back('\n');
}

void CKeyValuesWriter::RecursiveSaveToFile(const KeyValues* node, int depth)
{
	const char* name = node->GetNameString();
	const bool escapes = node->m_bEscapes;
	if (!*name)
	{
		// An empty name ends reading altogether, so nothing after it would load.
		Warning("KeyValues::RecursiveSaveToFile: a block without a name left out\n");
		m_allWritten = false;
		return;
	}
	if (!CheckText(name, name, escapes))
		return;
	Indent(depth);
	AppendQuoted(name, escapes);
	m_out.push_back('\n');
	Indent(depth);
	m_out.append("{\n");

	char text[64];
	for (const KeyValues* child = node->m_pSub; child; child = child->m_pPeer)
	{
		const char* childName = child->GetNameString();
		if (child->m_pSub || child->m_iDataType == KeyValues::TYPE_NONE)
		{
			RecursiveSaveToFile(child, depth + 1); // an empty block is written too, so it reads back
			continue;
		}
		if (!*childName && child->m_iDataType != KeyValues::TYPE_POINTER)
		{
			Warning("KeyValues::RecursiveSaveToFile: a value without a name left out\n");
			m_allWritten = false;
			continue;
		}
		switch (child->m_iDataType)
		{
		case KeyValues::TYPE_STRING:
			// An empty text is written too: left out, a layout's empty label would read back as its default.
			WriteValueLine(childName, child->m_sValue ? child->m_sValue : "", depth + 1, escapes);
			break;
		case KeyValues::TYPE_INT:
			snprintf(text, sizeof(text), "%d", child->m_iValue);
			WriteValueLine(childName, text, depth + 1, escapes);
			break;
		case KeyValues::TYPE_FLOAT:
			snprintf(text, sizeof(text), "%f", child->m_flValue);
			WriteValueLine(childName, text, depth + 1, escapes);
			break;
		case KeyValues::TYPE_WIDE_STRING:
		{
			std::string utf8;
			if (kv::Utf16ToUtf8(child->m_wsValue ? child->m_wsValue : u"", utf8))
				WriteValueLine(childName, utf8.c_str(), depth + 1, escapes);
			break;
		}
		case KeyValues::TYPE_COLOR:
			DevMsg("KeyValues::RecursiveSaveToFile: TODO, missing code for TYPE_COLOR.\n");
			break;
		default:
			break; // a pointer means nothing outside this process
		}
	}

	Indent(depth);
	m_out.append("}\n");
}

bool KeyValues::SaveToBuffer(CByteBuffer& buffer, int indentLevel)
{
	CKeyValuesWriter writer;
	writer.RecursiveSaveToFile(this, indentLevel < 0 ? 0 : indentLevel);
	buffer.Put(writer.Text().data(), static_cast<int>(writer.Text().size()));
	return writer.AllWritten() && buffer.IsValid();
}

bool KeyValues::SaveToFile(IFileSystem* fileSystem, const char* resourceName, const char* pathID)
{
	FileRef f = fileSystem ? fileSystem->Open(resourceName, "wb", pathID) : FILESYSTEM_INVALID_HANDLE;
	if (!f)
	{
		DevMsg("KeyValues::SaveToFile: couldn't open file \"%s\" in path \"%s\".\n",
			   resourceName ? resourceName : "NULL", pathID ? pathID : "NULL");
		return false;
	}
	CKeyValuesWriter writer;
	writer.RecursiveSaveToFile(this, 0);
	int size = static_cast<int>(writer.Text().size());
	int written = fileSystem->Write(writer.Text().data(), size, f);
	fileSystem->Close(f);
	// A short write, or a line the reader could not take back, is a save that failed, not one that worked.
	if (written != size)
	{
		Warning("KeyValues::SaveToFile: writing \"%s\" failed after %d of %d bytes\n", resourceName, written, size);
		return false;
	}
	return writer.AllWritten();
}

bool KeyValues::WriteBinary(CByteBuffer& buffer)
{
	if (buffer.IsText() || !buffer.IsValid())
		return false;
	for (KeyValues* node = this; node && buffer.IsValid(); node = node->m_pPeer)
	{
		buffer.PutUnsignedChar(static_cast<unsigned char>(node->m_iDataType));
		buffer.PutString(node->GetNameString());
		switch (node->m_iDataType)
		{
		case TYPE_NONE:
			if (node->m_pSub)
				node->m_pSub->WriteBinary(buffer);
			else
				buffer.PutUnsignedChar(TYPE_LIST_END);
			break;
		case TYPE_STRING:
			buffer.PutString(node->m_sValue ? node->m_sValue : "");
			break;
		case TYPE_WIDE_STRING:
			break; // the binary form carries no wide text
		case TYPE_INT:
			buffer.PutInt(node->m_iValue);
			break;
		case TYPE_FLOAT:
			buffer.PutFloat(node->m_flValue);
			break;
		case TYPE_POINTER:
			buffer.PutInt(0);
			break; // an address is meaningless once written out
		case TYPE_COLOR:
			buffer.Put(node->m_Color, 4);
			break;
		default:
			break;
		}
		if (node->m_pPeer == this)
			break;
	}
	buffer.PutUnsignedChar(TYPE_LIST_END);
	return buffer.IsValid();
}

namespace
{
// The next zero-terminated text of the buffer; at most the reader's token length is kept.
std::string ReadBinaryText(CByteBuffer& buffer)
{
	int len = buffer.PeekStringLength();
	if (len < 0)
	{
		buffer.CheckGet(buffer.GetBytesRemaining() + 1); // marks the buffer as read past its end
		return std::string();
	}
	const size_t kept = len < kv::kMaxTokenLength ? static_cast<size_t>(len) : kv::kMaxTokenLength;
	std::string text(reinterpret_cast<const char*>(buffer.Base()) + buffer.TellGet(), kept);
	buffer.SeekGet(CByteBuffer::SEEK_CURRENT, len + 1);
	return text;
}
} // namespace

bool KeyValues::ReadBinaryList(CByteBuffer& buffer, int type, int depth)
{
	KeyValues* node = this;
	for (;;)
	{
		if (type < TYPE_NONE || type > TYPE_COLOR)
		{
			Warning("KeyValues::ReadBinary: bad type byte %d\n", type);
			return false;
		}
		node->m_iDataType = type;
		node->SetName(ReadBinaryText(buffer).c_str());
		switch (type)
		{
		case TYPE_NONE:
		{
			int subType = buffer.GetUnsignedChar();
			// An empty list leaves the block empty: a nameless child would grow by one each round trip.
			if (!buffer.IsValid() || subType == TYPE_LIST_END)
				break;
			// As deep as the text reader goes, so every tree it loads carries over.
			if (depth + 1 > kMaxNesting)
			{
				Warning("KeyValues::ReadBinary: blocks nested deeper than %d\n", kMaxNesting);
				return false;
			}
			KeyValues* sub = new KeyValues(nullptr);
			if (!sub)
				return false;
			node->m_pSub = sub;
			if (!sub->ReadBinaryList(buffer, subType, depth + 1))
				return false;
			break;
		}
		case TYPE_STRING:
		{
			std::string text = ReadBinaryText(buffer);
			node->m_sValue = new char[text.size() + 1];
			memcpy(node->m_sValue, text.c_str(), text.size() + 1);
			break;
		}
		case TYPE_WIDE_STRING:
			node->m_wsValue = new char16_t[1]{0};
			break;
		case TYPE_INT:
			node->m_iValue = buffer.GetInt();
			break;
		case TYPE_FLOAT:
			node->m_flValue = buffer.GetFloat();
			break;
		case TYPE_POINTER:
			buffer.GetInt();
			node->m_pValue = nullptr;
			break;
		case TYPE_COLOR:
			buffer.Get(node->m_Color, 4);
			break;
		default:
			break;
		}
		if (!buffer.IsValid())
		{
			Warning("KeyValues::ReadBinary: the data ends inside a record\n");
			return false;
		}
		type = buffer.GetUnsignedChar();
		if (!buffer.IsValid())
		{
			Warning("KeyValues::ReadBinary: the data ends before the end of a list\n");
			return false;
		}
		if (type == TYPE_LIST_END)
			return true;
		KeyValues* next = new KeyValues(nullptr);
		if (!next)
			return false;
		node->m_pPeer = next;
		node = next;
	}
}

bool KeyValues::ReadBinary(CByteBuffer& buffer)
{
	if (buffer.IsText() || !buffer.IsValid())
		return false;
	FreeContents();
	ClearFields();
	int type = buffer.GetUnsignedChar();
	if (!buffer.IsValid())
		return false;
	if (type == TYPE_LIST_END)
		return true;
	return ReadBinaryList(buffer, type, 0) && buffer.IsValid();
}
