#include "platform/host/host_materialfile.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/brodel0/dbg.h"
#include "platform/host/host_texttokens.h"

namespace
{
std::string Lower(const std::string& text)
{
	std::string s = text;
	for (char& c : s)
		c = c == '\\' ? '/' : static_cast<char>(tolower(static_cast<unsigned char>(c)));
	return s;
}

bool Fail(const char* fileName, int line, const char* what)
{
	Warning("qvhost: %s line %d: %s; the placeholder material stands in\n", fileName, line, what);
	return false;
}

// A material names a handful of proxies; more is a broken file, not a material.
constexpr size_t kMaxProxies = 64;
constexpr size_t kMaxProxyKeys = 64;

// The body of "Proxies" after its '{': sub-blocks of a name and key-value pairs.
bool ParseProxies(CHostTextTokens& tokens, const char* fileName, std::vector<HostProxyRecord>& out)
{
	std::string token;
	bool brace = false;
	for (;;)
	{
		if (!tokens.Next(token, brace) || tokens.Unterminated())
			return Fail(fileName, tokens.Line(), "the \"Proxies\" block is not closed");
		if (brace && token == "}")
			return true;
		if (brace)
			return Fail(fileName, tokens.Line(), "a block where a proxy name was expected");
		HostProxyRecord proxy;
		proxy.name = token;
		if (!tokens.Next(token, brace) || !brace || token != "{")
			return Fail(fileName, tokens.Line(), "expected '{' after the proxy name");
		for (;;)
		{
			if (!tokens.Next(token, brace) || tokens.Unterminated())
				return Fail(fileName, tokens.Line(), "a proxy block is not closed");
			if (brace && token == "}")
				break;
			if (brace)
				return Fail(fileName, tokens.Line(), "a block inside a proxy");
			std::string value;
			bool valueBrace = false;
			if (!tokens.Next(value, valueBrace) || valueBrace || tokens.Unterminated())
				return Fail(fileName, tokens.Line(), "a proxy key without a value");
			if (proxy.keys.size() >= kMaxProxyKeys)
				return Fail(fileName, tokens.Line(), "too many keys in a proxy");
			proxy.keys.emplace_back(token, value);
		}
		if (out.size() >= kMaxProxies)
			return Fail(fileName, tokens.Line(), "too many proxies");
		out.push_back(std::move(proxy));
	}
}
} // namespace

bool HostMaterial_ParseFloats(const std::string& text, float* out, int count)
{
	std::string s = text;
	for (char& c : s)
		if (c == '[' || c == ']' || c == '{' || c == '}')
			c = ' ';
	const char* p = s.c_str();
	for (int i = 0; i < count; ++i)
	{
		char* end = nullptr;
		const double value = std::strtod(p, &end);
		// The value is kept as a float: one finite only as a double is no number here.
		if (end == p || !std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
			return false;
		out[i] = static_cast<float>(value);
		p = end;
	}
	return true;
}

bool HostMaterial_ParseInt(const std::string& text, int& out)
{
	char* end = nullptr;
	const long value = std::strtol(text.c_str(), &end, 10);
	if (end == text.c_str() || *end || value < -1000000 || value > 1000000)
		return false;
	out = static_cast<int>(value);
	return true;
}

bool HostMaterial_IsUnsafeName(const std::string& name)
{
	if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'))
		return true;
	size_t start = 0;
	while (start <= name.size())
	{
		size_t end = name.find_first_of("/\\", start);
		if (end == std::string::npos)
			end = name.size();
		if (name.compare(start, end - start, "..") == 0)
			return true;
		start = end + 1;
	}
	return false;
}

bool HostMaterial_Parse(const char* text, const char* fileName, HostMaterialRecord& out)
{
	out = HostMaterialRecord();
	CHostTextTokens tokens(text);
	std::string token;
	bool brace = false;
	if (!tokens.Next(token, brace))
		return Fail(fileName, tokens.Line(), "no shader name");
	if (brace || tokens.Unterminated())
		return Fail(fileName, tokens.Line(), "expected the shader name");
	if (!tokens.Next(token, brace) || !brace || token != "{")
		return Fail(fileName, tokens.Line(), "expected '{' after the shader name");
	for (;;)
	{
		if (!tokens.Next(token, brace))
			return Fail(fileName, tokens.Line(), "the file ends before '}'");
		if (tokens.Unterminated())
			return Fail(fileName, tokens.Line(), "a quote is not closed");
		if (brace && token == "}")
			break;
		if (brace)
			return Fail(fileName, tokens.Line(), "a block where a key was expected");
		const std::string key = Lower(token);
		const int keyLine = tokens.Line();
		if (key.empty())
			return Fail(fileName, keyLine, "a key without a name");
		std::string value;
		if (!tokens.Next(value, brace))
			return Fail(fileName, keyLine, "a key without a value");
		if (brace && value == "{" && key == "proxies")
		{
			if (!ParseProxies(tokens, fileName, out.proxies))
				return false;
			continue;
		}
		if (brace)
			return Fail(fileName, keyLine, "a key without a value");
		if (tokens.Unterminated())
			return Fail(fileName, tokens.Line(), "a quote is not closed");
		bool ok = true;
		if (key == "$width")
			ok = HostMaterial_ParseInt(value, out.width) && out.width > 0;
		else if (key == "$height")
			ok = HostMaterial_ParseInt(value, out.height) && out.height > 0;
		else if (key == "$frames")
			ok = HostMaterial_ParseInt(value, out.frames) && out.frames > 0;
		else if (key == "$page")
		{
			out.page = Lower(value);
			ok = !out.page.empty();
		}
		else if (key == "$pageoffset")
			ok = HostMaterial_ParseFloats(value, out.pageOffset, 2);
		else if (key == "$pagescale")
			ok = HostMaterial_ParseFloats(value, out.pageScale, 2);
		else if (key == "$needsframebuffer")
		{
			int flag = 0;
			ok = HostMaterial_ParseInt(value, flag);
			out.needsFrameBuffer = flag != 0;
		}
		else
			out.variables.emplace_back(key, value);
		if (!ok)
			return Fail(fileName, keyLine, ("a bad value for " + key).c_str());
	}
	if (tokens.Next(token, brace))
		return Fail(fileName, tokens.Line(), "text after the closing '}'");
	return true;
}

