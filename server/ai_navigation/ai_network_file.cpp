/*
 * Writes a node network as white-space separated text and reads it back into an empty one. Writer
 * and reader follow the same order: version, node count, a record per node, link total, a record
 * per link, then the editor ids. The reader takes its words from GraphTokens and gives up at the
 * first one it cannot use, leaving in the network what it has added so far. Labels such as
 * "NumNodes:" are read as a word but not compared. The search for duplicate editor ids stands
 * apart and needs only the id table.
 */
#include "server/ai_navigation/ai_network_file.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "server/ai_navigation/ai_network.h"

namespace
{
void Append(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string* out, const char* format, ...)
{
	// One call can add at most 127 characters, so the writer appends a few fields at a time.
	char buffer[128];
	va_list args;
	va_start(args, format);
	const int length = vsnprintf(buffer, sizeof(buffer), format, args);
	va_end(args);
	// vsnprintf returns the length the whole text would have needed, which may exceed the buffer;
	// the cap keeps append inside it. A negative result, an error, adds nothing.
	if (length > 0)
		out->append(buffer, static_cast<size_t>(std::min<int>(length, sizeof(buffer) - 1)));
}

// White-space separated words of the file, never past its end.
class GraphTokens
{
public:
	GraphTokens(const char* text, size_t length) : m_pos(text), m_end(text + length) {}

	// Returns false with an empty word once nothing is left. A word before a zero byte still
	// counts: "12", zero byte, "34" gives 12 and then false.
	bool Word(std::string* word)
	{
		while (m_pos < m_end && IsSpace(*m_pos))
			++m_pos;
		const char* start = m_pos;
		while (m_pos < m_end && !IsSpace(*m_pos) && *m_pos)
			++m_pos;
		if (m_pos < m_end && !*m_pos)
			m_pos = m_end; // nothing after a stray zero byte counts
		word->assign(start, static_cast<size_t>(m_pos - start));
		return !word->empty();
	}
	bool Int(int32_t* value)
	{
		std::string word;
		return Word(&word) && ParseInt(word.c_str(), value);
	}
	bool Float(float* value)
	{
		std::string word;
		return Word(&word) && ParseFloat(word.c_str(), word.c_str() + word.size(), value);
	}
	// "x,y,z" in one word.
	bool Origin(Vector* origin)
	{
		std::string word;
		if (!Word(&word))
			return false;
		// Both commas must be there: "10.13,-20.50" has one and fails. A third comma ends up in
		// the z part and stops its parsing. On failure x and y may already be set.
		const size_t first = word.find(',');
		const size_t second = first == std::string::npos ? first : word.find(',', first + 1);
		if (second == std::string::npos)
			return false;
		const char* text = word.c_str();
		return ParseFloat(text, text + first, &origin->x) && ParseFloat(text + first + 1, text + second, &origin->y) &&
			   ParseFloat(text + second + 1, text + word.size(), &origin->z);
	}

private:
	static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
	static bool ParseInt(const char* text, int32_t* value)
	{
		char* end = nullptr;
		// strtoll sets errno on overflow but does not clear it on success. The 64-bit result lets
		// 99999999999 be seen as out of range instead of wrapping.
		errno = 0;
		const long long parsed = std::strtoll(text, &end, 10);
		if (end == text || *end || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX)
			return false;
		*value = static_cast<int32_t>(parsed);
		return true;
	}
	// A finite number filling [text, end) exactly.
	static bool ParseFloat(const char* text, const char* end, float* value)
	{
		// The copy ends where the part ends, so *stop is zero only if strtof used it all. An empty
		// part would pass that test, hence its own check.
		const std::string part(text, static_cast<size_t>(end - text));
		char* stop = nullptr;
		const float parsed = std::strtof(part.c_str(), &stop);
		if (part.empty() || *stop || !std::isfinite(parsed))
			return false;
		*value = parsed;
		return true;
	}

	const char* m_pos;
	const char* m_end;
};
} // namespace

void AI_WriteNodeGraph(const CAI_Network& network, const std::vector<int32_t>& editorIds, std::string* out)
{
	const int count = network.NumNodes();
	Append(out, "Version\t%d\n", AINET_VERSION_NUMBER);
	Append(out, "NumNodes:         %d\n", count);
	int totalLinks = 0;
	for (int i = 0; i < count; ++i)
	{
		const CAI_Node* node = network.GetNode(i);
		const Vector& origin = node->GetOrigin();
		// Two decimals are kept, so 10.126 becomes 10.13 for good.
		Append(out, "%.2f,%.2f,%.2f ", origin.x, origin.y, origin.z);
		Append(out, "%4f ", node->GetYaw());
		for (int hull = 0; hull < NUM_HULLS; ++hull)
			Append(out, "%.2f ", node->GetHeightOffset(hull));
		Append(out, "%d %d %d %d ", static_cast<int>(node->GetType()), node->GetInfo(), node->GetZone(),
			   node->NumLinks());
		// A link is in the lists of both its ends; counting it at its source only gives each link
		// once. The loop that writes the links must use the same condition, or the reader would
		// lose its place.
		for (int l = 0; l < node->NumLinks(); ++l)
			totalLinks += node->GetLinkByIndex(l)->m_iSrcID == i ? 1 : 0;
	}
	Append(out, "TotalNumLinks      %d\n", totalLinks);
	for (int i = 0; i < count; ++i)
	{
		const CAI_Node* node = network.GetNode(i);
		for (int l = 0; l < node->NumLinks(); ++l)
		{
			const CAI_Link* link = node->GetLinkByIndex(l);
			if (link->m_iSrcID != i)
				continue;
			Append(out, "%d %d ", link->m_iSrcID, link->m_iDestID);
			for (int hull = 0; hull < NUM_HULLS; ++hull)
				Append(out, "%d ", link->m_iAcceptedMoveTypes[hull]);
		}
	}
	for (int i = 0; i < count; ++i)
		Append(out, "%d ", i < static_cast<int>(editorIds.size()) ? editorIds[static_cast<size_t>(i)] : -1);
}

NodeGraphReadResult AI_ReadNodeGraph(const char* text, size_t length, CAI_Network* network,
									 std::vector<int32_t>* editorIds)
{
	GraphTokens tokens(text, length);
	std::string word;
	int32_t version = 0;
	// A version that cannot be read is no version 27 either.
	if (!tokens.Word(&word) || !tokens.Int(&version) || version != AINET_VERSION_NUMBER)
		return NodeGraphReadResult::OutOfDate;

	int32_t count = 0;
	if (!tokens.Word(&word) || !tokens.Int(&count) || count < 0 || count > MAX_NODES)
		return NodeGraphReadResult::Corrupt;
	for (int32_t i = 0; i < count; ++i)
	{
		Vector origin;
		float yaw = 0.0f;
		if (!tokens.Origin(&origin) || !tokens.Float(&yaw))
			return NodeGraphReadResult::Corrupt;
		// Nodes get their ids in the order they are added, and the link records below refer to
		// those ids.
		CAI_Node* node = network->AddNode(origin, yaw);
		for (int hull = 0; hull < NUM_HULLS; ++hull)
		{
			float offset = 0.0f;
			if (!tokens.Float(&offset))
				return NodeGraphReadResult::Corrupt;
			node->SetHeightOffset(hull, offset);
		}
		// The links value is read only to get past it; the node's list is filled by CreateLink.
		int32_t type = 0, info = 0, zone = 0, links = 0;
		if (!tokens.Int(&type) || !tokens.Int(&info) || !tokens.Int(&zone) || !tokens.Int(&links) ||
			type < NODE_ANY || type > NODE_CLIMB)
			return NodeGraphReadResult::Corrupt;
		node->SetType(static_cast<NodeType>(type));
		node->SetInfo(info);
		node->SetZone(zone);
	}

	int32_t linkCount = 0;
	if (!tokens.Word(&word) || !tokens.Int(&linkCount) || linkCount < 0)
		return NodeGraphReadResult::Corrupt;
	for (int32_t i = 0; i < linkCount; ++i)
	{
		int32_t source = 0, dest = 0;
		if (!tokens.Int(&source) || !tokens.Int(&dest))
			return NodeGraphReadResult::Corrupt;
		CAI_Link* link = network->CreateLink(source, dest);
		// A refused link still has its moves in the text. They go to scratch, so that the next
		// record starts at the right word.
		int scratch[NUM_HULLS];
		int* moves = link ? link->m_iAcceptedMoveTypes : scratch;
		for (int hull = 0; hull < NUM_HULLS; ++hull)
			if (!tokens.Int(&moves[hull]))
				return NodeGraphReadResult::Corrupt;
	}

	editorIds->assign(static_cast<size_t>(std::max(count, 1)), -1);
	for (int32_t i = 0; i < count; ++i)
		if (!tokens.Int(&(*editorIds)[static_cast<size_t>(i)]))
			return NodeGraphReadResult::Corrupt;
	// Words after the last editor id are not looked at.
	return NodeGraphReadResult::Loaded;
}

std::vector<int32_t> AI_DuplicateEditorIds(const std::vector<int32_t>& editorIds)
{
	std::set<int32_t> seen, reported;
	std::vector<int32_t> duplicates;
	for (int32_t id : editorIds)
	{
		if (id == -1)
			continue;
		// The second use of an id fails to enter seen and enters reported; a third fails at both.
		// So 7, 3, 7, 7, 3 gives 7, 3.
		if (!seen.insert(id).second && reported.insert(id).second)
			duplicates.push_back(id);
	}
	return duplicates;
}
