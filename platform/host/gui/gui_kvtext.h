#pragma once
// The text of the GUI library's own files (schemes, token files): blocks of
// quoted or bare names and values with "//" comments, read into a tree that
// remembers where each entry stood so a later complaint can name its line.
#include <string>
#include <vector>

struct CGuiKvNode
{
	std::string name;
	std::string value;
	bool isBlock = false;
	int line = 0;
	std::vector<CGuiKvNode> children;

	// The first child of that name, compared without case; null when absent.
	const CGuiKvNode* Find(const char* childName) const;
};

// Reads text into root's children. A malformed text is refused whole: false,
// with one warning naming the file, line and column; root is left empty.
bool ReadGuiKvText(const char* fileName, const std::string& text, CGuiKvNode& root);
// The same for a file of the file system; a missing file warns too.
class IFileSystem;
bool ReadGuiKvFile(IFileSystem* fileSystem, const char* fileName, CGuiKvNode& root);
