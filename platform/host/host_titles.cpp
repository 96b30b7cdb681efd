/*
 * Keeps a table of HUD text records and fills it from key-value text. A load reads the file into a
 * string and parses it; parsing empties the table, puts the built-in records back, then adds one
 * record per good block, so a file's block can take the place of a built-in with the same name. A
 * lookup hands out a pointer into the table. Each record's C pointers refer to strings or a buffer
 * held in the same record, so they must be set after those are in place.
 */
#include "platform/host/host_titles.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"
#include "platform/host/gui/gui_kvtext.h"

namespace
{
bool ReadFloat(const std::string& text, float& out)
{
	// strtod on an empty string stops at the terminator, which would pass the test below as 0.
	if (text.empty())
		return false;
	char* end = nullptr;
	double value = std::strtod(text.c_str(), &end);
	// The whole text has to be a number: "1.5s" stops at "s" and is refused, as are "inf" and
	// "nan".
	if (*end != '\0' || !std::isfinite(value))
		return false;
	out = static_cast<float>(value);
	return true;
}

// "R G B A", each 0..255.
bool ReadColour(const std::string& text, uint8_t out[4])
{
	int c[4];
	char extra = 0;
	// The fifth field catches trailing text: "255 0 0 255 9" converts five items and is refused,
	// while trailing blanks still give four.
	if (std::sscanf(text.c_str(), "%d %d %d %d %c", &c[0], &c[1], &c[2], &c[3], &extra) != 4)
		return false;
	for (int i = 0; i < 4; ++i)
	{
		if (c[i] < 0 || c[i] > 255)
			return false;
		out[i] = static_cast<uint8_t>(c[i]);
	}
	return true;
}

// Fills the record from a block; false with the reason when a value is bad.
bool ReadBlock(const CGuiKvNode& block, client_textmessage_t& out, std::string& font, std::string& message,
			   std::string& why, int& line)
{
	bool haveMessage = false;
	for (const CGuiKvNode& key : block.children)
	{
		const char* k = key.name.c_str();
		bool ok = true;
		if (key.isBlock)
			ok = false;
		else if (!strcasecmp(k, "effect"))
		{
			float effect = 0;
			ok = ReadFloat(key.value, effect) && effect == std::floor(effect) && std::fabs(effect) < 1000;
			// Only a value found good becomes an integer: a refused one may be any size.
			if (ok)
				out.effect = static_cast<int32_t>(effect);
		}
		else if (!strcasecmp(k, "color"))
			ok = ReadColour(key.value, &out.r1);
		else if (!strcasecmp(k, "color2"))
			ok = ReadColour(key.value, &out.r2);
		else if (!strcasecmp(k, "x"))
			ok = ReadFloat(key.value, out.x);
		else if (!strcasecmp(k, "y"))
			ok = ReadFloat(key.value, out.y);
		else if (!strcasecmp(k, "fadein"))
			ok = ReadFloat(key.value, out.fadein) && out.fadein >= 0;
		else if (!strcasecmp(k, "fadeout"))
			ok = ReadFloat(key.value, out.fadeout) && out.fadeout >= 0;
		else if (!strcasecmp(k, "holdtime"))
			ok = ReadFloat(key.value, out.holdtime) && out.holdtime >= 0;
		else if (!strcasecmp(k, "fxtime"))
			ok = ReadFloat(key.value, out.fxtime) && out.fxtime >= 0;
		else if (!strcasecmp(k, "font"))
			font = key.value;
		else if (!strcasecmp(k, "message"))
		{
			message = key.value;
			haveMessage = true;
		}
		else
		{
			why = "unknown key \"" + key.name + "\"";
			line = key.line;
			return false;
		}
		if (!ok)
		{
			why = "bad value of \"" + key.name + "\"";
			line = key.line;
			return false;
		}
	}
	if (!haveMessage)
		why = "no \"message\"";
	return haveMessage;
}
} // namespace

CHostTitles::CHostTitles() { AddBuiltIns(); }

// A name already present, compared without case, gets its record wiped and reused in place, so the
// last block of that name wins.
CHostTitles::Record& CHostTitles::Add(const std::string& name)
{
	for (Record& record : m_records)
		if (!strcasecmp(record.name.c_str(), name.c_str()))
		{
			record = Record();
			record.name = name;
			return record;
		}
	m_records.emplace_back();
	m_records.back().name = name;
	return m_records.back();
}

void CHostTitles::AddBuiltIns()
{
	for (int i = 1; i <= 6; ++i)
	{
		Record& record = Add("__NETMESSAGE__" + std::to_string(i));
		// All zeros, so the message reads as an empty string until something is written to it.
		record.buffer.assign(kNetMessageTextSize, '\0');
		record.data.pName = record.name.c_str();
		record.data.pMessage = record.buffer.data();
	}
	// The game title: white, centred, shown over a few seconds.
	Record& title = Add("GAMETITLE");
	title.data.r1 = title.data.g1 = title.data.b1 = title.data.a1 = 255;
	title.data.x = title.data.y = -1.0f;
	title.data.fadein = 1.0f;
	title.data.fadeout = 1.5f;
	title.data.holdtime = 3.0f;
	title.data.pName = title.name.c_str();
	title.data.pMessage = title.message.c_str();
}

int CHostTitles::Parse(const char* fileName, const std::string& text)
{
	// Pointers got earlier from Find dangle from here on.
	m_records.clear();
	AddBuiltIns();
	CGuiKvNode root;
	if (!ReadGuiKvText(fileName, text, root))
		return 0;
	int read = 0;
	for (const CGuiKvNode& block : root.children)
	{
		client_textmessage_t data{};
		std::string font, message, why;
		int line = block.line;
		if (!block.isBlock)
			why = "a title is a block";
		else if (block.name.empty() || block.name.rfind("__NETMESSAGE__", 0) == 0)
			why = "the name \"" + block.name + "\" is not one a file may give";
		if (!why.empty() || !ReadBlock(block, data, font, message, why, line))
		{
			Warning("%s:%d: title \"%s\" skipped: %s\n", fileName, line, block.name.c_str(), why.c_str());
			continue;
		}
		Record& record = Add(block.name);
		// This copy overwrites the whole struct, so the pointers are set after it, and to the
		// record's strings because the locals end with this pass.
		record.data = data;
		record.font = font;
		record.message = message;
		record.data.pVGuiSchemeFontName = record.font.empty() ? nullptr : record.font.c_str();
		record.data.pName = record.name.c_str();
		record.data.pMessage = record.message.c_str();
		// Counts blocks, not records: two blocks with one name add 2 here but leave one record.
		++read;
	}
	return read;
}

int CHostTitles::Load(IFileSystem* fileSystem, const char* fileName)
{
	std::string text;
	if (!fileSystem || !fileSystem->FileExists(fileName, "GAME"))
	{
		m_records.clear();
		AddBuiltIns();
		return 0;
	}
	FileRef file = fileSystem->Open(fileName, "rb", "GAME");
	if (file)
	{
		unsigned size = fileSystem->Size(file);
		text.resize(size);
		// Trims the text to the count Read returns, which may be below the file size.
		if (size)
			text.resize(static_cast<size_t>(fileSystem->Read(&text[0], static_cast<int>(size), file)));
		fileSystem->Close(file);
	}
	// If the open failed, the text is still empty, and parsing it drops the previous file's
	// titles.
	return Parse(fileName, text);
}

client_textmessage_t* CHostTitles::Find(const char* name)
{
	if (!name)
		return nullptr;
	for (Record& record : m_records)
		if (!strcasecmp(record.name.c_str(), name))
			return &record.data;
	return nullptr;
}
